#!/usr/bin/env python3
"""Reads a list table's rows from a picture of its window and compares
them with the texts the table holds:

    list_cells.py <window.png> <top> <left> <bottom> <right> <content height> <cells file>

The table's frame is given in the window's content coordinates; the
content is the bottom <content height> rows of the picture (a menu bar may
stand above it). The cells file has a line for each column compared,
"column <left> <right>" (content coordinates), then a line for each row,
its cells' texts for those columns, tab-separated.

The rows are found in the picture by the dotted line each but the last
draws at its foot (a row of pixels dark and light by turns across the
table), the last as far below the one before as the lines are apart.
Two cells of a column show the same pixels (the same band above each
row's foot, two pixels in from the column's edges) exactly when their
texts are the same: a row that still shows what another row
shows now, or what it showed before a move, breaks that. Prints

    rows: <rows seen in the picture>
    mismatches: <pairs of cells whose pixels and texts disagree>

and a line for each such pair.
"""
import sys

from PIL import Image

path, top, left, bottom, right, content = sys.argv[1], *map(int, sys.argv[2:7])
columns, rows = [], []
with open(sys.argv[7], encoding="utf-8") as f:
    for line in f.read().split("\n"):
        if line.startswith("column "):
            columns.append(tuple(map(int, line.split()[1:3])))
        elif line:
            rows.append(line.split("\t"))
img = Image.open(path).convert("RGB")
dy = img.height - content
px = img.load()


def dark(c):
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) // 1000 < 110


def dotted(y):
    line = [dark(px[x, y]) for x in range(left + 12, right - 4)]
    turns = sum(1 for a, b in zip(line, line[1:]) if a != b)
    return turns >= 0.9 * (len(line) - 1)


feet = [y - dy for y in range(top + dy, min(bottom + dy, img.height)) if dotted(y)]
# Rows are as far apart as their lines; the last draws none, and ends that
# far below the one before.
pitch = feet[1] - feet[0] if len(feet) > 1 else feet[0] - top + 1 if feet else 0
ends = feet + [feet[-1] + pitch] if feet else []
print("rows:", len(ends))


def cell(row, column):
    # The same band of every row, above its foot.
    (x0, x1), y1 = columns[column], ends[row]
    return tuple(px[x, y + dy] for y in range(y1 - pitch + 2, y1 - 1) for x in range(x0 + 2, x1 - 2))


wrong = []
shown = min(len(rows), len(ends))
for c in range(len(columns)):
    for i in range(shown):
        for j in range(i + 1, shown):
            same_text = rows[i][c] == rows[j][c]
            same_pixels = cell(i, c) == cell(j, c)
            if same_text != same_pixels:
                wrong.append("column %d rows %d and %d: texts %r and %r, pixels %s" %
                             (c, i, j, rows[i][c], rows[j][c], "the same" if same_pixels else "different"))
print("mismatches:", len(wrong) + abs(len(rows) - len(ends)))
for w in wrong:
    print(w)
