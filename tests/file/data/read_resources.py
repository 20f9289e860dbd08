"""Lists the resources of one type in a resource file, read with struct from
the layout alone: one line per resource, "<id> <hex bytes>", in id order.

Usage: read_resources.py <file> <type>

Layout: a 16-byte header (data offset, map offset, data length, map
length); the data (a 4-byte length before each resource); the map: 16-byte
header copy, 4 + 2 reserved, 2 attributes, type-list offset, name-list
offset, at the type list the type count - 1, 8-byte type entries (type,
count - 1, reference-list offset from the type list), 12-byte reference
entries (id, name offset, attributes, 3-byte data offset, 4 reserved).
Everything high byte first.
"""
import struct
import sys

path, wanted = sys.argv[1], sys.argv[2].encode('mac_roman')
data = open(path, 'rb').read()
data_off, map_off, data_len, map_len = struct.unpack_from('>IIII', data, 0)
rmap = data[map_off:map_off + map_len]
type_list, = struct.unpack_from('>H', rmap, 24)
count = struct.unpack_from('>h', rmap, type_list)[0] + 1
found = []
for t in range(count):
    code, n, refs = struct.unpack_from('>4shH', rmap, type_list + 2 + 8 * t)
    if code != wanted:
        continue
    for r in range(n + 1):
        entry = type_list + refs + 12 * r
        rid, _name, _attr = struct.unpack_from('>hHB', rmap, entry)
        at = data_off + int.from_bytes(rmap[entry + 5:entry + 8], 'big')
        length, = struct.unpack_from('>I', data, at)
        found.append((rid, data[at + 4:at + 4 + length].hex()))
for rid, hexbytes in sorted(found):
    print(rid, hexbytes)
