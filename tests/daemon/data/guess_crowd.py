#!/usr/bin/env python3
"""A password guesser on a web server at 127.0.0.1: keeps CONCURRENCY
connections open, each from the next of COUNT loopback source addresses
starting at FIRST, STRIDE apart (1 unless given; so one address, or
thousands in turn), each sending one GET of PATH with Basic credentials
USER and a new wrong password, and waiting up to HOLD seconds for the
answer before it gives up and opens the next one, for SECONDS in all.
With OWN ("name:password", a user's right credentials), every other
connection logs in rightly with those instead, from the address of the
guess that follows it; with OWN and an empty USER, every connection does,
once from each of the COUNT addresses, and it ends when they are done.

Usage: guess_crowd.py PORT PATH USER FIRST COUNT CONCURRENCY HOLD SECONDS [STRIDE [OWN]]
Prints "tried N answered M" (guesses only), then "own K" with OWN (its
log-ins answered "200"), and then, per status line seen, "STATUS: K", and
last "ran S" (the seconds it guessed). SIGTERM ends the guessing early,
with the same report.
"""
import base64
import collections
import ipaddress
import resource
import selectors
import signal
import socket
import sys
import time

port, path, user = int(sys.argv[1]), sys.argv[2], sys.argv[3]
first, count = int(ipaddress.IPv4Address(sys.argv[4])), int(sys.argv[5])
concurrency, hold, seconds = int(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])
stride = int(sys.argv[9]) if len(sys.argv) > 9 else 1
own = sys.argv[10] if len(sys.argv) > 10 else None
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < concurrency + 64:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, concurrency + 64), hard))

selector = selectors.DefaultSelector()
tried = 0
answered = 0
opened = 0
own_answered = 0
statuses = collections.Counter()
started = time.monotonic()
end = started + seconds


def stop(signum, frame):
    global end
    end = 0.0


signal.signal(signal.SIGTERM, stop)


only_own = own is not None and user == ""


def more():
    return time.monotonic() < end and not (only_own and opened >= count)


def open_one():
    global tried, opened
    mine = own is not None and (only_own or opened % 2 == 0)
    source = str(ipaddress.IPv4Address(first + (opened if only_own else tried) % count * stride))
    credentials = own if mine else "%s:guess%d" % (user, tried)
    secret = base64.b64encode(credentials.encode()).decode()
    opened += 1
    if not mine:
        tried += 1
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    s.sendall(("GET %s HTTP/1.0\r\nAuthorization: Basic %s\r\n\r\n" % (path, secret)).encode())
    s.setblocking(False)
    selector.register(s, selectors.EVENT_READ, [time.monotonic() + hold, b"", mine])


def close(s, data):
    global answered, own_answered
    selector.unregister(s)
    s.close()
    if data[1] and data[2]:
        own_answered += 1 if data[1].split(b"\r\n", 1)[0].split(b" ")[1:2] == [b"200"] else 0
    elif data[1]:
        answered += 1
        statuses[data[1].split(b"\r\n", 1)[0].decode("latin-1")] += 1


for _ in range(min(concurrency, count) if only_own else concurrency):
    open_one()
while time.monotonic() < end and selector.get_map():
    for key, _ in selector.select(timeout=0.05):
        data = key.data
        try:
            chunk = key.fileobj.recv(65536)
        except OSError:
            chunk = b""
        if chunk:
            data[1] += chunk
            continue
        close(key.fileobj, data)
        if more():
            open_one()
    now = time.monotonic()
    for key in list(selector.get_map().values()):
        if now >= key.data[0]:
            close(key.fileobj, key.data)
            if more():
                open_one()
ran = time.monotonic() - started
for key in list(selector.get_map().values()):
    close(key.fileobj, key.data)
print("tried %d answered %d" % (tried, answered))
if own is not None:
    print("own %d" % own_answered)
for status, n in sorted(statuses.items()):
    print("%s: %d" % (status, n))
print("ran %.1f" % ran)
