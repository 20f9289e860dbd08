#!/usr/bin/env python3
"""Sends one service-location datagram and prints the reply.

Usage: slp_client.py PORT SOURCE SIZE XID

A request of SIZE bytes (at least 16: version 2, function 1, its length,
the transaction id XID, language "en", then padding) goes from SOURCE to
127.0.0.1:PORT. Prints "xid=N url=URL lifetime=L" for a reply, "none"
when nothing comes within two seconds.
"""
import socket
import struct
import sys

port, source, size, xid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
# Version, function, 3-byte length, flags, 3-byte next extension, the
# transaction id, the language tag's length and the tag.
header = bytes([2, 1]) + size.to_bytes(3, "big") + bytes(5) + struct.pack(">HH", xid, 2) + b"en"
request = (header + b"\0" * size)[:size]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((source, 0))
s.settimeout(2)
s.sendto(request, ("127.0.0.1", port))
try:
    reply, _ = s.recvfrom(2048)
except socket.timeout:
    print("none")
    sys.exit(0)
version, function = reply[0], reply[1]
rxid = struct.unpack(">H", reply[10:12])[0]
lang_len = struct.unpack(">H", reply[12:14])[0]
at = 14 + lang_len
error, count = struct.unpack(">HH", reply[at:at + 4])
at += 4
_, lifetime, url_len = struct.unpack(">BHH", reply[at:at + 5])
url = reply[at + 5:at + 5 + url_len].decode("latin-1")
print("version=%d function=%d xid=%d error=%d count=%d url=%s lifetime=%d" % (
    version, function, rxid, error, count, url, lifetime))
