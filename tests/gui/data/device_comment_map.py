#!/usr/bin/env python3
"""Sample 33 of the map samples (tests/model/data/tqmapsamples.py) with its
device named "Rtr1", and the comment of a map's device read back, both
through the independent codec:

    device_comment_map.py write <codec folder> <out.map>
    device_comment_map.py comment <codec folder> <in.map>

"write" moves the sample's background vertex (BVx0), which stands over
the device's vertex, aside to (200, 200) so that a mouse can reach the
device. "comment" prints the comment of the device record Rtr1 as text.
"""
import sys

sys.path.insert(0, sys.argv[2])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

if sys.argv[1] == "write":
    doc = tqmapsamples.sample(33)
    doc = tqmapsamples.replace(doc, "BVx0", {"left": 200, "top": 200})
    doc = tqmapsamples.replace(doc, "RVx0", {"label": "Rtr1\r${ADDRESS}"})
    for code, fields in doc["records"]:
        if code == "Rtr1":
            fields["device"]["name"] = "Rtr1"
    with open(sys.argv[3], "wb") as f:
        f.write(tqmapfile.encode(doc))
else:
    with open(sys.argv[3], "rb") as f:
        records = tqmapfile.decode(f.read())["records"]
    for code, fields in records:
        if code == "Rtr1":
            comment = fields["device"]["comment"]
            print(bytes.fromhex(comment).decode("mac_roman") if comment else "")
