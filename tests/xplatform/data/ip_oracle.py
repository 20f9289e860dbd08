#!/usr/bin/python3
# Picks one value out of `ip -j` output on standard input, as the machine's
# own identity is defined: the first up, non-loopback interface's first
# IPv4 address ("address": "a.b.c.d/prefix"), the first up Ethernet
# interface's address ("ether"), the default route's gateway ("gateway").
# Prints an empty line when there is none.
import json
import sys

j = json.load(sys.stdin)
what = sys.argv[1]
if what == "address":
    v = [f"{a['local']}/{a['prefixlen']}" for i in j
         if "UP" in i["flags"] and "LOOPBACK" not in i["flags"]
         for a in i.get("addr_info", []) if a.get("family") == "inet"]
elif what == "ether":
    v = [i["address"] for i in j if "UP" in i["flags"] and i.get("link_type") == "ether"]
else:
    v = [r["gateway"] for r in j if r.get("dst") == "default" and "gateway" in r]
print(v[0] if v else "")
