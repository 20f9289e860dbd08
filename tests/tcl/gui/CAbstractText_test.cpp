// A text pane in a window of the offscreen window system, driven as a
// user drives it: keys and clicks through Qt, the Edit menu's keys, the
// system clipboard, and what the screen shows (the highlight and the
// caret, sampled pixel by pixel).
#include "CAbstractText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CApplication.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CDocument.h"
#include "CEditText.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XMemory.h"
#include "support/AppWindow.h"
#include "support/QtTestInput.h"

namespace {

enum : SInt32 { kQtKeyA = 0x41, kQtKeyC = 0x43, kQtKeyV = 0x56, kQtKeyX = 0x58, kQtKeyZ = 0x5A };

class GUITextTyping : public guitest::AppWindowTest {
protected:
    void SetUp() override {
        MakeWindow(FourCC("TQty"));
        pane = New<CEditText>(&CEditText::IEditText, static_cast<CView*>(window), static_cast<CBureaucrat*>(doc),
                              SInt16(300), SInt16(150), SInt32(10), SInt32(10), sizingFollowLeft, sizingFollowTop,
                              SInt16(0));
        ShowWindow();
        ASSERT_TRUE(pane->BecomeGopher(TRUE));
        Drain();
    }
    std::string Text() {
        Handle h = pane->GetTextHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    void SetText(const std::string& text) { pane->SetTextPtr(text.data(), SInt32(text.size())); }
    std::pair<SInt32, SInt32> Selection() {
        SInt32 start = 0, end = 0;
        pane->GetSelection(&start, &end);
        return {start, end};
    }
    // The window point in the middle of the line of an offset, at its
    // character's left edge.
    Point WindowPointOf(SInt32 offset) {
        LongPt frame;
        pane->GetCharPoint(offset, &frame);
        frame.v -= 4;
        Point where;
        pane->FrameToWind(&frame, &where);
        return where;
    }
    void ClickAt(SInt32 offset, UInt32 modifiers = 0) {
        Point p = WindowPointOf(offset);
        if (modifiers & qttest::kShift)
            qttest::ShiftClick(Canvas(), p.h, p.v);
        else
            qttest::Click(Canvas(), qttest::kLeft, modifiers, p.h, p.v);
    }
    void Key(SInt32 qtKey, UInt32 modifiers = 0) { qttest::KeyClick(Canvas(), qtKey, modifiers); }
    // A selection made as a user's would be: the menu titles then follow
    // the items the selection enables, as after any event.
    void Select(SInt32 start, SInt32 end) {
        pane->SetSelection(start, end, TRUE);
        gBartender->UpdateAllMenus();
        gBartender->CheckMenuBarTitles();
    }

    CEditText* pane = nullptr;
};

// Typed keys make one run; Ctrl+Z (Undo) takes the whole run back.
TEST_F(GUITextTyping, TypedTextIsOneRunThatCtrlZUndoes) {
    SetText("start ");
    Key(kQtKeyA);
    Key(kQtKeyA + 1);
    Key(kQtKeyA + 2);
    Pump([&] { return Text() == "start abc"; });
    EXPECT_EQ(Text(), "start abc");
    Key(kQtKeyZ, qttest::kCtrl);
    Pump([&] { return Text() == "start "; });
    EXPECT_EQ(Text(), "start ");
    Key(kQtKeyZ, qttest::kCtrl);  // Redo
    Pump([&] { return Text() == "start abc"; });
    EXPECT_EQ(Text(), "start abc");
}

// A click places the caret, Shift extends the selection from it, and a
// double click selects the word under the mouse.
TEST_F(GUITextTyping, ShiftClickExtendsAndADoubleClickSelectsAWord) {
    SetText("hello wide world");
    ClickAt(1);
    Pump([&] { return Selection() == std::make_pair(SInt32(1), SInt32(1)); });
    EXPECT_EQ(Selection(), std::make_pair(SInt32(1), SInt32(1)));
    ClickAt(8, qttest::kShift);
    Pump([&] { return Selection().second == 8; });
    EXPECT_EQ(Selection(), std::make_pair(SInt32(1), SInt32(8)));

    Point p = WindowPointOf(13);
    qttest::DoubleClick(Canvas(), SInt16(p.h + 2), p.v);
    Pump([&] { return Selection() == std::make_pair(SInt32(11), SInt32(16)); });
    EXPECT_EQ(Selection(), std::make_pair(SInt32(11), SInt32(16)));
    // The mouse-up the engine took is on record.
    EXPECT_EQ(gLastMouseUp.what, mouseUp);
}

// Ctrl+X puts the selection on the system clipboard as Unicode with LF
// line ends; Ctrl+V takes another program's text as Mac Roman ("é" is
// byte 0x8E, "ï" 0x95, LF becomes CR).
TEST_F(GUITextTyping, CutAndPasteGoThroughTheSystemClipboard) {
    SetText("caf\x8E\rau lait");
    Select(0, 6);
    Key(kQtKeyX, qttest::kCtrl);
    Pump([&] { return Text() == "u lait"; });
    EXPECT_EQ(Text(), "u lait");
    EXPECT_EQ(qttest::ClipboardText(), "caf\xC3\xA9\na");

    qttest::PutForeignClipboardText("na\xC3\xAFve\nline ");
    Select(0, 0);
    Key(kQtKeyV, qttest::kCtrl);
    Pump([&] { return Text().size() > 6; });
    EXPECT_EQ(Text(), std::string("na\x95ve\rline u lait"));
    EXPECT_EQ(Selection(), std::make_pair(SInt32(11), SInt32(11)));

    // Typed text the window system commits arrives as Mac Roman too;
    // what Mac Roman lacks is dropped.
    qttest::Commit(Canvas(), "\xC3\xA9\xD0\xB6!");
    Pump([&] { return Text().size() > 18; });
    EXPECT_EQ(Text(), std::string("na\x95ve\rline \x8E!u lait"));
}

// Copy is no command without a selection: Ctrl+C then finds it disabled
// and the key goes up the chain, leaving the clipboard as it was.
TEST_F(GUITextTyping, CtrlCWithoutASelectionLeavesTheClipboardAlone) {
    SetText("nothing chosen");
    Select(3, 3);
    qttest::PutForeignClipboardText("theirs");
    Key(kQtKeyC, qttest::kCtrl);
    PumpTurns(10);
    EXPECT_EQ(qttest::ClipboardText(), "theirs");
    Select(0, 7);
    Key(kQtKeyC, qttest::kCtrl);
    Pump([&] { return qttest::ClipboardText() == "nothing"; });
    EXPECT_EQ(qttest::ClipboardText(), "nothing");
}

// What the screen shows: the selection in the highlight colour, the caret
// dark on white, no highlight once the pane has lost the keyboard, and a
// pane's theme brush behind its text.
TEST_F(GUITextTyping, TheScreenShowsTheHighlightAndTheCaret) {
    SetText("highlight me");
    pane->SetSelection(0, 9, TRUE);
    auto isWhite = [](RGBColor c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; };
    // Just below the top of the line, above the letters.
    SInt16 ascent, descent, leading;
    pane->GetTEFontInfo(&ascent, &descent, &leading);
    auto shownAt = [&](SInt32 offset, SInt16 dh) {
        Point p = WindowPointOf(offset);
        return qttest::ShownPixel(Canvas(), SInt16(p.h + dh), SInt16(p.v + 4 - ascent + 1));
    };
    // The engine's highlight is a light blue.
    auto isHilite = [&](RGBColor c) { return !isWhite(c) && c.blue > c.red + 0x2000 && c.red > 0x8000; };
    // The highlight's background between the letters.
    Pump([&] { return isHilite(shownAt(1, -1)); });
    EXPECT_TRUE(isHilite(shownAt(1, -1)));
    EXPECT_TRUE(isWhite(shownAt(11, 1)));  // past the selection

    pane->SetSelection(10, 10, TRUE);
    Point caret = WindowPointOf(10);
    // The caret is the column just left of its point: here the end of the
    // space before "me".
    auto caretShown = [&] {
        RGBColor c = qttest::ShownPixel(Canvas(), SInt16(caret.h - 1), caret.v);
        return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
    };
    Pump(caretShown);
    EXPECT_TRUE(caretShown());
    EXPECT_FALSE(isHilite(shownAt(1, -1)));
    // The caret blinks: off again within a blink or two.
    Pump([&] { return !caretShown(); }, 2000);
    EXPECT_FALSE(caretShown());

    pane->SetSelection(0, 9, TRUE);
    Pump([&] { return isHilite(shownAt(1, -1)); });
    ASSERT_TRUE(isHilite(shownAt(1, -1)));
    ASSERT_TRUE(doc->BecomeGopher(TRUE));
    Pump([&] { return isWhite(shownAt(1, -1)); });
    EXPECT_TRUE(isWhite(shownAt(1, -1)));

    auto isDialogGrey = [](RGBColor c) { return c.red == 0xEEEE && c.green == 0xEEEE && c.blue == 0xEEEE; };
    pane->SetThemeBackground(1);
    pane->Refresh();
    Pump([&] { return isDialogGrey(shownAt(11, 4)); });
    EXPECT_TRUE(isDialogGrey(shownAt(11, 4)));
}

}  // namespace
