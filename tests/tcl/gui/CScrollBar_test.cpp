// Scroll bars and size boxes in a scroll pane of a window: the bars follow
// the panorama, a held arrow keeps scrolling, the dragged thumb scrolls
// live to the very end, and the size box takes its corner and resizes its
// window.
#include "CScrollBar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CPanorama.h"
#include "CScrollPane.h"
#include "CSizeBox.h"
#include "CSwitchboard.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

class Content : public CPanorama {
public:
    void IContent(CView* enclosure, SInt16 w, SInt16 h) {
        IPanorama(enclosure, enclosure, w, h, 1, 1, sizingElastic, sizingElastic);
    }

protected:
    ~Content() override = default;
};

struct ScrolledWindow : guitest::PaneWindow {
    CScrollPane* pane;
    Content* content;

    // A 100 x 100 scroll pane at the window's top-left with the bars asked
    // for, showing a panorama of the given extent.
    ScrolledWindow(Boolean horiz, Boolean vert, Boolean sizeBox, SInt32 hExtent, SInt32 vExtent)
        : PaneWindow(200, 200) {
        CScrollBar::MakeForScrollPanes();
        pane = New<CScrollPane>([&](CScrollPane* p) {
            p->IScrollPane(top, top, 100, 100, 0, 0, sizingFollowLeft, sizingFollowTop, horiz, vert, sizeBox);
        });
        LongRect interior;
        pane->GetInterior(&interior);
        content = New<Content>(&Content::IContent, static_cast<CView*>(pane), SInt16(interior.right - interior.left),
                               SInt16(interior.bottom - interior.top));
        LongRect bounds = {0, 0, vExtent, hExtent};
        content->SetBounds(&bounds);
        pane->InstallPanorama(content);
    }
    CScrollBar* VBar() const { return static_cast<CScrollBar*>(pane->GetVertScrollBar()->GetBarPane()); }
    CScrollBar* HBar() const { return static_cast<CScrollBar*>(pane->GetHorizScrollBar()->GetBarPane()); }
    LongPt Position() const {
        LongPt p;
        content->GetPosition(&p);
        return p;
    }
};

}  // namespace

// Bar values stay 16-bit: a bar counts units of 4 for a 100000 panorama and
// its range ends where the last span begins; the size box (or a second
// bar) shortens a bar by 15, and the pane's interior leaves the bars out.
TEST(GUIScrollBar, BarsTakeTheirPlaceAndRangeFromThePaneAndThePanorama) {
    struct Case {
        Boolean horiz, vert, sizeBox;
        SInt16 vBarLength;
        LongRect interior;
    } cases[] = {
        {FALSE, TRUE, FALSE, 100, {1, 1, 99, 84}},
        {FALSE, TRUE, TRUE, 85, {1, 1, 99, 84}},
        {TRUE, TRUE, FALSE, 85, {1, 1, 84, 84}},
    };
    for (const Case& c : cases) {
        ScrolledWindow w(c.horiz, c.vert, c.sizeBox, 1000, 100000);
        SInt16 bw, bh;
        w.VBar()->GetLengths(&bw, &bh);
        EXPECT_EQ(bw, 16);
        EXPECT_EQ(bh, c.vBarLength) << c.sizeBox;
        EXPECT_EQ(w.VBar()->GetHEncl(), 84);
        LongRect in;
        w.pane->GetInterior(&in);
        EXPECT_EQ(in.bottom, c.interior.bottom);
        EXPECT_EQ(in.right, c.interior.right);
        SInt16 hu, vu;
        w.pane->GetUnits(&hu, &vu);
        EXPECT_EQ(vu, 4);
        EXPECT_EQ(w.VBar()->GetMaxValue(), (100000 - w.pane->GetVSpan()) / 4);
        EXPECT_EQ(w.VBar()->GetMacControl()->viewSize, w.pane->GetVSpan() / 4);
        EXPECT_EQ(w.pane->GetSizeBox() != nullptr, c.sizeBox);
    }
    // The size box keeps to the corner and the bar to the edge as the pane
    // grows.
    ScrolledWindow w(FALSE, TRUE, TRUE, 1000, 1000);
    Rect grow = {0, 0, 10, 20};
    w.pane->ChangeSize(&grow, FALSE);
    auto* box = static_cast<CSizeBox*>(w.pane->GetSizeBox());
    EXPECT_EQ(box->GetHEncl(), 104);
    EXPECT_EQ(box->GetVEncl(), 94);
    SInt16 bw, bh;
    w.VBar()->GetLengths(&bw, &bh);
    EXPECT_EQ(w.VBar()->GetHEncl(), 104);
    EXPECT_EQ(bh, 95);
}

// The mouse held on the down arrow scrolls one step at every turn of the
// tracking loop, until the button comes up; the release is the loop's and
// leaves nothing queued.
TEST(GUIScrollBar, AHeldArrowRepeatsUntilTheButtonComesUp) {
    ScrolledWindow w(FALSE, TRUE, FALSE, 1000, 1000);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(92, 92);  // the down arrow: the bar's last 16 pixels
    mouse.onStep = [&](int step) {
        if (step == 3) mouse.Release();
    };
    w.Click(92, 92);
    // One scroll before the first look at the mouse, one after each look
    // that found the button still down.
    EXPECT_EQ(w.Position().v, 4);
    EXPECT_EQ(mouse.steps, 4);
    EXPECT_EQ(w.VBar()->GetValue(), 4);
    EXPECT_EQ(w.VBar()->GetMacControl()->hilite, 0);
    XQueuedEvent left;
    EXPECT_FALSE(mouse.Queue().Take(EventMaskOf(mouseUp), &left));

    // Leaving the arrow stops the scrolling while the button stays down.
    mouse.steps = 0;
    mouse.onStep = [&](int step) {
        if (step == 1) mouse.mouse = w.Global(150, 150);
        if (step == 4) mouse.Release();
    };
    mouse.mouse = w.Global(92, 92);
    w.Click(92, 92);
    EXPECT_EQ(w.Position().v, 5);
}

// The thumb dragged past the bottom scrolls live to the very end, although
// the extent is not a whole number of bar units; dragged back past the top
// it reaches the start.
TEST(GUIScrollBar, TheDraggedThumbReachesTheVeryEnd) {
    ScrolledWindow w(FALSE, TRUE, FALSE, 1000, 100003);
    SInt16 hu, vu;
    w.pane->GetUnits(&hu, &vu);
    ASSERT_EQ(vu, 4);
    guitest::HeldMouse mouse;
    mouse.mouse = w.Global(92, 20);  // the thumb, at the top of the track
    mouse.onStep = [&](int step) {
        if (step == 1) mouse.mouse = w.Global(92, 150);
        if (step == 2) mouse.Release();
    };
    w.Click(92, 20);
    EXPECT_EQ(w.VBar()->GetValue(), w.VBar()->GetMaxValue());
    EXPECT_EQ(w.Position().v, 100003 - w.pane->GetVSpan());

    mouse.steps = 0;
    mouse.mouse = w.Global(92, 80);  // the thumb, now at the bottom
    mouse.onStep = [&](int step) {
        if (step == 1) mouse.mouse = w.Global(92, -50);
        if (step == 2) mouse.Release();
    };
    w.Click(92, 80);
    EXPECT_EQ(w.VBar()->GetValue(), 0);
    EXPECT_EQ(w.Position().v, 0);
}

// A thumb moved without live feedback: at either end of the bar the
// content goes all the way, elsewhere by the bar's units.
TEST(GUIScrollBar, AThumbMovedWithoutLiveFeedbackGoesToTheEndsExactly) {
    ScrolledWindow w(FALSE, TRUE, FALSE, 1000, 100003);
    const SInt32 end = 100003 - w.pane->GetVSpan();
    const SInt16 max = w.VBar()->GetMaxValue();
    struct Case {
        SInt16 value;
        SInt32 startV;
        SInt16 delta;
        SInt32 expected;
    } cases[] = {
        {0, 4001, -1000, 0},          // at the top: the start
        {max, 99000, 100, end},       // at the bottom: the end
        {500, 1000, 250, 2000},       // between: units of 4
        {500, 1000, 0, 1000},         // no movement
    };
    for (const Case& c : cases) {
        LongPt start = {c.startV, 0};
        w.content->ScrollTo(&start, FALSE);
        w.VBar()->GetMacControl()->value = c.value;
        w.pane->DoThumbDrag(0, c.delta);
        EXPECT_EQ(w.Position().v, c.expected) << c.value;
    }
}

// Small panes beside the bars take their room from the bar's near end,
// and keep to the bottom or the right as the pane grows.
TEST(GUIScrollBar, PanesBesideTheBarsShortenThem) {
    ScrolledWindow w(TRUE, TRUE, FALSE, 1000, 1000);
    CPane* left = New<CPane>(&CPane::IPane, static_cast<CView*>(w.pane), static_cast<CBureaucrat*>(w.pane),
                             SInt16(30), SInt16(15), SInt32(0), SInt32(0), sizingFollowLeft, sizingFollowTop);
    CPane* top = New<CPane>(&CPane::IPane, static_cast<CView*>(w.pane), static_cast<CBureaucrat*>(w.pane),
                            SInt16(15), SInt16(20), SInt32(0), SInt32(0), sizingFollowLeft, sizingFollowTop);
    w.pane->InstallHorizSubpaneLeft(left, 0);
    w.pane->InstallVertSubpaneTop(top, 0);
    SInt16 bw, bh;
    w.HBar()->GetLengths(&bw, &bh);
    EXPECT_EQ(w.HBar()->GetHEncl(), 30);
    EXPECT_EQ(bw, 85 - 30);
    EXPECT_EQ(left->GetHEncl(), 0);
    EXPECT_EQ(left->GetVEncl(), 85);
    w.VBar()->GetLengths(&bw, &bh);
    EXPECT_EQ(w.VBar()->GetVEncl(), 19);
    EXPECT_EQ(bh, 85 - 19);
    EXPECT_EQ(top->GetHEncl(), 85);
    EXPECT_EQ(top->GetVEncl(), 0);
    // The bar's control follows the pane's place.
    Rect bounds;
    w.HBar()->GetControlBounds(&bounds);
    EXPECT_EQ(bounds.left, 30);
    Rect grow = {0, 0, 10, 10};
    w.pane->ChangeSize(&grow, FALSE);
    EXPECT_EQ(left->GetVEncl(), 95);
    EXPECT_EQ(top->GetHEncl(), 95);
}

namespace {

class SizeBoxApp : public CApplication {
protected:
    ~SizeBoxApp() override = default;
};

}  // namespace

// A press on the size box of a window's scroll pane resizes the window
// while the button is held: the corner keeps its distance from the mouse,
// sizes land on the window's steps and stop at its least size, and the
// pane, its bar and the box follow.
TEST(GUISizeBox, APressOnTheBoxResizesTheWindowWithTheMouse) {
    qttest::Source();
    CScrollBar::MakeForScrollPanes();
    auto* app = New<SizeBoxApp>(&SizeBoxApp::IApplication, FourCC("TQsb"));
    CWindow* window = New<CWindow>(&CWindow::IWindow, SInt16(128), Boolean(FALSE), gDesktop,
                                   static_cast<CDirectorOwner*>(app));
    window->SetMinWindowSize(120, 110);
    window->SetDeltaWindowSize(5, 5);
    window->ChangeSize(300, 200, FALSE);
    auto* pane = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(window, window, 1, 1, 0, 0, sizingElastic, sizingElastic, TRUE, TRUE, TRUE);
    });
    pane->FitToEnclFrame(TRUE, TRUE);
    window->Select();
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));
    const auto size = [&] { return std::pair<SInt16, SInt16>(canvas->GetWidth(), canvas->GetHeight()); };
    ASSERT_EQ(size(), (std::pair<SInt16, SInt16>(300, 200)));
    CPane* box = pane->GetSizeBox();
    ASSERT_NE(box, nullptr);
    const Rect content = canvas->GetScreenBounds();
    // The press 4 pixels in from the box's corner, the window's corner.
    const Point press = {SInt16(content.top + 196), SInt16(content.left + 296)};
    std::vector<std::pair<SInt16, SInt16>> sizes;
    guitest::HeldMouse mouse;
    mouse.mouse = press;
    mouse.onStep = [&](int step) {
        if (step > 1) sizes.push_back(size());
        if (step == 1) mouse.mouse = Point{SInt16(press.v + 31), SInt16(press.h + 52)};
        if (step == 2) mouse.mouse = Point{SInt16(press.v - 500), SInt16(press.h - 500)};
        if (step == 3) mouse.mouse = Point{SInt16(press.v + 10), SInt16(press.h - 20)};
        if (step == 3) mouse.Release();
    };
    gCurrentEvent = EventRecord{mouseDown, 0, XEventTicks(), press, 0};
    window->DispatchClick(&gCurrentEvent);
    EXPECT_EQ(sizes, (std::vector<std::pair<SInt16, SInt16>>{{350, 230}, {120, 110}, {280, 210}}))
        << "on the steps, at least the least size";
    EXPECT_EQ(size(), (std::pair<SInt16, SInt16>(280, 210))) << "where it was let go";
    SInt16 w = 0, h = 0;
    pane->GetLengths(&w, &h);
    EXPECT_EQ(w, 282);
    EXPECT_EQ(h, 212);
    EXPECT_EQ(box->GetHEncl(), 282 - CSizeBox::kSize);
    EXPECT_EQ(box->GetVEncl(), 212 - CSizeBox::kSize);
    window->Dispose();
    CObject::ForgetCObject(&app);
}
