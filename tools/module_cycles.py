#!/usr/bin/env python3
"""Fails when the module libraries link each other in a cycle.

Reads the link graph the build writes (one line per library: "name=dep,dep,..."), keeps the
edges between the project's own libraries (qn_*) and reports every cycle it finds, one per
line, as "a -> b -> a". Exit status 1 when there is one, else 0.
"""
import sys


def read_graph(lines):
    graph = {}
    for line in lines:
        line = line.strip()
        if not line or "=" not in line:
            continue
        name, deps = line.split("=", 1)
        graph[name] = [d for d in deps.split(",") if d]
    own = set(graph)
    return {name: [d for d in deps if d in own] for name, deps in graph.items()}


def find_cycles(graph):
    """Every cycle met by a depth-first search, each as a list of names ending where it began."""
    cycles = []
    state = {}  # 1 on the current path, 2 finished
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for dep in graph.get(node, []):
            if state.get(dep) == 1:
                cycles.append(path[path.index(dep):] + [dep])
            elif dep not in state:
                visit(dep)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def main(argv):
    if len(argv) != 2:
        print("usage: module_cycles.py GRAPH_FILE", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        graph = read_graph(f)
    cycles = find_cycles(graph)
    for cycle in cycles:
        print("module cycle: " + " -> ".join(cycle))
    if not cycles:
        print("%d module libraries, no cycle" % len(graph))
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
