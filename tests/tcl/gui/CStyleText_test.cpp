// The multi-style pane: styles on the selection, line heights of their own,
// single spacing whatever is asked, and edits whose undo brings the
// characters back in their styles, through the clipboard as well; the
// clipboard window that shows styled text.
#include "CStyleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPrinter.h"
#include "CScrollPane.h"
#include "CStyleTEClipboard.h"
#include "CStyleTEEditTask.h"
#include "CWindow.h"
#include "XTextStyleScrap.h"
#include "support/TextPanes.h"

namespace {

using guitest::TextPaneTest;

constexpr RGBColor kStyleTestRed = {0xFFFF, 0, 0};

class GUIStyleText : public TextPaneTest {
protected:
    CStyleText* NewStyled(SInt16 lineWidth = 0) {
        auto* pane = New<CStyleText>([&](CStyleText* p) {
            p->IStyleText(nullptr, keeper, 200, 100, 0, 0, sizingFollowLeft, sizingFollowTop, lineWidth);
        });
        panes.push_back(pane);
        return pane;
    }
    // "abcdef" with "cd" bold and red.
    CStyleText* NewMarked() {
        CStyleText* pane = NewStyled();
        SetText(pane, "abcdef");
        pane->SetSelection(2, 4, FALSE);
        pane->SetFontStyle(1);
        pane->SetFontColor(&kStyleTestRed);
        return pane;
    }
    static XTextStyle StyleAt(CStyleText* pane, SInt32 offset) {
        XTextStyle style;
        pane->GetCharStyle(offset, &style);
        return style;
    }
    static bool Marked(CStyleText* pane, SInt32 offset) {
        XTextStyle s = StyleAt(pane, offset);
        return s.face == 1 && s.color.red == 0xFFFF && s.color.green == 0;
    }
    // Which characters are bold and red, as "..xx..".
    static std::string Marks(CStyleText* pane) {
        std::string marks;
        for (SInt32 i = 0; i < pane->GetLength(); ++i) marks += Marked(pane, i) ? 'x' : '.';
        return marks;
    }
};

// Backspacing over characters from before the run, then Undo: they come
// back in their own styles, with or without typing first.
TEST_F(GUIStyleText, UndoOfBackspacesRestoresTheCharactersWithTheirStyles) {
    for (const char* typed : {"", "X"}) {
        CStyleText* pane = NewMarked();
        ASSERT_EQ(Marks(pane), "..xx..");
        pane->SetSelection(4, 4, FALSE);
        pane->SelectionChanged();
        Type(pane, typed);
        for (int i = 0; i < 2 + int(strlen(typed)); ++i) Backspace(pane);
        ASSERT_EQ(Text(pane), "abef") << typed;
        keeper->UndoOrRedo();
        EXPECT_EQ(Text(pane), "abcdef") << typed;
        EXPECT_EQ(Marks(pane), "..xx..") << typed;
        keeper->UndoOrRedo();
        EXPECT_EQ(Text(pane), "abef") << typed;
        EXPECT_EQ(Marks(pane), "....") << typed;
    }
    // Forward deletes bring theirs along as well.
    CStyleText* pane = NewMarked();
    pane->SetSelection(1, 1, FALSE);
    ForwardDelete(pane);
    ForwardDelete(pane);
    ForwardDelete(pane);
    ASSERT_EQ(Text(pane), "aef");
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(pane), "abcdef");
    EXPECT_EQ(Marks(pane), "..xx..");
}

// Styles apply to the selection, lines take the height of their tallest
// run, and a style command is undone on the characters it changed.
TEST_F(GUIStyleText, StyleCommandsChangeTheSelectionAndAreUndone) {
    gBartender->AddMenu(CAbstractText::kSizeMenuID, TRUE, 0);
    CStyleText* pane = NewStyled();
    SetText(pane, "ab\rcd");
    pane->SetSelection(1, 2, FALSE);
    const SInt32 size24 = -(11 * 65536 + 6);
    pane->DoCommand(size24);
    EXPECT_EQ(StyleAt(pane, 0).size, 12);
    EXPECT_EQ(StyleAt(pane, 1).size, 24);
    EXPECT_EQ(pane->Get1Height(1), 31);
    EXPECT_EQ(pane->Get1Height(2), 16);
    pane->DoCommand(CAbstractText::cmdItalic);
    EXPECT_EQ(StyleAt(pane, 1).face, 2);
    EXPECT_EQ(StyleAt(pane, 0).face, 0);
    keeper->UndoOrRedo();
    EXPECT_EQ(StyleAt(pane, 1).face, 0);
    keeper->UndoOrRedo();
    EXPECT_EQ(StyleAt(pane, 1).face, 2);

    // Whatever spacing is asked, lines stay single.
    pane->DoCommand(CAbstractText::cmdDoubleSpace);
    EXPECT_EQ(pane->GetSpacingCmd(), CAbstractText::cmdSingleSpace);
    EXPECT_EQ(pane->Get1Height(2), 16);
}

// Cut and Paste carry the styles through the system clipboard: pasted in
// another pane, the characters keep them; Undo of Cut puts them back.
TEST_F(GUIStyleText, CutAndPasteCarryTheStylesThroughTheClipboard) {
    PutClipText("earlier");
    CStyleText* from = NewMarked();
    from->SetSelection(1, 5, FALSE);
    from->DoCommand(CAbstractText::cmdCut);
    EXPECT_EQ(Text(from), "af");
    EXPECT_EQ(ClipText(), "bcde");
    EXPECT_TRUE(gClipboard->DataExists(FourCC("styl")));

    CStyleText* to = NewStyled();
    SetText(to, "[]");
    to->SetSelection(1, 1, FALSE);
    to->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(to), "[bcde]");
    EXPECT_EQ(Marks(to), "..xx..");

    keeper->UndoOrRedo();  // the paste
    EXPECT_EQ(Text(to), "[]");
    // The cut's task went when the paste came; cut again and undo it.
    from->SetSelection(0, 1, FALSE);
    SetText(from, "abcdef");
    from->SetSelection(2, 4, FALSE);
    from->SetFontStyle(1);
    from->SetSelection(1, 5, FALSE);
    from->DoCommand(CAbstractText::cmdCut);
    keeper->UndoOrRedo();
    EXPECT_EQ(Text(from), "abcdef");
    EXPECT_EQ(StyleAt(from, 2).face, 1);
    EXPECT_EQ(StyleAt(from, 4).face, 0);
    EXPECT_EQ(ClipText(), "bcde");
}

// Style data that does not fit the clipboard's text is passed over: the
// text pastes plain.
TEST_F(GUIStyleText, StyleDataThatDoesNotFitTheTextIsPassedOver) {
    PutClipText("xyz");
    XTextStyleRun run;
    run.start = 0;
    run.style.face = 1;
    std::vector<XTextStyleRun> runs = {run, run};
    runs[1].start = 10;  // past the text
    std::vector<UInt8> bytes = XTextStyleScrap::Write(runs);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    gClipboard->PutData(FourCC("styl"), h, FALSE);
    XForgetHandle(&h);
    CStyleText* pane = NewStyled();
    pane->DoCommand(CAbstractText::cmdPaste);
    EXPECT_EQ(Text(pane), "xyz");
    EXPECT_EQ(StyleAt(pane, 1).face, 0);
}

// A printer with a page 500 x 40 points that prints nothing.
class ShortPagePrinter : public CPrinter {
public:
    void GetPageSize(SInt16* width, SInt16* height, Boolean) override {
        *width = 500;
        *height = 40;
    }

protected:
    ~ShortPagePrinter() override = default;
};

// Pages end at whole lines: with lines of their own heights a line that
// does not fit whole starts the next page at its top; with one line height
// the page is cut to a whole number of lines.
TEST_F(GUIStyleText, PagesBreakBetweenLines) {
    auto* printer = New<ShortPagePrinter>(&ShortPagePrinter::IPrinterGrid);
    auto tops = [&] {
        SInt16 columns = 0, rows = 0;
        printer->GetStripCount(&columns, &rows);
        std::vector<std::pair<SInt32, SInt32>> pages;
        for (SInt16 page = 1; page <= rows; ++page) {
            LongRect area;
            printer->GetPageArea(page, &area);
            pages.push_back({area.top, area.bottom - area.top});
        }
        return pages;
    };
    using Pages = std::vector<std::pair<SInt32, SInt32>>;
    CStyleText* styled = NewStyled();
    SetText(styled, "a\rb\rc\rd");
    styled->SetSelection(2, 3, FALSE);
    styled->SetFontSize(24);  // line 2 is 31 high, the others 16
    styled->Paginate(printer, 500, 40);
    EXPECT_EQ(tops(), (Pages{{0, 16}, {16, 31}, {47, 40}}));

    CEditText* plain = NewPane();
    SetText(plain, "a\rb\rc\rd\re");
    plain->Paginate(printer, 500, 40);
    EXPECT_EQ(tops(), (Pages{{0, 32}, {32, 32}, {64, 32}}));
    printer->Dispose();
}

class StyleClipboardApp : public CApplication {
protected:
    ~StyleClipboardApp() override = default;
    void MakeClipboard() override {
        gClipboard = New<CStyleTEClipboard>(&CStyleTEClipboard::IStyleTEClipboard, static_cast<CDirectorOwner*>(this),
                                            Boolean(TRUE));
    }
};

// The clipboard window shows text in a read-only pane 2 pixels in from
// the scroll pane's inside: a styled pane when style data comes with the
// text, a plain one otherwise.
TEST(GUIStyleTEClipboard, TheWindowShowsStyledTextOnlyWithStyleData) {
    qttest::Source();
    FixedTextMetrics metrics;
    XTextMetrics* saved = CEditText::SetTextMetrics(&metrics);
    auto* app = New<StyleClipboardApp>(&StyleClipboardApp::IApplication, FourCC("TQsc"));
    Handle text = XNewHandle("plain", 5);
    gClipboard->PutData(FourCC("TEXT"), text, TRUE);
    XForgetHandle(&text);
    app->DoCommand(CApplication::cmdShowClipboard);
    auto* plain = dynamic_cast<CEditText*>(gClipboard->GetClipView());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CStyleText*>(plain), nullptr);
    Boolean editable, selectable, stylable;
    plain->GetSpecification(&editable, &selectable, &stylable);
    EXPECT_FALSE(editable || selectable || stylable);
    Handle shown = plain->GetTextHandle();
    EXPECT_EQ(std::string(*shown, size_t(XGetHandleSize(shown))), "plain");
    LongRect inside, frame;
    gClipboard->GetScrollPane()->GetInterior(&inside);
    plain->GetFrame(&frame);
    plain->FrameToEnclR(&frame);
    EXPECT_EQ(frame.left, inside.left + 2);
    EXPECT_EQ(frame.top, inside.top + 2);
    EXPECT_EQ(frame.right, inside.right - 2);
    EXPECT_EQ(gClipboard->GetScrollPane()->GetPanorama(), plain);

    XTextStyleRun bold;
    bold.style.face = 1;
    std::vector<UInt8> styl = XTextStyleScrap::Write({bold});
    text = XNewHandle("bold", 4);
    Handle styles = XNewHandle(styl.data(), SInt32(styl.size()));
    gClipboard->PutData(FourCC("TEXT"), text, TRUE);
    gClipboard->PutData(FourCC("styl"), styles, FALSE);
    XForgetHandle(&text);
    XForgetHandle(&styles);
    auto* styled = dynamic_cast<CStyleText*>(gClipboard->GetClipView());
    ASSERT_NE(styled, nullptr);
    XTextStyle style;
    styled->GetCharStyle(1, &style);
    EXPECT_EQ(style.face, 1);
    EXPECT_EQ(styled->GetLength(), 4);
    CObject::ForgetCObject(&app);
    CEditText::SetTextMetrics(saved);
    CView::ForceNextPrepare();
}

}  // namespace
