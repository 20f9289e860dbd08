#!/usr/bin/env python3
"""Writes the two maps of the remote-access scenarios, sample(33) of the map
samples (tests/model/data/tqmapsamples.py) encoded by the independent codec,
into a folder:

    make_remote_maps.py <codec folder> <out folder>

"Net" (graph id 0x1a) lets the user carl in from any address, read-only
and authenticated; "Lab" (graph id 0x2b) has an empty remote access list.
The device of both is 127.0.0.1, so that a daemon opening them polls only
the loopback.
"""
import ipaddress
import os
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

EVERYWHERE = [[0, 0, 0, 0], [255, 255, 255, 255]]
# access allow, requires authentication, read-only, a user's rule
CARL = EVERYWHERE + [[1, 1, 0, 1], "carl"]

for name, graph_id, rules in (("Net", 0x1A, [CARL]), ("Lab", 0x2B, [])):
    doc = tqmapsamples.sample(33)
    doc = tqmapsamples.replace(doc, "Grp0", {"graph_id": graph_id})
    doc = tqmapsamples.replace(doc, "KAc0", {"acl": {"version": 2, "rules": rules}})
    for rec in doc["records"]:
        if rec[0] == "Rtr1":
            rec[1]["device"]["addr"] = int(ipaddress.IPv4Address("127.0.0.1"))
    with open(os.path.join(sys.argv[2], name), "wb") as f:
        f.write(tqmapfile.encode(doc))
