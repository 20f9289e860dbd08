#!/usr/bin/env python3
"""Compares a map XML document with the golden form of the fixture map.

Reads the document with xml.etree and lists every element in document
order as (tag, attributes in the order written, text). Vertex and edge
identities are counters that depend on what ran before, so each is renamed
by its first appearance (v1, v2, ... and e1, e2, ...). Prints the first
difference and exits 1 when the document differs.

Usage: map_xml_golden.py DOCUMENT [--print]
"""

import re
import sys
import xml.etree.ElementTree as ET

def normalised(path):
    root = ET.parse(path).getroot()
    names = {}

    def rename(value):
        def one(m):
            key = m.group(0)
            if key not in names:
                prefix = key[0]
                names[key] = "%s%d" % (prefix, 1 + sum(1 for k in names if k[0] == prefix))
            return names[key]
        return re.sub(r"\b[ve][0-9a-f]+\b", one, value)

    out = []
    for el in root.iter():
        attrs = [(k, rename(v) if k in ("id", "start", "end") else v) for k, v in el.attrib.items()]
        text = el.text
        if el.tag == "reference" and text:
            text = rename(text)
        out.append((el.tag, attrs, text))
    return out


def main():
    got = normalised(sys.argv[1])
    if "--print" in sys.argv:
        for row in got:
            print("    %r," % (row,))
        return 0
    for n, (want, have) in enumerate(zip(GOLDEN, got)):
        if want != have:
            print("element %d differs:\n  want %r\n  have %r" % (n, want, have))
            return 1
    if len(GOLDEN) != len(got):
        print("%d elements, the golden has %d" % (len(got), len(GOLDEN)))
        return 1
    return 0


GOLDEN = [
    ('graph', [('id', 'g5eed'), ('elems', '6'), ('title', "Tom's & Jerry's Map")], None),
    ('pollinterval', [('seconds', '30')], None),
    ('colortable', [], None),
    ('color', [('name', 'white'), ('r', '255'), ('g', '255'), ('b', '255')], None),
    ('color', [('name', 'black'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'red'), ('r', '213'), ('g', '14'), ('b', '12')], None),
    ('color', [('name', 'orange'), ('r', '222'), ('g', '120'), ('b', '8')], None),
    ('color', [('name', 'yellow'), ('r', '214'), ('g', '216'), ('b', '3')], None),
    ('color', [('name', 'green'), ('r', '1'), ('g', '132'), ('b', '5')], None),
    ('color', [('name', 'blue'), ('r', '6'), ('g', '3'), ('b', '228')], None),
    ('color', [('name', 'brown'), ('r', '99'), ('g', '97'), ('b', '47')], None),
    ('color', [('name', 'warning'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'alarm'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'down'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'up'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'acknowledge'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'discover'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'background'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'links'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'ants'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'networks'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'labels'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('color', [('name', 'unknown'), ('r', '0'), ('g', '0'), ('b', '0')], None),
    ('vertex', [('id', 'v1'), ('kind', 'device'), ('status', 'up'), ('url', "http://h/q?a='<&b")], None),
    ('rect', [('x', '56'), ('y', '56')], None),
    ('label', [('pos', 'right'), ('font', 'Geneva'), ('size', '9'), ('style', 'plain')], None),
    ('vertex', [('id', 'v2'), ('kind', 'none'), ('visible', 'false')], None),
    ('cloud', [('x', '320'), ('y', '50')], None),
    ('label', [('pos', 'right'), ('font', 'Geneva'), ('size', '9'), ('style', 'plain')], None),
    ('vertex', [('id', 'v3'), ('kind', 'none')], None),
    ('rect', [('x', '70'), ('y', '215')], None),
    ('label', [('pos', 'right'), ('font', 'Geneva'), ('size', '9'), ('style', 'plain')],
     # CR as LF, the backslash doubled, the markup characters as one
     # backslash each, e acute as its Latin-1 byte, the euro sign escaped.
     'Core\nback\\\\slash \\quoted\\ caf\xe9 \\x20AC'),
    ('vertex', [('id', 'v4'), ('kind', 'none'), ('fg', 'red')], None),
    ('oval', [('x', '220'), ('y', '210')], None),
    ('label', [('pos', 'bottom'), ('font', 'Geneva'), ('size', '9'), ('style', 'plain')], None),
    ('edge', [('id', 'e1'), ('start', 'v3'), ('end', 'v4')], None),
    ('line', [('width', '1'), ('style', 'solid'), ('dimmed', 'true')], None),
    ('edge', [('id', 'e2'), ('start', 'v1'), ('end', 'v4')], None),
    ('line', [('width', '1'), ('style', 'solid')], None),
    ('ants', [('left', 'more')], None),
    ('mark', [('type', 'x'), ('color', 'orange')], None),
]

if __name__ == "__main__":
    sys.exit(main())
