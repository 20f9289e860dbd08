#!/usr/bin/env python3
"""A map of two pinged devices, encoded by the independent codec from
sample 33 of the map samples (tests/model/data/tqmapsamples.py):

    problem_list_map.py <codec folder> <out.map> [<more silent devices>]

"This Computer" at 127.0.0.1 (the sample's pinged device, not
acknowledged; the program answers its own echo requests to 127/8) and
"Unanswered" at 127.0.0.9, a time server (NTP over UDP) that nothing
answers in the test's network; both with a 1-second time-out, one loss
making a device down. The sample's background vertex is moved aside.
More silent devices, when asked for, are "Silent 1" ... "Silent n" at
127.0.1.1 onwards, of the same kind: each writes its DOWN line within
seconds of the start.
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

more = int(sys.argv[3]) if len(sys.argv) > 3 else 0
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
        for n in range(1, more + 1):
            records.append(["Rtr1", {"num": 2 + n, "probe": 4,
                                     "device": tqmapsamples.device(uid=1000 + n, name="Silent %d" % n,
                                                                   addr=0x7F000100 + n, dns="", **QUICK)}])
    elif code == "RVx0":
        records.append([code, fields])
        records.append(["RVx0", tqmapsamples.vertex(4, 2, left=40, top=140, label="Unanswered")])
        for n in range(1, more + 1):
            records.append(["RVx0", tqmapsamples.vertex(1000 + n, 2 + n, left=140 + 90 * (n % 12),
                                                        top=40 + 60 * (n // 12), label="Silent %d" % n)])
    else:
        records.append([code, fields])
doc["records"] = records
with open(sys.argv[2], "wb") as f:
    f.write(tqmapfile.encode(doc))
