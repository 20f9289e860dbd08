// The ants of an animated edge in a map window, read back from the
// window's pixels: each poll step draws them along both sides in the
// "ants" colour, the next step moves them on (the two sides in opposite
// directions), taking a side away or leaving browse mode erases them down
// to the background, and a pulsing end circle drawn in XOR leaves nothing
// once its sequence is through. A blinking device shows the colour of its
// step. Time is a replaced tick clock: no sleeping.
#include "CAnimEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "CAnimVertex.h"
#include "CColorDefinitions.h"
#include "CInterPaneUtil.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "LongRect.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestInput.h"

namespace {

UInt64 sAntsNanoseconds = 1;
UInt64 AntsClock() { return sAntsNanoseconds; }

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class EdgeAnts : public guitest::MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        itsPreviousClock = XSetTickClock(AntsClock);
        // The clock starts at its first reading: tick 0, so that every
        // tick set later reads back exactly.
        SetTick(0);
        ASSERT_EQ(XTickCount(), 0u);
        SetTick(itsTick);
        doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        doc->GetWindow()->Select();
        ASSERT_TRUE(qttest::WaitExposed(Canvas()));
        pane = doc->GetView()->GetMapPane();
        doc->GetView()->SetEditMode(FALSE);
        ASSERT_TRUE(pane->IsAnimated());
        LongRect frame;
        pane->GetAperture(&frame);
        // Two devices side by side (the edge wider than tall) and a third
        // below the first (a steep edge), well inside the shown part.
        first = AddDevice(doc, "127.0.0.11", SInt16(frame.left + 60), SInt16(frame.top + 60));
        second = AddDevice(doc, "127.0.0.12", SInt16(frame.left + 260), SInt16(frame.top + 60));
        third = AddDevice(doc, "127.0.0.13", SInt16(frame.left + 60), SInt16(frame.top + 240));
        across = dynamic_cast<CAnimEdge*>(pane->AddEdge(first, second));
        steep = dynamic_cast<CAnimEdge*>(pane->AddEdge(first, third));
        ASSERT_NE(across, nullptr);
        ASSERT_NE(steep, nullptr);
        Drawn();
        pane->GetColorDefinitions()->GetColor(CColorDefinitions::kAnts, &itsAnts);
    }
    void TearDown() override {
        MapDocumentFixture::TearDown();
        XSetTickClock(itsPreviousClock);
    }
    static void SetTick(UInt32 tick) { sAntsNanoseconds = 1 + (UInt64(tick) * 1000000000ull + 59) / 60; }
    XCanvasWindow* Canvas() const { return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr()); }
    // Whatever waited to be drawn is drawn.
    void Drawn() { EXPECT_TRUE(Settled(doc, false)); }
    // One edge step through the map view's poll, the clock 11 ticks on.
    void Step(UInt32 ticks = 11) {
        itsTick += ticks;
        SetTick(itsTick);
        doc->GetView()->Poll();
    }
    // The window's pixel at a graph point, 8 bits a component.
    Rgb Pixel(Point p) {
        LongPt lp = {p.v, p.h};
        Point w;
        pane->FrameToWind(&lp, &w);
        Canvas()->GetPort()->SetOrigin(0, 0);
        CView::ForceNextPrepare();
        RGBColor c;
        XQtGraphics::PortOf(Canvas()->GetPort())->GetCPixel(w.h, w.v, &c);
        return Rgb{c.red >> 8, c.green >> 8, c.blue >> 8};
    }
    Rgb Ants() const { return Rgb{itsAnts.red >> 8, itsAnts.green >> 8, itsAnts.blue >> 8}; }
    // The pixels of a straight line between two graph points, from a to b
    // along its longer axis.
    std::vector<Point> Track(Point a, Point b) const {
        std::vector<Point> points;
        const int steps = std::max(std::abs(b.h - a.h), std::abs(b.v - a.v));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps ? double(i) / steps : 0;
            points.push_back(Point{SInt16(std::lround(a.v + (b.v - a.v) * t)), SInt16(std::lround(a.h + (b.h - a.h) * t))});
        }
        return points;
    }
    // 1 where the track shows the ants colour.
    std::vector<int> AntsOn(const std::vector<Point>& track) {
        std::vector<int> on;
        for (Point p : track) on.push_back(Pixel(p) == Ants() ? 1 : 0);
        return on;
    }
    std::vector<Rgb> Colours(const std::vector<Point>& track) {
        std::vector<Rgb> colours;
        for (Point p : track) colours.push_back(Pixel(p));
        return colours;
    }
    // The two sides' tracks: the right line (first end to second), then
    // the left line (back), each trimmed by 8 pixels at both ends.
    std::vector<std::vector<Point>> Sides(CAnimEdge* e) const {
        Point rs, re, ls, le;
        e->GetAnimEdgePoints(&rs, &re, &ls, &le);
        std::vector<std::vector<Point>> sides;
        for (auto [a, b] : {std::pair{rs, re}, std::pair{ls, le}}) {
            std::vector<Point> t = Track(a, b);
            EXPECT_GT(t.size(), 40u);
            sides.emplace_back(t.begin() + 8, t.end() - 8);
        }
        return sides;
    }

    CTQDoc* doc = nullptr;
    CInterPaneUtil* pane = nullptr;
    CVertexPane* first = nullptr;
    CVertexPane* second = nullptr;
    CVertexPane* third = nullptr;
    CAnimEdge* across = nullptr;
    CAnimEdge* steep = nullptr;
    UInt32 itsTick = 1000;

private:
    XTickClock itsPreviousClock = nullptr;
    RGBColor itsAnts = {};
};

// A track's ants moved by `by` pixels along it: each pixel now shows what
// the pixel `by` before it showed.
bool MovedBy(const std::vector<int>& before, const std::vector<int>& after, int by) {
    for (size_t i = 2; i + 2 < after.size(); ++i)
        if (after[i] != before[size_t(int(i) - by)]) return false;
    return true;
}

TEST_F(EdgeAnts, AntsRunAlongBothSidesAndMoveOnEachStep) {
    struct Case {
        const char* what;
        bool steep;
        SInt16 mode;
        int antsOf8;  // the pattern's ants pixels in every 8
    };
    const Case cases[] = {
        {"wider than tall, less", false, 1, 2},
        {"wider than tall, more", false, 2, 4},
        {"steep, long", true, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimEdge* e = c.steep ? steep : across;
        e->AnimateLeft(c.mode);
        e->AnimateRight(c.mode);
        e->CheckAnimate();
        ASSERT_TRUE(e->IsAnimated());
        std::vector<std::vector<Point>> sides = Sides(e);
        const std::vector<Rgb> background = Colours(sides[0]);
        for (const Rgb& colour : background) ASSERT_FALSE(colour == Ants());
        Step();
        std::vector<int> right = AntsOn(sides[0]), left = AntsOn(sides[1]);
        // Every pixel of a track is ants or the background it had.
        const std::vector<Rgb> shown = Colours(sides[0]);
        for (size_t i = 0; i < shown.size(); ++i)
            ASSERT_TRUE(shown[i] == Ants() || shown[i] == background[i]) << "pixel " << i;
        int count = 0;
        for (int on : right) count += on;
        EXPECT_NEAR(double(count) / double(right.size()), c.antsOf8 / 8.0, 0.05);
        count = 0;
        for (int on : left) count += on;
        EXPECT_NEAR(double(count) / double(left.size()), c.antsOf8 / 8.0, 0.05);

        // Both sides run from their start to their end: two pixels a step.
        for (int step = 0; step < 4; ++step) {
            Step();
            std::vector<int> nextRight = AntsOn(sides[0]), nextLeft = AntsOn(sides[1]);
            EXPECT_TRUE(MovedBy(right, nextRight, 2)) << "step " << step;
            EXPECT_TRUE(MovedBy(left, nextLeft, 2)) << "step " << step;
            EXPECT_NE(nextRight, right);
            right = nextRight;
            left = nextLeft;
        }
        e->AnimateLeft(0);
        e->AnimateRight(0);
        e->CheckAnimate();
    }
}

TEST_F(EdgeAnts, ErasingASideOrLeavingBrowseModeLeavesTheBackground) {
    across->AnimateLeft(2);
    across->AnimateRight(2);
    across->CheckAnimate();
    std::vector<std::vector<Point>> sides = Sides(across);
    const std::vector<Rgb> right = Colours(sides[0]), left = Colours(sides[1]);
    Step();
    ASSERT_NE(Colours(sides[0]), right);
    ASSERT_NE(Colours(sides[1]), left);

    // The left side goes; the right one stays and goes on moving.
    EXPECT_TRUE(across->AnimateLeft(0));
    EXPECT_EQ(Colours(sides[1]), left);
    std::vector<int> before = AntsOn(sides[0]);
    Step();
    EXPECT_EQ(Colours(sides[1]), left);
    EXPECT_TRUE(MovedBy(before, AntsOn(sides[0]), 2));

    // Edit mode ends the animation: the right side goes too, and further
    // polls draw nothing.
    doc->GetView()->SetEditMode(TRUE);
    ASSERT_FALSE(pane->IsAnimated());
    EXPECT_EQ(Colours(sides[0]), right);
    Step();
    Drawn();
    EXPECT_EQ(Colours(sides[0]), right);

    // Back in browse mode the ants come back with the next step, and the
    // toggle command takes them away again.
    doc->GetView()->SetEditMode(FALSE);
    ASSERT_TRUE(pane->IsAnimated());
    Drawn();
    Step();
    EXPECT_NE(Colours(sides[0]), right);
    pane->DoCommand(CAnimGraphPane::cmdToggleAnimation);
    EXPECT_FALSE(pane->IsAnimated());
    EXPECT_EQ(Colours(sides[0]), right);
}

TEST_F(EdgeAnts, AHaloedOrDimmedEdgeShowsItsAntsInItsColours) {
    CColorDefinitions* colours = pane->GetColorDefinitions();
    auto eight = [](RGBColor c) { return Rgb{c.red >> 8, c.green >> 8, c.blue >> 8}; };
    auto near = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1; };
    RGBColor background, halo, dimmedAnts;
    colours->GetColor(CColorDefinitions::kBackground, &background);
    colours->GetColor(5, &halo);
    colours->GetColor(CColorDefinitions::kAnts, &dimmedAnts);
    CColorDefinitions::BlendColor(&dimmedAnts, &background);
    struct Case {
        const char* what;
        SInt16 halo;
        Boolean dimmed;
        Rgb ants, gaps;  // gaps: {-1} for the map as it was
    };
    const Case cases[] = {
        {"halo", 5, FALSE, Ants(), eight(halo)},
        {"dimmed", 0, TRUE, eight(dimmedAnts), Rgb{-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        across->SetHaloColor(c.halo);
        across->SetDimmed(c.dimmed);
        pane->Refresh();
        Drawn();
        across->AnimateRight(1);
        across->CheckAnimate();
        const std::vector<Point> track = Sides(across)[0];
        const std::vector<Rgb> before = Colours(track);
        Step();
        const std::vector<Rgb> shown = Colours(track);
        int ants = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const Rgb gap = c.gaps.r < 0 ? before[i] : c.gaps;
            if (near(shown[i], c.ants))
                ++ants;
            else
                EXPECT_TRUE(near(shown[i], gap)) << "pixel " << i;
        }
        EXPECT_NEAR(double(ants) / double(shown.size()), 2 / 8.0, 0.05);
        // Taken away, the side leaves what was there.
        across->AnimateRight(0);
        across->CheckAnimate();
        EXPECT_EQ(Colours(track), before);
    }
}

TEST_F(EdgeAnts, AMovedDeviceTakesItsAntsAlong) {
    across->AnimateRight(3);
    across->CheckAnimate();
    std::vector<Point> before = Sides(across)[0];
    const std::vector<Rgb> background = Colours(before);
    Step();
    ASSERT_NE(Colours(before), background);

    // As a remote client moves it while the map is browsed.
    const Point c = second->GetCenter();
    second->SetCenter(c.h, SInt16(c.v + 40));
    Drawn();
    EXPECT_EQ(Colours(before), background);
    std::vector<Point> after = Sides(across)[0];
    ASSERT_NE(after.back().v, before.back().v);
    const std::vector<Rgb> moved = Colours(after);
    Step();
    EXPECT_NE(Colours(after), moved);
    EXPECT_EQ(Colours(before), background);
}

TEST_F(EdgeAnts, ARemovedEdgeTakesItsAntsAlong) {
    across->AnimateLeft(1);
    across->AnimateRight(2);
    across->CheckAnimate();
    std::vector<std::vector<Point>> sides = Sides(across);
    const std::vector<Rgb> right = Colours(sides[0]), left = Colours(sides[1]);
    Step();
    ASSERT_NE(Colours(sides[0]), right);
    pane->RemoveEdge(across);
    across = nullptr;
    Drawn();
    Step();
    EXPECT_EQ(Colours(sides[0]), right);
    EXPECT_EQ(Colours(sides[1]), left);
}

TEST_F(EdgeAnts, TheEndCircleShowsInItsPhasesAndLeavesNoTrace) {
    ASSERT_TRUE(across->AnimateEnd0(1));
    across->CheckAnimate();
    Point rs, re, ls, le;
    across->GetAnimEdgePoints(&rs, &re, &ls, &le);
    ASSERT_LT(rs.h, re.h);
    // The start circle is around the middle of the left line's end and
    // the right line's start, beside the first device.
    const Point centre = {SInt16((le.v + rs.v) / 2), SInt16((le.h + rs.h) / 2)};
    std::vector<Point> square;
    for (int dv = -8; dv <= 8; ++dv)
        for (int dh = -8; dh <= 8; ++dh) square.push_back(Point{SInt16(centre.v + dv), SInt16(centre.h + dh)});
    const std::vector<Rgb> before = Colours(square);
    // The radius a picture shows: the farthest changed pixel from the
    // centre, rounded (0 when nothing changed).
    auto shownRadius = [&]() {
        const std::vector<Rgb> now = Colours(square);
        double farthest = 0;
        for (size_t i = 0; i < square.size(); ++i)
            if (!(now[i] == before[i]))
                farthest = std::max(farthest, std::hypot(square[i].h - centre.h, square[i].v - centre.v));
        return int(std::lround(farthest));
    };

    std::vector<int> radii;
    for (int step = 0; step < 8; ++step) {
        Step();
        radii.push_back(shownRadius());
    }
    // Phases 1, 3, 5, 7, 2, 4, 6, 1: radius 6 is drawn and stays until it
    // is drawn again (phase 7), radius 4 the same (phases 2 and 6); radii
    // 2 and 0 are not drawn.
    EXPECT_EQ(radii, (std::vector<int>{6, 6, 6, 0, 4, 4, 0, 6}));

    // Stopping the circle redraws its square: nothing stays.
    EXPECT_TRUE(across->AnimateEnd0(0));
    Drawn();
    EXPECT_EQ(shownRadius(), 0);
}

TEST_F(EdgeAnts, ABlinkingDeviceShowsTheColourOfItsStep) {
    auto* device = dynamic_cast<CAnimVertex*>(first);
    ASSERT_NE(device, nullptr);
    // A rectangle, which shows its back colour around its label.
    device->SetShape(CVertexPane::kShapeRect);
    Drawn();
    const Point ul = device->GetUpperLeft(), lr = device->GetLowerRight();
    std::vector<Point> inside;
    for (SInt16 v = ul.v; v < lr.v; ++v)
        for (SInt16 h = ul.h; h < lr.h; ++h) inside.push_back(Point{v, h});
    ASSERT_GT(inside.size(), 100u);
    RGBColor downColour;
    pane->GetColorDefinitions()->GetColor(CColorDefinitions::kDown, &downColour);
    const Rgb down = {downColour.red >> 8, downColour.green >> 8, downColour.blue >> 8};

    device->StartAnimate(CColorDefinitions::kDown);
    std::vector<std::vector<Rgb>> pictures;
    for (int step = 0; step < 4; ++step) {
        Step(36);
        Drawn();
        pictures.push_back(Colours(inside));
    }
    // Phase 0 shows colour 0, phase 1 the down colour, in turn.
    auto shows = [&](const std::vector<Rgb>& picture) {
        return std::count(picture.begin(), picture.end(), down) > SInt32(inside.size() / 4);
    };
    EXPECT_EQ((std::vector<bool>{shows(pictures[0]), shows(pictures[1]), shows(pictures[2]), shows(pictures[3])}),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
}

}  // namespace
