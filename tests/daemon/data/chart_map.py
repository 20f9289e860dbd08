#!/usr/bin/env python3
"""A copy of the sample map with a chart, and the chart file's history.

    chart_map.py <sample map> <settings folder> <now>

Writes <settings folder>/Maps/Sample Map: the shipped map, read and written
by the independent codec of the map file, with a chart "Demo RTT" of Demo Device 1's round-trip time (value
axis 0 to 100, 10 seconds a pixel, red, no point squares). Writes the data
file of that statistic in the map's chart folder with a point a minute, a
sine from 10 to 90, from two hours to ten minutes before <now> (seconds
since 1970). Prints the data file's path.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "data"))
import tqmapfile  # noqa: E402

DEMO_ADDRESS = 0xC0000201  # 192.0.2.1, "Demo Device 1"
ROUND_TRIP = struct.unpack(">i", b"BiRt")[0]


def main():
    sample, settings, now = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(sample, "rb") as f:
        doc = tqmapfile.decode(f.read())
    records = doc["records"]
    graph_id = next(f for c, f in records if c == "Grp0")["graph_id"]
    demo = next(f for c, f in records if c in ("Rtr0", "Rtr1") and f["device"]["addr"] == DEMO_ADDRESS)
    chart = {"uid": 1, "vmax": 10000, "vmin": 0, "spp": 10, "spt": 600, "ppt": 60, "decimals": 2, "ticks": 3,
             "height": 100,
             # date, time, 24-hour, day of week, squares, legend, automatic maximum
             "bytes": [1, 1, 1, 0, 0, 1, 1], "title": "Demo RTT",
             "sets": [["tRtr", demo["num"], ROUND_TRIP, [0xFFFF, 0, 0], 1, ""]], "log": ""}
    at = next(i for i, (c, _) in enumerate(records) if c in ("IPo0", "IPo1"))
    records.insert(at, ["ChW0", chart])
    maps = os.path.join(settings, "Maps")
    os.makedirs(maps, exist_ok=True)
    with open(os.path.join(maps, "Sample Map"), "wb") as f:
        f.write(tqmapfile.encode(doc))

    folder = os.path.join(settings, "Chart Data", "g%x" % graph_id)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "R%x-BiRt" % demo["device"]["uid"])
    with open(path, "wb") as f:
        for i, t in enumerate(range(now - 7200, now - 600 + 1, 60)):
            f.write(struct.pack(">Ii", t, int(50 + 40 * math.sin(i / 9.0))))
    print(path)


if __name__ == "__main__":
    main()
