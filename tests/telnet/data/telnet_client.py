#!/usr/bin/python3
"""A telnet client that speaks raw bytes, for exact-byte tests.

    telnet_client.py [--bind ADDRESS] PORT STEP...

Steps, run in order (TEXT takes Python escapes such as \\xff and \\r):
    expect:TEXT   wait until TEXT arrives after what earlier steps matched
    send:TEXT     send TEXT and CR LF
    raw:TEXT      send TEXT as it is
    absent:TEXT   TEXT has not arrived so far
    eof           wait until the server closes the connection
    pause:SECONDS send nothing for SECONDS, as a person typing a line does
Each wait gives up after 20 s. At the end the client prints "RECEIVED "
and every byte received in hexadecimal, and exits 0, or 1 after printing
"FAILED " and the step that failed.
"""
import codecs
import select
import socket
import sys
import time


def decode(text):
    return codecs.escape_decode(text.encode("latin-1"))[0]


def main():
    args = sys.argv[1:]
    bind = None
    if args[0] == "--bind":
        bind, args = args[1], args[2:]
    port, steps = int(args[0]), args[1:]
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if bind:
        sock.bind((bind, 0))
    sock.connect(("127.0.0.1", port))
    received = b""
    cursor = 0
    closed = False

    def read_some(deadline):
        nonlocal received, closed
        wait = max(0.0, deadline - time.monotonic())
        ready, _, _ = select.select([sock], [], [], min(wait, 0.2))
        if ready:
            try:
                data = sock.recv(65536)
            except ConnectionResetError:
                data = b""
            if not data:
                closed = True
            received += data

    failed = None
    for step in steps:
        kind, _, text = step.partition(":")
        deadline = time.monotonic() + 20
        if kind == "expect":
            want = decode(text)
            while received.find(want, cursor) < 0 and not closed and time.monotonic() < deadline:
                read_some(deadline)
            at = received.find(want, cursor)
            if at < 0:
                failed = step
                break
            cursor = at + len(want)
        elif kind == "absent":
            if decode(text) in received:
                failed = step
                break
        elif kind == "send":
            sock.sendall(decode(text) + b"\r\n")
        elif kind == "raw":
            sock.sendall(decode(text))
        elif kind == "pause":
            time.sleep(float(text))
        elif kind == "eof":
            while not closed and time.monotonic() < deadline:
                read_some(deadline)
            if not closed:
                failed = step
                break
        else:
            failed = step
            break
    print("RECEIVED " + received.hex())
    if failed:
        print("FAILED " + failed)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
