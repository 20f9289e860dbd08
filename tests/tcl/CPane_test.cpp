// Panes, panoramas and the scroll pane without bars: geometry and
// bookkeeping, checked against hand-computed values.
#include <gtest/gtest.h>

#include <string>

#include "CEnvironment.h"
#include "CPanorama.h"
#include "CScrollPane.h"
#include "SKSetTextFont.h"
#include "TestSupport.h"
#include "ViewTemplates.h"
#include "XGraphics.h"

namespace {

class TestPane : public CPane {
public:
    void ITestPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl, SizingOption hs = sizingFollowLeft,
                   SizingOption vs = sizingFollowTop) {
        IPane(enclosure, nullptr, w, h, hEncl, vEncl, hs, vs);
    }
    SInt32 HOrigin() const { return hOrigin; }
    SInt32 VOrigin() const { return vOrigin; }
    void SetOrigin(SInt32 h, SInt32 v) {
        hOrigin = h;
        vOrigin = v;
    }

protected:
    ~TestPane() override = default;
};

class TestPanorama : public CPanorama {
public:
    void ITestPanorama(CView* enclosure, SInt16 w, SInt16 h) {
        IPanorama(enclosure, nullptr, w, h, 0, 0, sizingFollowLeft, sizingFollowTop);
    }
    SInt32 HOrigin() const { return hOrigin; }

protected:
    ~TestPanorama() override = default;
};

// Records, in one shared log, when it is applied, put back and disposed.
class LogEnvironment : public CEnvironment {
public:
    void ILogEnvironment(std::string* log) { itsLog = log; }
    void Restore() override { *itsLog += "restore "; }
    void PutBack() override { *itsLog += "putback "; }
    void Dispose() override {
        *itsLog += "dispose ";
        CEnvironment::Dispose();
    }

protected:
    ~LogEnvironment() override = default;
    std::string* itsLog = nullptr;
};

class DrawLogPane : public CPane {
public:
    void IDrawLogPane(std::string* log) {
        IPane(nullptr, nullptr, 20, 20, 0, 0, sizingFollowLeft, sizingFollowTop);
        itsLog = log;
    }
    void Draw(Rect*) override { *itsLog += "draw "; }

protected:
    ~DrawLogPane() override = default;
    std::string* itsLog = nullptr;
};

TestPane* NewPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl,
                  SizingOption hs = sizingFollowLeft, SizingOption vs = sizingFollowTop) {
    return New<TestPane>([&](TestPane* p) { p->ITestPane(enclosure, w, h, hEncl, vEncl, hs, vs); });
}

LongRect LR(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) { return LongRect{top, left, bottom, right}; }

void ExpectRect(const LongRect& r, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}

}  // namespace

// Long coordinates cut the surface origin to the remainder of 8192 with
// the dividend's sign; short ones truncate to 16 bits.
TEST(CPane, SurfaceOriginIsTheRemainderOfTheOriginWithLongCoordinates) {
    TestPane* pane = NewPane(nullptr, 10, 10, 0, 0);
    struct Case {
        SInt32 origin;
        Boolean longCoord;
        SInt16 expected;
    } cases[] = {{20000, TRUE, 3616}, {-20000, TRUE, -3616}, {8192, TRUE, 0}, {-1, TRUE, -1},
                 {20000, FALSE, 20000}, {70000, FALSE, SInt16(70000)}};
    for (const Case& c : cases) {
        pane->SetOrigin(c.origin, c.origin);
        pane->UseLongCoordinates(c.longCoord);
        SInt16 h, v;
        pane->GetPortOrigin(&h, &v);
        EXPECT_EQ(h, c.expected) << c.origin;
        EXPECT_EQ(v, c.expected) << c.origin;
    }
    // Frame and drawing coordinates meet through the window: with long
    // coordinates a frame point 20010 lands at drawing 3626.
    pane->SetOrigin(20000, 0);
    pane->UseLongCoordinates(TRUE);
    LongPt frame = {0, 20010};
    Point qd;
    pane->FrameToQD(&frame, &qd);
    EXPECT_EQ(qd.h, 3626);
    LongPt back;
    pane->QDToFrame(qd, &back);
    EXPECT_EQ(back.h, 20010);
    pane->Dispose();
}

// A pane with a port makes it current when it prepares, its subpanes take
// it, and a pane prepared before prepares again once another surface was
// made current; a pane without one draws on the current surface. The
// keeper of the current surface takes a pane's port for its scope, and
// puts the previous surface back also when an exception passes.
TEST(CPane, PreparingMakesThePanesPortCurrent) {
    XGraphics window(40, 40), other(10, 10);
    XGraphics* saved = gXGraphics;
    TestPane* top = NewPane(nullptr, 40, 40, 0, 0);
    top->SetPort(&window);
    TestPane* sub = NewPane(top, 10, 10, 5, 5);
    TestPane* loose = NewPane(nullptr, 10, 10, 0, 0);
    EXPECT_EQ(sub->GetPort(), &window);
    gXGraphics = &other;
    sub->Prepare();
    EXPECT_EQ(gXGraphics, &window);
    gXGraphics = &other;
    sub->Prepare();  // still the prepared view, but the port was taken away
    EXPECT_EQ(gXGraphics, &window);
    loose->Prepare();
    EXPECT_EQ(gXGraphics, &window);

    gXGraphics = &other;
    EXPECT_XTHROW(
        {
            SKSetPort port(sub);
            EXPECT_EQ(gXGraphics, &window);
            XThrow(kErrParam);
        },
        kErrParam);
    EXPECT_EQ(gXGraphics, &other);
    {
        SKSetPort port(loose);  // no port of its own: the current one stays
        EXPECT_EQ(gXGraphics, &other);
    }
    EXPECT_ASSERTION(SKSetPort port(static_cast<CPane*>(nullptr)), "pane");
    gXGraphics = saved;
    CView::ForceNextPrepare();
    top->Dispose();
    loose->Dispose();
}

// A pane is really visible while its frame, less its origin, stays in the
// 16-bit plane.
TEST(CPane, ReallyVisibleEndsWhereTheFramePassesTheSixteenBitPlane) {
    struct Case {
        SInt32 hEncl;
        SInt16 width;
        bool visible;
    } cases[] = {{32767 - 10, 10, true}, {32768 - 10, 10, false}, {-32768, 10, true}, {-32769, 10, false}};
    for (const Case& c : cases) {
        TestPane* pane = NewPane(nullptr, c.width, 10, 0, 0);
        pane->SetOrigin(-c.hEncl, 0);
        EXPECT_EQ(bool(pane->ReallyVisible()), c.visible) << c.hEncl;
        pane->Hide();
        EXPECT_FALSE(pane->ReallyVisible());
        pane->Dispose();
    }
}

TEST(CPane, SubpanesFollowTheirEnclosureByTheirSizingOptions) {
    TestPane* outer = NewPane(nullptr, 200, 100, 0, 0);
    TestPane* left = NewPane(outer, 20, 20, 10, 10);
    TestPane* right = NewPane(outer, 20, 20, 170, 10, sizingFollowRight, sizingFollowTop);
    TestPane* elastic = NewPane(outer, 50, 20, 60, 50, sizingElastic, sizingFollowTop);
    NewPane(outer, 20, 20, 10, 70, sizingSticky, sizingSticky);
    EXPECT_EQ(outer->GetSubviewCount(), 4);

    Rect grow = {0, 0, 0, 30};  // the right edge moves 30 to the right
    outer->ChangeSize(&grow, FALSE);
    EXPECT_EQ(left->GetHEncl(), 10);
    EXPECT_EQ(right->GetHEncl(), 200);  // keeps 10 to the right edge
    SInt16 w, h;
    elastic->GetLengths(&w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(elastic->GetHEncl(), 60);

    outer->Dispose();  // disposes its subviews
}

// Content moves on screen with a scrolled panorama and keeps its place in
// it; a sticky pane keeps its place in the window instead.
TEST(CPane, StickyPanesKeepTheirWindowPlaceWhenTheEnclosureScrolls) {
    TestPanorama* p = New<TestPanorama>([](TestPanorama* t) { t->ITestPanorama(nullptr, 200, 100); });
    TestPane* content = NewPane(p, 20, 20, 10, 10);
    TestPane* sticky = NewPane(p, 20, 20, 10, 70, sizingSticky, sizingSticky);
    auto windowLeft = [](TestPane* pane) {
        LongRect frame;
        pane->GetFrame(&frame);
        Rect w;
        pane->FrameToWindR(&frame, &w);
        return std::pair<int, int>(w.left, w.top);
    };
    auto contentBefore = windowLeft(content), stickyBefore = windowLeft(sticky);
    p->Scroll(15, 5, FALSE);
    EXPECT_EQ(content->GetHEncl(), 10);
    EXPECT_EQ(content->GetVEncl(), 10);
    EXPECT_EQ(windowLeft(content), std::make_pair(contentBefore.first - 15, contentBefore.second - 5));
    EXPECT_EQ(windowLeft(sticky), stickyBefore);
    EXPECT_EQ(sticky->GetHEncl(), 25);
    EXPECT_EQ(sticky->GetVEncl(), 75);
    p->Dispose();
}

// Fitting is 16-bit arithmetic: sizes and offsets wrap as stored sizes do.
TEST(CPane, FittingAndCentringUseSixteenBitArithmetic) {
    TestPane* outer = NewPane(nullptr, 300, 100, 0, 0);
    TestPane* inner = NewPane(outer, 50, 20, 7, 9);
    inner->CenterWithinEnclosure(TRUE, TRUE);
    EXPECT_EQ(inner->GetHEncl(), 125);  // (300 - 50) / 2
    EXPECT_EQ(inner->GetVEncl(), 40);   // (100 - 20) / 2
    inner->FitToEnclosure(TRUE, FALSE);
    SInt16 w, h;
    inner->GetLengths(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(inner->GetHEncl(), 0);
    // A rectangle 40000 wide does not fit in 16 bits: the width wraps.
    LongRect wide = LR(0, 0, 10, 40000);
    inner->FitToEnclRect(&wide, TRUE, TRUE);
    inner->GetLengths(&w, &h);
    EXPECT_EQ(w, SInt16(40000));
    EXPECT_EQ(h, 10);
    outer->Dispose();
}

TEST(CPane, BorderRectangleGrowsByThePenPerFlag) {
    struct Case {
        SInt32 flags;
        Rect expected;
    } cases[] = {
        {15, {8, 17, 32, 43}},  {16, {8, 17, 32, 43}},  {32, {8, 17, 32, 43}},  {256, {6, 14, 34, 46}},
        {512, {6, 14, 34, 46}}, {768, {6, 14, 34, 46}}, {1, {10, 17, 30, 40}},  {2, {8, 20, 30, 40}},
        {4, {10, 20, 30, 43}},  {8, {10, 20, 32, 40}},  {5, {10, 17, 30, 43}},  {64, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, c.flags);
        border->SetPenSize(3, 2);
        Rect r = {10, 20, 30, 40};
        border->CalcBorderRect(&r);
        EXPECT_EQ(r.top, c.expected.top) << c.flags;
        EXPECT_EQ(r.left, c.expected.left) << c.flags;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.flags;
        EXPECT_EQ(r.right, c.expected.right) << c.flags;
        border->Dispose();
    }
    // The margin moves each edge first.
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, 15);
    Rect margin = {1, 1, -1, -1};
    border->SetMargin(&margin);
    Rect r = {10, 20, 30, 40};
    border->CalcBorderRect(&r);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.right, 40);
    border->Dispose();
}

TEST(CPane, NegativeLengthsAndTrackingWithoutATaskFailTheirAssertions) {
    TestPane* pane = NewPane(nullptr, 10, 10, 0, 0);
    EXPECT_ASSERTION(pane->SetLengths(-1, 5, FALSE), "theWidth >= 0");
    EXPECT_ASSERTION(pane->SetLengths(5, -1, FALSE), "theHeight >= 0");
    LongPt start = {0, 0};
    LongRect pin = LR(0, 0, 10, 10);
    EXPECT_ASSERTION(pane->TrackMouse(nullptr, &start, &pin), "theTask");
    pane->Dispose();
}

// The environment is applied when the pane is prepared, not again while
// it stays prepared, put back after the pane and its subviews are drawn,
// and disposed with the pane; a pane takes one.
TEST(CPane, EnvironmentIsAppliedOnPrepareAndPutBackAfterDrawing) {
    std::string log;
    XGraphics surface(40, 40);
    XGraphics* saved = gXGraphics;
    gXGraphics = &surface;
    CView::ForceNextPrepare();
    DrawLogPane* pane = New<DrawLogPane>(&DrawLogPane::IDrawLogPane, &log);
    pane->Prepare();  // nothing to apply yet
    CView::ForceNextPrepare();
    pane->AppendEnvironment(New<LogEnvironment>(&LogEnvironment::ILogEnvironment, &log));
    pane->Prepare();
    pane->Prepare();
    EXPECT_EQ(log, "restore ");
    CView::ForceNextPrepare();
    Rect area = {0, 0, 20, 20};
    pane->DrawAll(&area);
    EXPECT_EQ(log, "restore restore draw putback ");

    LogEnvironment* second = New<LogEnvironment>(&LogEnvironment::ILogEnvironment, &log);
    EXPECT_ASSERTION(pane->AppendEnvironment(second), "itsEnvironment == NULL");
    second->Dispose();
    log.clear();
    pane->Dispose();
    EXPECT_EQ(log, "dispose ");
    gXGraphics = saved;
    CView::ForceNextPrepare();
}

// Scrolling moves frame, aperture and origin together; the content keeps
// its frame coordinates while its window coordinates change.
TEST(CPanorama, ScrollingMovesTheFrameThroughThePicture) {
    TestPanorama* p = New<TestPanorama>([](TestPanorama* t) { t->ITestPanorama(nullptr, 100, 50); });
    TestPane* content = NewPane(p, 10, 10, 30, 20);
    p->SetScales(0, -3);
    SInt16 hs, vs;
    p->GetScales(&hs, &vs);
    EXPECT_EQ(hs, 1);
    EXPECT_EQ(vs, 1);
    p->SetScales(2, 1);

    p->Scroll(5, 7, FALSE);
    LongPt pos;
    p->GetPosition(&pos);
    EXPECT_EQ(pos.h, 5);
    EXPECT_EQ(pos.v, 7);
    LongRect frame;
    p->GetFrame(&frame);
    ExpectRect(frame, 7, 10, 57, 110);
    EXPECT_EQ(p->HOrigin(), 10);
    LongPt target = {2, 40};
    p->ScrollTo(&target, FALSE);
    p->GetPosition(&pos);
    EXPECT_EQ(pos.h, 40);
    EXPECT_EQ(pos.v, 2);
    // The content's place in the panorama did not change.
    EXPECT_EQ(content->GetHEncl(), 30);
    EXPECT_EQ(content->GetVEncl(), 20);

    // A resize moves each frame edge by its delta, the position by the
    // left and top deltas in units.
    Rect delta = {4, 6, 4, 10};
    p->GetFrame(&frame);
    p->ResizeFrame(&delta);
    LongRect after;
    p->GetFrame(&after);
    ExpectRect(after, frame.top + 4, frame.left + 6, frame.bottom + 4, frame.right + 10);
    p->GetPosition(&pos);
    EXPECT_EQ(pos.h, 43);
    EXPECT_EQ(pos.v, 6);
    SInt16 w, h;
    p->GetLengths(&w, &h);
    EXPECT_EQ(w, 104);
    EXPECT_EQ(h, 50);

    // Bounds are never inverted.
    LongRect inverted = LR(10, 10, 5, 0);
    p->SetBounds(&inverted);
    LongRect b;
    p->GetBounds(&b);
    ExpectRect(b, 10, 10, 10, 10);
    p->Dispose();
}

// Bar units keep 16-bit bar values; page parts scroll by at least one unit.
TEST(CScrollPane, UnitsSpansAndPartsFollowThePanorama) {
    CScrollPane* sp = New<CScrollPane>([](CScrollPane* s) {
        s->IScrollPane(nullptr, nullptr, 100, 100, 0, 0, sizingFollowLeft, sizingFollowTop);
    });
    TestPanorama* p = New<TestPanorama>([&](TestPanorama* t) { t->ITestPanorama(sp, 100, 100); });
    struct Case {
        SInt32 extent;
        SInt16 unit;
    } cases[] = {{100000, 4}, {32766, 1}, {32767, 2}, {0, 1}};
    for (const Case& c : cases) {
        LongRect bounds = LR(0, 0, 100, c.extent);
        p->SetBounds(&bounds);
        sp->InstallPanorama(p);
        SInt16 h, v;
        sp->GetUnits(&h, &v);
        EXPECT_EQ(h, c.unit) << c.extent;
    }
    LongRect bounds = LR(0, 0, 1000, 1000);
    p->SetBounds(&bounds);
    sp->InstallPanorama(p);
    sp->SetOverlaps(200, 200);  // overlap above the span: still one unit
    sp->DoVertScroll(CScrollPane::kPartPageDown);
    LongPt pos;
    p->GetPosition(&pos);
    EXPECT_EQ(pos.v, 1);
    sp->SetOverlaps(10, 10);
    sp->DoVertScroll(CScrollPane::kPartPageDown);
    p->GetPosition(&pos);
    EXPECT_EQ(pos.v, 91);
    sp->DoHorizScroll(CScrollPane::kPartUpButton);  // already at the left edge
    p->GetPosition(&pos);
    EXPECT_EQ(pos.h, 0);
    for (int i = 0; i < 20; ++i) sp->DoVertScroll(CScrollPane::kPartPageDown);
    p->GetPosition(&pos);
    EXPECT_EQ(pos.v, 900);  // never past the extent less the span
    sp->Dispose();
}

// A scroll pane made by class name is bare until its caller initialises
// it, and then works as one made with New.
TEST(CScrollPane, OneMadeByClassNameWaitsForItsInitialiser) {
    CObject* made = CScrollPane::Constructor();
    auto* sp = dynamic_cast<CScrollPane*>(made);
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(CObject::IsCObject(sp));
    EXPECT_EQ(sp->GetPanorama(), nullptr);
    sp->IScrollPane(nullptr, nullptr, 100, 60, 0, 0, sizingFollowLeft, sizingFollowTop);
    TestPanorama* p = New<TestPanorama>([&](TestPanorama* t) { t->ITestPanorama(sp, 100, 60); });
    LongRect bounds = LR(0, 0, 1000, 100);
    p->SetBounds(&bounds);
    sp->InstallPanorama(p);
    sp->DoVertScroll(CScrollPane::kPartDownButton);
    LongPt pos;
    p->GetPosition(&pos);
    EXPECT_EQ(pos.v, 1);
    sp->Dispose();
}

namespace {

// The fields a template sets that have no accessor of their own.
template <class Base>
class PaneTemplateFields : public Base {
public:
    SizingOption HSizing() const { return this->hSizing; }
    SizingOption VSizing() const { return this->vSizing; }
    Boolean AutoRefresh() const { return this->autoRefresh; }
    ClipOption PrintClip() const { return this->printClip; }

protected:
    ~PaneTemplateFields() override = default;
};

class TemplatePanorama : public PaneTemplateFields<CPanorama> {
protected:
    ~TemplatePanorama() override = default;
};

class TemplateScrollPane : public PaneTemplateFields<CScrollPane> {
public:
    SInt16 HOverlap() const { return hOverlap; }
    SInt16 VOverlap() const { return vOverlap; }
    Boolean WhiteBackground() const { return whiteBackground; }

protected:
    ~TemplateScrollPane() override = default;
};

constexpr ResType kPaneTemplateType = FourCC("Ptst");

}  // namespace

// A scroll pane and the panorama inside it, each from its template
// resource: every field lands, signed where the layout says so, and the
// panorama keeps its scales at 1 or more and its bounds the right way round.
TEST(CScrollPane, ScrollPaneAndPanoramaAreMadeFromTheirTemplates) {
    tqtest::TemplateResource scroll(kPaneTemplateType, 2001,
                            tqtest::MakeTemplate(40, {{0, 2, 1}, {2, 2, 1}, {4, 2, 0},        // view
                                                      {6, 2, 200}, {8, 2, 100}, {10, 2, -10}, // pane
                                                      {12, 2, 20}, {14, 2, sizingElastic}, {16, 2, sizingFollowBottom},
                                                      {18, 2, 0}, {20, 2, printClipAperture},
                                                      {22, 2, 8}, {24, 2, 12}, {26, 2, 3}, {28, 2, 4}, // scroll
                                                      {30, 2, 1}, {32, 2, 1}, {34, 2, 1}, {36, 2, 1}, {38, 2, 1}}));
    tqtest::TemplateResource panorama(kPaneTemplateType, 2002,
                            tqtest::MakeTemplate(38, {{0, 2, 1}, {2, 2, 1}, {4, 2, 1},
                                                      {6, 2, 180}, {8, 2, 80}, {10, 2, 1}, {12, 2, 1},
                                                      {14, 2, sizingElastic}, {16, 2, sizingElastic}, {18, 2, 1},
                                                      {20, 2, printClipPage},
                                                      {22, 2, -10}, {24, 2, -20000}, {26, 2, 490}, {28, 2, 32000},
                                                      {30, 2, 2}, {32, 2, 0}, {34, 2, 5}, {36, 2, 7}}));
    // Bounds upside down and scales below 1.
    tqtest::TemplateResource upsideDown(kPaneTemplateType, 2003,
                            tqtest::MakeTemplate(38, {{6, 2, 10}, {8, 2, 10}, {22, 2, 100}, {24, 2, 50}, {26, 2, 0},
                                                      {28, 2, 10}, {30, 2, -3}, {32, 2, 0}}));
    TestPane* root = NewPane(nullptr, 400, 300, 0, 0);
    auto* sp = New<TemplateScrollPane>(&TemplateScrollPane::IViewRes, kPaneTemplateType, SInt16(2001), root, nullptr);
    SInt16 w, h;
    sp->GetLengths(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(sp->GetHEncl(), -10);
    EXPECT_EQ(sp->GetVEncl(), 20);
    LongRect frame;
    sp->GetFrame(&frame);
    ExpectRect(frame, 0, 0, 100, 200);
    EXPECT_EQ(sp->HSizing(), sizingElastic);
    EXPECT_EQ(sp->VSizing(), sizingFollowBottom);
    EXPECT_FALSE(sp->AutoRefresh());
    EXPECT_EQ(sp->PrintClip(), printClipAperture);
    EXPECT_TRUE(sp->IsVisible());
    EXPECT_TRUE(sp->GetWantsClicks());  // a scroll pane always takes clicks
    EXPECT_EQ(root->NthSubview(1), sp);
    SInt16 a, b;
    sp->GetSteps(&a, &b);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(sp->HOverlap(), 3);
    EXPECT_EQ(sp->VOverlap(), 4);
    EXPECT_TRUE(sp->WhiteBackground());
    ASSERT_NE(sp->GetBorder(), nullptr);
    EXPECT_EQ(sp->GetBorder()->GetBorderFlags(), 512);
    sp->GetUnits(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    auto* p = New<TemplatePanorama>(&TemplatePanorama::IViewRes, kPaneTemplateType, SInt16(2002), sp, nullptr);
    EXPECT_TRUE(p->GetWantsClicks());
    EXPECT_EQ(p->PrintClip(), printClipPage);
    EXPECT_TRUE(p->AutoRefresh());
    EXPECT_EQ(p->HSizing(), sizingElastic);
    LongRect bounds;
    p->GetBounds(&bounds);
    ExpectRect(bounds, -10, -20000, 490, 32000);
    p->GetScales(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    LongPt pos;
    p->GetPosition(&pos);
    EXPECT_EQ(pos.v, 5);
    EXPECT_EQ(pos.h, 7);
    EXPECT_EQ(p->GetScrollPane(), nullptr);
    // Installed, it gives the scroll pane its units: 52000 units across.
    sp->InstallPanorama(p);
    sp->GetUnits(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    auto* odd = New<TemplatePanorama>(&TemplatePanorama::IViewRes, kPaneTemplateType, SInt16(2003), root, nullptr);
    odd->GetBounds(&bounds);
    ExpectRect(bounds, 100, 50, 100, 50);
    odd->GetScales(&a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(odd->IsVisible());
    root->Dispose();
}
