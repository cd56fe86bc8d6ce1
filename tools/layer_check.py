#!/usr/bin/env python3
"""Fails when a module reaches a layer above its own.

The layers, from the bottom: the framework (quarn/), the data services (audio/, musicdb/,
online/, engine/, ebook/), the list framework (lists/), the application (app/). A source file
may include headers of its own layer and of the layers below; a module library may link only
libraries of its own layer and below. The link graph and the module folders come from the files
the build writes (one line per library: "name=dep,dep,..." and "name=folder").

Usage: layer_check.py SOURCE_DIR [GRAPH_FILE DIRS_FILE]. Prints every violation, one per line;
exit status 1 when there is one, else 0.
"""
import os
import re
import sys

LAYERS = [
    ("framework", ["quarn"]),
    ("data services", ["audio", "musicdb", "online", "engine", "ebook"]),
    ("lists", ["lists"]),
    ("app", ["app"]),
]
SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """The layer number of a path relative to the source tree, or None outside the layers."""
    top = path.replace("\\", "/").split("/", 1)[0]
    for number, (_, folders) in enumerate(LAYERS):
        if top in folders:
            return number
    return None


def include_violations(source_dir):
    found = []
    for number, (_, folders) in enumerate(LAYERS):
        for folder in folders:
            root = os.path.join(source_dir, folder)
            for dirpath, _, files in os.walk(root):
                for name in sorted(files):
                    if not name.endswith(SOURCE_ENDINGS):
                        continue
                    full = os.path.join(dirpath, name)
                    rel = os.path.relpath(full, source_dir)
                    with open(full, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    for header in INCLUDE.findall(text):
                        target = layer_of(header)
                        if target is not None and target > number:
                            found.append("%s includes %s (%s above %s)" %
                                         (rel, header, LAYERS[target][0], LAYERS[number][0]))
    return found


def read_pairs(path):
    pairs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and "=" in line:
                name, value = line.split("=", 1)
                pairs[name] = value
    return pairs


def link_violations(graph_file, dirs_file):
    graph = {name: [d for d in deps.split(",") if d] for name, deps in read_pairs(graph_file).items()}
    folders = read_pairs(dirs_file)
    found = []
    for name in sorted(graph):
        own = layer_of(folders.get(name, ""))
        if own is None:
            continue
        for dep in graph[name]:
            target = layer_of(folders.get(dep, ""))
            if target is not None and target > own:
                found.append("%s (%s) links %s (%s)" %
                             (name, LAYERS[own][0], dep, LAYERS[target][0]))
    return found


def main(argv):
    if len(argv) not in (2, 4):
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    found = include_violations(argv[1])
    if len(argv) == 4:
        found += link_violations(argv[2], argv[3])
    for line in found:
        print("layer violation: " + line)
    if not found:
        print("layers point down")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
