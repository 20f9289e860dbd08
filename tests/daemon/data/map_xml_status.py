#!/usr/bin/env python3
"""Checks that the device statuses of a map XML document agree with the
colours of the map's picture.

    map_xml_status.py <map.xml> <map.png> <imagemap.html>

The three are the daemon's "*map.xml", "*map.png" and "*imagemap.html" of
one map, fetched one after the other. The image map gives each visible
device's rectangle in the picture (devices first, then networks); the document gives each device's status,
acknowledgement and centre in map coordinates, and the colour table. The
picture's origin is found as the one shift that takes every device centre
of the document into its rectangle's centre (within a pixel). Each device's
fill is the most common colour inside its rectangle (its frame and label
are thinner than the fill); it must be the colour the table gives the
device's status word ("acknowledge" when acknowledged), and the table must
give each status word in use and the background colours of their own. Prints
"ok <statuses>" with the status words in the document's order.
"""
import collections
import re
import sys
import xml.etree.ElementTree as ET

from PIL import Image


def main():
    xml_path, png_path, map_path = sys.argv[1:4]
    graph = ET.parse(xml_path).getroot()
    colours = {c.get("name"): tuple(int(c.get(k)) for k in "rgb") for c in graph.find("colortable")}
    devices = []
    for v in graph.findall("vertex"):
        if v.get("kind") != "device" or v.get("visible") == "false":
            continue
        shape = v[0]
        devices.append((v.get("status", "none"), v.get("ack") == "true", int(shape.get("x")), int(shape.get("y"))))
    # Devices come first, then networks with a page.
    areas = [tuple(int(n) for n in m.group(1).split(","))
             for m in re.finditer(r'<AREA SHAPE=RECT COORDS="([-0-9,]+)"', open(map_path, encoding="latin-1").read())]
    areas = areas[:len(devices)]
    if len(areas) != len(devices) or not devices:
        print("%d devices in the document, %d rectangles in the image map" % (len(devices), len(areas)))
        return 1

    def centre(a):
        return ((a[0] + a[2]) / 2, (a[1] + a[3]) / 2)

    def near(p, q):
        return abs(p[0] - q[0]) <= 1 and abs(p[1] - q[1]) <= 1

    # The shift that puts every device into a rectangle of its own.
    placed = None
    for a in areas:
        cx, cy = centre(a)
        shift = (cx - devices[0][2], cy - devices[0][3])
        match = []
        for d in devices:
            where = (d[2] + shift[0], d[3] + shift[1])
            found = [b for b in areas if near(centre(b), where)]
            if len(found) != 1:
                break
            match.append(found[0])
        if len(match) == len(devices) and len(set(match)) == len(match):
            placed = match
            break
    if placed is None:
        print("no shift places every device in its rectangle")
        return 1

    # Colours the check cannot tell apart would make it say nothing.
    used = {"acknowledge" if d[1] else d[0] for d in devices}
    if len({colours.get(w) for w in used} | {colours.get("background")}) != len(used) + 1:
        print("the colour table does not tell the statuses %s and the background apart" % sorted(used))
        return 1
    picture = Image.open(png_path).convert("RGB")
    words = []
    for (status, acked, x, y), (left, top, right, bottom) in zip(devices, placed):
        counts = collections.Counter(picture.getpixel((px, py))
                                     for px in range(left + 1, right - 1) for py in range(top + 1, bottom - 1))
        fill = counts.most_common(1)[0][0]
        want = "acknowledge" if acked else status
        if colours.get(want) != fill:
            print("device at %d,%d (%s): fill %r, the table's %s is %r" % (x, y, status, fill, want, colours.get(want)))
            return 1
        words.append(status)
    print("ok " + " ".join(words))
    return 0


if __name__ == "__main__":
    sys.exit(main())
