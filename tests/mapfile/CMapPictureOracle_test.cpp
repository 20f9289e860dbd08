// Map pictures against an independent drawing: Pillow draws the same
// geometry (background vertices, edges between centres, vertices in order,
// corner marks) from a JSON description, and the two pictures must agree
// pixel for pixel. pngcheck and Pillow also check the PNG itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CEdge.h"
#include "CHandleStream.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "UMapPicture.h"
#include "XMemory.h"
#include "XGraphics.h"
#include "support/MapDocFixture.h"
#include "support/PlaceVertex.h"

namespace {

using namespace tqtest;

// Takes the JSON path and the PNG path, and prints how many pixels differ; a failed assert ends it
// before that number. Coordinates in the JSON are the map's own, and left and top are subtracted
// when drawing. Edges nearly upright or level are straightened first: ends at h 10 and 12 both
// move to 11, while ends one apart take the first end's value. A pen of width 4 at x covers x - 2
// to x + 1. Label boxes are copied from our picture before counting, so text can't cause a
// difference.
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
def brushed(p, q, w, colour):
    # libgd's Bresenham meets a point half-way between two pixels at the one
    # first reached: draw a flat line from its left end and a steep one from
    # its top end. Each of its points stamps a w x w pen hanging up and left
    # by w / 2.
    if (abs(q[0] - p[0]) >= abs(q[1] - p[1]) and p[0] > q[0]) or (abs(q[0] - p[0]) < abs(q[1] - p[1]) and p[1] > q[1]):
        p, q = q, p
    mask = Image.new('1', img.size, 0)
    ImageDraw.Draw(mask).line([(p[0] - ox, p[1] - oy), (q[0] - ox, q[1] - oy)], fill=1, width=1)
    for y, x in np.argwhere(np.array(mask)):
        dr.rectangle([x - w // 2, y - w // 2, x - w // 2 + w - 1, y - w // 2 + w - 1], fill=colour)
verts = {v['id']: v for v in d['background'] + d['vertices']}
for v in d['background']:
    dr.rectangle(box(v['r']), fill=(255, 255, 255), outline=(0, 0, 0))
for e in d['edges']:
    a, b = verts[e['a']], verts[e['b']]
    p, q = incident(a, b), incident(b, a)
    dh, dv = abs(p[0] - q[0]), abs(p[1] - q[1])
    if dh == 1: q = (p[0], q[1])
    elif dv == 1: q = (q[0], p[1])
    elif dh == 2: p, q = (cdiv(p[0] + q[0], 2), p[1]), (cdiv(p[0] + q[0], 2), q[1])
    elif dv == 2: p, q = (p[0], cdiv(p[1] + q[1], 2)), (q[0], cdiv(p[1] + q[1], 2))
    assert e['style'] == 0, e
    brushed(p, q, e['thick'], (0, 0, 0))
for v in d['vertices']:
    if v['shape'] in (-3, -4):
        # A 4-pixel band with a 2-pixel core in the back colour.
        p, q = wire_ends(v)
        brushed(p, q, 4, (0, 0, 0))
        brushed(p, q, 2, (255, 255, 255))
    else:
        assert v['shape'] == -1, v
        dr.rectangle(box(v['r']), fill=(255, 255, 255), outline=(0, 0, 0))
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

// Gives left, top, right, bottom, the order in which the script unpacks a rectangle. The script
// draws the outline on the right and bottom values themselves, so they count as part of the frame.
std::string Rect4(CVertexPane* v) {
    Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
    return "[" + std::to_string(ul.h) + "," + std::to_string(ul.v) + "," + std::to_string(lr.h) + "," +
           std::to_string(lr.v) + "]";
}

// The object's address as a decimal number. It only has to be unique within one JSON description,
// where it ties an edge's two ends to their vertices, so it may differ from run to run.
std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Where the vertex's label text may draw: inside the frame for a shape
// holding its label, else the label's box beside the frame.
std::string TextBoxJSON(CVertexPane* v) {
    // A hidden or empty label gives an empty string, which Compare leaves out of the list, so the
    // whole of that vertex is compared.
    CVertexLabel* label = v->GetVertexLabel();
    if (!label->IsVisible() || label->GetText().empty()) return "";
    Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
    // Rect takes top, left, bottom, right, so the v coordinate comes first here, unlike in the
    // JSON.
    Rect r{ul.v, ul.h, lr.v, lr.h};
    // The box is drawn in by one pixel on each side so that the frame itself is still compared.
    // For a frame from 0 to 40 the box runs from 1 to 39, and as the script stops before the right
    // value, columns 1 to 38 are exempt.
    if (CVertexPane::IsLabelInterior(v->GetShape()))
        r = Rect{SInt16(r.top + 1), SInt16(r.left + 1), SInt16(r.bottom - 1), SInt16(r.right - 1)};
    else
        label->CalcBorderRect(&r);
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// The shape number goes out unchanged, since the script branches on it: -3 and -4 are drawn as
// wires along one diagonal or the other, and a listed foreground vertex with any shape but those
// and -1 fails an assert.
std::string VertexJSON(CVertexPane* v) {
    return "{\"id\":" + Id(v) + ",\"shape\":" + std::to_string(v->GetShape()) + ",\"r\":" + Rect4(v) + "}";
}

// Runs each test with a drawing surface of its own in the global gXGraphics, and offers Compare,
// which draws a graph twice, once by UMapPicture and once by the script, and returns the script's
// verdict as text.
class CMapPictureOracle : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        // The surface in place before the test is kept so that TearDown can put it back.
        itsPrevious = gXGraphics;
        itsSurface = new XGraphics(100, 100);
        gXGraphics = itsSurface;
    }
    void TearDown() override {
        // The global is restored before the surface is deleted, so it never points at a freed
        // object.
        gXGraphics = itsPrevious;
        delete itsSurface;
        MapFileFixture::TearDown();
    }

    // The picture of the graph as a PNG file, and its geometry as JSON;
    // the number of pixels Pillow draws otherwise.
    std::string Compare(CGraphPane* graph, const std::string& name) {
        std::string png = itsDir.File(name + ".png");
        // The picture is collected in memory and its bytes are copied to the file before the
        // stream is let go, since the handle is obtained from that stream.
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        UMapPicture::WriteMapPicture(graph, nullptr, out);
        Handle h = out->GetStreamHandle();
        WriteFileBytes(png, std::string(*h, size_t(XGetHandleSize(h))));
        CObject::ForgetCObject(&out);
        // Writing a picture must leave the current drawing surface as it found it.
        EXPECT_EQ(gXGraphics, itsSurface);

        LongRect content;
        graph->GetContentArea(&content);
        // Right and bottom belong to the picture, hence the added 1: content from -20 to 180 is
        // 201 pixels wide. The script asserts that the PNG has exactly this size.
        std::string json = "{\"left\":" + std::to_string(content.left) + ",\"top\":" + std::to_string(content.top) +
                           ",\"width\":" + std::to_string(content.right - content.left + 1) +
                           ",\"height\":" + std::to_string(content.bottom - content.top + 1);
        std::string bg, vertices, edges, text;
        // Vertices are numbered from 1, and their order is kept because later ones are drawn over
        // earlier ones. Background vertices go to a list of their own, since the script draws them
        // first, then the edges, then the rest.
        for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
            CVertexPane* v = graph->GetNthVertex(i);
            if (!v->IsVisible()) continue;
            std::string& list = v->GetKind() == CVertexPane::kBackgroundVertex ? bg : vertices;
            list += (list.empty() ? "" : ",") + VertexJSON(v);
            std::string box = TextBoxJSON(v);
            if (!box.empty()) text += (text.empty() ? "" : ",") + box;
        }
        for (SInt32 i = 1; i <= graph->GetNumEdges(); ++i) {
            CEdge* e = graph->GetNthEdge(i);
            // An edge without both ends has no line to draw. The script looks up each end among
            // the listed vertices, so a visible edge must join two visible vertices.
            if (!e->IsVisible() || !e->GetV1() || !e->GetV2()) continue;
            edges += std::string(edges.empty() ? "" : ",") + "{\"a\":" + Id(e->GetV1()) + ",\"b\":" + Id(e->GetV2()) +
                     ",\"thick\":" + std::to_string(e->GetThickness()) + ",\"style\":" + std::to_string(e->GetStyle()) +
                     "}";
        }
        json += ",\"background\":[" + bg + "],\"vertices\":[" + vertices + "],\"edges\":[" + edges + "],\"text\":[" +
                text + "]}";
        WriteFileBytes(itsDir.File(name + ".json"), json);
        WriteFileBytes(itsDir.File("draw.py"), kDraw);

        // The file is checked as a PNG in its own right, apart from what it shows: it must use a
        // palette and pngcheck must report no errors. The quotes keep a path with spaces in one
        // piece.
        std::string check = RunOracle("pngcheck -v '" + png + "'");
        EXPECT_NE(check.find("-bit palette"), std::string::npos) << check;
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
        itsEdgesDrawn += edges.empty() ? 0 : 1;
        // The result is a line of text, "0" when the pictures agree, so callers compare it with a
        // string and see any other output in the failure message.
        return OracleLine("/usr/bin/python3 '" + itsDir.File("draw.py") + "' '" + itsDir.File(name + ".json") + "' '" +
                          png + "'");
    }

    TempDir itsDir;
    XGraphics* itsSurface = nullptr;
    XGraphics* itsPrevious = nullptr;
    // Counts the calls of Compare whose map had at least one edge to draw, not the edges
    // themselves.
    int itsEdgesDrawn = 0;
};

}  // namespace

// A background vertex, three vertices and two edges, written to a file and
// read back, drawn as Pillow draws them.
TEST_F(CMapPictureOracle, AFixtureMapIsDrawnAsPillowDrawsIt) {
    MapDoc* doc = NewDoc();
    CGraphPane* graph = doc->GetMainGraph();
    // PlaceVertex takes left, top, width and height, so this vertex reaches from -20 to 180 and
    // lies behind the other three.
    PlaceVertex(graph->AddBackgroundVertex(), -20, -10, 200, 90);
    CVertexPane* a = PlaceVertex(graph->AddGenericVertex(), 0, 0, 40, 30);
    CVertexPane* b = PlaceVertex(graph->AddGenericVertex(), 120, 0, 40, 30);
    CVertexPane* c = PlaceVertex(graph->AddGenericVertex(), 30, 50, 70, 24);
    // The centres are (20, 15) for a, (140, 15) for b and (65, 62) for c. The first edge is
    // therefore level, and the second is just steeper than a diagonal, 45 across and 47 down, so
    // both directions of line drawing are covered.
    graph->AddEdge(a, b);
    graph->AddEdge(a, c);
    std::string bytes = SaveBytes(doc);
    MapDoc* loaded = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
    // One background vertex and three generic ones; the background was added first, so number 2
    // below is a.
    ASSERT_EQ(loaded->GetMainGraph()->GetNumVertices(), 4);
    ASSERT_EQ(loaded->GetMainGraph()->GetNumEdges(), 2);
    // Rectangles without label text come back 16 x 16 on their centres.
    Point ul = loaded->GetMainGraph()->GetNthVertex(2)->GetUpperLeft();
    // The rectangle was placed at 0, 0 with size 40 x 30, so its centre is (20, 15), and half of
    // 16 is taken off each coordinate.
    EXPECT_EQ(ul.h, 20 - 8);
    EXPECT_EQ(ul.v, 15 - 8);
    EXPECT_EQ(Compare(loaded->GetMainGraph(), "fixture"), "0");
    // Loading and drawing again changes nothing more.
    std::string again = SaveBytes(loaded);
    MapDoc* reloaded = nullptr;
    ASSERT_EQ(LoadBytes(again, &reloaded), 0);
    // The comparison starts from the save made after the first load, because that load already
    // changed a from 40 x 30 to 16 x 16. From then on a load and a save must give back the same
    // bytes.
    EXPECT_EQ(SaveBytes(reloaded), again);
}

// The map every new settings folder starts with.
TEST_F(CMapPictureOracle, TheShippedSampleMapIsDrawnAsPillowDrawsIt) {
    // Both probe types are entered before the map is loaded.
    itsProbes->itsTypes[9] = {"Automatic", "com.quillbay.automatic", 7, false, false};
    itsProbes->itsTypes[10] = {"Demo Probe", "com.quillbay.demo", 3, false, false};
    std::string bytes = ReadFileBytes(TQ_SAMPLE_MAP);
    // Stops at a sample map that could not be read or is empty, before its bytes reach the loader.
    ASSERT_FALSE(bytes.empty());
    MapDoc* doc = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &doc), 0);
    // Without vertices the comparison below could agree on an almost blank picture and prove
    // little.
    ASSERT_GT(doc->GetMainGraph()->GetNumVertices(), 0);
    EXPECT_EQ(Compare(doc->GetMainGraph(), "sample"), "0");
    // One call of Compare adds at most 1, however many edges the map has, so this shows that the
    // matching picture did include edges.
    EXPECT_EQ(itsEdgesDrawn, 1);
}
