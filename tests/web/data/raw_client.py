#!/usr/bin/env python3
"""Sends raw bytes to a web server on 127.0.0.1 and prints what comes back.

Usage: raw_client.py PORT MODE [ARG]
  send HEX     send the bytes and say no more; print the reply and the
               seconds until the server closed
  half HEX     send the bytes, then end the sending side (the reply is
               still read); print as for send
  silent       connect and say nothing; print the seconds until the server
               closed (or "open" after 60 s)
"""
import socket
import sys
import time

port = int(sys.argv[1])
mode = sys.argv[2]
s = socket.create_connection(("127.0.0.1", port), timeout=60)
start = time.monotonic()
if mode in ("send", "half"):
    s.sendall(bytes.fromhex(sys.argv[3]))
if mode == "half":
    s.shutdown(socket.SHUT_WR)
reply = b""
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        reply += chunk
except (ConnectionResetError, socket.timeout):
    pass
elapsed = time.monotonic() - start
sys.stdout.write(reply.decode("latin-1"))
sys.stdout.write("\n[closed after %.1f s]\n" % elapsed)
