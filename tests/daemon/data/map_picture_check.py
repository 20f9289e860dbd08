"""Reads a map picture (PNG) and its image map (the AREA lines) the way a
browser would and prints what the test compares:

  rect <url> <r> <g> <b> <frame>   a RECT: the colour filling it (the
                                   commonest one inside its outline other
                                   than the label's black and the
                                   background's white), and "frame" when
                                   the box of its non-white pixels is the
                                   whole rectangle, else "noframe"
  poly <url> <inside>              a POLY (a band along a link, its two
                                   long sides first->second and
                                   third->fourth point): "inside" when a
                                   drawn (not white) pixel lies across the
                                   band at a quarter, half and three
                                   quarters of its length, else "outside"
  bad <line>                       a line the pattern does not take

Usage: map_picture_check.py <png> <imagemap>
"""
import re
import sys

from PIL import Image

RECT = re.compile(r'^<AREA SHAPE=RECT COORDS="(-?\d+),(-?\d+),(-?\d+),(-?\d+)" HREF="([^"]*)">$')
POLY = re.compile(r'^<AREA SHAPE=POLY COORDS="' + ",".join([r"(-?\d+)"] * 8) + r'" HREF="([^"]*)">$')
WHITE = (255, 255, 255)


def along(p, q, t):
    return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)


def crossed(px, w, h, p, q):
    """True when a drawn pixel lies on the segment p-q, ends excluded."""
    steps = max(2, int(2 * max(abs(q[0] - p[0]), abs(q[1] - p[1]))))
    for i in range(1, steps):
        x = round(p[0] + (q[0] - p[0]) * i / steps)
        y = round(p[1] + (q[1] - p[1]) * i / steps)
        if 0 <= x < w and 0 <= y < h and px[x, y] != WHITE:
            return True
    return False


def main():
    img = Image.open(sys.argv[1])
    assert img.mode == "P", img.mode
    rgb = img.convert("RGB")
    w, h = rgb.size
    px = rgb.load()
    data = open(sys.argv[2], "rb").read().decode("latin-1")
    assert "\n" not in data, "lines must end in CR only"
    for line in data.split("\r")[:-1]:
        m = RECT.match(line)
        if m:
            left, top, right, bottom = (int(m.group(i)) for i in range(1, 5))
            url = m.group(5)
            inner = rgb.crop((left + 2, top + 2, right - 2, bottom - 2)).getcolors(1 << 20) or []
            fills = sorted((n, c) for n, c in inner if c not in ((0, 0, 0), WHITE))
            r, g, b = fills[-1][1] if fills else (-1, -1, -1)
            # The outline is drawn on the frame's first row and column
            # and one inside its far edges.
            box = rgb.crop((left, top, right, bottom)).convert("L").point(lambda v: 255 if v < 255 else 0).getbbox()
            frame = "frame" if box == (0, 0, right - left, bottom - top) else "noframe"
            print("rect", url, r, g, b, frame)
            continue
        m = POLY.match(line)
        if m:
            c = [int(m.group(i)) for i in range(1, 9)]
            # The band's sides run a->b and c->d, d back beside a.
            a, b, cc, d = (c[0], c[1]), (c[2], c[3]), (c[4], c[5]), (c[6], c[7])
            inside = all(crossed(px, w, h, along(a, b, t), along(d, cc, t)) for t in (0.25, 0.5, 0.75))
            print("poly", m.group(9), "inside" if inside else "outside")
            continue
        print("bad", line)


main()
