// Map pictures against an independent drawing: Pillow draws the same
// geometry (background vertices, edges between centres, vertices in order,
// corner marks) from a JSON description, and the two pictures must agree
// pixel for pixel. Shapes, clouds with their erased wedges, built-in icons
// from their resource bytes, each element's colours and their dimmed
// blends are drawn; text is not, and the boxes where vertex and edge labels
// may draw are left out. pngcheck and Pillow also check the PNG itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "UMapPicture.h"
#include "XMemory.h"
#include "XGraphics.h"
#include "support/MapDocFixture.h"
#include "support/PlaceVertex.h"

namespace {

using namespace tqtest;

// Takes the JSON path and the PNG path as its two arguments. It first asserts palette mode, the
// size from the JSON, and white then black as the first two palette entries, then paints its own
// RGB image in the order background, edges, vertices, corner marks. The PNG's pixels are copied
// into the text boxes before counting, so those areas cannot differ. The count of unequal pixels
// is the one thing printed; a failed assert ends the script before it. A closing parenthesis
// followed by a double quote would end this raw string, hence the single quotes throughout the
// Python.
const char* const kDraw = R"(
import json, sys
import numpy as np
from PIL import Image, ImageDraw
f32 = np.float32
d = json.load(open(sys.argv[1]))
ours = Image.open(sys.argv[2])
assert ours.mode == 'P', ours.mode
assert ours.size == (d['width'], d['height']), (ours.size, d['width'], d['height'])
pal = ours.getpalette()[:6]
assert pal == [255, 255, 255, 0, 0, 0], pal
ox, oy = d['left'], d['top']
img = Image.new('RGB', (d['width'], d['height']), (255, 255, 255))
dr = ImageDraw.Draw(img)
def box(r):
    return [r[0] - ox, r[1] - oy, r[2] - ox, r[3] - oy]
def cdiv(a, b):
    # C's division truncates toward zero.
    return int(a / b)
def centre(r):
    return (cdiv(r[0] + r[2], 2), cdiv(r[1] + r[3], 2))
def wire_ends(v):
    l, t, r, b = v['r']
    p, q = ((l + 2, t + 2), (r - 2, b - 2)) if v['shape'] == -3 else ((l + 2, b - 2), (r - 2, t + 2))
    return (p, q) if (p[0], p[1]) <= (q[0], q[1]) else (q, p)
def round_half_up(x):
    w = int(x)
    return w + 1 if x - f32(w) >= f32(0.5) else w
def incident(v, other):
    # The centre; on a wire the nearest point to the other's centre, in
    # single precision.
    if v['shape'] not in (-3, -4):
        return centre(v['r'])
    (sh, sv), (eh, ev) = wire_ends(v)
    qh, qv = centre(other['r'])
    dh, dv = f32(eh) - f32(sh), f32(ev) - f32(sv)
    t = ((f32(qh) - f32(sh)) * dh + (f32(qv) - f32(sv)) * dv) / (dh * dh + dv * dv)
    if t < 0: return (sh, sv)
    if t > 1: return (eh, ev)
    return (round_half_up(f32(sh) + t * dh), round_half_up(f32(sv) + t * dv))
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
def rgb(c16, dimmed=False):
    # A 16-bit colour in 8 bits; dimmed, first blended half-way toward the
    # map's background colour, each quotient truncated.
    if dimmed:
        c16 = [b * 0x7FFF // 65535 + c * 0x8000 // 65535 for c, b in zip(c16, d['map_background'])]
    return tuple(c // 257 for c in c16)
SOLID = [0xFF] * 8
def pen_line(p, q, w, fore, back=WHITE, pat=SOLID):
    # The pen's top-left runs from p to q. libgd's Bresenham meets a point
    # half-way between two pixels at the one first reached: draw a flat line
    # from its left end and a steep one from its top end. Each point stamps
    # a w x w pen in the 8 x 8 pattern anchored at the picture's corner: a
    # set bit in the foreground colour, a clear one in the background.
    if (abs(q[0] - p[0]) >= abs(q[1] - p[1]) and p[0] > q[0]) or (abs(q[0] - p[0]) < abs(q[1] - p[1]) and p[1] > q[1]):
        p, q = q, p
    mask = Image.new('1', img.size, 0)
    ImageDraw.Draw(mask).line([(p[0] - ox, p[1] - oy), (q[0] - ox, q[1] - oy)], fill=1, width=1)
    px = img.load()
    for y, x in np.argwhere(np.array(mask)):
        for Y in range(y, y + w):
            for X in range(x, x + w):
                if 0 <= X < img.size[0] and 0 <= Y < img.size[1]:
                    px[int(X), int(Y)] = fore if (pat[Y % 8] >> (7 - X % 8)) & 1 else back
def brushed(p, q, w, colour):
    # A line whose w x w pen hangs up and left by w / 2.
    pen_line((p[0] - w // 2, p[1] - w // 2), (q[0] - w // 2, q[1] - w // 2), w, colour)
def trunc(x):
    return int(x)
def parallel(a, b, dist):
    # Moved sideways by dist in single precision; along an axis the
    # distance moves one pixel toward zero first.
    dh, dv = b[0] - a[0], b[1] - a[1]
    if dh == 0 and dv == 0: return a, b
    ln = np.sqrt(f32(dh) * f32(dh) + f32(dv) * f32(dv))
    toward0 = dist - 1 if dist > 0 else dist + 1
    d1 = toward0 if dv == 0 else dist
    d2 = toward0 if dh == 0 else dist
    sv, sh = trunc(f32(dh) * f32(d1) / ln), trunc(f32(dv) * f32(d2) / ln)
    return (a[0] - sh, a[1] + sv), (b[0] - sh, b[1] + sv)
def clip_exterior(p, q, r):
    l, t, rr, b = r
    dh, dv = f32(q[0] - p[0]), f32(q[1] - p[1])
    best = None
    for num, den in ((l - p[0] - 1, dh), (t - p[1] - 1, dv), (rr - p[0] + 1, dh), (b - p[1] + 1, dv)):
        with np.errstate(divide='ignore', invalid='ignore'):
            c = f32(num) / den
        if c >= 0 and c < 1 and (best is None or c < best): best = c
    if best is None: return p
    return (trunc(f32(p[0]) + best * dh), trunc(f32(p[1]) + best * dv))
def clip(v, p, other):
    if v['shape'] in (-3, -4):
        if abs(p[1] - other[1]) < abs(p[0] - other[0]):
            return (p[0] - 3 if p[0] > other[0] else p[0] + 3, p[1])
        return (p[0], p[1] - 3 if p[1] > other[1] else p[1] + 3)
    l, t, r, b = v['r']
    return clip_exterior(p, other, (l - 1, t, r, b))
def end_points(a, b):
    p, q = incident(a, b), incident(b, a)
    dh, dv = abs(p[0] - q[0]), abs(p[1] - q[1])
    if dh == 1: q = (p[0], q[1])
    elif dv == 1: q = (q[0], p[1])
    elif dh == 2: p, q = (cdiv(p[0] + q[0], 2), p[1]), (cdiv(p[0] + q[0], 2), q[1])
    elif dv == 2: p, q = (p[0], cdiv(p[1] + q[1], 2)), (q[0], cdiv(p[1] + q[1], 2))
    return p, q
def bundled(e, p, q, index):
    n = e['count']
    if n <= 1: return p, q
    return parallel(p, q, (index - 1) * d['offset'] - cdiv((n - 1) * d['offset'], 2))
def off(p, t):
    return (p[0] - t, p[1] - t)
COS = [trunc(1024 * np.cos(np.radians(i))) for i in range(360)]
SIN = [trunc(1024 * np.sin(np.radians(i))) for i in range(360)]
def arc_points(r, begin, end):
    # Points a degree apart on the ellipse in r, as libgd's table gives
    # them, from begin through end (clockwise from three o'clock).
    l, t, rr, b = r
    cx, cy, w2, h2 = cdiv(l + rr, 2), cdiv(t + b, 2), cdiv(rr - l, 2), cdiv(b - t, 2)
    return [(cdiv(w2 * COS[i % 360], 1024) + cx, cdiv(h2 * SIN[i % 360], 1024) + cy) for i in range(begin, end + 1)]
def oval(r, fore, back):
    # Filled as one polygon, then framed by the chords.
    pts = arc_points(r, 0, 360)
    dr.polygon([(x - ox, y - oy) for x, y in pts], fill=back)
    for i in range(360):
        pen_line(pts[i], pts[i + 1], 1, fore)
def scan_fill(pts, colour):
    # A polygon filled a row at a time between pairs of edge crossings, an
    # edge taking its upper end and only the last row the lower ends.
    ys = [y for x, y in pts]
    px = img.load()
    for y in range(min(ys), max(ys) + 1):
        xs = []
        for i in range(len(pts)):
            (x1, y1), (x2, y2) = pts[i - 1], pts[i]
            if y1 == y2: continue
            if y1 > y2: (x1, y1), (x2, y2) = (x2, y2), (x1, y1)
            if y1 <= y < y2 or (y == max(ys) and y1 < y <= y2):
                xs.append(cdiv((y - y1) * (x2 - x1), y2 - y1) + x1)
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            for x in range(a, b + 1):
                if 0 <= x - ox < img.size[0] and 0 <= y - oy < img.size[1]:
                    px[x - ox, y - oy] = colour
def ccw(start, extent):
    # Counter-clockwise degrees from three o'clock, as clockwise ones.
    begin = (360 - start - extent) % 360
    return begin, begin + extent
def erase_wedge(r, start, extent, colour):
    pts = arc_points(r, *ccw(start, extent))
    c = (cdiv(r[0] + r[2], 2), cdiv(r[1] + r[3], 2))
    for a, b in zip(pts, pts[1:]):
        scan_fill([a, b, c], colour)
def frame_arc(r, start, extent, colour):
    pts = arc_points(r, *ccw(start, extent))
    for a, b in zip(pts, pts[1:]):
        pen_line(a, b, 1, colour)
def cloud(r, fore, back):
    L, T = r[0], r[1]
    w, h = r[2] - L, r[3] - T
    A, B = abs(cdiv(16 * (w - h), 11)), abs(cdiv(16 * h - 5 * w, 11))
    X0, Y0 = L + cdiv(w - A, 2), T + cdiv(h - B, 2)
    dr.rectangle(box([X0, Y0, X0 + A, Y0 + B]), fill=back)
    M = cdiv(5 * A, 8)
    N = cdiv(M, 2)
    Yt, Yb, Xr = Y0 - cdiv(N, 2), Y0 + B - cdiv(N, 2), X0 + A - M
    def oval_at(l, t, w, h): return (l, t, l + w, t + h)
    erase_wedge(oval_at(X0, Yt, M, N), 0, 180, back)
    frame_arc(oval_at(X0, Yt, M, N), 0, 180, fore)
    erase_wedge(oval_at(Xr, Yb, M, N), 180, 180, back)
    frame_arc(oval_at(Xr, Yb, M, N), 180, 180, fore)
    erase_wedge(oval_at(Xr, Yt, M, N), 0, 180, back)
    erase_wedge(oval_at(X0, Yb, M, N), 180, 180, back)
    left, right = oval_at(X0 - cdiv(B, 2), Y0, B, B), oval_at(X0 + A - cdiv(B, 2), Y0, B, B)
    erase_wedge(left, 90, 180, back)
    erase_wedge(right, 270, 180, back)
    frame_arc(left, 90, 210, fore)
    frame_arc(right, 270, 210, fore)
    frame_arc(oval_at(Xr, Yt, M, N), 0, 150, fore)
    frame_arc(oval_at(X0, Yb, M, N), 180, 150, fore)
def icon(v, fore, back):
    # Black and white: the mask's bits in the back colour, then the icon's
    # in the fore colour, within the frame's size.
    l, t, r, b = v['r']
    bits = open(v['icon'], 'rb').read()
    px = img.load()
    for offset, colour in ((128, back), (0, fore)):
        for y in range(min(b - t, 32)):
            for x in range(min(r - l, 32)):
                if bits[offset + y * 4 + x // 8] & (0x80 >> (x % 8)):
                    px[l - ox + x, t - oy + y] = colour
verts = {v['id']: v for v in d['background'] + d['vertices']}
for v in d['background']:
    dr.rectangle(box(v['r']), fill=rgb(v['back']), outline=rgb(v['fore']))
for e in d['edges']:
    a, b = verts[e['a']], verts[e['b']]
    p, q = bundled(e, *end_points(a, b), e['index'])
    wide = abs(q[0] - p[0]) >= abs(q[1] - p[1])
    pat = d['patterns'][str(e['style'])][0 if wide else 1]
    fore, back = rgb(d['links'], e['dimmed']), WHITE
    if e['halo']:
        halo = rgb(e['halo'], e['dimmed'])
        pen_line(off(p, 4), off(q, 4), 8, halo, halo)
        back = halo
    t = e['thick'] // 2
    pen_line(off(p, t), off(q, t), e['thick'], fore, back, pat)
    if e['count'] > 1 and e['index'] == e['count']:
        f0, f1 = bundled(e, *end_points(a, b), 1)
        pen_line(off(f0, 1), off(p, 1), 2, fore)
        pen_line(off(f1, 1), off(q, 1), 2, fore)
        pat = SOLID
    if e['mark'] or e['block']:
        c0, c1 = clip(a, p, q), clip(b, q, p)
    if e['mark']:
        mh, mv = cdiv(c0[0] + c1[0], 2) - 1, cdiv(c0[1] + c1[1], 2) - 1
        ch, cv = abs(c1[0] - c0[0]), abs(c1[1] - c0[1])
        mark = rgb(e['mark'], e['dimmed'])
        if ch != 0 and cv != 0 and 2 * cv >= ch and cv <= 2 * ch:
            pen_line((mh, mv - 5), (mh, mv + 5), 2, mark)
            pen_line((mh - 5, mv), (mh + 5, mv), 2, mark)
        else:
            pen_line((mh - 4, mv - 4), (mh + 4, mv + 4), 2, mark)
            pen_line((mh - 4, mv + 4), (mh + 4, mv - 4), 2, mark)
        pat = SOLID
    if e['block']:
        u0, u1 = parallel(c0, c1, 3)
        w0, w1 = parallel(c0, c1, -3)
        pen_line((cdiv(u0[0] + u1[0], 2), cdiv(u0[1] + u1[1], 2)), (cdiv(w0[0] + w1[0], 2), cdiv(w0[1] + w1[1], 2)), 2,
                 fore, WHITE, pat)
for v in d['vertices']:
    fore, back = rgb(v['fore'], v['dimmed']), rgb(v['back'], v['dimmed'])
    if v['shape'] in (-3, -4):
        # A 4-pixel band with a 2-pixel core in the back colour.
        p, q = wire_ends(v)
        brushed(p, q, 4, fore)
        brushed(p, q, 2, back)
    elif v['shape'] == -2:
        oval(v['r'], fore, back)
    elif v['shape'] == -5:
        cloud(v['r'], fore, back)
    elif v['shape'] == -6 and v['text']:
        pass  # the label alone
    elif v['shape'] > 0:
        icon(v, fore, back)
    else:
        assert v['shape'] in (-1, -6), v
        dr.rectangle(box(v['r']), fill=back, outline=fore)
l, t, r, b = 0, 0, d['width'] - 1, d['height'] - 1
for pts in [[(l, t + 4), (l, t + 1), (l + 3, t + 1)], [(l, b - 4), (l, b - 1), (l + 3, b - 1)],
            [(r - 1, t + 4), (r - 1, t + 1), (r - 4, t + 1)], [(r - 1, b - 4), (r - 1, b - 1), (r - 4, b - 1)]]:
    dr.line(pts, fill=(0, 0, 0), width=1)
theirs = img.load()
mine = ours.convert('RGB').load()
# Text is not drawn here: inside each label's box our pixels stand.
for l, t, r, b in d['text']:
    for y in range(max(t - oy, 0), min(b - oy, d['height'])):
        for x in range(max(l - ox, 0), min(r - ox, d['width'])):
            theirs[x, y] = mine[x, y]
diff = sum(1 for y in range(d['height']) for x in range(d['width']) if theirs[x, y] != mine[x, y])
print(diff)
)";

// Written left, top, right, bottom, which is the order the script unpacks, while Rect itself lists
// top before left. The coordinates stay those of the map; the script subtracts the content area's
// corner when it draws.
std::string Rect4(CVertexPane* v) {
    Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
    return "[" + std::to_string(ul.h) + "," + std::to_string(ul.v) + "," + std::to_string(lr.h) + "," +
           std::to_string(lr.v) + "]";
}

// The object's address serves as its key: an edge names its two vertices by the same number their
// own entries carry. It identifies a vertex only while the graph is alive, which is enough because
// the JSON is used within the same Compare call.
std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Where the vertex's label text may draw: inside the frame for a shape
// holding its label, else the label's box beside the frame.
std::string TextBoxJSON(CVertexPane* v) {
    CVertexLabel* label = v->GetVertexLabel();
    // An empty result means there is nothing to leave out, so the whole vertex is compared.
    // Compare tests for it before adding a box.
    if (!label->IsVisible() || label->GetText().empty()) return "";
    Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
    Rect r{ul.v, ul.h, lr.v, lr.h};
    if (v->GetShape() == CVertexPane::kShapeCloud) {
        // Centred in the cloud's body: the bumps around it are compared.
        r = CVertexPane::CalcCloud(&r).body;
        // CalcBorderRect measures for the label's current position, so the label is set to the
        // centre for the call and then put back. Without the last step, measuring would leave the
        // vertex changed for a later draw or save.
        const SInt16 position = label->GetPosition();
        label->SetPosition(CVertexLabel::kPositionCenter);
        label->CalcBorderRect(&r);
        label->SetPosition(position);
    } else if (CVertexPane::IsLabelInterior(v->GetShape())) {
        // Pulled in by one so that the frame's lines are still compared. The script leaves out a
        // box's right and bottom, so a frame from 0 to 40 exempts columns 1 to 38. The casts are
        // needed because the sums are int, which a braced list will not narrow by itself.
        r = Rect{SInt16(r.top + 1), SInt16(r.left + 1), SInt16(r.bottom - 1), SInt16(r.right - 1)};
    } else {
        // r goes in as the vertex's frame and comes out as the label's box, for the position the
        // label already has.
        label->CalcBorderRect(&r);
    }
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// Where an edge's label text may draw: its string in the small plain font
// with its base line 9 pixels below the middle of the line between the
// vertices, bundles left aside.
std::string EdgeTextBoxJSON(CEdge* e) {
    Str255 label;
    e->GetLabel(label);
    // A Str255 keeps its length in its first byte, so zero there means an edge without a label.
    if (label[0] == 0) return "";
    Point p0, p1;
    e->GetEndPoints(&p0, &p1);
    const SInt32 left = (SInt32(p0.h) + p1.h) / 2, base = (SInt32(p0.v) + p1.v) / 2 + 9;
    // The measurements below depend on the font set in gXGraphics, which other drawing shares, so
    // the current family, size and style are kept here and put back once the three numbers are
    // read.
    SInt16 family = gXGraphics->GetFontFamily(), size = gXGraphics->GetFontSize(), style = gXGraphics->GetFontStyle();
    gXGraphics->FontFamily(3);
    gXGraphics->FontSize(9);
    gXGraphics->FontStyle(0);
    const SInt32 width = gXGraphics->GetStringWidth(label), ascent = gXGraphics->GetFontAscent(),
                 descent = gXGraphics->GetFontDescent();
    gXGraphics->FontFamily(family);
    gXGraphics->FontSize(size);
    gXGraphics->FontStyle(style);
    // The box reaches from the ascent above the base line to the descent below it. With base 59,
    // ascent 9 and descent 2 it covers rows 50 to 60, as the script stops before the bottom.
    return "[" + std::to_string(left) + "," + std::to_string(base - ascent) + "," + std::to_string(left + width) + "," +
           std::to_string(base + descent) + "]";
}

// The colour of a code as [r, g, b] in 16 bits.
std::string RGBJSON(CGraphPane* graph, SInt16 code) {
    // The full 16-bit parts are passed on because the script blends dimmed colours at that depth
    // and only then divides by 257. Cutting them to 8 bits here would truncate before the blend as
    // well and could shift the result by one.
    RGBColor c;
    graph->GetColorDefinitions()->GetColor(code, &c);
    return "[" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "]";
}

// A colour code as RGBJSON, or false for none.
std::string ColourJSON(CGraphPane* graph, SInt16 code) { return code == 0 ? "false" : RGBJSON(graph, code); }

// `icon`: the file the vertex's icon is drawn from, when it has one.
std::string VertexJSON(CGraphPane* graph, CVertexPane* v, const std::string& icon) {
    // The same test as in TextBoxJSON. The script needs it for the text shape, which has no frame
    // while it shows a label but is drawn as a plain rectangle without one.
    const bool text = v->GetVertexLabel()->IsVisible() && !v->GetVertexLabel()->GetText().empty();
    // The sign of the shape code decides how the script draws: a positive code is an icon whose
    // bits are read from the file named in icon, a negative one is drawn from the frame r. A
    // positive shape with an empty file name makes the script fail when it opens it.
    return "{\"id\":" + Id(v) + ",\"shape\":" + std::to_string(v->GetShape()) + ",\"r\":" + Rect4(v) +
           ",\"text\":" + (text ? "true" : "false") + ",\"fore\":" + RGBJSON(graph, v->GetColor()) +
           ",\"back\":" + RGBJSON(graph, v->GetBackColor()) + ",\"dimmed\":" + (v->IsDimmed() ? "true" : "false") +
           ",\"icon\":\"" + icon + "\"}";
}

// A vertex of the shape holding the text, centred on (h, v).
CVertexPane* AddShape(CGraphPane* graph, SInt16 code, const char* text, SInt16 h, SInt16 v) {
    CVertexPane* vertex = graph->AddGenericVertex();
    vertex->SetShape(code);
    vertex->SetLabelHandle(text, SInt32(strlen(text)));
    // Centred last, so that the given centre holds whatever size the shape and the text have left
    // the vertex with.
    vertex->SetCenter(h, v);
    return vertex;
}

// Returns the edge so that a test can chain a halo, mark, label or dimming onto the call. The
// order of calls fixes the numbers GetNthEdge takes in the tests.
CEdge* AddStyledEdge(CGraphPane* graph, CVertexPane* a, CVertexPane* b, SInt16 style, SInt16 thick) {
    CEdge* e = graph->AddEdge(a, b);
    e->SetStyle(style);
    e->SetThickness(thick);
    return e;
}

// The line patterns of the edge styles, wide (|dh| >= |dv|) then tall, one
// byte per row from the top.
const char* const kPatternsJSON =
    "{\"0\":[[255,255,255,255,255,255,255,255],[255,255,255,255,255,255,255,255]],"
    "\"1\":[[136,136,136,136,136,136,136,136],[255,0,0,0,255,0,0,0]],"
    "\"2\":[[240,240,240,240,240,240,240,240],[255,255,255,255,0,0,0,0]],"
    "\"3\":[[170,85,170,85,170,85,170,85],[170,85,170,85,170,85,170,85]],"
    "\"4\":[[128,128,128,128,128,128,128,128],[255,0,0,0,0,0,0,0]]}";

// Gives each test a surface of its own in gXGraphics, and Compare, which draws a graph both ways.
// Compare writes the PNG first, then describes the same live graph in JSON, and lets the script
// count the differences. A test builds or loads a graph, registers icon files where it uses icons,
// and expects the string "0".
class CMapPictureOracle : public MapFileFixture {
protected:
    // The base fixture is set up before the surface is swapped and torn down after it is swapped
    // back, so the base sees the global it started with. The surface is needed for measuring edge
    // labels as well as for drawing.
    void SetUp() override {
        MapFileFixture::SetUp();
        itsPrevious = gXGraphics;
        itsSurface = new XGraphics(100, 100);
        gXGraphics = itsSurface;
    }
    // The global is pointed back at the previous surface before the test's own is deleted, so it
    // is not left pointing at freed memory.
    void TearDown() override {
        gXGraphics = itsPrevious;
        delete itsSurface;
        MapFileFixture::TearDown();
    }

    // The picture of the graph as a PNG file, and its geometry as JSON;
    // the number of pixels Pillow draws otherwise.
    std::string Compare(CGraphPane* graph, const std::string& name) {
        std::string png = itsDir.File(name + ".png");
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        UMapPicture::WriteMapPicture(graph, nullptr, out);
        Handle h = out->GetStreamHandle();
        // The handle comes from the stream, so its bytes are saved before the stream is given up.
        // The explicit size matters because a PNG contains zero bytes, at which a plain C string
        // would end.
        WriteFileBytes(png, std::string(*h, size_t(XGetHandleSize(h))));
        CObject::ForgetCObject(&out);
        // Writing a picture must leave the caller's surface current. The label measurements below
        // also go through this global.
        EXPECT_EQ(gXGraphics, itsSurface);

        LongRect content;
        graph->GetContentArea(&content);
        // The area's right and bottom edges belong to the picture, hence the + 1: left -20 and
        // right 180 make 201 columns. The script asserts that the PNG has exactly this size.
        std::string json = "{\"left\":" + std::to_string(content.left) + ",\"top\":" + std::to_string(content.top) +
                           ",\"width\":" + std::to_string(content.right - content.left + 1) +
                           ",\"height\":" + std::to_string(content.bottom - content.top + 1);
        std::string bg, vertices, edges, text;
        // Numbering starts at 1, and the graph's order is kept because a later vertex is painted
        // over an earlier one. This loop runs after the picture is written, so the label position
        // TextBoxJSON changes for a moment cannot affect it.
        for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
            CVertexPane* v = graph->GetNthVertex(i);
            // A hidden vertex is left out of the JSON, so if the picture shows it anyway its
            // pixels count as differences.
            if (!v->IsVisible()) continue;
            // Background vertices go in a list of their own because the script paints them beneath
            // the edges and the others on top, whatever their order in the graph.
            std::string& list = v->GetKind() == CVertexPane::kBackgroundVertex ? bg : vertices;
            // Looked up with find, since indexing the map would add an empty entry for every
            // vertex without an icon.
            auto icon = itsIconFiles.find(v);
            list += (list.empty() ? "" : ",") + VertexJSON(graph, v, icon == itsIconFiles.end() ? "" : icon->second);
            std::string box = TextBoxJSON(v);
            if (!box.empty()) text += (text.empty() ? "" : ",") + box;
        }
        for (SInt32 i = 1; i <= graph->GetNumEdges(); ++i) {
            CEdge* e = graph->GetNthEdge(i);
            // An edge lacking an end has no line to draw. One that passes must end on vertices
            // listed above: the script looks both up by id and stops with an error when one is
            // missing, as it would be for a hidden vertex.
            if (!e->IsVisible() || !e->GetV1() || !e->GetV2()) continue;
            // Index, from 1, and count place an edge within its bundle: with spacing D, three
            // edges are shifted by -D, 0 and +D. The one whose index equals the count also draws
            // the brackets joining the bundle's ends. Halo and mark are false when absent, and a
            // black one still counts as present because a Python list of three zeros is true. The
            // std::string around the comma is needed, as two C literals cannot be added.
            edges += std::string(edges.empty() ? "" : ",") + "{\"a\":" + Id(e->GetV1()) + ",\"b\":" + Id(e->GetV2()) +
                     ",\"thick\":" + std::to_string(e->GetThickness()) + ",\"style\":" + std::to_string(e->GetStyle()) +
                     ",\"index\":" + std::to_string(e->GetMultiEdgeIndex()) +
                     ",\"count\":" + std::to_string(e->GetMultiEdgeCount()) +
                     ",\"halo\":" + ColourJSON(graph, e->GetHaloColor()) + ",\"mark\":" + ColourJSON(graph, e->GetXColor()) +
                     ",\"block\":" + (e->GetBlockMark() ? "true" : "false") +
                     ",\"dimmed\":" + (e->IsDimmed() ? "true" : "false") + "}";
            std::string box = EdgeTextBoxJSON(e);
            if (!box.empty()) text += (text.empty() ? "" : ",") + box;
        }
        // The bundle spacing and the colours are read from the program, so the comparison checks
        // how they are applied and not their values. The line patterns are spelled out in this
        // test, so a changed pattern does show up as a difference.
        json += ",\"background\":[" + bg + "],\"vertices\":[" + vertices + "],\"edges\":[" + edges + "],\"text\":[" +
                text + "],\"patterns\":" + kPatternsJSON + ",\"offset\":" + std::to_string(CEdge::GetMultiEdgeOffset()) +
                ",\"map_background\":" + RGBJSON(graph, CColorDefinitions::kBackground) +
                ",\"links\":" + RGBJSON(graph, graph->GetEdgeColor()) + "}";
        WriteFileBytes(itsDir.File(name + ".json"), json);
        WriteFileBytes(itsDir.File("draw.py"), kDraw);

        std::string check = RunOracle("pngcheck -v '" + png + "'");
        // Matches a palette image of any bit depth, as only the end of the phrase is searched for.
        // The whole report is printed when either phrase is missing.
        EXPECT_NE(check.find("-bit palette"), std::string::npos) << check;
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
        // Counts pictures that had at least one visible edge, not the edges themselves.
        itsEdgesDrawn += edges.empty() ? 0 : 1;
        // Given back as text, so a test passes only on the exact output "0", and on a mismatch the
        // failure message shows the number of differing pixels.
        return OracleLine("/usr/bin/python3 '" + itsDir.File("draw.py") + "' '" + itsDir.File(name + ".json") + "' '" +
                          png + "'");
    }

    TempDir itsDir;
    // Must have an entry for each visible vertex whose shape code is positive before Compare is
    // called. The keys are plain pointers and own nothing.
    std::map<CVertexPane*, std::string> itsIconFiles;
    // Owned by the fixture, unlike itsPrevious, which is only remembered so that it can be put
    // back.
    XGraphics* itsSurface = nullptr;
    XGraphics* itsPrevious = nullptr;
    int itsEdgesDrawn = 0;
};

}  // namespace

// A background vertex, three vertices and two edges, written to a file and
// read back, drawn as Pillow draws them.
TEST_F(CMapPictureOracle, AFixtureMapIsDrawnAsPillowDrawsIt) {
    MapDoc* doc = NewDoc();
    CGraphPane* graph = doc->GetMainGraph();
    // Starting left of and above zero makes the picture's corner differ from the map's origin, so
    // both drawings have to shift their coordinates.
    PlaceVertex(graph->AddBackgroundVertex(), -20, -10, 200, 90);
    CVertexPane* a = PlaceVertex(graph->AddGenericVertex(), 0, 0, 40, 30);
    CVertexPane* b = PlaceVertex(graph->AddGenericVertex(), 120, 0, 40, 30);
    CVertexPane* c = PlaceVertex(graph->AddGenericVertex(), 30, 50, 70, 24);
    graph->AddEdge(a, b);
    graph->AddEdge(a, c);
    std::string bytes = SaveBytes(doc);
    MapDoc* loaded = nullptr;
    // An ASSERT leaves the test at once, so the null document is not used when loading fails.
    ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
    ASSERT_EQ(loaded->GetMainGraph()->GetNumVertices(), 4);
    ASSERT_EQ(loaded->GetMainGraph()->GetNumEdges(), 2);
    // Rectangles without label text come back 16 x 16 on their centres.
    Point ul = loaded->GetMainGraph()->GetNthVertex(2)->GetUpperLeft();
    // The first vertex after the background covered 0 to 40 by 0 to 30, so its centre is (20, 15)
    // and a box of 16 around it starts at (12, 7).
    EXPECT_EQ(ul.h, 20 - 8);
    EXPECT_EQ(ul.v, 15 - 8);
    EXPECT_EQ(Compare(loaded->GetMainGraph(), "fixture"), "0");
    // Loading and drawing again changes nothing more.
    std::string again = SaveBytes(loaded);
    // The first save is not compared with the second, because loading has resized the rectangles
    // in between. From then on saving and loading must settle: the same bytes have to come out
    // again.
    MapDoc* reloaded = nullptr;
    ASSERT_EQ(LoadBytes(again, &reloaded), 0);
    EXPECT_EQ(SaveBytes(reloaded), again);
}

// The map every new settings folder starts with.
TEST_F(CMapPictureOracle, TheShippedSampleMapIsDrawnAsPillowDrawsIt) {
    // The two probe types are filled in before LoadBytes, so they are in place while the map is
    // read.
    itsProbes->itsTypes[9] = {"Automatic", "com.quillbay.automatic", 7, false, false};
    itsProbes->itsTypes[10] = {"Demo Probe", "com.quillbay.demo", 3, false, false};
    std::string bytes = ReadFileBytes(TQ_SAMPLE_MAP);
    ASSERT_FALSE(bytes.empty());
    MapDoc* doc = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &doc), 0);
    // A map that came back without vertices would leave next to nothing to compare, so agreement
    // would prove little.
    ASSERT_GT(doc->GetMainGraph()->GetNumVertices(), 0);
    EXPECT_EQ(Compare(doc->GetMainGraph(), "sample"), "0");
    // One picture was compared, so 1 here means the sample really had a visible edge in it.
    EXPECT_EQ(itsEdgesDrawn, 1);
}

// One vertex of each shape drawn without an icon (rectangle, oval, text,
// falling and rising wire) and one edge of each line style, two of them
// with halos, bundles of two and three with their brackets, both
// orientations of the cross mark and a block mark.
TEST_F(CMapPictureOracle, EveryShapeAndEdgeStyleIsDrawnAsPillowDrawsIt) {
    MapDoc* doc = NewDoc();
    CGraphPane* graph = doc->GetMainGraph();
    auto shape = [graph](SInt16 code, const char* text, SInt16 h, SInt16 v) { return AddShape(graph, code, text, h, v); };
    CVertexPane* rect = shape(CVertexPane::kShapeRect, "Rect", 40, 30);
    CVertexPane* oval = shape(CVertexPane::kShapeOval, "Oval", 240, 40);
    CVertexPane* text = shape(CVertexPane::kShapeText, "Text", 420, 30);
    CVertexPane* low = shape(CVertexPane::kShapeRect, "B", 40, 260);
    CVertexPane* right = shape(CVertexPane::kShapeRect, "C", 330, 250);
    CVertexPane* falling = graph->AddGenericVertex();
    // A Point lists v before h. This wire runs from h 110, v 100 down to h 150, v 140, and the
    // next one rises from h 420, v 200 to h 470, v 150. SetEndPts picks the shape from the ends,
    // which the asserts below confirm.
    falling->SetEndPts(Point{140, 150}, Point{100, 110});
    CVertexPane* rising = graph->AddGenericVertex();
    rising->SetEndPts(Point{200, 420}, Point{150, 470});
    ASSERT_EQ(falling->GetShape(), CVertexPane::kShapeWireFalling);
    ASSERT_EQ(rising->GetShape(), CVertexPane::kShapeWireRising);

    auto edge = [graph](CVertexPane* a, CVertexPane* b, SInt16 style, SInt16 thick) {
        return AddStyledEdge(graph, a, b, style, thick);
    };
    edge(rect, oval, 0, 1);
    edge(rect, low, 1, 2);                                   // dotted, tall
    edge(oval, text, 2, 3)->SetHaloColor(9);                 // dashed on a halo
    // The centres are 290 apart across and 10 down. As twice 10 is less than 290, the script takes
    // the diagonal cross.
    edge(low, right, 4, 1)->SetXColor(10);                   // sparse, flat: diagonal cross
    CEdge* diagonal = edge(right, oval, 0, 2);               // near a diagonal: upright cross
    diagonal->SetXColor(11);
    diagonal->SetBlockMark(TRUE);
    // With no cross or bundle bracket drawn before it, the script keeps the edge's dotted pattern
    // for this block mark; either of those would have made it solid.
    edge(text, right, 1, 1)->SetBlockMark(TRUE);
    for (SInt16 style : {0, 2}) edge(falling, low, style, 1);
    // Only the style 1 edge gets a halo, since colour code 0 means none.
    for (SInt16 style : {0, 1, 4}) edge(rising, right, style, style == 4 ? 2 : 1)->SetHaloColor(style == 1 ? 14 : 0);
    ASSERT_EQ(graph->GetNthEdge(7)->GetMultiEdgeCount(), 2);
    ASSERT_EQ(graph->GetNthEdge(11)->GetMultiEdgeCount(), 3);
    EXPECT_EQ(Compare(graph, "every"), "0");
}

// Clouds of one and two lines and without text, built-in icons with their
// labels beside them, dimmed vertices and edges in their blended colours,
// vertices in colours of their own, the gray-patterned style 3 and edge
// labels: the cloud's erased wedges cut the edges running into it.
TEST_F(CMapPictureOracle, CloudsIconsDimmingAndEdgeLabelsAreDrawnAsPillowDrawIt) {
    MapDoc* doc = NewDoc();
    CGraphPane* graph = doc->GetMainGraph();
    // Made before the icons are set and given up only after Compare, so that it exists both while
    // the vertices are built and while they are drawn.
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    // The map's colours as a loaded map has them: dimming blends toward
    // the white background.
    const std::pair<SInt16, RGBColor> colours[] = {{CColorDefinitions::kBackground, {65535, 65535, 65535}},
                                                   {CColorDefinitions::kWarning, {65535, 52428, 0}},
                                                   {CColorDefinitions::kAlarm, {56797, 0, 8738}},
                                                   {CColorDefinitions::kAcknowledge, {13107, 39321, 65535}}};
    for (const auto& [code, colour] : colours) graph->GetColorDefinitions()->SetColor(code, &colour);
    auto shape = [graph](SInt16 code, const char* text, SInt16 h, SInt16 v) { return AddShape(graph, code, text, h, v); };
    CVertexPane* cloud = shape(CVertexPane::kShapeCloud, "Internet", 200, 60);
    // The carriage return is the line break within a label.
    CVertexPane* tall = shape(CVertexPane::kShapeCloud, "WAN\rlinks", 60, 200);
    // Without text no box is left out, so this cloud is compared over its whole body, including
    // the filled middle.
    CVertexPane* empty = shape(CVertexPane::kShapeCloud, "", 380, 200);
    CVertexPane* dimRect = shape(CVertexPane::kShapeRect, "far", 60, 60);
    dimRect->SetDimmed(TRUE);
    CVertexPane* dimCloud = shape(CVertexPane::kShapeCloud, "dim", 220, 300);
    dimCloud->SetDimmed(TRUE);
    // Dimmed over white, this colour becomes (255, 229, 127). For green, 52428 halves to 26214,
    // plus 32767 from the background makes 58981, and dividing by 257 gives 229.
    dimCloud->SetBackColor(CColorDefinitions::kWarning);
    CVertexPane* coloured = shape(CVertexPane::kShapeOval, "hot", 380, 60);
    coloured->SetColor(CColorDefinitions::kAlarm);
    coloured->SetBackColor(CColorDefinitions::kWarning);
    struct Icon {
        SInt16 shape, left, top, position;
        const char* file;
        bool dimmed;
    };
    std::vector<CVertexPane*> icons;
    for (const Icon& i : {Icon{129, 234, 124, 7, "129 Router", false}, Icon{133, 364, 284, 5, "133 Cloud", true}}) {
        CVertexPane* v = PlaceVertex(graph->AddGenericVertex(), i.left, i.top, 32, 32);
        v->SetIcon(i.shape, "", "");
        // Skips the three digits and the space, so "129 Router" is labelled "Router" while the
        // full name still locates the file.
        v->SetLabelHandle(i.file + 4, SInt32(strlen(i.file + 4)));
        v->SetLabelVisible(TRUE);
        v->SetLabelPosition(i.position);
        v->SetDimmed(i.dimmed);
        // Registers the resource bytes the script reads: the icon's 128 bytes followed by its
        // mask, at 4 bytes a row.
        itsIconFiles[v] = std::string(TQ_BUILT_ICONS) + "/" + i.file;
        icons.push_back(v);
    }
    // The script tells an icon by its positive shape code, so the vertex must have taken the
    // icon's number.
    ASSERT_EQ(icons[0]->GetShape(), 129);

    auto edge = [graph](CVertexPane* a, CVertexPane* b, SInt16 style, SInt16 thick) {
        return AddStyledEdge(graph, a, b, style, thick);
    };
    edge(cloud, tall, 0, 1)->SetLabel("uplink"_p);
    edge(cloud, coloured, 3, 2);
    edge(cloud, icons[0], 0, 3);
    edge(tall, empty, 3, 1)->SetLabel("backup"_p);
    CEdge* dimmed = edge(icons[0], icons[1], 2, 1);
    dimmed->SetDimmed(TRUE);
    // The truncation of each quotient shows in this halo's red: 13107 gives 6553 and white adds
    // 32767, and 39320 divided by 257 is 152, where keeping the fraction would reach 153.
    dimmed->SetHaloColor(CColorDefinitions::kAcknowledge);
    // The icons' centres are 130 apart across and 160 down. Neither distance is more than twice
    // the other, so this cross is upright.
    dimmed->SetXColor(CColorDefinitions::kAlarm);
    edge(dimRect, dimCloud, 0, 2)->SetDimmed(TRUE);
    // The edge itself stays undimmed although both its ends are dimmed, which checks that the
    // colours follow the edge's own flag.
    edge(dimCloud, icons[1], 1, 1);
    EXPECT_EQ(Compare(graph, "clouds"), "0");
    CObject::ForgetCObject(&gIconDatabase);
}
