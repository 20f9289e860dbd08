#!/usr/bin/env python3
"""A map of one URL probe device, encoded by the independent codec from
sample 33 of the map samples (tests/model/data/tqmapsamples.py):

    url_probe_map.py <codec folder> <out.map> <probe> <port> <path> <string>

"Status Page" at 127.0.0.1, of the probe type named <probe> (a url-access
type of the settings' Probes folder), fetching https://127.0.0.1:<port>
<path> and looking for <string>; polled every 5 seconds, one loss making
it down, its name never looked up. The sample's link and chart go (no
window but the map's), and its background vertex moves aside.
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402
import tqmapsamples  # noqa: E402

out, probe, port, path, wanted = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6]


def pstring(text):
    raw = text.encode("mac_roman")
    return bytes([len(raw)]) + raw


pairs = [("URL Path", path), ("String to verify", wanted)]
params = len(pairs * 2).to_bytes(2, "big") + b"".join(pstring(n) + pstring(v) for n, v in pairs)

doc = tqmapsamples.sample(33, probe_map=[[3, probe]], interval=5)
doc = tqmapsamples.replace(doc, "BVx0", {"left": 300, "top": 300})
doc = tqmapsamples.replace(doc, "RVx0", {"label": "Status Page", "left": 40, "top": 40})
records = []
for code, fields in doc["records"]:
    if code in ("Lnk0", "LEg0", "ChW0", "ChRc"):
        continue
    if code == "Rtr1":
        fields["device"] = tqmapsamples.device(name="Status Page", dns="", addr=0x7F000001, interval=5, timeout=2,
                                               maxlost=1, acked=0, ack_msg="", users=[], hint=3, tcp_port=port,
                                               tcp_data=params.hex(), comment="")
    records.append([code, fields])
doc["records"] = records
with open(out, "wb") as f:
    f.write(tqmapfile.encode(doc))
