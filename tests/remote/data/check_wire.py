#!/usr/bin/env python3
"""Reads messages of the remote-access protocol with expat, fed as one
stream inside a dummy root, and checks their names against Mac Roman text.

Usage: check_wire.py <wire file> <names file>

The names file holds one name a line as hexadecimal Mac Roman bytes. Each
pair of messages (KU_renamemap, KU_urlchange) must carry the next name in
its name attribute, its user attribute or url tail, and its text; the last
message is a goodbye whose text is all names joined. Prints "ok N messages".
"""
import sys
import xml.parsers.expat


def main():
    wire = open(sys.argv[1], "rb").read()
    names = [bytes.fromhex(line).decode("mac_roman") for line in open(sys.argv[2]).read().split()]
    messages = []
    stack = []

    def start(name, attrs):
        stack.append([name, dict(attrs), ""])

    def end(name):
        element = stack.pop()
        if len(stack) == 1:
            messages.append(element)
        elif stack:
            stack[-1][2] += element[2]

    def text(data):
        stack[-1][2] += data

    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = text
    parser.Parse(b"<root>", False)
    parser.Parse(wire, False)
    parser.Parse(b"</root>", True)

    def check(what, got, want):
        if got != want:
            sys.exit("%s: %r != %r" % (what, got, want))

    for i, name in enumerate(names):
        rename, url = messages[2 * i], messages[2 * i + 1]
        check("element", (rename[0], url[0]), ("KU_renamemap", "KU_urlchange"))
        for element in (rename, url):
            check("name", element[1]["name"], name)
            check("text", element[2], name)
        check("user", rename[1]["user"], name)
        check("url", url[1]["url"], "http://127.0.0.1/" + name)
    goodbye = messages[-1]
    check("goodbye", (goodbye[0], goodbye[2]), ("KU_goodbye", "".join(names)))
    print("ok %d messages" % len(messages))


main()
