#!/usr/bin/env python3
"""Right log-ins on a web server at 127.0.0.1: one GET of PATH with Basic
credentials USER:PASSWORD from each of COUNT loopback source addresses
starting at FIRST, CONCURRENCY at a time, each waiting up to 20 s for its
answer.

Usage: login_crowd.py PORT PATH USER:PASSWORD FIRST COUNT CONCURRENCY
Prints "ok N of COUNT" (the answers "200") and "ran S" (the seconds it
took).
"""
import base64
import ipaddress
import resource
import selectors
import socket
import sys
import time

port, path, credentials = int(sys.argv[1]), sys.argv[2], sys.argv[3]
first, count, concurrency = int(ipaddress.IPv4Address(sys.argv[4])), int(sys.argv[5]), int(sys.argv[6])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < concurrency + 64:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, concurrency + 64), hard))
secret = base64.b64encode(credentials.encode()).decode()
request = ("GET %s HTTP/1.0\r\nAuthorization: Basic %s\r\n\r\n" % (path, secret)).encode()

selector = selectors.DefaultSelector()
started = time.monotonic()
opened = ok = 0


def open_next():
    global opened
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((str(ipaddress.IPv4Address(first + opened)), 0))
    opened += 1
    s.connect(("127.0.0.1", port))
    s.sendall(request)
    s.setblocking(False)
    selector.register(s, selectors.EVENT_READ, [time.monotonic() + 20, b""])


while opened < min(concurrency, count):
    open_next()
while selector.get_map():
    for key, _ in selector.select(timeout=0.1):
        data = key.data
        try:
            chunk = key.fileobj.recv(65536)
        except OSError:
            chunk = b""
        if chunk:
            data[1] += chunk
            continue
        ok += 1 if data[1].startswith(b"HTTP/1.0 200") or data[1].startswith(b"HTTP/1.1 200") else 0
        selector.unregister(key.fileobj)
        key.fileobj.close()
        if opened < count:
            open_next()
    now = time.monotonic()
    for key in list(selector.get_map().values()):
        if now >= key.data[0]:
            selector.unregister(key.fileobj)
            key.fileobj.close()
            if opened < count:
                open_next()
print("ok %d of %d" % (ok, count))
print("ran %.1f" % (time.monotonic() - started))
