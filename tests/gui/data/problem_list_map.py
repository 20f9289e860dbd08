#!/usr/bin/env python3
"""A map of two pinged devices, encoded by the independent codec from
sample 33 of the map samples (tests/model/data/tqmapsamples.py):

    problem_list_map.py <codec folder> <out.map>

"This Computer" at 127.0.0.1 (the sample's pinged device, not
acknowledged; the program answers its own echo requests to 127/8) and
"Unanswered" at 127.0.0.9, a time server (NTP over UDP) that nothing
answers in the test's network; both with a 1-second time-out, one loss
making a device down. The sample's background vertex is moved aside.
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

QUICK = {"interval": 5, "timeout": 1, "maxlost": 1, "acked": 0, "ack_msg": "", "users": []}
doc = tqmapsamples.sample(33, probe_map=[[3, "com.quillbay.ping"], [4, "com.quillbay.ntp"]], interval=5)
doc = tqmapsamples.replace(doc, "BVx0", {"left": 300, "top": 300})
doc = tqmapsamples.replace(doc, "RVx0", {"label": "This Computer", "left": 40, "top": 40})
records = []
for code, fields in doc["records"]:
    if code == "Rtr1":
        fields["device"] = tqmapsamples.device(name="This Computer", addr=0x7F000001, **QUICK)
        records.append([code, fields])
        records.append(["Rtr1", {"num": 2, "probe": 4,
                                 "device": tqmapsamples.device(uid=44, name="Unanswered", addr=0x7F000009,
                                                               dns="", **QUICK)}])
    elif code == "RVx0":
        records.append([code, fields])
        records.append(["RVx0", tqmapsamples.vertex(4, 2, left=40, top=140, label="Unanswered")])
    else:
        records.append([code, fields])
doc["records"] = records
with open(sys.argv[2], "wb") as f:
    f.write(tqmapfile.encode(doc))
