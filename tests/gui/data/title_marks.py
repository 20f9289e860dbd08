#!/usr/bin/env python3
"""Reads how a title is drawn from a picture of its window:

    title_marks.py <window.png> <top> <left> <bottom> <right> <content height>

The title's frame is given in the window's content coordinates; the
content is the bottom <content height> rows of the picture (a menu bar may
stand above it). Ink is dark pixels. Prints

    ink: <percent of the frame's pixels that are ink>
    full rows: <count of rows inked across at least 80 percent of the width>

A title drawn plain on white has well under half its pixels inked; a
hilited (inverted) one well over half. An underline is a full row.
"""
import sys

from PIL import Image

path, top, left, bottom, right, content = sys.argv[1], *map(int, sys.argv[2:7])
img = Image.open(path).convert("RGB")
dy = img.height - content
px = img.load()


def dark(c):
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) // 1000 < 110


ink = full = 0
for y in range(top + dy, bottom + dy):
    row = sum(1 for x in range(left, right) if dark(px[x, y]))
    ink += row
    full += row * 10 >= (right - left) * 8
print("ink:", ink * 100 // max(1, (right - left) * (bottom - top)))
print("full rows:", full)
