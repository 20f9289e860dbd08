#!/usr/bin/env python3
"""The vertices that moved between two map files, read by the independent
codec (tests/model/data/tqmapfile.py):

    map_vertex_moves.py <codec folder> <before.map> <after.map>

One line per vertex record (code and number) whose place differs, with the
move "dh dv", "gone" or "new"; nothing when none moved.
"""
import sys

sys.path.insert(0, sys.argv[1])
import tqmapfile  # noqa: E402


def places(path):
    with open(path, "rb") as f:
        doc = tqmapfile.decode(f.read())
    return {(code, fields["num"]): (fields["left"], fields["top"])
            for code, fields in doc["records"] if code.endswith("Vx0")}


before, after = places(sys.argv[2]), places(sys.argv[3])
for key in sorted(set(before) | set(after)):
    if key not in after:
        print(key[0], key[1], "gone")
    elif key not in before:
        print(key[0], key[1], "new")
    elif before[key] != after[key]:
        print(key[0], key[1], after[key][0] - before[key][0], after[key][1] - before[key][1])
