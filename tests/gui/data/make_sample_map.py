#!/usr/bin/env python3
"""Writes sample(33) of the map samples (tests/model/data/tqmapsamples.py),
encoded by the independent codec, to a file:

    make_sample_map.py <codec folder> <out.map> [<device address>]

The sample's background vertex (BVx0) stands exactly over the device's
vertex; it is moved aside to (200, 200) so that a mouse can reach the
device. With an address (dotted decimal) the device (Rtr1) has it.
"""
import ipaddress
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

doc = tqmapsamples.replace(tqmapsamples.sample(33), "BVx0", {"left": 200, "top": 200})
if len(sys.argv) > 3:
    for rec in doc["records"]:
        if rec[0] == "Rtr1":
            rec[1]["device"]["addr"] = int(ipaddress.IPv4Address(sys.argv[3]))
with open(sys.argv[2], "wb") as f:
    f.write(tqmapfile.encode(doc))
