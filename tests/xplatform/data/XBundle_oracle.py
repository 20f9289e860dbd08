"""Resource-file images built byte by byte with struct, for the resource-file tests.

Usage: XBundle_oracle.py <scenario>            prints the image as hex
       XBundle_oracle.py program <file>        appends an image and the
                                               program trailer to <file>

Layout: a 16-byte header (data offset, map offset, data length, map length),
unused bytes up to the data, the data (a 4-byte length before each
resource), then the map: 16-byte header copy, 4 + 2 reserved, 2 attributes,
type-list offset 28, name-list offset, the type count - 1, 8-byte type
entries (type, count - 1, reference-list offset from 28), 12-byte reference
entries (id, name offset or 0xFFFF, attributes, 3-byte data offset,
4 reserved), and the length-prefixed names. Everything high byte first.
"""
import struct
import sys

NO_NAME = 0xFFFF


def header(data_off, map_off, data_len, map_len):
    return struct.pack('>IIII', data_off, map_off, data_len, map_len)


def data_entry(data):
    return struct.pack('>I', len(data)) + data


def res_map(types, names=b'', copy=b'\0' * 16, reserved=b'\0' * 8):
    """types: [(code, [(id, name_offset, attributes, data_offset), ...]), ...];
    reference lists follow the type list in type order, then the names."""
    n = len(types)
    type_list = struct.pack('>h', n - 1)
    refs = b''
    ref_off = 2 + 8 * n
    for code, entries in types:
        type_list += struct.pack('>4shH', code, len(entries) - 1, ref_off)
        for rid, name_off, attr, data_off in entries:
            refs += struct.pack('>hHB', rid, name_off, attr) + data_off.to_bytes(3, 'big') + b'\0' * 4
        ref_off += 12 * len(entries)
    name_list = 28 + len(type_list) + len(refs)
    assert len(copy) == 16 and len(reserved) == 8
    return copy + reserved + struct.pack('>HH', 28, name_list) + type_list + refs + names


def image(data_area, the_map, data_off=272):
    """Header, zeros up to data_off, data area, map right behind it."""
    map_off = data_off + len(data_area)
    return (header(data_off, map_off, len(data_area), len(the_map)) + b'\0' * (data_off - 16) +
            data_area + the_map)


TEN = bytes(range(1, 11))
FIVE = b'fives'
TWENTY = bytes(range(100, 120))


def new_file():
    return image(b'', res_map([], b''))


def add10():
    return image(data_entry(TEN), res_map([(b'TEST', [(128, 0, 0, 0)])], b'\x03abc'))


def shrink5():
    # Written anew: the five bytes alone.
    return image(data_entry(FIVE), res_map([(b'TEST', [(128, 0, 0, 0)])], b'\x03abc'))


def grow20():
    return image(data_entry(TWENTY), res_map([(b'TEST', [(128, 0, 0, 0)])], b'\x03abc'))


def names():
    # A without a name (13 map bytes, one unused), B named 'x' in the same
    # type, C named 'yz' in a new type, D empty and unnamed in the first type.
    a, b, c, d = b'AAAA', b'BB', b'C', b''
    data = data_entry(a) + data_entry(b) + data_entry(d) + data_entry(c)
    offs = [0, 8, 14, 18]
    types = [(b'Aaaa', [(1, NO_NAME, 0, offs[0]), (2, 1, 0, offs[1]), (4, NO_NAME, 0, offs[2])]),
             (b'Cccc', [(3, 3, 0, offs[3])])]
    return image(data, res_map(types, b'\0' + b'\x01x' + b'\x02yz' + b'\0'))


def strs(*texts):
    return struct.pack('>H', len(texts)) + b''.join(bytes([len(t)]) + t for t in texts)


def lookup():
    """A file as another writer might leave it: data in another order than
    the map, a header copy and reserved fields that must be kept, a changed
    bit on disk, a protected resource and an empty one."""
    list_data = strs(b'one', b'two')
    hello = b'Hello'
    empty = b''
    neg = b'\xff\x00\x10'
    data = data_entry(neg) + data_entry(hello) + data_entry(empty) + data_entry(list_data)
    o_neg, o_hello, o_empty, o_list = 0, 7, 16, 20
    names = b'\x04list' + b'\x08Greeting' + b'\x03abc'
    types = [(b'STR#', [(128, 0, 0, o_list)]),
             (b'TEXT', [(1, 5, 0, o_hello), (2, NO_NAME, 0x08, o_empty)]),
             (b'DATA', [(-5, 14, 0x02, o_neg)])]
    copy = bytes(range(0x40, 0x50))
    reserved = b'\x11\x22\x33\x44\x55\x66\x00\x80'
    return image(data, res_map(types, names, copy, reserved), data_off=256)


def program():
    vers = struct.pack('>BBBBH', 1, 2, 0x80, 0, 0) + b'\x051.2.3' + b'\x0fTopowatcher 1.2'
    list_data = strs(b'first', b'second')
    data = data_entry(vers) + data_entry(list_data)
    types = [(b'vers', [(1, NO_NAME, 0, 0)]), (b'STR#', [(200, 0, 0, len(data_entry(vers)))])]
    return image(data, res_map(types, b'\x05texts'))


def overlapping_lists():
    """Two types whose reference lists overlap by part of an entry: the
    entry of BBBB starts 4 bytes into the first entry of AAAA, so that the
    fields of one are pieces of the other's."""
    the_map = bytearray(b'\0' * 28)
    struct.pack_into('>HH', the_map, 24, 28, 70)
    the_map += struct.pack('>h', 1)
    the_map += struct.pack('>4shH', b'AAAA', 1, 18)  # entries at 46 and 58
    the_map += struct.pack('>4shH', b'BBBB', 0, 22)  # entry at 50
    the_map += struct.pack('>hHB', 1, NO_NAME, 0) + (0).to_bytes(3, 'big') + b'\0' * 4
    the_map += struct.pack('>hHB', 2, NO_NAME, 0) + (0).to_bytes(3, 'big') + b'\0' * 4
    the_map += b'\x01\xff'
    assert len(the_map) == 72
    return image(data_entry(b'DATA'), bytes(the_map))


def shared():
    """Entries that name the same bytes: 1 and 2 one place, 4 the data of 3
    from its fifth byte on (3 holds 8 bytes: a length of 2, then xyzz)."""
    outer = b'\0\0\0\x02xyzz'
    data = data_entry(TEN) + data_entry(outer)
    types = [(b'TEST', [(1, NO_NAME, 0, 0), (2, NO_NAME, 0, 0), (3, NO_NAME, 0, 14), (4, NO_NAME, 0, 18)])]
    return image(data, res_map(types))


def corrupt(kind):
    good = bytearray(add10())
    map_off, map_len = 286, 54
    if kind == 'map-past-end':
        good[4:8] = struct.pack('>I', map_off + 1)
    elif kind == 'data-past-end':
        good[8:12] = struct.pack('>I', 14 + 54 + 1)
    elif kind == 'short':
        return bytes(good[:10])
    elif kind == 'header-overlap':
        good[0:4] = struct.pack('>I', 8)
    elif kind == 'map-too-small':
        good[12:16] = struct.pack('>I', 20)
    elif kind == 'type-count':
        good[map_off + 28:map_off + 30] = struct.pack('>h', 100)
    elif kind == 'negative-type-count':
        good[map_off + 28:map_off + 30] = struct.pack('>h', -2)
    elif kind == 'ref-list':
        good[map_off + 36:map_off + 38] = struct.pack('>H', 60)
    elif kind == 'ref-count':
        good[map_off + 34:map_off + 36] = struct.pack('>h', 3)
    elif kind == 'name-offset':
        good[map_off + 40:map_off + 42] = struct.pack('>H', 4)
    elif kind == 'name-length':
        good[map_off + 50] = 200
    elif kind == 'name-list':
        good[map_off + 26:map_off + 28] = struct.pack('>H', 0xFFF0)
    elif kind == 'ref-list-in-type-list':
        # The entry would begin inside the type list: its fields would be
        # the type's count and code.
        good[map_off + 36:map_off + 38] = struct.pack('>H', 4)
    elif kind == 'ref-list-in-names':
        # The entry's last bytes would be the names.
        good[map_off + 36:map_off + 38] = struct.pack('>H', 14)
    elif kind == 'ref-lists-overlap':
        return overlapping_lists()
    elif kind == 'entry-offset':
        good[map_off + 43:map_off + 46] = (11).to_bytes(3, 'big')
    elif kind == 'entry-length':
        good[272:276] = struct.pack('>I', 11)
    elif kind == 'entry-not-written':
        good[map_off + 43:map_off + 46] = (0xFFFFFF).to_bytes(3, 'big')
    else:
        raise SystemExit('unknown corruption ' + kind)
    return bytes(good)


SCENARIOS = {
    'new': new_file, 'add10': add10, 'shrink5': shrink5, 'grow20': grow20,
    'names': names, 'lookup': lookup, 'program': program, 'shared': shared,
}

if __name__ == '__main__':
    if sys.argv[1] == 'program' and len(sys.argv) > 2:
        with open(sys.argv[2], 'ab') as f:
            start = f.tell()
            f.write(program())
            f.write(struct.pack('>I', start) + b'tQ!r')
    elif sys.argv[1].startswith('corrupt:'):
        print(corrupt(sys.argv[1][8:]).hex())
    else:
        print(SCENARIOS[sys.argv[1]]().hex())
