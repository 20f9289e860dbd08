#!/usr/bin/env python3
"""A BoltWatch agent for the probe's tests, on 127.0.0.1.

    boltwatch_agent.py [--other-port] REPLY...

Binds UDP 127.0.0.1 on a port the system chooses and prints "ready PORT".
Each request it receives is printed as "request <hex> <source port>"; the
agent answers it with the next REPLY (hex bytes) from PORT, or with
--other-port from a socket of another port, and prints "answered N", N
counting the replies from 1. Requests after the last reply are printed and
not answered.
"""
import socket
import sys


def main():
    args = sys.argv[1:]
    other = False
    if args and args[0] == "--other-port":
        other = True
        args.pop(0)
    replies = [bytes.fromhex(r) for r in args]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
    sock.bind(("127.0.0.1", 0))
    sender = sock
    if other:
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind(("127.0.0.1", 0))
    print("ready %d" % sock.getsockname()[1], flush=True)
    answered = 0
    while True:
        data, source = sock.recvfrom(65536)
        print("request %s %d" % (data.hex(), source[1]), flush=True)
        if replies:
            sender.sendto(replies.pop(0), source)
            answered += 1
            print("answered %d" % answered, flush=True)


if __name__ == "__main__":
    main()
