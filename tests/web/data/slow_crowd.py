#!/usr/bin/env python3
"""Opens many connections from one loopback address to a server on
127.0.0.1 and trickles one byte of a request header into each, once a
second, for as long as the server keeps it.

Usage: slow_crowd.py PORT SOURCE COUNT SECONDS
Prints "opened N" once every connect was issued, then, at the end, "held N"
(the connections the server had not closed).
"""
import errno
import resource
import socket
import sys
import time

port, source, count, seconds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < count + 64:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 64), hard))

crowd = []
for _ in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.bind((source, 0))
    try:
        s.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    except OSError:
        s.close()
        continue
    crowd.append(s)
print("opened %d" % len(crowd), flush=True)

end = time.monotonic() + seconds
while time.monotonic() < end and crowd:
    alive = []
    for s in crowd:
        try:
            s.send(b"G")
            alive.append(s)
        except BlockingIOError:
            alive.append(s)
        except OSError as e:
            # Still connecting: the byte goes next time.
            if e.errno in (errno.ENOTCONN, errno.EAGAIN):
                alive.append(s)
            else:
                s.close()
    crowd = alive
    time.sleep(1)
print("held %d" % len(crowd), flush=True)
