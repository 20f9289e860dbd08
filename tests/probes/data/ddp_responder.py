#!/usr/bin/env python3
"""An AppleTalk node on the loop-back stand-in, for the probes' tests.

    ddp_responder.py BASE NET NODE SOCKET REPLY...

AppleTalk network NET, node NODE is 127.(NET >> 8).(NET & 255).NODE and
DDP socket s the UDP port BASE + s. The responder binds its socket there
and prints "ready BASE". A BASE of 0 lets the responder choose one whose
port it could bind, so that parallel tests never meet on a port. Each
datagram it receives is printed as "request <DDP type> <net>.<node>:<socket>
<hex data>" (the destination its DDP header names) and answered with the
next REPLY, written "type:hex", from the same socket to the sender's
socket; then "answered N" is printed, N counting the replies from 1.
Requests after the last reply are printed and not answered.
"""
import errno
import random
import socket
import struct
import sys

HEADER = 13


def bind(sock, address, base, sock_no):
    if base != 0:
        sock.bind((address, base + sock_no))
        return base
    # Bases below the ephemeral range, so connections of other programs
    # cannot take the stand-in's ports between our bind and the test's.
    while True:
        base = random.randrange(20000, 32768 - 256)
        try:
            sock.bind((address, base + sock_no))
            return base
        except OSError as e:
            if e.errno != errno.EADDRINUSE:
                raise


def main():
    base, net, node, sock_no = (int(a, 0) for a in sys.argv[1:5])
    replies = [r.split(":", 1) for r in sys.argv[5:]]
    address = "127.%d.%d.%d" % (net >> 8, net & 255, node)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    base = bind(sock, address, base, sock_no)
    print("ready %d" % base, flush=True)
    answered = 0
    while True:
        data, (ip, port) = sock.recvfrom(65536)
        if len(data) < HEADER:
            print("short %s" % data.hex(), flush=True)
            continue
        dst_net = struct.unpack(">H", data[4:6])[0]
        print("request %d %d.%d:%d %s" % (data[12], dst_net, data[8], data[10], data[HEADER:].hex()), flush=True)
        if not replies:
            continue
        ddp_type, payload = replies.pop(0)
        payload = bytes.fromhex(payload)
        octets = [int(o) for o in ip.split(".")]
        their_net, their_node, their_socket = octets[1] << 8 | octets[2], octets[3], port - base
        header = struct.pack(">HBBHHBBBBB", (len(payload) + HEADER) & 0x3FF, 1, 0, their_net, net,
                             their_node, node, their_socket, sock_no, int(ddp_type))
        sock.sendto(header + payload, (ip, port))
        answered += 1
        print("answered %d" % answered, flush=True)


if __name__ == "__main__":
    main()
