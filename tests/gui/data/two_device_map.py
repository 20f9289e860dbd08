#!/usr/bin/env python3
"""Sample 33 of the map samples (tests/model/data/tqmapsamples.py) with a
second device, and what the alignment and comment scenario reads back,
both through the independent codec:

    two_device_map.py write <codec folder> <out.map>
    two_device_map.py places <codec folder> <in.map>
    two_device_map.py comment <codec folder> <in.map>
    two_device_map.py backgrounds <codec folder> <in.map>
    two_device_map.py probes <codec folder> <in.map>

"write": the sample's device is named "Rtr1" (vertex at 10, 20); a second
device "Rtr2" of its own (uid 61) stands at (60, 120); the background
vertex (BVx0), which stands over Rtr1, goes aside to (200, 200) so that a
mouse can reach the devices.
"places": one line "code left top" per vertex record, in file order (a
save numbers the records anew).
"comment": the comment bytes of device record 1 in hex.
"backgrounds": one line per background vertex (BVx0): the image file its
picture names (from the map's image file table), or "-".
"probes": one line "name probe" per device record, in file order, with
the canonical name of the device's probe type (from the map's table).
"""
import sys

sys.path.insert(0, sys.argv[2])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

if sys.argv[1] == "write":
    doc = tqmapsamples.sample(33)
    doc = tqmapsamples.replace(doc, "BVx0", {"left": 200, "top": 200})
    doc = tqmapsamples.replace(doc, "RVx0", {"label": "Rtr1\r${ADDRESS}"})
    doc = tqmapsamples.replace(doc, "LUid", {"id": 70})
    for code, fields in doc["records"]:
        if code == "Rtr1":
            fields["device"]["name"] = "Rtr1"
    second = tqmapsamples.device(uid=61, name="Rtr2", dns="rtr2.example", addr=0x0A010209, users=[], comment="")
    doc = tqmapsamples.insert_after(doc, "Rtr1", ["Rtr1", {"num": 2, "probe": 3, "device": second}])
    doc = tqmapsamples.insert_after(doc, "RVx0", ["RVx0", tqmapsamples.vertex(4, 2, left=60, top=120,
                                                                             label="Rtr2\r${ADDRESS}")])
    with open(sys.argv[3], "wb") as f:
        f.write(tqmapfile.encode(doc))
else:
    with open(sys.argv[3], "rb") as f:
        records = tqmapfile.decode(f.read())["records"]
    images, probes = {}, {}
    for code, fields in records:
        if code == "Icf0":
            images = dict(fields.get("images", []))
        elif code == "PCm0":
            probes = dict(fields.get("map", []))
    for code, fields in records:
        if sys.argv[1] == "places" and code.endswith("Vx0"):
            print(code, fields["left"], fields["top"])
        elif sys.argv[1] == "comment" and code in ("Rtr0", "Rtr1") and fields["num"] == 1:
            print(fields["device"]["comment"] or "")
        elif sys.argv[1] == "backgrounds" and code == "BVx0":
            print(images.get(fields.get("image_file"), "-"))
        elif sys.argv[1] == "probes" and code in ("Rtr0", "Rtr1"):
            print(fields["device"]["name"], probes.get(fields.get("probe"), "?"))
