"""A plain model of the paged log file's two-page window.

Input lines: "P size" (page size, first), "A len" (append len bytes),
"R start end" (read [start, end)). After each append or read it prints the
region start, first page end and region end. A read that the window does
not cover afterwards is an error.
"""
import sys

ps = 0
end = 0
slots = [[0, 0], [0, 0]]
first = 0


def replace(start):
    global first
    first = 0
    e = min(start + ps, end)
    slots[0] = [start, e]
    slots[1] = [e, min(e + ps, end)]


def append(n):
    global end, first
    f, s = slots[first], slots[1 - first]
    if f[1] == end:
        k = min(ps - (f[1] - f[0]), n)
        f[1] += k
        rest = min(n - k, ps)
        slots[1 - first] = [f[1], f[1] + rest]
    elif s[1] == end:
        k = min(ps - (s[1] - s[0]), n)
        s[1] += k
        if k < n:
            first = 1 - first
            rest = min(n - k, ps)
            slots[1 - first] = [s[1], s[1] + rest]
    end += n


def read(start, stop):
    global first
    f = first
    F, S = slots[f], slots[1 - f]
    if stop < F[0] or start >= S[1]:
        replace(start)
    elif start < F[0]:
        slots[1 - f] = [max(0, F[0] - ps), F[0]]
        first = 1 - f
    elif stop <= F[1]:
        pass
    elif start < F[1] or stop <= S[1]:
        slots[1 - f] = [F[1], min(F[1] + ps, end)]
    else:
        e = S[1]
        slots[f] = [e, min(e + ps, end)]
        first = 1 - f
    F, S = slots[first], slots[1 - first]
    if not (F[0] <= start and stop <= S[1] and F[1] == S[0]):
        sys.exit(f"window {slots} first {first} does not hold [{start}, {stop})")


for line in sys.stdin:
    op = line.split()
    if op[0] == "P":
        ps = int(op[1])
        continue
    if op[0] == "A":
        append(int(op[1]))
    else:
        read(int(op[1]), int(op[2]))
    print(slots[first][0], slots[first][1], slots[1 - first][1])
