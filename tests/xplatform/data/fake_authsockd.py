#!/usr/bin/python3
# A stand-in for the privileged helper, for the client's tests. It speaks
# the helper's framing on its standard input (one end of a socket pair):
# each command read is appended to the file named by TQ_FAKE_HELPER_LOG,
# and answered from the JSON table named by TQ_FAKE_HELPER_SCRIPT:
#   {"command": {"reply": "text", "nul": true, "fd": "udp" | "tcp"}}
# A command without an entry gets no reply. "nul": false leaves the NUL
# off; "fd" passes a new socket of that kind with the reply.
import json
import os
import socket

with open(os.environ["TQ_FAKE_HELPER_SCRIPT"]) as f:
    script = json.load(f)
log = open(os.environ["TQ_FAKE_HELPER_LOG"], "a")
channel = socket.socket(fileno=0)
while True:
    data = channel.recv(2000)
    if not data:
        break
    command = data.rstrip(b"\0").decode("latin-1")
    log.write(command + "\n")
    log.flush()
    entry = script.get(command)
    if entry is None:
        continue
    reply = entry["reply"].encode("latin-1")
    if entry.get("nul", True):
        reply += b"\0"
    kind = entry.get("fd")
    if kind:
        passed = socket.socket(socket.AF_INET, {"udp": socket.SOCK_DGRAM, "tcp": socket.SOCK_STREAM}[kind])
        socket.send_fds(channel, [reply], [passed.fileno()])
        passed.close()
    else:
        channel.sendall(reply)
