"""A plain model of the graph canvas's layout commands, for comparing
vertex positions exactly.

Reads one JSON object from standard input:
  vertices: [[left, top, width, height, kind, shape], ...] in graph order
            (kind 3 is a network; shapes -3 and -4 are wires)
  edges:    [[first, second, weight], ...] in creation order (indices into
            vertices; every edge visible, no loops, no parallel edges)
  selected: [index, ...] in selection order
  frame:    [left, top, right, bottom] of the graph
  op:       ["rotate", degrees] | ["scale", sx, sy] | ["circle"] |
            ["align", choice, ...] | ["star", root, depth] |
            ["bus", root, depth] | ["prim", root]
Writes one line: "left,top" of every vertex, space-separated; for prim the
parent index of every vertex (-1 for the root and the unreached).

Arithmetic follows the canvas: 16-bit integers whose halves round toward
zero, single-precision floats (numpy float32) with the literal constants
6.28318 for a whole turn and 3.14159 for a half turn, and conversions that
truncate toward zero.
"""
import heapq
import json
import math
import sys

import numpy as np

F = np.float32


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def trunc(x):
    x = float(x)
    if math.isnan(x):
        return 0
    return int(max(-32768.0, min(32767.0, math.trunc(x))))


def cosf(x):
    return F(math.cos(float(F(x))))


def sinf(x):
    return F(math.sin(float(F(x))))


class V:
    def __init__(self, left, top, w, h, kind, shape):
        self.left, self.top, self.w, self.h, self.kind, self.shape = left, top, w, h, kind, shape
        self.edges = []

    def center(self):
        return cdiv(2 * self.left + self.w, 2), cdiv(2 * self.top + self.h, 2)

    def set_center(self, h, v):
        self.left = h - cdiv(self.w, 2)
        self.top = v - cdiv(self.h, 2)

    def is_wire(self):
        return self.shape in (-3, -4)

    def set_end_pts(self, p1, p2):
        # p = (h, v); the frame is the segment's box grown by 2.
        left, right = min(p1[0], p2[0]), max(p1[0], p2[0])
        top, bottom = min(p1[1], p2[1]), max(p1[1], p2[1])
        self.w, self.h = right - left + 4, bottom - top + 4
        self.left, self.top = left - 2, top - 2


def sel_rect(vs, sel):
    return (min(vs[i].left for i in sel), min(vs[i].top for i in sel),
            max(vs[i].left + vs[i].w for i in sel), max(vs[i].top + vs[i].h for i in sel))


def transform(vs, sel, m):
    for i in sel:
        h, v = vs[i].center()
        nh = m[0][0] * F(h) + m[0][1] * F(v) + m[0][2]
        nv = m[1][0] * F(h) + m[1][1] * F(v) + m[1][2]
        vs[i].set_center(trunc(nh), trunc(nv))


def rotate(vs, sel, degrees):
    theta = F(-degrees) / F(360) * F(6.28318)
    l, t, r, b = sel_rect(vs, sel)
    ch, cv = F(cdiv(l + r, 2)), F(cdiv(t + b, 2))
    c, s = cosf(theta), sinf(theta)
    transform(vs, sel, [[c, s, ch - ch * c - cv * s], [-s, c, cv + ch * s - cv * c]])


def scale(vs, sel, sx, sy):
    l, t, r, b = sel_rect(vs, sel)
    w = trunc(F(r - l) * F(sx)) or 5
    h = trunc(F(b - t) * F(sy)) or 5
    ch, cv = cdiv(l + r, 2), cdiv(t + b, 2)
    to = (ch - cdiv(w, 2), cv - cdiv(h, 2), ch + cdiv(w, 2), cv + cdiv(h, 2))
    fx = F(to[2] - to[0]) / F(r - l)
    fy = F(to[3] - to[1]) / F(b - t)
    transform(vs, sel, [[fx, F(0), F(to[0]) - fx * F(l)], [F(0), fy, F(to[1]) - fy * F(t)]])


def circle(vs, sel, frame):
    if len(sel) < 2:
        return
    ch, cv = cdiv(frame[0] + frame[2], 2), cdiv(frame[1] + frame[3], 2)
    rx, ry = frame[2] - ch - 40, frame[3] - cv - 40
    step, a = F(6.28318) / F(len(sel)), F(0)
    for i in sel:
        vs[i].set_center(trunc(F(rx) * cosf(a) + F(ch)), trunc(F(ry) * sinf(a) + F(cv)))
        a = F(a + step)


def align(vs, sel, choices):
    rect = sel_rect(vs, sel)
    for choice in choices:
        l, t, r, b = rect
        if 5013 <= choice <= 5018:
            for i in sel:
                x = vs[i]
                if choice == 5013: x.left = l
                if choice == 5014: x.left = cdiv(l + r, 2) - cdiv(x.w, 2)
                if choice == 5015: x.left = r - x.w
                if choice == 5016: x.top = t
                if choice == 5017: x.top = cdiv(t + b, 2) - cdiv(x.h, 2)
                if choice == 5018: x.top = b - x.h
        elif choice in (5019, 5020):
            horiz = choice == 5019
            sel.sort(key=lambda i: vs[i].center()[0 if horiz else 1])
            total = sum(vs[i].w if horiz else vs[i].h for i in sel) + 2 * (len(sel) - 1)
            x = cdiv((l + r) if horiz else (t + b), 2) - cdiv(total, 2)
            for i in sel:
                if horiz:
                    vs[i].left = x
                    x += vs[i].w + 2
                else:
                    vs[i].top = x
                    x += vs[i].h + 2
        elif choice in (5021, 5022):
            horiz = choice == 5021
            sel.sort(key=lambda i: vs[i].center()[0 if horiz else 1])
            n = len(sel)
            f, last = vs[sel[0]].center(), vs[sel[-1]].center()
            for k in range(1, n):
                c = vs[sel[k]].center()
                t_ = F(k) / F(n - 1)
                if horiz:
                    vs[sel[k]].set_center(trunc(t_ * F(last[0] - f[0]) + F(f[0])), c[1])
                else:
                    vs[sel[k]].set_center(c[0], trunc(t_ * F(last[1] - f[1]) + F(f[1])))


class Tree:
    """The spanning tree: each vertex's edge list kept in tree order (the
    parent edge first, then the child edges, then the rest)."""

    def __init__(self, vs, edges, root):
        self.vs, self.edges = vs, edges
        n = len(vs)
        self.order = [list(vs[i].edges) for i in range(n)]
        self.parent = [-1] * n
        self.nchild = [0] * n
        self.height = [0] * n
        self.inside = [False] * n
        self.root = root
        self.prim()

    def other(self, e, v):
        a, b, _ = self.edges[e]
        return b if a == v else a

    def first_child(self, v):
        return 1 if (self.inside[v] and self.parent[v] >= 0) else 0

    def children(self, v):
        f = self.first_child(v)
        return [self.other(e, v) for e in self.order[v][f:f + self.nchild[v]]]

    def prim(self):
        key = [0x7FFFFFFF] * len(self.vs)
        key[self.root] = 0
        self.nchild[self.root] = len(self.order[self.root])
        heap, seq = [(0, 0, self.root)], 1
        while heap:
            k, _, r = heapq.heappop(heap)
            if k != key[r] or self.inside[r]:
                continue
            self.inside[r] = True
            p = self.parent[r]
            if p >= 0:
                lst = self.order[r]
                i = next(j for j, e in enumerate(lst) if self.other(e, r) == p)
                lst.insert(0, lst.pop(i))
                self.nchild[r] = len(lst) - 1
                self.height[r] = self.height[p] + 1
            f = self.first_child(r)
            for e in reversed(self.order[r][f:f + self.nchild[r]]):
                u = self.other(e, r)
                if self.inside[u]:
                    continue
                if self.edges[e][2] < key[u]:
                    key[u], self.parent[u] = self.edges[e][2], r
                    heapq.heappush(heap, (key[u], seq, u))
                    seq += 1
        for v in range(len(self.vs)):
            if not self.inside[v]:
                self.parent[v] = -1
        self.cleanup()

    def cleanup(self):
        stack = [self.root]
        while stack:
            v = stack.pop()
            f = self.first_child(v)
            lst = self.order[v]
            for i in range(self.nchild[v] - 1, -1, -1):
                e = lst[f + i]
                u = self.other(e, v)
                if self.parent[u] == v and self.order[u][0] == e:
                    stack.append(u)
                else:  # a cross edge: swapped with the last child edge
                    last = f + self.nchild[v] - 1
                    lst[f + i], lst[last] = lst[last], lst[f + i]
                    self.nchild[v] -= 1


def subtree(t, v, depth):
    """(vertex, depth) pairs, parents before children."""
    out, stack = [], [(v, depth)]
    while stack:
        x, d = stack.pop()
        out.append((x, d))
        if d > 0:
            for c in reversed(t.children(x)):
                stack.append((c, d - 1))
    return out


def star(vs, t, depth):
    root = t.root
    for x, d in subtree(t, root, depth):
        if vs[x].kind == 3 and vs[x].shape != -2:
            raise SystemExit("networks must be ovals already")
    span = {}
    for x, d in reversed(subtree(t, root, depth)):
        kids = t.children(x)
        span[x] = sum(span[c] for c in kids) if (kids and d > 0) else 1
    center = vs[root].center()
    stack = [(root, F(0), F(1), depth)]
    while stack:
        x, a, b, d = stack.pop()
        if d < 0:
            continue
        angle = F(a + b) * F(3.14159)
        r = F(t.height[x]) * F(100)
        vs[x].set_center(trunc(F(center[0]) + r * cosf(angle)), trunc(F(center[1]) + r * sinf(angle)))
        if d == 0:
            continue
        m, placed = a, []
        for c in t.children(x):
            n = F(m + F(F(span[c]) / F(span[x])) * F(b - a))
            placed.append((c, m, n, d - 1))
            m = n
        stack.extend(reversed(placed))


def bus(vs, t, depth):
    root = t.root
    for x, d in subtree(t, root, depth - 1):
        if vs[x].kind == 3 and len(t.children(x)) > 1 and not vs[x].is_wire():
            raise SystemExit("networks that become wires are not modelled")
    lspan, rspan = {}, {}
    for x, d in reversed(subtree(t, root, depth)):
        kids = t.children(x)
        if not kids or d <= 0:
            lspan[x] = rspan[x] = 3 if vs[x].is_wire() else vs[x].h
            continue
        lspan[x] = rspan[x] = -5
        for c in kids:  # every vertex is on the right in this layout
            rspan[x] += rspan[c] + 5
    c = vs[root].center()
    stack = [(root, c[0] - cdiv(vs[root].w, 2), c[1] - cdiv(rspan[root], 2), depth)]
    while stack:
        x, h, v, d = stack.pop()
        e = max(lspan[x], rspan[x])
        if vs[x].is_wire():
            vs[x].set_end_pts((h, v), (h, v + e))
        else:
            vs[x].left, vs[x].top = h, v + cdiv(e - vs[x].h, 2)
        if d <= 0:
            continue
        start, placed = v + cdiv(e - rspan[x], 2), []
        for k in t.children(x):
            placed.append((k, h + vs[x].w + 15, start, d - 1))
            start += rspan[k] + 5
        stack.extend(reversed(placed))


def main():
    data = json.load(sys.stdin)
    vs = [V(*row) for row in data["vertices"]]
    edges = [tuple(e) for e in data["edges"]]
    for k, (a, b, _) in enumerate(edges):
        vs[a].edges.append(k)
        vs[b].edges.append(k)
    sel = list(data.get("selected", []))
    op = data["op"]
    if op[0] == "prim":
        t = Tree(vs, edges, op[1])
        print(" ".join(str(p) for p in t.parent))
        return
    if op[0] == "rotate":
        rotate(vs, sel, op[1])
    elif op[0] == "scale":
        scale(vs, sel, op[1], op[2])
    elif op[0] == "circle":
        circle(vs, sel, data["frame"])
    elif op[0] == "align":
        align(vs, sel, op[1:])
    elif op[0] == "star":
        star(vs, Tree(vs, edges, op[1]), op[2])
    elif op[0] == "bus":
        bus(vs, Tree(vs, edges, op[1]), op[2])
    print(" ".join(f"{x.left},{x.top}" for x in vs))


main()
