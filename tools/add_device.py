#!/usr/bin/env python3
"""Adds a device to a map of a running daemon over remote access, as a small
example of a client of that protocol (Python's standard library only).

Usage: add_device.py [--port 8481] [--user Admin] [--password ''] [--map 'Sample Map']
                     [--probe com.quillbay.ping] ADDRESS [NAME]

It logs in (answering the server's MD5 challenge), opens the map, takes its
edit lock, adds the device, saves the map and logs out, printing a line for
each message of the server: the step, the code and what it means, e.g.

    log-in: 201 done, as Admin
    open map: 200 done, "Sample Map" of 22 objects
    edit lock: 200 done
    KU_addvertex: the map shows the new device (v10)
    KU_labelchange: a label changed
    save map: 200 done

A refusal ends it with status 1 and the server's words.
"""
import argparse
import hashlib
import socket
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

options = argparse.ArgumentParser(description="Adds a device to a map over remote access.",
                                  formatter_class=argparse.ArgumentDefaultsHelpFormatter)
options.add_argument("--port", type=int, default=8481, help="the server's port on 127.0.0.1")
options.add_argument("--user", default="Admin", help="the user who logs in")
options.add_argument("--password", default="", help="that user's password")
options.add_argument("--map", default="Sample Map", help="the open map's name")
options.add_argument("--probe", default="com.quillbay.ping", help="the device's probe kind")
options.add_argument("address", help="the device's address or host name")
options.add_argument("name", nargs="?", default="", help="the device's name")
args = options.parse_args()

try:
    sock = socket.create_connection(("127.0.0.1", args.port), timeout=30)
except OSError as error:
    sys.exit("Cannot reach the remote-access server at 127.0.0.1:%d: %s" % (args.port, error.strerror or error))
# The server's messages are one stream of elements: read inside a root of our own.
parser = ET.XMLPullParser(("start", "end"))
parser.feed(b"<replies>")
depth = 0


def message():
    """The server's next message."""
    global depth
    while True:
        for event, element in parser.read_events():
            depth += 1 if event == "start" else -1
            if event == "end" and depth == 1:
                return element
        data = sock.recv(65536)
        if not data:
            sys.exit("The server closed the connection.")
        parser.feed(data)


# What the codes of the server's replies (KR) mean.
RESPONSES = {
    "200": "done", "201": "done", "202": "done with a warning", "300": "no such property",
    "301": "password asked", "303": "unknown user", "305": "wrong password", "307": "a parameter is missing",
    "401": "permission denied", "402": "already locked", "403": "not in this state of the log-in",
    "404": "not found", "405": "held by another user", "406": "bad parameter", "407": "settings not open",
    "409": "unknown format", "500": "failed", "501": "protocol version not supported", "599": "unknown command",
}
# What the updates of an open map that this tool may hear mean.
UPDATES = {
    "KU_addvertex": "the map shows the new device",
    "KU_addedge": "the map shows a new link",
    "KU_statuschange": "a device's status changed",
    "KU_labelchange": "a label changed",
}


def show(step, reply):
    """One line for a message of the server: what it answers and what that means."""
    if reply.tag != "KR":
        vertex = reply.find("vertex")
        detail = " (%s)" % vertex.get("id") if vertex is not None and vertex.get("id") else ""
        print("%s: %s%s" % (reply.tag, UPDATES.get(reply.tag, "an update of the open map"), detail))
        return
    code = reply.get("response", "")
    text = (reply.text or "").strip()
    meaning = RESPONSES.get(code, "unknown reply")
    graph = reply.find("graph")
    if code == "201" and text:
        meaning += ", as " + text
    elif code == "301":
        meaning += ", answering the server's challenge"
    elif graph is not None:
        meaning += ', "%s" of %s objects' % (graph.get("title", ""), graph.get("elems", "?"))
    elif text and code not in ("200", "202"):
        meaning += ": " + text[:200]
    print("%s: %s %s" % (step, code, meaning))


def ask(text, steps):
    """Sends text; reads and shows the replies up to the one of the last of
    steps, a list of (id, the step's name)."""
    sock.sendall(text.encode("ascii", "xmlcharrefreplace"))
    names = dict(steps)
    seen = []
    while not seen or seen[-1].tag != "KR" or seen[-1].get("id") != steps[-1][0]:
        seen.append(message())
        show(names.get(seen[-1].get("id", ""), "reply"), seen[-1])
        if seen[-1].tag == "KR" and seen[-1].get("response") not in ("200", "201", "202", "301"):
            sys.exit(1)
    return seen


user, name = quoteattr(args.user), quoteattr(args.map)
challenge = ask("<KC_login id='1' user=%s/>" % user, [("1", "log-in")])[-1]
if challenge.get("response") == "301":
    digest = hashlib.md5(("response:" + args.user + args.password + challenge.text).encode("mac_roman")).hexdigest()
    ask("<KC_authenticate id='1' user=%s>%s</KC_authenticate>" % (user, digest), [("1", "password")])
ask("<KC_openmap id='2' name=%s/><KC_acquirelock id='3' name=%s/>" % (name, name),
    [("2", "open map"), ("3", "edit lock")])
line = escape((args.name + "=" if args.name else "") + args.address)
added = ask("<KE_adddevice name=%s><addresses>%s</addresses><probedata id=%s port='' community=''><parameters/>"
            "</probedata></KE_adddevice><KC_savemap id='4' name=%s/>" % (name, line, quoteattr(args.probe), name),
            [("4", "save map")])
sock.sendall(b"<KC_quit/>")
if not any(m.tag == "KU_addvertex" for m in added):
    sys.exit("The server added no device: is %s an address, or a name the server can look up?" % args.address)
