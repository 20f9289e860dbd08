// The styled status window: the fitting rule, a window fitted to its long
// and short texts (fixed 7-pixel font, 12-pixel lines), and trailing
// carriage returns cut from its text.
#include "CStylishPopupWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "CApplication.h"
#include "CEditText.h"
#include "CGenericHelpText.h"
#include "CScrollPane.h"
#include "CStream.h"
#include "CWindow.h"
#include "LongRect.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/FixedTextMetrics.h"
#include "support/QtTestInput.h"

namespace {

// A status window whose long form is `lines` lines of `columns`
// characters and whose short form is "abc".
class LinesWindow : public CStylishPopupWindow {
public:
    int lines = 17;
    int columns = 10;
    int titles = 0;
    void PrintLongInfo(CStream* stream) override {
        const std::string line(size_t(columns), 'x');
        for (int i = 0; i < lines; ++i) {
            if (i > 0) stream->PutChar('\r');
            stream->Put(line.data(), SInt32(line.size()));
        }
    }
    void PrintShortInfo(CStream* stream) override { stream->Put("abc\r\r\r", 6); }
    void UpdateTitle() override { ++titles; }

protected:
    ~LinesWindow() override = default;
};

struct PaneSize {
    SInt32 width, height;
};
PaneSize InteriorSizeOf(CView* view) {
    LongRect r;
    view->GetInterior(&r);
    return {r.right - r.left, r.bottom - r.top};
}
PaneSize FrameSizeOf(CPane* pane) {
    LongRect r;
    pane->GetFrame(&r);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Text w x h in a window: w + 2 by h + 2 when it fits (599 high or less,
// the bar out of sight), w + 13 by at most 600 otherwise; the window's
// limits cap it at 350 wide; a window up to 10 pixels larger both ways
// stays.
TEST(StylishPopupWindowFit, TheWindowTakesTheTextsSizeUnlessItIsWithinTenPixelsAbove) {
    struct Case {
        SInt32 w, h;
        SInt16 windowW, windowH;
        SInt16 width, height;
        Boolean resize, barHidden;
    } cases[] = {
        {100, 200, 50, 50, 102, 202, TRUE, TRUE},     // 200 high: 202, no bar
        {100, 700, 50, 50, 113, 600, TRUE, FALSE},    // 700 high: 600 with the bar
        {100, 597, 50, 50, 102, 599, TRUE, TRUE},     // 599 still fits
        {100, 598, 50, 50, 113, 600, TRUE, FALSE},    // 600 does not
        {100, 200, 112, 212, 102, 202, FALSE, TRUE},  // 10 above both ways: stays
        {100, 200, 102, 202, 102, 202, FALSE, TRUE},
        {100, 200, 113, 202, 102, 202, TRUE, TRUE},   // 11 wider
        {100, 200, 102, 213, 102, 202, TRUE, TRUE},   // 11 higher
        {100, 200, 101, 205, 102, 202, TRUE, TRUE},   // narrower
        {500, 20, 50, 50, 350, 22, TRUE, TRUE},       // capped at 350 wide
        {0, 0, 50, 50, 10, 10, TRUE, TRUE},           // at least 10 x 10
    };
    for (const Case& c : cases) {
        const CStylishPopupWindow::Fit fit = CStylishPopupWindow::FitToText(c.w, c.h, c.windowW, c.windowH);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " in " +
                                 std::to_string(c.windowW) + "x" + std::to_string(c.windowH);
        EXPECT_EQ(fit.width, c.width) << name;
        EXPECT_EQ(fit.height, c.height) << name;
        EXPECT_EQ(fit.resize, c.resize) << name;
        EXPECT_EQ(fit.barHidden, c.barHidden) << name;
    }
}

// A text that ends in carriage returns loses them; one of nothing else, or
// without any, stays as it is.
TEST(StylishPopupWindowFit, TrailingCarriageReturnsAreCut) {
    struct Case {
        std::string text, stripped;
    } cases[] = {{"abc\r\r\r", "abc"}, {"a\rb\r", "a\rb"}, {"abc", "abc"},
                 {"\r\r", "\r\r"},     {"\r", "\r"},       {"", ""}};
    for (const Case& c : cases) {
        Handle h = XNewHandle(c.text.data(), SInt32(c.text.size()));
        CStylishPopupWindow::StripTrailingCarriageReturns(h);
        EXPECT_EQ(std::string(*h, size_t(XGetHandleSize(h))), c.stripped) << c.text.size() << " bytes";
        XDisposeHandle(h);
    }
    EXPECT_ASSERTION(CStylishPopupWindow::StripTrailingCarriageReturns(nullptr), "textHndl");
}

// The window fits its long text (17 lines of 70 pixels: 72 x 206, the
// scroll pane 13 wider so its bar is out of sight), the zoom box's command
// switches to the short text without its carriage returns and fits again,
// a text 7 pixels narrower leaves the window as it is and one 14 narrower
// does not, and 60 lines make it 600 high with the bar in view.
TEST(StylishPopupWindows, TheWindowFitsItsTextInBothForms) {
    qttest::Source();
    FixedTextMetrics metrics;
    XTextMetrics* saved = CEditText::SetTextMetrics(&metrics);
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQsp"));
    LinesWindow* w = New<LinesWindow>(&CStylishPopupWindow::IStylishPopupWindow,
                                      static_cast<CDirectorOwner*>(nullptr), static_cast<CBureaucrat*>(nullptr));
    ASSERT_NE(w->GetWindow(), nullptr);
    EXPECT_TRUE(w->GetWindow()->IsFloating());
    EXPECT_EQ(w->GetWindow()->GetZoomCmd(), CStylishPopupWindow::cmdMinimize);

    w->UpdateText();
    PaneSize window = InteriorSizeOf(w->GetWindow());
    EXPECT_EQ(window.width, 72);
    EXPECT_EQ(window.height, 17 * 12 + 2);
    EXPECT_EQ(FrameSizeOf(w->GetScrollPane()).width, 72 + 13);

    w->DoCommand(CStylishPopupWindow::cmdMinimize);
    EXPECT_FALSE(w->IsLongInfo());
    EXPECT_EQ(w->titles, 1);
    EXPECT_EQ(w->GetMainPane()->GetLength(), 3);
    window = InteriorSizeOf(w->GetWindow());
    EXPECT_EQ(window.width, 23);
    EXPECT_EQ(window.height, 14);

    w->DoCommand(CStylishPopupWindow::cmdMinimize);
    EXPECT_TRUE(w->IsLongInfo());
    w->columns = 9;  // 7 pixels narrower: the window stays
    w->UpdateText();
    window = InteriorSizeOf(w->GetWindow());
    EXPECT_EQ(window.width, 72);
    EXPECT_EQ(window.height, 17 * 12 + 2);
    w->columns = 8;  // 14 narrower: it follows
    w->UpdateText();
    EXPECT_EQ(InteriorSizeOf(w->GetWindow()).width, 58);

    w->lines = 60;
    w->UpdateText();
    window = InteriorSizeOf(w->GetWindow());
    EXPECT_EQ(window.width, 56 + 13);
    EXPECT_EQ(window.height, 600);
    EXPECT_EQ(FrameSizeOf(w->GetScrollPane()).width, 56 + 13) << "the bar in view";

    w->Dispose();
    CObject::ForgetCObject(&app);
    CEditText::SetTextMetrics(saved);
    CView::ForceNextPrepare();
}
