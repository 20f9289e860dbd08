#!/usr/bin/env python3
"""Writes the map of the chart window scenarios: sample(33) of the map
samples (tests/model/data/tqmapsamples.py) encoded by the independent
codec, its device (Rtr1, at the given address) with two shown charts of
its round-trip time ('PgRt'), a second a pixel:

    two_chart_map.py <codec folder> <out.map> <device address> [latency-hidden]

"Traffic" (unique id 43) draws the set in red under the per-chart title
"Round trip 0123456789012345678901234567" (40 characters); "Latency" (44)
draws it in blue under the set's own title, hidden when asked. As make_sample_map.py does,
the background vertex is moved aside so that a mouse can reach the device.
"""
import ipaddress
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

ROUND_TRIP = 0x50675274
# Date and time shown, hours 24, the legend, the maximum adjusted; not
# hidden.
SHOWN = [1, 1, 1, 0, 0, 1, 1]


def chart(uid, title, color, set_title, hidden=False):
    flags = list(SHOWN)
    if hidden:
        flags[1] |= 0x80
    return {"uid": uid, "rect": [0, 0, 0, 0], "vmax": 100, "vmin": 0, "spp": 5, "spt": 300, "ppt": 60,
            "decimals": 0, "ticks": 4, "height": 30, "bytes": flags, "title": title,
            "sets": [["tRtr", 1, ROUND_TRIP, color, 1, set_title]], "log": ""}


doc = tqmapsamples.replace(tqmapsamples.sample(33), "BVx0", {"left": 200, "top": 200})
records = []
for rec in doc["records"]:
    if rec[0] == "Rtr1":
        rec[1]["device"]["addr"] = int(ipaddress.IPv4Address(sys.argv[3]))
    if rec[0] == "ChW0":
        records.append(["ChW0", chart(43, "Traffic", [0xFFFF, 0, 0], "Round trip 0123456789012345678901234567")])
        hidden = len(sys.argv) > 4 and sys.argv[4] == "latency-hidden"
        records.append(["ChW0", chart(44, "Latency", [0, 0, 0xFFFF], "", hidden)])
        continue
    records.append(rec)
doc["records"] = records
with open(sys.argv[2], "wb") as f:
    f.write(tqmapfile.encode(doc))
