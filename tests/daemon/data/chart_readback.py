#!/usr/bin/env python3
"""Reads a chart picture's curve back and compares it with the chart file.

    chart_readback.py <png> <chart data file> <end time> <seconds a pixel>
                      <lower> <upper>

The picture is the daemon's "*chart.png" of a chart of one red data set of
0 decimal places, 580 x 300 with the title hidden, drawn up to <end time>
(seconds since 1970) at <seconds a pixel>, value axis <lower> to <upper>
(whole units, two decimals). The plot's place is found by its black frame;
a model of the chart's mapping turns each point of the file at or before
the end time into its column, and the red pixels of that column into values:
one must lie within one scale step of the point's value. The break the
file holds between its history and the daemon's points must be a run of
columns without red, and the daemon's points after it must begin before
the end time. Prints "ok".
"""
import struct
import sys

from PIL import Image

BREAK = -0x80000000


def main():
    png, data, end_time = sys.argv[1], sys.argv[2], int(sys.argv[3])
    spp, lower, upper = int(sys.argv[4]), int(sys.argv[5]) * 100, int(sys.argv[6]) * 100
    img = Image.open(png)
    assert img.mode == "P", img.mode
    pal = img.getpalette()
    px = img.load()
    W, H = img.size

    def colour(rgb):
        return [i for i in range(len(pal) // 3) if tuple(pal[3 * i:3 * i + 3]) == rgb]

    black, red = colour((0, 0, 0)), colour((255, 0, 0))
    assert red, "no red in the palette"

    # The frame around the plot, one pixel outside the chart pane's plot
    # (the surface draws a rectangle's right and bottom edges inside it):
    # the longest black rows and columns.
    def run(cells):
        best = n = 0
        for c in cells:
            n = n + 1 if px[c] in black else 0
            best = max(best, n)
        return best

    rows = [y for y in range(H) if run((x, y) for x in range(W)) >= 400]
    cols = [x for x in range(W) if run((x, y) for y in range(H)) >= 150]
    top_row, bottom_row, left_col, right_col = rows[0], rows[-1], cols[0], cols[-1]
    L, R, top = left_col + 1, right_col - 1, top_row + 1
    band = bottom_row - top
    # 580 x 300 and the subviews' offsets: the chart pane's (value axis,
    # legend) and the legend's (value axis less one).
    assert (W, H) == (580 + L + L - 1, 300 + top), (img.size, L, top)

    with open(data, "rb") as f:
        raw = f.read()
    points = [struct.unpack(">Ii", raw[i:i + 8]) for i in range(0, len(raw) - len(raw) % 8, 8)]
    end = end_time + 10 * spp
    start = end - 580 * spp
    scale = (upper - lower) / (band - 14)

    def column(t):
        return L + int((R - L) / (end - start) * (t - start))

    def value_of(row):
        return (band - 7 - (row - top)) * scale + lower

    def reds(x):
        return [y for y in range(top, bottom_row) if px[x, y] in red]

    checked = 0
    for t, v in points:
        if v == BREAK or t < start or t > end_time:
            continue
        x = column(t)
        found = reds(x)
        assert found, ("no curve", t, v, x)
        got = min(found, key=lambda y: abs(value_of(y) - v * 100))
        assert abs(value_of(got) - v * 100) <= scale + 1e-9, (t, v, value_of(got) / 100)
        checked += 1
    assert checked >= 60, checked

    breaks = [i for i, (t, v) in enumerate(points) if v == BREAK]
    assert len(breaks) == 1, breaks
    # The daemon's own points: recorded from the map's opening on, so the
    # first lies before the picture was asked for.
    assert points[breaks[0] + 1][0] <= end_time, "the chart recorded only from the request on"
    before, after = points[breaks[0] - 1][0], points[breaks[0] + 1][0]
    assert column(after) - column(before) > 2, (before, after)
    for x in range(column(before) + 1, column(after)):
        assert not reds(x), ("a line across the break", x)
    # The legend box of the data set, above the plot.
    assert any(px[x, y] in red for x in range(W) for y in range(top_row)), "no legend box"
    print("ok")


if __name__ == "__main__":
    main()
