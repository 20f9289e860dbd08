// The GUI's smallest window drives the canvas windows that name it; the
// cursor and the highlight colour are the window system's.
#include "CWindow.h"

#include <gtest/gtest.h>

#include "RCursor.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XQtCursor.h"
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
