#!/usr/bin/env python3
"""The window extras of a map file, read or rewritten by the independent
codec (tests/model/data/tqmapfile.py):

    map_window_extras.py <codec folder> <file.map>
        prints "WRct top left bottom right", "PrRc <hex or None>" and
        "GrPo h v", one line each, in the file's order
    map_window_extras.py <codec folder> <file.map> top left bottom right
        writes the file again with that window rectangle, the rest as the
        codec read it
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402

path = sys.argv[2]
with open(path, "rb") as f:
    data = f.read()
doc = tqmapfile.decode(data)
# The rewrite below relies on the codec giving back exactly what it read.
assert tqmapfile.encode(doc) == data, "the codec does not round-trip this file"

if len(sys.argv) == 7:
    rect = [int(n) for n in sys.argv[3:7]]
    windows = [fields for code, fields in doc["records"] if code == "WRct"]
    assert len(windows) == 1, "%d window rectangles" % len(windows)
    windows[0]["rect"] = rect
    with open(path, "wb") as f:
        f.write(tqmapfile.encode(doc))
else:
    for code, fields in doc["records"]:
        if code == "WRct":
            print("WRct", *fields["rect"])
        elif code == "PrRc":
            print("PrRc", fields["block"])
        elif code == "GrPo":
            print("GrPo", fields["h"], fields["v"])
