#!/usr/bin/env python3
# The byte layouts of the stream's plain and tagged values, built with
# struct independently of the C++ code. Prints one "name hex" line each.
import struct

def fourcc(s):
    return struct.unpack('>I', s.encode('ascii'))[0]

def pstr(b):
    return struct.pack('>B', len(b)) + b

vectors = [
    ('safe_long_258', struct.pack('>Bi', 0xF7, 258)),
    ('safe_long_min', struct.pack('>Bi', 0xF7, -2147483648)),
    ('safe_short_-2', struct.pack('>Bh', 0xF5, -2)),
    ('safe_short_max', struct.pack('>Bh', 0xF5, 32767)),
    ('safe_bool_1', struct.pack('>BB', 0xF9, 1)),
    ('safe_bool_0x80', struct.pack('>BB', 0xF9, 0x80)),
    ('safe_str_abc', struct.pack('>B', 0xF3) + pstr(b'abc')),
    ('safe_str_empty', struct.pack('>B', 0xF3) + pstr(b'')),
    ('safe_str_255', struct.pack('>B', 0xF3) + pstr(bytes(range(255)))),
    ('safe_handle_null', struct.pack('>Bi', 0xFB, -1)),
    ('safe_handle_empty', struct.pack('>Bi', 0xFB, 0)),
    ('safe_handle_hello', struct.pack('>Bi', 0xFB, 5) + b'hello'),
    ('safe_rect', struct.pack('>Bhhhh', 0xFD, -1, 2, 300, -32768)),
    ('safe_objref', struct.pack('>BIi', 0xFE, fourcc('tRtr'), 77)),
    ('plain_short', struct.pack('>h', -2)),
    ('plain_long', struct.pack('>i', 0x01020304)),
    ('plain_point', struct.pack('>hh', 10, -20)),
    ('plain_rect', struct.pack('>hhhh', 1, 2, 3, 4)),
    ('plain_color', struct.pack('>HHH', 65535, 0x8000, 1)),
    ('plain_objref', struct.pack('>Ii', fourcc('tLnk'), -5)),
    ('plain_str', pstr(b'Mac \xa5 Roman')),
    ('plain_bool', struct.pack('>B', 0x80)),
    ('plain_handle', struct.pack('>i', 3) + b'xyz'),
    ('plain_handle_null', struct.pack('>i', -1)),
    ('raw_handle', b'raw'),
    ('mixed', struct.pack('>Bi', 0xF7, 7) + struct.pack('>ii', 1, 2) + struct.pack('>Bh', 0xF5, 3)),
]

for name, data in vectors:
    print(name, data.hex())
