// The GUI's smallest window drives the canvas windows that name it; the
// cursor and the highlight colour are the window system's.
#include "CWindow.h"

#include <gtest/gtest.h>

#include <memory>

#include "CPane.h"
#include "RCursor.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XQtCursor.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/QtTestInput.h"

namespace {

TEST(GUIWindow, ShowSelectAndHideReachItsCanvasOnly) {
    qttest::Source();
    CWindow* window = New<CWindow>(&CWindow::IWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    XCanvasWindow mine("Mine", 40, 30);
    XCanvasWindow other("Other", 40, 30);
    mine.SetRefCon(window);
    window->Select();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->IsActive());
    EXPECT_TRUE(mine.IsVisible());
    EXPECT_FALSE(other.IsVisible());
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(mine.IsVisible());
    window->Show();
    EXPECT_TRUE(mine.IsVisible());
    CObject::ForgetCObject(&window);
}

// Paints more than its frame in red: what shows is what its aperture lets
// through.
class RedPane : public CPane {
public:
    void IRedPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl) {
        IPane(enclosure, nullptr, w, h, hEncl, vEncl, sizingFollowLeft, sizingFollowTop);
    }
    void Draw(Rect*) override {
        const RGBColor red = {0xFFFF, 0, 0};
        gXGraphics->RGBForeColor(&red);
        Rect all = {-1000, -1000, 1000, 1000};
        gXGraphics->PaintRect(&all);
    }

protected:
    ~RedPane() override = default;
};

RedPane* NewRedPane(CView* enclosure, SInt16 w, SInt16 h, SInt32 hEncl, SInt32 vEncl) {
    return New<RedPane>([&](RedPane* p) { p->IRedPane(enclosure, w, h, hEncl, vEncl); });
}

// A pane shown in a window draws into the window's canvas through the
// canvas's surface, with nothing setting a port: the window is named on
// the top pane and its subpane takes it from there. What lands in the
// backing image is the subpane's aperture, and the surface current before
// is left alone. A window without a canvas gives its panes no surface.
TEST(GUIWindow, ItsPanesDrawIntoItsCanvasThroughTheCanvasSurface) {
    qttest::Source();
    CWindow* window = New<CWindow>(&CWindow::IWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    XCanvasWindow canvas("Panes", 60, 40);
    canvas.SetRefCon(window);
    RedPane* top = NewRedPane(nullptr, 60, 40, 0, 0);
    top->SetWindow(window);
    RedPane* sub = NewRedPane(top, 20, 10, 30, 20);
    EXPECT_EQ(sub->GetPort(), canvas.GetPort());

    XGraphics other(60, 40);
    XGraphics* saved = gXGraphics;
    gXGraphics = &other;
    CView::ForceNextPrepare();
    Rect whole = {0, 0, 40, 60};
    top->DrawSubviews(&whole);  // the subpane alone
    // A port of our own on the backing image reads its pixels.
    std::unique_ptr<XGraphics> reader(XQtGraphics::NewOnWindow(&canvas));
    auto isRed = [](XGraphics* port, SInt16 h, SInt16 v) {
        RGBColor c;
        XQtGraphics::PortOf(port)->GetCPixel(h, v, &c);
        return c.red == 0xFFFF && c.green == 0 && c.blue == 0;
    };
    struct Case {
        SInt16 h, v;
        bool red;
    } cases[] = {{30, 20, true}, {49, 29, true}, {29, 25, false}, {50, 25, false}, {35, 19, false}, {35, 30, false}};
    for (const Case& c : cases) EXPECT_EQ(isRed(reader.get(), c.h, c.v), c.red) << c.h << "," << c.v;
    EXPECT_FALSE(isRed(&other, 35, 25));

    CWindow* bare = New<CWindow>(&CWindow::IWindow, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
    RedPane* loose = NewRedPane(nullptr, 10, 10, 0, 0);
    loose->SetWindow(bare);
    EXPECT_EQ(loose->GetPort(), nullptr);
    gXGraphics = saved;
    CView::ForceNextPrepare();
    loose->Dispose();
    top->Dispose();
    CObject::ForgetCObject(&bare);
    CObject::ForgetCObject(&window);
}

TEST(GUICursor, StandardIDsGiveTheirShapesAndOthersTheArrow) {
    qttest::Source();
    struct Case {
        void (*set)();
        XQtCursor::Shape shape;
    } cases[] = {
        {RCursor::SetWatchCursor, XQtCursor::kWatch},
        {RCursor::SetIBeamCursor, XQtCursor::kIBeam},
        {RCursor::SetPointingHandCursor, XQtCursor::kPointingHand},
        {RCursor::SetArrowCursor, XQtCursor::kArrow},
        {[] { RCursor(RCursor::kWatchID).SetCursor(); }, XQtCursor::kWatch},
        {[] { RCursor::SetCursorID(77); }, XQtCursor::kArrow},  // no such cursor
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(XQtCursor::Current(), c.shape);
    }
}

TEST(GUIColor, TheHighlightIsTheWindowSystemsNotBlack) {
    qttest::Source();
    RGBColor hilite = UColor::GetHilite();
    EXPECT_NE(hilite.red | hilite.green | hilite.blue, 0);
}

}  // namespace
