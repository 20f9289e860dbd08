// Vertex labels, shapes and wires, and the edges between vertices: sizes
// and places with the daemon's font (6 pixels a character, lines 16 high
// with 1 of leading), end points, bundles and what the picture shows.
#include <gtest/gtest.h>

#include <string>

#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "XGraphics.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"
#include "support/TakePicture.h"

namespace {

using namespace tqtest;

Point P(SInt16 h, SInt16 v) { return Point{v, h}; }

class VertexShapes : public GraphSurfaceFixture {
protected:
    CVertexPane* Vertex(SInt16 left, SInt16 top, SInt16 width, SInt16 height) {
        return PlaceVertex(itsGraph->AddGenericVertex(), left, top, width, height);
    }
    static void SetText(CVertexPane* v, const std::string& text) {
        v->SetLabelHandle(text.data(), SInt32(text.size()));
    }
    // The picture's pixel at a point of the graph: the content rectangle's
    // top-left is the picture's (0, 0).
    UInt32 At(const Picture& p, int h, int v) {
        LongRect content;
        itsGraph->GetContentArea(&content);
        return p.At(h - content.left, v - content.top);
    }

};

}  // namespace

// Lines end at carriage returns, a final one adds none; the width is the
// widest line's; lines lean toward the vertex.
TEST_F(VertexShapes, LabelLinesSizesAndJustification) {
    CVertexLabel* label = Vertex(0, 0, 10, 10)->GetVertexLabel();
    struct Case {
        const char* text;
        SInt16 lines, width, height;
    };
    const Case cases[] = {
        {"", 0, 0, -1},
        {"abc", 1, 19, 15},
        {"a\rbb", 2, 13, 31},
        {"a\rbb\r", 2, 13, 31},
        {"\r", 1, 0, 15},
        {"x\r\ryyyy", 3, 25, 47},
    };
    for (const Case& c : cases) {
        label->SetLabelHandle(c.text, SInt32(strlen(c.text)));
        SInt16 w, h;
        label->GetSize(&w, &h);
        EXPECT_EQ(label->GetNumLines(), c.lines) << c.text;
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    const std::pair<SInt16, SInt16> justification[] = {{0, -1}, {3, -1}, {6, -1}, {1, 1}, {4, 1},
                                                       {7, 1},  {2, 0},  {5, 0},  {8, 0}};
    for (auto [position, expected] : justification) {
        label->SetPosition(position);
        EXPECT_EQ(label->GetJustification(), expected) << position;
    }
}

// Two pixels beside the frame, touching it above and below, centred
// inside at 4; out-of-range positions from outside are "right".
TEST_F(VertexShapes, LabelRectangleForEachPosition) {
    CVertexLabel* label = Vertex(0, 0, 10, 10)->GetVertexLabel();
    label->SetLabelHandle("abc", 3);  // 19 x 15
    struct Case {
        SInt16 position;
        Rect expected;  // top, left, bottom, right
    };
    const Rect frame = {20, 10, 40, 50};
    const Case cases[] = {
        {0, {5, -11, 20, 8}},  {1, {5, 20, 20, 39}},  {2, {5, 52, 20, 71}},
        {3, {22, -11, 37, 8}}, {4, {22, 20, 37, 39}}, {5, {22, 52, 37, 71}},
        {7, {40, 20, 55, 39}}, {8, {40, 52, 55, 71}}, {12, {22, 52, 37, 71}},
        {-1, {22, 52, 37, 71}},
    };
    for (const Case& c : cases) {
        label->SetPosition(c.position);
        Rect r = frame;
        label->CalcBorderRect(&r);
        EXPECT_EQ(r.top, c.expected.top) << c.position;
        EXPECT_EQ(r.left, c.expected.left) << c.position;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.position;
        EXPECT_EQ(r.right, c.expected.right) << c.position;
    }
}

TEST(VertexLabelNames, PositionAndStyleNamesIgnoreCase) {
    EXPECT_EQ(CVertexLabel::GetPositionNum("TopLeft"), 0);
    EXPECT_EQ(CVertexLabel::GetPositionNum("BOTTOMRIGHT"), 8);
    EXPECT_EQ(CVertexLabel::GetPositionNum("center"), 4);
    EXPECT_EQ(CVertexLabel::GetPositionNum("middle"), 5);
    EXPECT_EQ(CVertexLabel::GetPositionNum(""), 5);
    EXPECT_STREQ(CVertexLabel::GetPositionStr(7), "bottom");
    EXPECT_STREQ(CVertexLabel::GetPositionStr(12), "right");
    EXPECT_STREQ(CVertexLabel::GetPositionStr(-3), "right");
    EXPECT_EQ(CVertexLabel::GetStyleNum("BOLD"), 1);
    EXPECT_EQ(CVertexLabel::GetStyleNum("BoldItalic"), 3);
    EXPECT_EQ(CVertexLabel::GetStyleNum("heavy"), 0);
    EXPECT_STREQ(CVertexLabel::GetStyleStr(2), "italic");
    EXPECT_STREQ(CVertexLabel::GetStyleStr(9), "");
}

// Label sizes from outside stay within 1..127, so the 8-bit metrics never
// wrap.
TEST_F(VertexShapes, LabelSizesFromOutsideAreClamped) {
    CVertexPane* v = Vertex(0, 0, 10, 10);
    const std::pair<SInt16, SInt16> cases[] = {{300, 127}, {-5, 1}, {0, 1}, {127, 127}, {12, 12}};
    for (auto [given, stored] : cases) {
        VertexInfo info;
        v->GetVertexInfo(&info);
        info.labelSize = given;
        v->SetVertexInfo(&info);
        v->GetVertexInfo(&info);
        EXPECT_EQ(info.labelSize, stored) << given;
        EXPECT_GT(v->GetVertexLabel()->GetLineHeight(), 0) << given;
    }
}

// Interior shapes take their size from the label and keep their centre;
// an empty label is 16 x 16 (a cloud 33 x 16).
TEST_F(VertexShapes, FrameSizesFollowTheLabel) {
    struct Case {
        SInt16 shape;
        const char* text;
        SInt16 width, height;
    };
    const Case cases[] = {
        {CVertexPane::kShapeRect, "abc", 33, 19},  {CVertexPane::kShapeText, "abc", 33, 19},
        {CVertexPane::kShapeCloud, "abc", 52, 29}, {CVertexPane::kShapeRect, "", 16, 16},
        {CVertexPane::kShapeOval, "", 16, 16},     {CVertexPane::kShapeText, "", 16, 16},
        {CVertexPane::kShapeCloud, "", 33, 16},    {CVertexPane::kShapeRect, "a\rbb", 27, 35},
    };
    for (const Case& c : cases) {
        CVertexPane* v = Vertex(100, 100, 40, 40);
        Point centre = v->GetCenter();
        if (c.shape != CVertexPane::kShapeRect) v->SetShape(c.shape);
        SetText(v, std::string(c.text) + "!");
        SetText(v, c.text);
        VertexInfo info;
        v->GetVertexInfo(&info);
        EXPECT_EQ(info.width, c.width) << c.shape << " " << c.text;
        EXPECT_EQ(info.height, c.height) << c.shape << " " << c.text;
        Point now = v->GetCenter();
        EXPECT_LE(std::abs(now.h - centre.h), 1) << c.shape << " " << c.text;
        EXPECT_LE(std::abs(now.v - centre.v), 1) << c.shape << " " << c.text;
        EXPECT_FALSE(v->SetLabelHandle(c.text, SInt32(strlen(c.text)))) << "the same text changes nothing";
    }
}

// Values from files and clients that the vertex would assert on are
// refused: shape 0 is a rectangle (sized from its empty label), negative
// sizes of a shape that keeps its size 5.
TEST_F(VertexShapes, RecordsFromOutsideNeverReachAnAssertion) {
    CVertexPane* v = Vertex(0, 0, 10, 10);
    VertexInfo info;
    v->GetVertexInfo(&info);
    info.shape = 0;
    info.width = -3;
    info.height = -40;
    info.labelPosition = 99;
    v->SetVertexInfo(&info);
    v->GetVertexInfo(&info);
    EXPECT_EQ(info.shape, CVertexPane::kShapeRect);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.labelPosition, 5);
    info.shape = CVertexPane::kShapeWireFalling;
    info.width = -3;
    info.height = -40;
    v->SetVertexInfo(&info);
    v->GetVertexInfo(&info);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 5);
}

// Icons and wires hang their label outside as the pane's border; interior
// shapes park it; a hidden label is parked too.
TEST_F(VertexShapes, TheLabelIsTheBorderOnlyOutsideInteriorShapes) {
    CVertexPane* v = Vertex(0, 0, 10, 10);
    EXPECT_EQ(v->GetBorder(), nullptr);
    v->SetShape(128);
    EXPECT_EQ(v->GetBorder(), v->GetVertexLabel());
    v->SetLabelVisible(FALSE);
    EXPECT_EQ(v->GetBorder(), nullptr);
    v->SetLabelVisible(TRUE);
    v->SetShape(CVertexPane::kShapeOval);
    EXPECT_EQ(v->GetBorder(), nullptr);
    v->SetShape(CVertexPane::kShapeWireFalling);
    EXPECT_EQ(v->GetBorder(), v->GetVertexLabel());
    // Another border takes the label's place without disposing it.
    CPaneBorder* other = New<CPaneBorder>(&CPaneBorder::IPaneBorder, 15);
    v->SetBorder(other);
    SetText(v, "still here");
    EXPECT_EQ(v->GetVertexLabel()->GetLength(), 10);
}

// Wires: the frame is the segment's box grown by 2, the shape follows the
// diagonal, whatever the order of the points.
TEST_F(VertexShapes, WireEndPointsFrameAndShape) {
    struct Case {
        Point p1, p2;
        SInt16 left, top, width, height, shape;
    };
    const Case cases[] = {
        {P(10, 10), P(10, 50), 8, 8, 4, 44, -3},    // vertical
        {P(10, 50), P(10, 10), 8, 8, 4, 44, -3},
        {P(10, 10), P(60, 10), 8, 8, 54, 4, -3},    // horizontal
        {P(10, 50), P(40, 20), 8, 18, 34, 34, -4},  // rising
        {P(40, 20), P(10, 50), 8, 18, 34, 34, -4},
        {P(10, 20), P(40, 50), 8, 18, 34, 34, -3},  // falling
    };
    for (const Case& c : cases) {
        CVertexPane* v = Vertex(0, 0, 10, 10);
        v->SetEndPts(c.p1, c.p2);
        VertexInfo info;
        v->GetVertexInfo(&info);
        EXPECT_EQ(info.left, c.left);
        EXPECT_EQ(info.top, c.top);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.shape, c.shape);
        Point a, b;
        v->GetEndPts(&a, &b);
        // The first end is the one with the smaller h, then the smaller v.
        Point lo = c.p1, hi = c.p2;
        if (hi.h < lo.h || (hi.h == lo.h && hi.v < lo.v)) std::swap(lo, hi);
        EXPECT_EQ(a.h, lo.h);
        EXPECT_EQ(a.v, lo.v);
        EXPECT_EQ(b.h, hi.h);
        EXPECT_EQ(b.v, hi.v);
    }
    // A falling wire made from another shape is vertical, 50 long, on the
    // old centre.
    CVertexPane* v = Vertex(100, 100, 20, 20);
    v->SetShape(CVertexPane::kShapeWireFalling);
    Point a, b;
    v->GetEndPts(&a, &b);
    EXPECT_EQ(a.h, 110);
    EXPECT_EQ(b.h, 110);
    EXPECT_EQ(a.v, 85);
    EXPECT_EQ(b.v, 135);
}

TEST(WireVertex, DraggedEndsSnapIntoTheAnchorsColumnOrRow) {
    struct Case {
        Point p, anchor, expected;
    };
    const Case cases[] = {
        {P(103, 150), P(100, 100), P(100, 150)},  // dh 3, dv 50: column
        {P(104, 150), P(100, 100), P(100, 150)},  // dh 4
        {P(105, 150), P(100, 100), P(105, 150)},  // dh 5: free
        {P(150, 96), P(100, 100), P(150, 100)},   // row
        {P(102, 102), P(100, 100), P(102, 102)},  // close on both: unchanged
        {P(150, 150), P(100, 100), P(150, 150)},
    };
    for (const Case& c : cases) {
        Point p = c.p;
        CVertexPane::StraightenEndPts(&p, c.anchor);
        EXPECT_EQ(p.h, c.expected.h) << c.p.h << "," << c.p.v;
        EXPECT_EQ(p.v, c.expected.v) << c.p.h << "," << c.p.v;
    }
}

// A wire with three devices spans from the first device's projection to
// the last's; an edge meets the wire at its nearest point.
TEST_F(VertexShapes, CleanupTrimsAWireToItsDevices) {
    CVertexPane* wire = Vertex(0, 0, 10, 10);
    wire->SetEndPts(P(0, 100), P(200, 100));
    CVertexPane* devices[3] = {Vertex(20, 40, 20, 20), Vertex(80, 140, 20, 20), Vertex(140, 40, 20, 20)};
    for (CVertexPane* d : devices) ASSERT_NE(itsGraph->AddEdge(d, wire), nullptr);
    Point incident = wire->GetIncidentPt(P(0, 0), devices[1]);
    EXPECT_EQ(incident.h, 90);
    EXPECT_EQ(incident.v, 100);
    Point first, second;
    wire->Cleanup(&first, &second);
    Point a, b;
    wire->GetEndPts(&a, &b);
    EXPECT_EQ(a.h, 30);
    EXPECT_EQ(b.h, 150);
    EXPECT_EQ(a.v, 100);
    EXPECT_EQ(b.v, 100);
    EXPECT_EQ(first.h, 30);
    EXPECT_EQ(second.h, -50);
    EXPECT_EQ(first.v, 0);
    // Beyond the ends the nearest point is the end.
    CVertexPane* far = Vertex(300, 0, 10, 10);
    incident = wire->GetIncidentPt(P(0, 0), far);
    EXPECT_EQ(incident.h, 150);
    // A vertex that is no wire is left alone.
    devices[0]->Cleanup(&first, &second);
    EXPECT_EQ(first.h, 0);
    EXPECT_EQ(second.v, 0);
}

// A wire is a 4-pixel band in its colour with a 2-pixel core in its back
// colour.
TEST_F(VertexShapes, AWireDrawsABandWithACore) {
    CVertexPane* wire = Vertex(0, 0, 10, 10);
    wire->SetEndPts(P(50, 10), P(50, 60));
    Picture p = TakePicture(itsGraph);
    const std::pair<int, UInt32> columns[] = {{47, kWhite}, {48, kBlack}, {49, kWhite},
                                              {50, kWhite}, {51, kBlack}, {52, kWhite}};
    for (auto [h, colour] : columns) EXPECT_EQ(At(p, h, 30), colour) << h;
    EXPECT_EQ(At(p, 48, 8), kBlack);
    EXPECT_EQ(At(p, 48, 61), kBlack);
    EXPECT_EQ(At(p, 48, 62), kWhite);
}

// End points: the centres, snapped to the axis when they differ by one
// (to the second end's) or two pixels (to the middle).
TEST_F(VertexShapes, EdgeEndPointsSnapNearTheAxis) {
    struct Case {
        SInt16 bh, bv;  // second vertex's upper left; both are 10 x 10 and the first at (0, 0)
        Point p0, p1;
    };
    const Case cases[] = {
        {1, 100, P(5, 5), P(5, 105)},    // dh 1: vertical
        {2, 100, P(6, 5), P(6, 105)},    // dh 2: both to the middle
        {100, 1, P(5, 5), P(105, 5)},    // dv 1
        {100, 2, P(5, 6), P(105, 6)},    // dv 2
        {30, 100, P(5, 5), P(35, 105)},  // far from both axes
    };
    for (const Case& c : cases) {
        CVertexPane* a = Vertex(0, 0, 10, 10);
        CVertexPane* b = Vertex(c.bh, c.bv, 10, 10);
        CEdge* e = itsGraph->AddEdge(a, b);
        Point p0, p1;
        e->GetEndPoints(&p0, &p1);
        EXPECT_EQ(p0.h, c.p0.h) << c.bh << "," << c.bv;
        EXPECT_EQ(p0.v, c.p0.v) << c.bh << "," << c.bv;
        EXPECT_EQ(p1.h, c.p1.h) << c.bh << "," << c.bv;
        EXPECT_EQ(p1.v, c.p1.v) << c.bh << "," << c.bv;
        itsGraph->RemoveVertex(a);
        itsGraph->RemoveVertex(b);
    }
}

// Parallel edges are numbered in order toward the second vertex of the
// edge added last, and closed up when one goes; a horizontal bundle of two
// lies at -4 and +4 (toward the left, the first edge below), of three at
// -9, +1 and +9.
TEST_F(VertexShapes, BundlesAreNumberedAndSpread) {
    CVertexPane* a = Vertex(0, 0, 10, 10);
    CVertexPane* b = Vertex(100, 0, 10, 10);
    CEdge* e1 = itsGraph->AddEdge(a, b);
    CEdge* e2 = itsGraph->AddEdge(b, a);  // the other way round: same side rule
    auto offset = [](CEdge* e) {
        Point p0, p1;
        e->GetEndPoints(&p0, &p1);
        e->AdjustMultiEndPoints(&p0, &p1, 0);
        EXPECT_EQ(p0.v, p1.v);
        return p0.v - 5;
    };
    EXPECT_EQ(e1->GetMultiEdgeIndex(), 1);
    EXPECT_EQ(e2->GetMultiEdgeIndex(), 2);
    EXPECT_EQ(e2->GetMultiEdgeCount(), 2);
    EXPECT_EQ(offset(e1), 4);
    EXPECT_EQ(offset(e2), -4);
    CEdge* e3 = itsGraph->AddEdge(a, b);
    EXPECT_EQ(offset(e1), -9);
    EXPECT_EQ(offset(e2), 1);
    EXPECT_EQ(offset(e3), 9);
    itsGraph->RemoveEdge(e2);
    EXPECT_EQ(e1->GetMultiEdgeIndex(), 1);
    EXPECT_EQ(e3->GetMultiEdgeIndex(), 2);
    EXPECT_EQ(e3->GetMultiEdgeCount(), 2);
    itsGraph->RemoveEdge(e3);
    EXPECT_EQ(e1->GetMultiEdgeCount(), 1);
    EXPECT_EQ(offset(e1), 0);
}

// Each style's pattern along a horizontal line, anchored at the picture's
// (0, 0); the gaps are the background.
TEST_F(VertexShapes, EdgeStylesDrawTheirPatternsAlongARow) {
    struct Case {
        SInt16 style;
        UInt8 row;  // the pattern byte of a horizontal line
    };
    const Case cases[] = {{0, 0xFF}, {1, 0x88}, {2, 0xF0}, {4, 0x80}, {7, 0xFF}};
    for (const Case& c : cases) {
        CVertexPane* a = Vertex(0, 0, 0, 0);
        CVertexPane* b = Vertex(200, 0, 0, 0);
        CEdge* e = itsGraph->AddEdge(a, b);
        e->SetStyle(c.style);
        Picture p = TakePicture(itsGraph);
        LongRect content;
        itsGraph->GetContentArea(&content);
        int mismatches = 0;
        for (int h = 20; h < 180; ++h) {
            int x = h - content.left;
            bool set = (c.row >> (7 - x % 8)) & 1;
            if ((At(p, h, 0) == kBlack) != set) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "style " << c.style;
        itsGraph->RemoveVertex(a);
        itsGraph->RemoveVertex(b);
    }
}

// A halo is 8 pixels wide in its colour behind the line; a block mark is a
// bar across the middle; the last edge of a bundle joins it with brackets.
UInt32 ColourOf(CGraphPane* graph, SInt16 code) {
    RGBColor c;
    graph->GetColorDefinitions()->GetColor(code, &c);
    return UInt32(c.red / 257) << 16 | UInt32(c.green / 257) << 8 | UInt32(c.blue / 257);
}

TEST_F(VertexShapes, HaloBlockMarkAndBundleBrackets) {
    const UInt32 kRed = ColourOf(itsGraph, 3);
    CVertexPane* a = Vertex(0, 0, 0, 0);
    CVertexPane* b = Vertex(200, 0, 0, 0);
    CEdge* e = itsGraph->AddEdge(a, b);
    e->SetHaloColor(3);  // red
    Picture halo = TakePicture(itsGraph);
    int red = 0;
    for (int v = -8; v <= 8; ++v) red += At(halo, 100, v) == kRed;
    EXPECT_EQ(red, 7);
    EXPECT_EQ(At(halo, 100, 0), kBlack);
    EXPECT_EQ(At(halo, 100, -4), kRed);
    EXPECT_EQ(At(halo, 100, 3), kRed);

    e->SetHaloColor(0);
    e->SetBlockMark(TRUE);
    Picture block = TakePicture(itsGraph);
    EXPECT_EQ(At(block, 100, -2), kBlack);
    EXPECT_EQ(At(block, 100, 2), kBlack);
    EXPECT_EQ(At(block, 110, 2), kWhite);

    e->SetBlockMark(FALSE);
    itsGraph->AddEdge(a, b);
    Picture bundle = TakePicture(itsGraph);
    EXPECT_EQ(At(bundle, 100, -4), kBlack);
    EXPECT_EQ(At(bundle, 100, 4), kBlack);
    EXPECT_EQ(At(bundle, 100, 0), kWhite);
    // The brackets at both ends, 2 pixels wide, left of and above the ends.
    for (int v = -4; v <= 3; ++v) {
        EXPECT_EQ(At(bundle, -1, v), kBlack) << v;
        EXPECT_EQ(At(bundle, 199, v), kBlack) << v;
    }
}

// A cross mark in its colour: upright on a diagonal line, diagonal on a
// flat one.
TEST_F(VertexShapes, CrossMarksTurnWithTheLine) {
    const UInt32 kGreen = ColourOf(itsGraph, 6);
    CVertexPane* a = Vertex(0, 0, 0, 0);
    CVertexPane* flat = Vertex(200, 0, 0, 0);
    CEdge* e = itsGraph->AddEdge(a, flat);
    e->SetXColor(6);
    Picture p = TakePicture(itsGraph);
    int green = 0;
    for (int h = 80; h < 120; ++h)
        for (int v = -8; v <= 8; ++v) green += At(p, h, v) == kGreen;
    EXPECT_GT(green, 10);
    EXPECT_NE(At(p, 96, -5), kGreen);  // no upright bar on a flat line
    EXPECT_EQ(At(p, 96, -4), kGreen);  // a diagonal arm
    itsGraph->RemoveVertex(flat);

    CVertexPane* diagonal = Vertex(100, 100, 0, 0);
    itsGraph->AddEdge(a, diagonal)->SetXColor(6);
    p = TakePicture(itsGraph);
    EXPECT_EQ(At(p, 49, 44), kGreen);  // the upright bar's top
    EXPECT_EQ(At(p, 44, 49), kGreen);  // the crossbar's left end
}

// The cloud's parts for a frame: 100 x 40 has a body of 87 x 12 and bumps
// of 54 x 27; 110 x 44 a body of 96 x 14, bumps of 60 x 30 and end circles
// of 14; a square frame a body of width 0 and circles as high as the frame.
TEST(VertexCloud, PartsFillTheFrame) {
    struct Case {
        SInt16 width, height;
        SInt16 bodyW, bodyH, bumpW, bumpH;
        SInt16 bodyLeft, bodyTop;
    };
    const Case cases[] = {
        {100, 40, 87, 12, 54, 27, 6, 14},
        {110, 44, 96, 14, 60, 30, 7, 15},
        {40, 40, 0, 40, 0, 0, 20, 0},
    };
    for (const Case& c : cases) {
        const Rect frame = {0, 0, c.height, c.width};
        CVertexPane::CloudGeometry g = CVertexPane::CalcCloud(&frame);
        auto size = [](const Rect& r) { return std::pair<int, int>(r.right - r.left, r.bottom - r.top); };
        EXPECT_EQ(size(g.body), std::make_pair(int(c.bodyW), int(c.bodyH))) << c.width << "x" << c.height;
        EXPECT_EQ(g.body.left, c.bodyLeft) << c.width << "x" << c.height;
        EXPECT_EQ(g.body.top, c.bodyTop) << c.width << "x" << c.height;
        for (const Rect* bump : {&g.upperLeft, &g.upperRight, &g.lowerLeft, &g.lowerRight})
            EXPECT_EQ(size(*bump), std::make_pair(int(c.bumpW), int(c.bumpH))) << c.width << "x" << c.height;
        EXPECT_EQ(size(g.leftEnd), std::make_pair(int(c.bodyH), int(c.bodyH)));
        // The upper bumps stand half their height above the body, the right
        // ones end at its right edge, the end circles centre on its sides.
        EXPECT_EQ(g.upperLeft.top, g.body.top - c.bumpH / 2);
        EXPECT_EQ(g.lowerRight.right, g.body.right);
        EXPECT_EQ(g.leftEnd.left, g.body.left - c.bodyH / 2);
        EXPECT_EQ(g.rightEnd.left, g.body.right - c.bodyH / 2);
    }
}
