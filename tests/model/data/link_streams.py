"""Stored links and networks of several format versions, written from the
field layout alone with Python's struct module (big-endian, untagged
except where a value carries its one-byte type tag).

Prints one line per stream: "<kind> <version> <hex>".
"""
import struct

TAG_SHORT, TAG_LONG, TAG_BOOLEAN = 0xF5, 0xF7, 0xF9


def pstr(text):
    return bytes([len(text)]) + text


def tagged_short(v):
    return struct.pack('>Bh', TAG_SHORT, v)


def tagged_long(v):
    return struct.pack('>Bi', TAG_LONG, v)


def link_address(transport, value, mask, age):
    return tagged_short(transport) + tagged_long(value) + tagged_long(mask) + tagged_long(age)


def link(version):
    out = b''
    if version >= 19:
        out += struct.pack('>I', 42)                      # unique ID
    out += struct.pack('>iiII', 4, -2, 230400, 600)      # interface, type, speed, MTU
    out += pstr(b'lt0')
    out += bytes([0, 0, 0, 0, 0, 9])                     # hardware address
    out += struct.pack('>h', 2)                          # addresses
    out += link_address(2, 0x0A010203, -65536, 1)       # 10.1.2.3/16
    out += link_address(1, 0x00070080, 0x00070009, 0)   # AppleTalk 7.128, cable 7-9
    if version >= 1:
        out += struct.pack('>I', 115200)                 # preferred speed
    if version >= 2:
        out += bytes([0])                                # polling off
    if version >= 3:
        out += bytes([1])                                # full duplex
    if version >= 23:
        out += bytes([1, 1, 1, 0, 1])                    # ext, 64-bit, promiscuous, connector, high speed
        out += bytes([1])                                # status down
        out += pstr(b'name') + pstr(b'alias')
    return out


def network_id(kind, low, high, mask, user):
    return (tagged_short(kind) + tagged_long(low) + tagged_long(high) + tagged_long(mask)
            + struct.pack('>BB', TAG_BOOLEAN, user))


def network(version):
    out = pstr(b'Lab')
    out += struct.pack('>i', 2)
    out += network_id(2, 0x0A010000, 0, -65536, 0)      # 10.1.0.0/16
    out += network_id(1, 5 << 16, 9 << 16, -65536, 1)    # AppleTalk 5 - 9, typed in
    if version >= 7:
        comment = b'see http://lab/'
        out += struct.pack('>i', len(comment)) + comment
    return out


for v in (0, 2, 3, 18, 22, 23):
    print('link', v, link(v).hex())
for v in (6, 7):
    print('net', v, network(v).hex())
