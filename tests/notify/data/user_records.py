#!/usr/bin/env python3
"""Writes the older tagged recipient records with Python's struct module.

The records are a version (16-bit), the writing program's version text and,
for versions 0 to 6, a count and that many recipients, every value behind
its tag byte (0xF3 string, 0xF5 16-bit, 0xF7 32-bit, 0xF9 boolean, 0xFB
handle with a 32-bit length, -1 for none), big-endian.

  user_records.py default <file>       the built-in list (version 5)
  user_records.py version <v> <file>   one recipient with every field a
                                       record of version v holds
  user_records.py versions <folder>    the same for versions -1 to 7, as
                                       files v-1 ... v7
"""

import struct
import sys

SUBJECT = b"${Event}: ${Name}"
PAGER = b"${Event}:  ${Name} (${Address} via ${Probe})\r${Condition}"
MAIL = (b"${Time}: Message from Topowatcher ${Version}\r\rEvent: ${Event}\rName: ${Name}\r"
        b"Document: ${Document}\rAddress: ${Address}\rProbe Type: ${Probe}\rCondition: ${Condition}\r\r"
        b"Time since last reported down: ${LastDown}\rDevice's up time: ${SysUpTime}\r")


def s(text):
    return struct.pack(">BB", 0xF3, len(text)) + text


def short(v):
    return struct.pack(">Bh", 0xF5, v)


def long(v):
    return struct.pack(">Bi", 0xF7, v)


def boolean(v):
    return struct.pack(">BB", 0xF9, 1 if v else 0)


def handle(data):
    if data is None:
        return struct.pack(">Bi", 0xFB, -1)
    return struct.pack(">Bi", 0xFB, len(data)) + data


def record(version, f):
    out = long(f["id"]) + s(f["name"]) + s(f["email"]) + handle(f["alias"]) + s(f["subscriber"])
    out += short(f["method"]) + handle(f["region"])
    if version >= 1:
        out += long(f["server_type"]) + handle(f["server_data"]) + long(f["signature"])
    if version >= 2:
        out += s(f["down"]) + long(f["down_vol"])
    if version >= 3:
        out += handle(f["mail"]) + handle(f["subject"]) + handle(f["pager"])
    if version >= 4:
        out += boolean(f["active"])
    if version >= 5:
        for name, vol in f["sounds"]:
            out += s(name) + long(vol)
    if version >= 6:
        out += s(f["trap_address"]) + s(f["community"]) + s(f["trap_sound"]) + long(f["trap_vol"])
    return out


def list_of(version, records):
    out = short(version) + s(b"5.0")
    if 0 <= version <= 6:
        out += short(len(records)) + b"".join(record(version, r) for r in records)
    return out


def fourcc(text):
    return struct.unpack(">I", text)[0]


# A rectangular region over the whole week: size 10, top 0, left 0,
# bottom 7, right 24.
WHOLE_WEEK = struct.pack(">hhhhh", 10, 0, 0, 7, 24)

DEFAULT = dict(id=374036, name=b"Default Sounds", email=b"", alias=None, subscriber=b"", method=4,
               region=WHOLE_WEEK, server_type=fourcc(b"null"), server_data=None, signature=0,
               down=b"Klaxon", down_vol=256, mail=MAIL, subject=SUBJECT, pager=PAGER, active=True,
               sounds=[(b"Yahoo!", 256), (b"", 256), (b"", 256), (b"", 256)])

FULL = dict(id=77, name=b"Pat", email=b"pat@example.org", alias=b"\x01\x02alias", subscriber=b"Pat's pager",
            method=6, region=WHOLE_WEEK, server_type=fourcc(b"sign"), server_data=b"XMac", signature=fourcc(b"XMac"),
            down=b"Bell", down_vol=128, mail=b"mail ${Name}", subject=b"subj ${Event}", pager=b"page ${Name}",
            active=False, sounds=[(b"Up1", 26), (b"Al2", 51), (b"Wa3", 300), (b"Ok4", 0)],
            trap_address=b"127.0.0.1", community=b"s3cret", trap_sound=b"Trap5", trap_vol=230)


def main(argv):
    if argv[1] == "versions":
        for v in range(-1, 8):
            with open("%s/v%d" % (argv[2], v), "wb") as f:
                f.write(list_of(v, [FULL]))
        return
    if argv[1] == "default":
        data = list_of(5, [DEFAULT])
        path = argv[2]
    else:
        data = list_of(int(argv[2]), [FULL])
        path = argv[3]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
