// The text pane over the text engine, measured by the fixed-width fake
// font (7 pixels a byte, lines of 16): its line table with the line after a
// final CR, the 32000-byte limit, the Edit commands on read-only and
// non-stylable panes, the menus it enables and marks, and its broadcasts.
#include "CEditText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMenuBartender.h"
#include "CScrollPane.h"
#include "CStyleText.h"
#include "ViewTemplates.h"
#include "XCanvasWindow.h"
#include "XMenus.h"
#include "support/TextPanes.h"

namespace {

using guitest::TextPaneTest;

class GUIEditText : public TextPaneTest {};

// Records what the pane broadcasts.
class EditTextListener : public CCollaborator {
public:
    void IEditTextListener() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        reasons.push_back(reason);
        if (reason == CAbstractText::kTextChanged) {
            auto* record = static_cast<TextChangeRecord*>(info);
            done.push_back(record->done);
            produced.push_back({record->range[0].start, record->range[0].end});
        }
    }
    std::vector<SInt32> reasons;
    std::vector<Boolean> done;
    std::vector<std::pair<SInt32, SInt32>> produced;

protected:
    ~EditTextListener() override = default;
};

// Lines count from 0 and a final CR opens one more, on which the text's
// end lies; heights use the old numbering, counting lines from 1.
TEST_F(GUIEditText, TheLineTableCountsTheLineAfterAFinalReturn) {
    struct Case {
        const char* text;
        SInt32 lines;
        SInt32 lineOfEnd;
        SInt32 allHeight;
    } cases[] = {
        {"a\rbb\r", 3, 2, 48},
        {"a\rbb", 2, 1, 32},
        {"", 1, 0, 16},
        {"\r", 2, 1, 32},
    };
    CEditText* pane = NewPane();
    for (const Case& c : cases) {
        SetText(pane, c.text);
        SInt32 length = pane->GetLength();
        EXPECT_EQ(pane->GetNumLines(), c.lines) << c.text;
        EXPECT_EQ(pane->FindLine(length), c.lineOfEnd) << c.text;
        EXPECT_EQ(pane->GetHeight(0, 1), 16) << c.text;
        EXPECT_EQ(pane->GetHeight(0, 32767), c.allHeight) << c.text;
        EXPECT_EQ(pane->GetLineStart(c.lines - 1), c.lines == 1 ? 0 : pane->GetLineStart(c.lineOfEnd)) << c.text;
    }
    SetText(pane, "a\rbb\r");
    EXPECT_EQ(pane->FindLine(0), 0);
    EXPECT_EQ(pane->FindLine(1), 0);
    EXPECT_EQ(pane->FindLine(2), 1);
    EXPECT_EQ(pane->GetLineStart(1), 2);
    EXPECT_EQ(pane->GetLineStart(2), 5);
    EXPECT_EQ(pane->GetLineStart(40), 5);  // past the last: the last
    EXPECT_EQ(pane->Get1Height(2), 16);
    // Line 0's text is at the frame's top; the point of an offset lies on
    // its line's baseline and leads back to it.
    LongPt point;
    pane->GetCharPoint(3, &point);
    EXPECT_EQ(point.h, 7);
    EXPECT_EQ(point.v, 16 + 12);
    EXPECT_EQ(pane->GetCharOffset(&point), 3);
    // The bounds follow the text: every line, the line after the CR too.
    LongRect bounds;
    pane->GetBounds(&bounds);
    EXPECT_EQ(bounds.bottom, 48);
    EXPECT_EQ(bounds.right, 200);
}

TEST_F(GUIEditText, ACharacterBeforeOrAfterAnOffsetMovesItAndStopsAtTheEnds) {
    CEditText* pane = NewPane();
    SetText(pane, "ab");
    Str255 chars;
    SInt32 offset = 1;
    pane->GetCharBefore(&offset, chars);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(chars + 1), chars[0]), "a");
    EXPECT_EQ(offset, 0);
    pane->GetCharBefore(&offset, chars);
    EXPECT_EQ(chars[0], 0);
    EXPECT_EQ(offset, 0);
    offset = 1;
    pane->GetCharAfter(&offset, chars);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(chars + 1), chars[0]), "b");
    EXPECT_EQ(offset, 2);
    pane->GetCharAfter(&offset, chars);
    EXPECT_EQ(chars[0], 0);
    EXPECT_EQ(offset, 2);
    Handle range = pane->CopyTextRange(1, 40);
    EXPECT_EQ(std::string(*range, size_t(XGetHandleSize(range))), "b");
    XForgetHandle(&range);
    range = pane->CopyTextRange(2, 1);
    EXPECT_EQ(XGetHandleSize(range), 0);
    XForgetHandle(&range);
}

// A full text takes no further character, but a backspace, the arrows,
// and a paste over a selection at least as long as the pasted text; a
// refused change throws -50 and leaves the text as it was.
TEST_F(GUIEditText, AFullTextRefusesGrowthButNotWhatAddsNothing) {
    CEditText* pane = NewPane();
    std::string full(CEditText::kMaxTextLength, 'x');
    SetText(pane, full);
    pane->SetSelection(100, 100, FALSE);
    EXPECT_EQ(CodeOf([&] { Type(pane, "y"); }), kErrParam);
    EXPECT_EQ(Text(pane), full);

    Key(pane, 28, 0x7B);  // left arrow
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(99), SInt32(99)));
    Backspace(pane);
    EXPECT_EQ(pane->GetLength(), CEditText::kMaxTextLength - 1);
    Type(pane, "y");
    EXPECT_EQ(pane->GetLength(), CEditText::kMaxTextLength);

    PutClipText("abc");
    pane->SetSelection(10, 12, FALSE);
    EXPECT_EQ(CodeOf([&] { pane->DoCommand(CAbstractText::cmdPaste); }), kErrParam);
    EXPECT_EQ(pane->GetLength(), CEditText::kMaxTextLength);
    EXPECT_EQ(Text(pane).substr(10, 3), "xxx");
    // A refused paste changed nothing, so it leaves no task to undo.
    EXPECT_EQ(keeper->last, nullptr);
    pane->SetSelection(10, 13, FALSE);
    pane->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(pane->GetLength(), CEditText::kMaxTextLength);
    EXPECT_EQ(Text(pane).substr(9, 5), "xabcx");

    EXPECT_EQ(CodeOf([&] { pane->InsertTextPtr("z", 1, FALSE); }), kErrParam);
    // Replacing the whole text counts only the new text.
    std::string other(CEditText::kMaxTextLength, 'o');
    SetText(pane, other);
    EXPECT_EQ(Text(pane), other);
    EXPECT_EQ(CodeOf([&] { SetText(pane, other + "o"); }), kErrParam);
    EXPECT_EQ(Text(pane), other);
}

// Cut, Paste and Clear beep on a read-only pane and change nothing; Copy
// still works there. Style commands on a pane that is not stylable are
// swallowed: nothing changes and nothing goes up the chain.
TEST_F(GUIEditText, ReadOnlyAndPlainPanesRefuseWhatTheyDoNotTake) {
    CEditText* pane = NewPane();
    SetText(pane, "words here");
    pane->Specify(FALSE, TRUE, FALSE);
    pane->SetSelection(0, 5, FALSE);
    PutClipText("before");
    for (SInt32 cmd : {CAbstractText::cmdCut, CAbstractText::cmdPaste, CAbstractText::cmdClear}) {
        UInt32 beeps = SysBeepCount();
        pane->DoCommand(cmd);
        EXPECT_EQ(SysBeepCount(), beeps + 1) << cmd;
        EXPECT_EQ(Text(pane), "words here") << cmd;
    }
    EXPECT_EQ(ClipText(), "before");
    pane->DoCommand(CAbstractText::cmdCopy);
    EXPECT_EQ(ClipText(), "words");

    XTextStyle before;
    pane->GetCharStyle(0, &before);
    for (SInt32 cmd : {SInt32(31), SInt32(42), SInt32(52), -(10 * 65536 + 3), -(11 * 65536 + 6)}) pane->DoCommand(cmd);
    XTextStyle after;
    pane->GetCharStyle(0, &after);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(pane->GetAlignCmd(), CAbstractText::cmdAlignLeft);
    EXPECT_EQ(pane->GetSpacingCmd(), CAbstractText::cmdSingleSpace);
    EXPECT_TRUE(keeper->commands.empty());
    pane->DoCommand(2001);  // not the pane's: up the chain
    EXPECT_EQ(keeper->commands, std::vector<SInt32>{2001});

    // Keys other than the scrolling ones do nothing on a read-only pane.
    CTask* copyTask = keeper->last;
    Type(pane, "zz");
    EXPECT_EQ(Text(pane), "words here");
    EXPECT_EQ(keeper->last, copyTask);
}

TEST_F(GUIEditText, SelectionAndEditsAreBroadcast) {
    CEditText* pane = NewPane();
    auto* listener = New<EditTextListener>(&EditTextListener::IEditTextListener);
    listener->DependUpon(pane);
    SetText(pane, "ab");
    pane->SetSelection(2, 2, FALSE);
    Type(pane, "cd");
    pane->DoCommand(CAbstractText::cmdSelectAll);
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(0), SInt32(4)));
    keeper->UndoOrRedo();
    using Reasons = std::vector<SInt32>;
    EXPECT_EQ(listener->reasons, (Reasons{4, 4, 3, 4}));
    EXPECT_EQ(listener->done, (std::vector<Boolean>{TRUE, TRUE, FALSE}));
    EXPECT_EQ(listener->produced.back(), std::make_pair(SInt32(2), SInt32(4)));
    EXPECT_EQ(Text(pane), "ab");
    listener->Dispose();
}

// Select All on any pane that takes clicks; Copy with a selection, Cut and
// Clear only when editable; Paste when editable and the clipboard has text.
// A stylable pane marks its font, size, face, alignment and spacing.
TEST_F(GUIEditText, MenusFollowThePaneAndItsSelection) {
    gBartender->AddMenu(CAbstractText::kFontMenuID, TRUE, 0);
    gBartender->AddMenu(CAbstractText::kSizeMenuID, TRUE, 0);
    gBartender->AddMenu(12, TRUE, 0);  // the test's menu of the other text commands
    for (SInt16 menu : {10, 11, 12}) gBartender->SetUnchecking(menu, TRUE);
    auto enabled = [](SInt32 cmd) {
        SInt16 menuID = 0, item = 0;
        OpaqueMenuRef* menu = nullptr;
        gBartender->FindMenuItem(cmd, &menuID, &menu, &item);
        return menu && item > 0 && menu->items[size_t(item) - 1].enabled;
    };
    auto marked = [](SInt32 cmd) {
        SInt16 menuID = 0, item = 0;
        OpaqueMenuRef* menu = nullptr;
        gBartender->FindMenuItem(cmd, &menuID, &menu, &item);
        return menu && item > 0 && menu->items[size_t(item) - 1].mark == kMenuCheckMark;
    };
    auto update = [](CEditText* pane) {
        pane->BecomeGopher(TRUE);
        gBartender->UpdateAllMenus();
    };
    CEditText* pane = NewPane();
    SetText(pane, "some text");
    pane->Specify(FALSE, TRUE, FALSE);
    pane->SetSelection(2, 2, FALSE);
    PutClipText("x");
    update(pane);
    EXPECT_TRUE(enabled(CAbstractText::cmdSelectAll));
    EXPECT_FALSE(enabled(CAbstractText::cmdCopy));
    EXPECT_FALSE(enabled(CAbstractText::cmdPaste));
    pane->SetSelection(0, 4, FALSE);
    update(pane);
    EXPECT_TRUE(enabled(CAbstractText::cmdCopy));
    EXPECT_FALSE(enabled(CAbstractText::cmdCut));
    EXPECT_FALSE(enabled(CAbstractText::cmdClear));

    pane->Specify(TRUE, TRUE, TRUE);
    update(pane);
    EXPECT_TRUE(enabled(CAbstractText::cmdCut));
    EXPECT_TRUE(enabled(CAbstractText::cmdClear));
    EXPECT_TRUE(enabled(CAbstractText::cmdPaste));
    const SInt32 sans = -(10 * 65536 + 1), mono = -(10 * 65536 + 3), size12 = -(11 * 65536 + 3),
                 size24 = -(11 * 65536 + 6);
    EXPECT_TRUE(enabled(mono));
    EXPECT_TRUE(marked(sans));
    EXPECT_TRUE(marked(size12));
    EXPECT_TRUE(marked(CAbstractText::cmdPlain));
    EXPECT_TRUE(marked(CAbstractText::cmdAlignLeft));
    EXPECT_TRUE(marked(CAbstractText::cmdSingleSpace));

    for (SInt32 cmd : {mono, size24, SInt32(CAbstractText::cmdBold), SInt32(CAbstractText::cmdItalic),
                       SInt32(CAbstractText::cmdAlignCenter)})
        pane->DoCommand(cmd);
    update(pane);
    EXPECT_TRUE(marked(mono));
    EXPECT_FALSE(marked(sans));
    EXPECT_TRUE(marked(size24));
    EXPECT_FALSE(marked(size12));
    EXPECT_FALSE(marked(CAbstractText::cmdPlain));
    EXPECT_TRUE(marked(CAbstractText::cmdBold));
    EXPECT_TRUE(marked(CAbstractText::cmdItalic));
    EXPECT_TRUE(marked(CAbstractText::cmdAlignCenter));
    EXPECT_FALSE(marked(CAbstractText::cmdAlignLeft));
    EXPECT_EQ(pane->GetHeight(0, 1), 31);  // size 24
}

// Spacing adds half a line or a whole one to every line; the font's
// ascent grows by as much.
TEST_F(GUIEditText, SpacingCommandsRaiseEveryLine) {
    CEditText* pane = NewPane();
    SetText(pane, "a\rb");
    struct Case {
        SInt32 cmd;
        SInt32 height;
    } cases[] = {{CAbstractText::cmdOneAndHalfSpace, 24}, {CAbstractText::cmdDoubleSpace, 32},
                 {CAbstractText::cmdSingleSpace, 16}};
    for (const Case& c : cases) {
        pane->DoCommand(c.cmd);
        EXPECT_EQ(pane->GetSpacingCmd(), c.cmd);
        EXPECT_EQ(pane->GetHeight(0, 1), c.height) << c.cmd;
        EXPECT_EQ(pane->GetHeight(0, 2), 2 * c.height) << c.cmd;
    }
    // Undo gives the spacing before back.
    pane->DoCommand(CAbstractText::cmdDoubleSpace);
    keeper->UndoOrRedo();
    EXPECT_EQ(pane->GetSpacingCmd(), CAbstractText::cmdSingleSpace);
    EXPECT_EQ(pane->GetHeight(0, 1), 16);
    keeper->UndoOrRedo();
    EXPECT_EQ(pane->GetHeight(0, 1), 32);
}

// Bold toggles: a second Bold takes it off, and Undo of a Bold puts back
// the face before it; Undo of Plain gives the whole face back.
TEST_F(GUIEditText, FaceCommandsToggleAndUndoRestoresTheFace) {
    CEditText* pane = NewPane();
    SetText(pane, "text");
    auto face = [&] {
        XTextStyle style;
        pane->GetCharStyle(0, &style);
        return style.face;
    };
    pane->DoCommand(CAbstractText::cmdBold);
    EXPECT_EQ(face(), 1);
    pane->DoCommand(CAbstractText::cmdBold);
    EXPECT_EQ(face(), 0);
    keeper->UndoOrRedo();
    EXPECT_EQ(face(), 1);
    keeper->UndoOrRedo();
    EXPECT_EQ(face(), 0);

    pane->DoCommand(CAbstractText::cmdBold);
    pane->DoCommand(CAbstractText::cmdUnderline);
    EXPECT_EQ(face(), 5);
    pane->DoCommand(CAbstractText::cmdPlain);
    EXPECT_EQ(face(), 0);
    keeper->UndoOrRedo();
    EXPECT_EQ(face(), 5);
    keeper->UndoOrRedo();
    EXPECT_EQ(face(), 0);
}

// A click that leaves a read-only pane without a selection gives the
// keyboard back to the supervisor; the click's mouse-up is recorded.
TEST_F(GUIEditText, AClickWithoutASelectionInAReadOnlyPaneHandsTheKeyboardBack) {
    CEditText* pane = NewPane();
    SetText(pane, "read only");
    pane->Specify(FALSE, TRUE, FALSE);
    ASSERT_TRUE(pane->BecomeGopher(TRUE));
    gLastMouseUp = EventRecord{};
    pane->DoClick(Point{5, 10}, 0, 0);
    EXPECT_EQ(gGopher, keeper);
    EXPECT_EQ(gLastMouseUp.what, mouseUp);

    // An editable one keeps it.
    pane->Specify(TRUE, TRUE, FALSE);
    ASSERT_TRUE(pane->BecomeGopher(TRUE));
    pane->DoClick(Point{5, 10}, 0, 0);
    EXPECT_EQ(gGopher, pane);
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(1), SInt32(1)));
    // Shift extends from the far end of the selection.
    pane->DoClick(Point{5, 40}, shiftKey, 0);
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(1), SInt32(6)));
}

// Without a scroll pane, End does nothing; with whole lines the frame
// holds whole lines only.
TEST_F(GUIEditText, WholeLinesCutTheFrameToALineAndEndNeedsAScrollPane) {
    CEditText* pane = NewPane(200, 90);
    LongRect frame;
    pane->GetFrame(&frame);
    EXPECT_EQ(frame.bottom - frame.top, 80);
    pane->SetWholeLines(FALSE);
    pane->GetFrame(&frame);
    EXPECT_EQ(frame.bottom - frame.top, 90);
    SetText(pane, std::string(40, '\r'));
    LongPt before;
    pane->GetPosition(&before);
    Key(pane, 0, 0x77);
    LongPt after;
    pane->GetPosition(&after);
    EXPECT_EQ(after.v, before.v);
    EXPECT_EQ(Text(pane), std::string(40, '\r'));
}

// Scroll steps: twice the widest character across and a line down, unless
// the panorama has steps or scales of its own.
TEST_F(GUIEditText, StepsAreTwoCharactersAndALine) {
    CEditText* pane = NewPane();
    SInt16 h = 0, v = 0;
    pane->GetSteps(&h, &v);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(v, 16);
    pane->DoCommand(CAbstractText::cmdDoubleSpace);
    pane->GetSteps(&h, &v);
    EXPECT_EQ(v, 32);
    pane->SetScales(2, 2);
    pane->GetSteps(&h, &v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 1);
}

// The caret follows the selection out of the frame: a caret below it
// brings its line to the bottom.
TEST_F(GUIEditText, TypingBelowTheFrameScrollsTheCaretIntoView) {
    CEditText* pane = NewPane(200, 96);
    SetText(pane, std::string(20, '\r'));
    pane->SetSelection(20, 20, FALSE);
    Type(pane, "x");
    LongPt position;
    pane->GetPosition(&position);
    // Line 20 of 21 ends at 21 * 16; the frame is 96 high.
    EXPECT_EQ(position.v, 21 * 16 - 96);
    pane->SetSelection(0, 0, FALSE);
    pane->ScrollToSelection();
    pane->GetPosition(&position);
    EXPECT_EQ(position.v, 0);

    // Far past what 16-bit coordinates reach, points and offsets still
    // agree.
    SetText(pane, std::string(3000, '\r') + "end");
    pane->SetSelection(3001, 3001, FALSE);
    pane->ScrollToSelection();
    pane->GetPosition(&position);
    EXPECT_EQ(position.v, 3001 * 16 - 96);
    LongPt point;
    pane->GetCharPoint(3001, &point);
    EXPECT_EQ(point.v, 3000 * 16 + 12);
    EXPECT_EQ(point.h, 7);
    EXPECT_EQ(pane->GetCharOffset(&point), 3001);
}

}  // namespace

// In a scroll pane, Page Down and Page Up scroll by the frame less the
// overlap, within the text, and leave text and selection alone.
TEST_F(GUIEditText, PageKeysScrollByAPageOfTheScrollPaneWithinTheText) {
    CScrollPane* sp = New<CScrollPane>([&](CScrollPane* s) {
        s->IScrollPane(nullptr, keeper, 200, 96, 0, 0, sizingFollowLeft, sizingFollowTop);
    });
    panes.push_back(sp);  // with the text inside it
    CEditText* pane = New<CEditText>([&](CEditText* p) {
        p->IEditText(sp, keeper, 200, 96, 0, 0, sizingFollowLeft, sizingFollowTop, 0);
    });
    sp->InstallPanorama(pane);
    SetText(pane, std::string(40, '\r') + "x");  // 41 lines of 16: 656 high
    pane->SetSelection(3, 3, FALSE);
    sp->SetOverlaps(1, 16);
    const struct {
        UInt8 keyCode;
        SInt32 v;
    } keys[] = {{0x79, 80},  {0x79, 160}, {0x74, 80},  {0x74, 0},   {0x74, 0},   {0x79, 80},  {0x79, 160},
                {0x79, 240}, {0x79, 320}, {0x79, 400}, {0x79, 480}, {0x79, 560}, {0x79, 560}};
    for (const auto& k : keys) {
        Key(pane, 0, k.keyCode);
        LongPt position;
        pane->GetPosition(&position);
        EXPECT_EQ(position.v, k.v) << int(k.keyCode);
    }
    EXPECT_EQ(Text(pane), std::string(40, '\r') + "x");
    EXPECT_EQ(Selection(pane), std::make_pair(SInt32(3), SInt32(3)));
}

namespace {

template <class Base>
class EditTextFlags : public Base {
public:
    UInt32 Flags() const { return this->textFlags; }

protected:
    ~EditTextFlags() override = default;
};

constexpr ResType kEditTemplateType = FourCC("Etst");

}  // namespace

// Text panes from their templates: the line width, whole lines and
// horizontal scrolling from the options, editable and stylable only when
// the view part lets the pane take clicks; a styled text keeps lines of
// their own heights and never frames whole lines.
TEST_F(GUIEditText, TextPanesAreMadeFromTheirTemplates) {
    using tqtest::TemplateField;
    struct Case {
        const char* what;
        bool styled;
        SInt16 clicks, lineWidth, options, editable, stylable;
        UInt32 flags;
        const char* typed;
    } cases[] = {
        {"edit text", false, 1, 150, 0x300, 0, 1,
         CAbstractText::kFixedLineHeights | CAbstractText::kWholeLines | CAbstractText::kHorizontalScroll |
             CAbstractText::kStylable,
         ""},
        {"edit text taking no clicks", false, 0, 0, 0, 1, 1, CAbstractText::kFixedLineHeights, ""},
        {"style text", true, 1, -1, 0x100, 1, 0, CAbstractText::kEditable, "ab"},
    };
    SInt16 id = 3001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tqtest::TemplateResource resource(
            kEditTemplateType, id,
            tqtest::MakeTemplate(CAbstractText::kTextTemplateLength,
                                 {{0, 2, 1}, {2, 2, 1}, {4, 2, c.clicks}, {6, 2, 200}, {8, 2, 100},
                                  {26, 2, 100}, {28, 2, 200}, {30, 2, 1}, {32, 2, 1}, {38, 2, c.lineWidth},
                                  {40, 2, c.options}, {42, 2, c.editable}, {44, 2, c.stylable}}));
        CAbstractText* pane;
        UInt32 flags;
        if (c.styled) {
            auto* p = New<EditTextFlags<CStyleText>>(&CView::IViewRes, kEditTemplateType, id, nullptr, keeper);
            flags = p->Flags();
            pane = p;
        } else {
            auto* p = New<EditTextFlags<CEditText>>(&CView::IViewRes, kEditTemplateType, id, nullptr, keeper);
            flags = p->Flags();
            pane = p;
        }
        panes.push_back(pane);
        ++id;
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(pane->GetLineWidth(), c.lineWidth);
        EXPECT_EQ(pane->GetWantsClicks(), c.clicks != 0);
        Type(pane, "ab");
        EXPECT_EQ(Text(pane), c.typed);
    }
    // Short of the text pane's part by a byte: refused.
    const std::vector<unsigned char> shortTemplate(CAbstractText::kTextTemplateLength - 1, 0);
    EXPECT_EQ(CodeOf([&] {
                  New<CEditText>(&CEditText::IViewTemp, nullptr, keeper,
                                 RViewTemplate(shortTemplate.data(), SInt32(shortTemplate.size())));
              }),
              kErrParam);
}
