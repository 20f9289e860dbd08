// Clicks, cursor updates and drags finding their view in the tree, and
// click counting; the panorama's auto-scroll step. No window system: the
// points are window coordinates of panes without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPane.h"
#include "CPanorama.h"
#include "CScrollPane.h"
#include "CView.h"
#include "TestSupport.h"
#include "UResource.h"
#include "ViewTemplates.h"

namespace {

// Records what reached it.
class ProbePane : public CPane {
public:
    void IProbePane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl, Boolean clicks,
                    const char* theName) {
        IPane(enclosure, nullptr, w, h, hEncl, vEncl, sizingFollowLeft, sizingFollowTop);
        wantsClicks = clicks;
        name = theName;
    }
    void DoClick(Point point, SInt16, UInt32) override {
        (*log).push_back(name + " click " + std::to_string(point.h) + "," + std::to_string(point.v));
    }
    void AdjustCursor(Point, RgnHandle) override { (*log).push_back(name + " cursor"); }
    Boolean DragWillAccept(DragReference) override { return accepts; }
    Boolean HitSamePart(Point first, Point second) override { return !splitParts || (first.h < 50) == (second.h < 50); }

    std::string name;
    std::vector<std::string>* log = nullptr;
    Boolean accepts = FALSE;
    Boolean splitParts = FALSE;

protected:
    ~ProbePane() override = default;
};

struct Tree {
    std::vector<std::string> log;
    ProbePane* root;
    ProbePane* back;   // wants clicks, at (10, 10) 40 x 40
    ProbePane* front;  // does not, at (30, 30) 40 x 40, over part of back
    ProbePane* inner;  // inside back, at (5, 5) of it, 10 x 10

    Tree() {
        root = Make(nullptr, 200, 200, 0, 0, TRUE, "root");
        back = Make(root, 40, 40, 10, 10, TRUE, "back");
        front = Make(root, 40, 40, 30, 30, FALSE, "front");
        inner = Make(back, 10, 10, 5, 5, TRUE, "inner");
    }
    ~Tree() { root->Dispose(); }
    ProbePane* Make(CView* encl, SInt16 w, SInt16 h, SInt32 he, SInt32 ve, Boolean clicks, const char* name) {
        ProbePane* p = New<ProbePane>([&](ProbePane* x) { x->IProbePane(encl, w, h, he, ve, clicks, name); });
        p->log = &log;
        return p;
    }
};

EventRecord Click(SInt16 h, SInt16 v, UInt32 when) { return EventRecord{mouseDown, 0, when, Point{v, h}, 0}; }

}  // namespace

// A visible view in front that does not want clicks hides what lies behind
// it: the enclosure takes the click (and the cursor) instead. A hidden one
// hides nothing. The innermost view gets its click in its own drawing
// coordinates.
TEST(CView, AClickGoesToTheInnermostViewAndNeverThroughOneThatRefusesClicks) {
    Tree t;
    struct Case {
        SInt16 h, v;
        Boolean frontVisible;
        const char* expected;
    } cases[] = {
        {12, 12, TRUE, "back click 2,2"},      // back alone
        {16, 16, TRUE, "inner click 1,1"},     // back's subview
        {40, 40, TRUE, "root click 40,40"},    // front over back: no fall-through
        {60, 60, TRUE, "root click 60,60"},    // front alone
        {40, 40, FALSE, "back click 30,30"},   // front hidden
        {150, 150, TRUE, "root click 150,150"},
    };
    for (const Case& c : cases) {
        t.log.clear();
        c.frontVisible ? t.front->Show() : t.front->Hide();
        EventRecord e = Click(c.h, c.v, 0);
        t.root->DispatchClick(&e);
        t.root->DispatchCursor(e.where, nullptr);
        ASSERT_EQ(t.log.size(), 2u) << c.h;
        EXPECT_EQ(t.log[0], c.expected) << c.h << "," << c.v;
        EXPECT_EQ(t.log[1], t.log[0].substr(0, t.log[0].find(' ')) + " cursor");
    }
}

// A second click counts only on the same view, on the same part and
// strictly within the double-click time after the last mouse-up (ticks
// compared by their difference, so a wrapped tick count still counts, as
// does a release stamped after the press that was queued behind it).
TEST(CView, ClicksCountOnTheSameViewAndPartWithinTheDoubleClickTime) {
    Tree t;
    t.back->splitParts = TRUE;
    UInt32 saved = CView::cDoubleClickTime;
    CView::cDoubleClickTime = 30;
    struct Case {
        ProbePane* view;
        SInt16 h;
        UInt32 lastUp, when;
        SInt16 clicks;
    } cases[] = {
        {t.back, 20, 100, 129, 2},                // within the time
        {t.back, 20, 100, 130, 1},                // exactly the time: a new click
        {t.back, 20, 0xFFFFFFF0u, 5, 2},          // across the tick count's wrap
        {t.back, 20, 101, 100, 2},                // the release stamped after the press
        {t.back, 60, 100, 101, 1},                // another part of the view
        {t.root, 20, 100, 101, 1},                // another view
    };
    for (const Case& c : cases) {
        gClicks = 0;
        gLastViewHit = nullptr;
        EventRecord first = Click(20, 20, 0);
        t.back->CountClicks(&first);
        ASSERT_EQ(gClicks, 1);
        gLastMouseDown = first;
        gLastMouseUp.when = c.lastUp;
        EventRecord second = Click(c.h, 20, c.when);
        c.view->CountClicks(&second);
        EXPECT_EQ(gClicks, c.clicks) << c.h << " " << c.lastUp << " " << c.when;
        EXPECT_EQ(gLastViewHit, c.view);
    }
    gLastViewHit = t.inner;
    t.inner->Dispose();  // a disposed view is no longer the last hit
    EXPECT_EQ(gLastViewHit, nullptr);
    CView::cDoubleClickTime = saved;
}

// A drag descends only through views that accept it; one in front that
// refuses leaves the drop to its enclosure, even over a view that would
// accept.
TEST(CView, ADropGoesToTheInnermostAcceptingViewUnderThePoint) {
    Tree t;
    t.front->Hide();
    struct Case {
        Boolean backAccepts, innerAccepts;
        SInt16 h;
        ProbePane* expected;
    } cases[] = {
        {TRUE, TRUE, 16, t.inner},  {TRUE, FALSE, 16, t.back}, {FALSE, TRUE, 16, t.root},
        {TRUE, TRUE, 40, t.back},   {TRUE, TRUE, 150, t.root},
    };
    for (const Case& c : cases) {
        t.back->accepts = c.backAccepts;
        t.inner->accepts = c.innerAccepts;
        EXPECT_EQ(t.root->FindDropViewByCoord(nullptr, Point{16, c.h}), c.expected) << c.h;
    }
    t.front->Show();
    t.front->accepts = FALSE;
    t.back->accepts = TRUE;
    EXPECT_EQ(t.root->FindDropViewByCoord(nullptr, Point{40, 40}), t.root);
}

// The mouse region leaves out every visible subview that takes clicks.
TEST(CView, TheCursorRegionLeavesOutTheSubviewsThatTakeClicks) {
    Tree t;
    static Rect sArea;
    static std::vector<Rect> sHoles;
    auto previous = CView::SetMouseRegionProc([](CView*, RgnHandle, const Rect* area, const std::vector<Rect>& holes) {
        sArea = *area;
        sHoles = holes;
    });
    char region[16];
    t.root->DispatchCursor(Point{150, 150}, reinterpret_cast<RgnHandle>(region));
    EXPECT_EQ(t.log.back(), "root cursor");
    EXPECT_EQ(sArea.right, 200);
    ASSERT_EQ(sHoles.size(), 1u);  // back; front takes no clicks
    EXPECT_EQ(sHoles[0].left, 10);
    EXPECT_EQ(sHoles[0].bottom, 50);
    CView::SetMouseRegionProc(previous);
}

namespace {

class Canvas : public CPanorama {
public:
    void ICanvas() { IPanorama(nullptr, nullptr, 100, 100, 0, 0, sizingFollowLeft, sizingFollowTop); }

protected:
    ~Canvas() override = default;
};

}  // namespace

// One step toward a point outside the frame, never past the bounds.
TEST(CPanorama, AutoScrollStepsTowardAPointOutsideTheFrameWithinTheBounds) {
    Canvas* c = New<Canvas>(&Canvas::ICanvas);
    LongRect bounds = {0, 0, 1000, 1000};
    c->SetBounds(&bounds);
    struct Case {
        SInt32 startH, startV, pointH, pointV;
        Boolean scrolled;
        SInt32 h, v;
    } cases[] = {
        {500, 500, 450, 550, TRUE, 499, 500},    // left of the frame
        {500, 500, 600, 550, TRUE, 501, 500},    // at the right edge (excluded)
        {500, 500, 550, 700, TRUE, 500, 501},    // below
        {500, 500, 550, 550, FALSE, 500, 500},   // inside
        {0, 0, -20, -20, FALSE, 0, 0},           // at the top-left bound already
        {900, 900, 1200, 1200, FALSE, 900, 900}, // at the far bound already
    };
    for (const Case& k : cases) {
        LongPt start = {k.startV, k.startH};
        c->ScrollTo(&start, FALSE);
        // Frame coordinates are the panorama's own (scale 1).
        LongPt point = {k.pointV, k.pointH};
        EXPECT_EQ(c->AutoScroll(&point), k.scrolled) << k.pointH << "," << k.pointV;
        LongPt pos;
        c->GetPosition(&pos);
        EXPECT_EQ(pos.h, k.h) << k.pointH;
        EXPECT_EQ(pos.v, k.v) << k.pointV;
    }
    c->Dispose();
}

namespace {

constexpr ResType kViewTemplateType = FourCC("Vtst");

// Notes whether its template was locked while it was read, and can fail
// after reading it.
class TemplateView : public CView {
public:
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override {
        CView::IViewTemp(enclosure, supervisor, viewData);
        if (watched) lockedWhileRead = tqtest::IsLocked(watched);
        if (failAfterReading) XThrow(kErrMemFull);
    }
    Boolean IsActiveFlag() const { return active; }
    Boolean IsUsingLong() const { return usingLongCoord; }

    Handle watched = nullptr;  // the template's handle
    bool lockedWhileRead = false;
    bool failAfterReading = false;

protected:
    ~TemplateView() override = default;
};

}  // namespace

// The view part of a template: visible, active and wantsClicks; IViewRes
// clears what no template holds and keeps the resource locked only while
// it is read, also when reading fails.
TEST(CView, IsMadeFromItsTemplateResourceLockedOnlyWhileItIsRead) {
    tqtest::TemplateResource resource(kViewTemplateType, 1001,
                                      tqtest::MakeTemplate(6, {{0, 2, 1}, {2, 2, 0}, {4, 2, 0x100}}));
    TemplateView* view = New<TemplateView>([&](TemplateView* v) {
        v->SetID(7);
        v->SetCanBeGopher(TRUE);
        v->UseLongCoordinates(TRUE);
        v->watched = resource.Get();
        v->IViewRes(kViewTemplateType, 1001, nullptr, nullptr);
    });
    EXPECT_TRUE(view->IsVisible());
    EXPECT_FALSE(view->IsActiveFlag());
    EXPECT_TRUE(view->GetWantsClicks());  // any non-zero word is true
    EXPECT_EQ(view->GetID(), 0);
    EXPECT_FALSE(view->CanBeGopher());
    EXPECT_FALSE(view->IsUsingLong());
    EXPECT_TRUE(view->lockedWhileRead);
    Handle h = view->watched;
    EXPECT_FALSE(tqtest::IsLocked(h));

    // The same copy again, failing after the read: unlocked all the same.
    view->failAfterReading = true;
    EXPECT_XTHROW(view->IViewRes(kViewTemplateType, 1001, nullptr, nullptr), kErrMemFull);
    EXPECT_TRUE(view->lockedWhileRead);
    EXPECT_FALSE(tqtest::IsLocked(h));
    view->Dispose();

    EXPECT_XTHROW(New<TemplateView>(&TemplateView::IViewRes, kViewTemplateType, SInt16(1002), nullptr, nullptr),
                  kErrResNotFound);
}

// A template shorter than a class's part is an error, raised before the
// view takes any of it (a pane would otherwise join its enclosure half
// made).
TEST(CView, TemplatesShorterThanTheirClassPartAreRefused) {
    CPane* root = New<CPane>(&CPane::IPane, nullptr, nullptr, SInt16(100), SInt16(100), SInt32(0), SInt32(0),
                             sizingFollowLeft, sizingFollowTop);
    const std::vector<unsigned char> bytes(64, 1);
    struct Case {
        const char* what;
        SInt32 length;
        CView* (*make)(CView* encl, const RViewTemplate& t);
    } cases[] = {
        {"view", CView::kViewTemplateLength,
         [](CView* e, const RViewTemplate& t) -> CView* { return New<TemplateView>(&TemplateView::IViewTemp, e, nullptr, t); }},
        {"pane", CPane::kPaneTemplateLength,
         [](CView* e, const RViewTemplate& t) -> CView* { return New<CPane>(&CPane::IViewTemp, e, nullptr, t); }},
        {"panorama", CPanorama::kPanoramaTemplateLength,
         [](CView* e, const RViewTemplate& t) -> CView* { return New<CPanorama>(&CPanorama::IViewTemp, e, nullptr, t); }},
        {"scroll pane", CScrollPane::kScrollPaneTemplateLength,
         [](CView* e, const RViewTemplate& t) -> CView* {
             return New<CScrollPane>(&CScrollPane::IViewTemp, e, nullptr, t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_XTHROW(c.make(root, RViewTemplate(bytes.data(), c.length - 1)), kErrParam);
        EXPECT_EQ(root->GetSubviewCount(), 0) << c.what;
        CView* made = c.make(root, RViewTemplate(bytes.data(), c.length));
        EXPECT_TRUE(made->IsVisible()) << c.what;
        made->Dispose();
    }
    root->Dispose();
}
