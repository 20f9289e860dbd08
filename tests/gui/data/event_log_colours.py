#!/usr/bin/env python3
"""Reads the lines of an event log window from a picture of the window:

    event_log_colours.py <window.png> <top> <left> <bottom> <right> <content height>

The table's frame is given in the window's content coordinates; the
content is the bottom <content height> rows of the picture (a menu bar may
stand above it). Text is ink: dark or red pixels (the gray rules between
runs are not ink); bands are runs of pixel rows with ink (lines drawn
without a blank row between them make one band). Prints

    lines: <count of bands>
    red rows: <count of bands with red ink>
    red pixels: <count of red pixels>
"""
import sys

from PIL import Image

path, top, left, bottom, right, content = sys.argv[1], *map(int, sys.argv[2:7])
img = Image.open(path).convert("RGB")
dy = img.height - content
px = img.load()


def red(c):
    return c[0] > 150 and c[1] < 100 and c[2] < 100


def dark(c):
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) // 1000 < 110 and not red(c)


rows = range(max(0, top + dy), min(img.height, bottom + dy))
cols = range(max(0, left), min(img.width, right - 16))
bands = []
current = None
for y in rows:
    ink = [x for x in cols if dark(px[x, y]) or red(px[x, y])]
    if ink:
        if current is None:
            current = [y, y]
        current[1] = y
    elif current is not None:
        bands.append(current)
        current = None
if current is not None:
    bands.append(current)

print("lines:", len(bands))
print("red rows:", sum(1 for b in bands if any(red(px[x, y]) for y in range(b[0], b[1] + 1) for x in cols)))
print("red pixels:", sum(1 for y in rows for x in cols if red(px[x, y])))

