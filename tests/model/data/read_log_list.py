"""Decodes the stored event log list (preference 2001) from its tagged form.

Input: the record's bytes in hexadecimal as the first argument. Output: one
line per log: name, flags in hex, rotation switch, per day/week/month, the
first rotation point's hour and minute, keep-last count.
"""
import sys

d = bytes.fromhex(sys.argv[1])
pos = 0


def take(n):
    global pos
    if pos + n > len(d):
        sys.exit("short record")
    b = d[pos:pos + n]
    pos += n
    return b


def tagged(tag, n):
    if take(1)[0] != tag:
        sys.exit("bad tag")
    return int.from_bytes(take(n), "big", signed=True)


version = tagged(0xF5, 2)
count = tagged(0xF5, 2)
print("version", version, "count", count)
for _ in range(count):
    flags = tagged(0xF7, 4) & 0xFFFFFFFF
    name = take(take(1)[0]).decode("mac_roman")
    creator = take(4).decode("latin-1")
    on, per_day, per_week, per_month = take(4)
    p0 = take(4)
    take(4)
    keep = int.from_bytes(take(2), "big")
    print(f"{name}|{flags:08x}|{creator}|{on}|{per_day}/{per_week}/{per_month}|{p0[0]:02d}:{p0[1]:02d}|{keep}")
if pos != len(d):
    sys.exit("trailing bytes")
