"""A small min-cost max-flow solver (successive shortest paths, Dijkstra with potentials) for
the pinyin balancer. Costs must be non-negative integers on the edges added."""
import heapq


class MinCostFlow:
    def __init__(self, nodes):
        self.n = nodes
        self.graph = [[] for _ in range(nodes)]  # edge: [to, capacity, cost, reverse index]

    def add_edge(self, a, b, capacity, cost):
        """Returns a handle for flow_on()."""
        self.graph[a].append([b, capacity, cost, len(self.graph[b])])
        self.graph[b].append([a, 0, -cost, len(self.graph[a]) - 1])
        return (a, len(self.graph[a]) - 1, capacity)

    def flow_on(self, handle):
        a, i, capacity = handle
        return capacity - self.graph[a][i][1]

    def solve(self, source, sink):
        """Pushes as much flow as possible at least cost; returns (flow, cost)."""
        inf = float("inf")
        potential = [0] * self.n
        flow = cost = 0
        while True:
            dist = [inf] * self.n
            prev = [None] * self.n
            dist[source] = 0
            heap = [(0, source)]
            while heap:
                d, v = heapq.heappop(heap)
                if d > dist[v]:
                    continue
                for i, (to, cap, c, _) in enumerate(self.graph[v]):
                    if cap <= 0:
                        continue
                    nd = d + c + potential[v] - potential[to]
                    if nd < dist[to]:
                        dist[to] = nd
                        prev[to] = (v, i)
                        heapq.heappush(heap, (nd, to))
            if dist[sink] == inf:
                return flow, cost
            for v in range(self.n):
                if dist[v] < inf:
                    potential[v] += dist[v]
            push = inf
            v = sink
            while v != source:
                u, i = prev[v]
                push = min(push, self.graph[u][i][1])
                v = u
            v = sink
            while v != source:
                u, i = prev[v]
                edge = self.graph[u][i]
                edge[1] -= push
                self.graph[v][edge[3]][1] += push
                cost += push * edge[2]
                v = u
            flow += push
