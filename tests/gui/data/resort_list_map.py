#!/usr/bin/env python3
"""A map of three pinged devices, encoded by the independent codec from
sample 33 of the map samples (tests/model/data/tqmapsamples.py):

    resort_list_map.py <codec folder> <out.map>

"This Computer" at 127.0.0.1, "Rtr1" at 127.0.0.2 and "Host5" at
10.77.0.5 (no route to it in the test's network), each polled every 5
seconds with a 1-second time-out, one loss making a device down. Rtr1
answers while the test's network gives 127.0.0.2 to its loopback, so the
test takes it down and up at will. The sample's background vertex is
moved aside.
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

QUICK = {"interval": 5, "timeout": 1, "maxlost": 1, "acked": 0, "ack_msg": "", "users": [], "dns": ""}
MORE = [(44, "Rtr1", int(sys.argv[3], 16) if len(sys.argv) > 3 else 0x7F000002), (45, "Host5", 0x0A4D0005)]
doc = tqmapsamples.sample(33, probe_map=[[3, "com.quillbay.ping"]], interval=5)
doc = tqmapsamples.replace(doc, "BVx0", {"left": 400, "top": 300})
doc = tqmapsamples.replace(doc, "RVx0", {"label": "This Computer", "left": 40, "top": 40})
records = []
for code, fields in doc["records"]:
    records.append([code, fields])
    if code == "Rtr1":
        fields["device"] = tqmapsamples.device(name="This Computer", addr=0x7F000001, **QUICK)
        for n, (uid, name, addr) in enumerate(MORE):
            records.append(["Rtr1", {"num": 2 + n, "probe": 3,
                                     "device": tqmapsamples.device(uid=uid, name=name, addr=addr, **QUICK)}])
    elif code == "RVx0":
        for n, (uid, name, addr) in enumerate(MORE):
            records.append(["RVx0", tqmapsamples.vertex(4 + n, 2 + n, left=40 + 140 * (n + 1), top=40, label=name)])
doc["records"] = records
with open(sys.argv[2], "wb") as f:
    f.write(tqmapfile.encode(doc))
