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
    first line pairs: <plain share> <middle share>

The last line measures how heavy the first line's strokes are (its top
seven rows of ink, the height of its letters): of the ink
pixels in a part of the line, the share (in percent) whose right-hand
neighbour is ink too. A bold run, struck twice a pixel apart, has nearly
all of them. The plain part is the first fifth of the line's ink (its time
stamp); the middle part lies between half and seven tenths of it, inside
the 21 characters after the 22 of time stamp and kind for lines of 46 to 60
characters (a start line: "Starting Topowatcher " and the version).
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



def pair_share(band, start, end):
    ink = pairs = 0
    for y in range(band[0], band[1] + 1):
        for x in range(start, end):
            if dark(px[x, y]):
                ink += 1
                pairs += dark(px[x + 1, y])
    return pairs * 100 // ink if ink else 0


print("lines:", len(bands))
print("red rows:", sum(1 for b in bands if any(red(px[x, y]) for y in range(b[0], b[1] + 1) for x in cols)))
print("red pixels:", sum(1 for y in rows for x in cols if red(px[x, y])))
if bands:
    # The first line's letters only: bands of lines drawn without a blank
    # row between them run on into the next line.
    band = [bands[0][0], min(bands[0][1], bands[0][0] + 6)]
    inked = [x for x in cols for y in range(band[0], band[1] + 1) if dark(px[x, y])]
if bands and inked:
    first, last = min(inked), max(inked) + 1
    span = last - first
    print("first line pairs:", pair_share(band, first, first + span // 5),
          pair_share(band, first + span // 2, first + span * 7 // 10))
