// Help text: markup loaded with its anchors, resources, size and the
// text's own behaviour, measured by the fixed-width fake font (7 pixels a
// byte; size 9 lines 12 high); then clicks on anchors in a window, whose
// URLs go to a recorder standing in for the system's URL opener.
#include "CGenericHelpText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CAnchorDef.h"
#include "CAnchorList.h"
#include "CDesktop.h"
#include "CScrollPane.h"
#include "CSwitchboard.h"
#include "RDragReference.h"
#include "TestSupport.h"
#include "XDrag.h"
#include "XLauncher.h"
#include "support/PaneWindow.h"
#include "support/TextPanes.h"

namespace {

using guitest::TextPaneTest;
using tqtest::MakeP;
using tqtest::P;

constexpr UInt32 kHelpRset = 0x52736574;  // 'Rset'
constexpr SInt32 kHelpAnchorCmd = 5000;

// "Press Reset or here.": "Reset" a key anchor, "here" a URL anchor.
const std::string kHelpMarkup =
    "Press \xB2" "2U#Rset\xB3" "Reset\xB2P0\xB3 or \xB2U=http://x.example/\xB3here\xB2P\xB3.";

class GUIHelpText : public TextPaneTest {
protected:
    void SetUp() override {
        TextPaneTest::SetUp();
        window = std::make_unique<guitest::PaneWindow>(200, 200);
        help = New<CGenericHelpText>([&](CGenericHelpText* p) {
            p->IGenericHelpText(window->top, keeper, 180, 100, 10, 10, sizingFollowLeft, sizingFollowTop, 0);
        });
        XLauncher::SetProgramPath("xdg-open", opener.Program());
    }
    void TearDown() override {
        XLauncher::SetProgramPath("xdg-open", "");
        CObject::ForgetCObject(&help);
        window.reset();
        TextPaneTest::TearDown();
    }

    void Load(const std::string& markup, Boolean styled = TRUE) {
        help->LoadTextFromStr255(MakeP(markup).data(), styled);
    }
    // The middle of the character at offset, in window coordinates.
    Point WindowPointOf(SInt32 offset) {
        LongPt frame;
        help->GetCharPoint(offset, &frame);
        frame.h += 3;
        frame.v -= 3;
        Point where;
        help->FrameToWind(&frame, &where);
        return where;
    }
    // A click at the character at offset, the mouse let go at the step
    // given, after moving it to release (window coordinates) when asked.
    void ClickAnchor(SInt32 offset, const Point* release = nullptr) {
        Point down = WindowPointOf(offset);
        guitest::HeldMouse mouse;
        mouse.mouse = window->Global(down.h, down.v);
        mouse.onStep = [&](int step) {
            if (release && step == 1) mouse.mouse = window->Global(release->h, release->v);
            if (step == (release ? 2 : 1)) mouse.Release();
        };
        window->Click(down.h, down.v);
    }
    // What a URL opener was given, once it ran; empty after 120 s (a bound
    // that only ends a failing wait).
    static std::vector<std::string> OpenedURL(const tqtest::ArgumentRecorder& recorder) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end) {
            XLauncher::Reap();
            std::vector<std::string> args = recorder.Arguments();
            if (!args.empty()) return args;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    std::unique_ptr<guitest::PaneWindow> window;
    CGenericHelpText* help = nullptr;
    tqtest::ArgumentRecorder opener;
};

}  // namespace

// Markup gives the visible text, the underlined anchor runs and the anchor
// list; unstyled, the runs go and the list stays. The caller's text is
// left as it was.
TEST_F(GUIHelpText, MarkupLoadsTheTextItsStylesAndItsAnchors) {
    Handle markup = XNewHandle(kHelpMarkup.data(), SInt32(kHelpMarkup.size()));
    help->LoadTextFromHandle(markup, TRUE);
    EXPECT_EQ(std::string(*markup, size_t(XGetHandleSize(markup))), kHelpMarkup);
    XDisposeHandle(markup);
    EXPECT_EQ(Text(help), "Press Reset or here.");

    XTextStyle style;
    help->GetCharStyle(6, &style);
    EXPECT_EQ(style.font, 4);
    EXPECT_EQ(style.size, 9);
    EXPECT_EQ(style.face, underline);
    EXPECT_EQ(style.color.blue, 65535);
    help->GetCharStyle(11, &style);
    EXPECT_EQ(style.face, 0);
    EXPECT_EQ(style.color.blue, 0);

    struct Case {
        SInt32 offset;
        Boolean found;
        SInt32 start, end;
    } cases[] = {
        {8, TRUE, 6, 11}, {6, TRUE, 6, 11}, {10, TRUE, 6, 11}, {16, TRUE, 15, 19},
        {2, TRUE, 2, 2},  // no anchor there: an empty run
        {20, FALSE, 0, 0}, {-1, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SInt32 start = 0, end = 0;
        EXPECT_EQ(help->FindAnchor(c.offset, &start, &end), c.found) << c.offset;
        if (!c.found) continue;
        EXPECT_EQ(start, c.start) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
    }
    EXPECT_EQ(help->FindAnchorKey(6), kHelpRset);
    Str255 url;
    EXPECT_TRUE(help->FindAnchorURL(15, url));
    EXPECT_EQ(P(url), "http://x.example/");
    EXPECT_FALSE(help->FindAnchorURL(6, url));
    EXPECT_EQ(P(url), "");
    EXPECT_EQ(help->FindAnchorHelpIndex(15), 5);
    help->GetTextRange(url, 6, 11);
    EXPECT_EQ(P(url), "Reset");
    help->GetTextRange(url, 15, 1000);
    EXPECT_EQ(P(url), "here.");

    Load(kHelpMarkup, FALSE);
    EXPECT_EQ(Text(help), "Press Reset or here.");
    EXPECT_FALSE(help->CharInAnchor(8));
    EXPECT_EQ(help->FindAnchorKey(6), kHelpRset);

    // Too long for a text pane: refused, text and anchors kept.
    const std::string tooLong = "\xB2#Zzzz\xB3" + std::string(32001, 'a');
    Handle big = XNewHandle(tooLong.data(), SInt32(tooLong.size()));
    EXPECT_EQ(CodeOf([&] { help->LoadTextFromHandle(big, TRUE); }), kErrParam);
    XDisposeHandle(big);
    EXPECT_EQ(Text(help), "Press Reset or here.");
    EXPECT_EQ(help->FindAnchorKey(6), kHelpRset);
    EXPECT_EQ(help->FindAnchorKey(0), 0u);
}

// The short form fills its enclosure less 2 pixels a side; both forms are
// read-only, selectable and not stylable.
TEST_F(GUIHelpText, TheShortFormFillsItsEnclosureLessTwoPixels) {
    auto* filled = New<CGenericHelpText>([&](CGenericHelpText* p) {
        p->IGenericHelpText(window->top, keeper);
    });
    SInt16 width = 0, height = 0;
    filled->GetLengths(&width, &height);
    EXPECT_EQ(width, 196);
    EXPECT_EQ(height, 196);
    EXPECT_EQ(filled->GetHEncl(), 2);
    EXPECT_EQ(filled->GetVEncl(), 2);
    for (CGenericHelpText* pane : {filled, help}) {
        Boolean editable = TRUE, selectable = FALSE, stylable = TRUE;
        pane->GetSpecification(&editable, &selectable, &stylable);
        EXPECT_FALSE(editable);
        EXPECT_TRUE(selectable);
        EXPECT_FALSE(stylable);
    }
    filled->Dispose();
}

// A text resource comes with its style resource and without anchors; a
// missing one throws -192; clearing hands the keyboard back.
TEST_F(GUIHelpText, ResourcesLoadWithTheirStylesAndClearingHandsTheKeyboardBack) {
    Load(kHelpMarkup);
    help->LoadTextFromResource(300);
    EXPECT_EQ(Text(help), "Plain bold");
    XTextStyle style;
    help->GetCharStyle(7, &style);
    EXPECT_EQ(style.face, bold);
    help->GetCharStyle(2, &style);
    EXPECT_EQ(style.face, 0);
    EXPECT_EQ(help->FindAnchorKey(6), 0u);
    EXPECT_EQ(Selection(help), (std::pair<SInt32, SInt32>{0, 0}));
    EXPECT_EQ(CodeOf([&] { help->LoadTextFromResource(301); }), kErrResNotFound);
    EXPECT_EQ(Text(help), "Plain bold");

    help->BecomeGopher(TRUE);
    ASSERT_EQ(gGopher, help);
    help->ClearText();
    EXPECT_EQ(help->GetLength(), 0);
    EXPECT_EQ(gGopher, keeper);
}

// The size is the widest line's and all lines' height; keys go to the
// supervisor; the text is never selected whole and hides an empty
// selection.
TEST_F(GUIHelpText, SizeKeysAndSelection) {
    Load("ab\rabcd\r\xB2+\xB3x");
    SInt16 width = 0, height = 0;
    help->CalculateSize(&width, &height);
    EXPECT_EQ(width, 4 * 7);
    EXPECT_EQ(height, 12 + 12 + 16);

    Key(help, 'x');
    EXPECT_EQ(keeper->keys, std::vector<char>{'x'});
    EXPECT_EQ(Text(help), "ab\rabcd\rx");

    help->BecomeGopher(TRUE);
    help->SetSelection(1, 3, FALSE);
    EXPECT_TRUE(help->GetMacTE()->IsActive());
    help->SelectAll(FALSE);
    EXPECT_EQ(Selection(help), (std::pair<SInt32, SInt32>{1, 3}));
    help->SetSelection(2, 2, FALSE);
    EXPECT_FALSE(help->GetMacTE()->IsActive());
}

// A click on a key anchor with an anchor command sends the command, the
// key left as the last anchor; nothing is opened. Released outside the
// anchor, nothing happens at all.
TEST_F(GUIHelpText, AClickOnAKeyAnchorSendsTheAnchorCommandUnlessReleasedOutside) {
    Load(kHelpMarkup);
    help->SetAnchorCmd(kHelpAnchorCmd);
    Point outside = WindowPointOf(2);
    ClickAnchor(8, &outside);
    EXPECT_TRUE(keeper->commands.empty());
    EXPECT_EQ(help->GetLastAnchor(), 0u);

    ClickAnchor(8);
    EXPECT_EQ(keeper->commands, std::vector<SInt32>{kHelpAnchorCmd});
    EXPECT_EQ(help->GetLastAnchor(), kHelpRset);
    EXPECT_FALSE(opener.Ran());
}

// Without an anchor command a click opens: the URL anchor's URL; the URL
// string list 800 gives underlined words; words it lacks are opened as
// they stand. Each case is one click and the opener's one argument.
TEST_F(GUIHelpText, AnchorsOpenTheirURLTheirMappedURLOrTheirOwnWords) {
    struct Case {
        std::string markup;
        SInt32 offset;
        std::string url;
    } cases[] = {
        {kHelpMarkup, 16, "http://x.example/"},
        {"An \xB2U\xB3SNMP\xB2P\xB3 probe", 4, "https://www.rfc-editor.org/rfc/rfc1157"},
        {"\xB2U#Rset\xB3http://reset.example/\xB2P\xB3", 3, "http://reset.example/"},
    };
    for (const Case& c : cases) {
        tqtest::ArgumentRecorder recorder;
        XLauncher::SetProgramPath("xdg-open", recorder.Program());
        Load(c.markup);
        ClickAnchor(c.offset);
        EXPECT_EQ(OpenedURL(recorder), std::vector<std::string>{c.url}) << c.markup;
    }
    EXPECT_TRUE(keeper->commands.empty());
}

// Over an anchor the cursor may move within the anchor's area (one line
// high; across lines the rest of the first and the start of the last);
// elsewhere within 2 x 2 pixels. The text stands at (10, 10) of the
// window, 7 pixels a character, lines 12 high, 180 wide.
TEST_F(GUIHelpText, TheCursorRegionIsTheAnchorsArea) {
    RgnHandle rgn = NewRgn();
    const Point origin = window->Global(0, 0);
    // The region's bounds in window coordinates, as top, left, bottom, right.
    auto regionAt = [&](Point at) {
        help->AdjustCursor(at, rgn);
        Rect r;
        GetRegionBounds(rgn, &r);
        return std::vector<int>{r.top - origin.v, r.left - origin.h, r.bottom - origin.v, r.right - origin.h};
    };
    Load(kHelpMarkup);
    EXPECT_EQ(regionAt(WindowPointOf(8)), (std::vector<int>{10, 10 + 7 * 6, 22, 10 + 7 * 11}));
    EXPECT_EQ(regionAt(Point{15, 15}), (std::vector<int>{14, 14, 16, 16}));

    // 25 characters a line: "abc " ends the first line, "defghij" is the
    // second.
    Load("xxxxxxxxxxxxxxxxxx \xB2U\xB3" "abc defghij\xB2P\xB3");
    ASSERT_EQ(help->FindLine(23), 1);
    EXPECT_EQ(regionAt(WindowPointOf(20)), (std::vector<int>{10, 10, 34, 190}));
    EXPECT_FALSE(PtInRgn(Point{SInt16(origin.v + 15), SInt16(origin.h + 20)}, rgn));
    EXPECT_TRUE(PtInRgn(Point{SInt16(origin.v + 27), SInt16(origin.h + 20)}, rgn));
    EXPECT_TRUE(PtInRgn(Point{SInt16(origin.v + 15), SInt16(origin.h + 180)}, rgn));
    DisposeRgn(rgn);
}

// Menu anchors: the anchor under a point with its bounds, chosen when the
// button comes up inside it; leaving it ends the choice at once.
TEST_F(GUIHelpText, MenuAnchorsAreChosenByReleasingInsideThem) {
    Load(kHelpMarkup);
    Point at = WindowPointOf(8);
    LongPt frame;
    help->WindToFrame(at, &frame);
    Point drawing;
    help->FrameToQD(&frame, &drawing);
    Rect bounds = {0, 0, 0, 0};
    EXPECT_EQ(help->FindMenuAnchor(drawing, &bounds), 8);
    EXPECT_EQ(bounds.right - bounds.left, 5 * 7);
    EXPECT_EQ(bounds.bottom - bounds.top, 12);
    LongPt plainFrame;
    help->WindToFrame(WindowPointOf(2), &plainFrame);
    Point plain;
    help->FrameToQD(&plainFrame, &plain);
    EXPECT_EQ(help->FindMenuAnchor(plain, &bounds), 0);

    guitest::HeldMouse mouse;
    mouse.mouse = window->Global(at.h, at.v);
    mouse.onStep = [&](int step) {
        if (step == 2) mouse.Release();
    };
    EXPECT_EQ(help->ChooseMenuAnchor(drawing), 8);
    EXPECT_EQ(mouse.steps, 3);

    mouse.steps = 0;
    Point away = WindowPointOf(2);
    mouse.onStep = [&](int step) {
        if (step == 2) mouse.mouse = window->Global(away.h, away.v);
    };
    EXPECT_EQ(help->ChooseMenuAnchor(drawing), 0);
    EXPECT_EQ(mouse.steps, 2);
    EXPECT_ASSERTION(help->HiliteMenuAnchor(2, TRUE), "anchorStart < anchorEnd");
    RgnHandle rgn = NewRgn();
    EXPECT_ASSERTION(help->TrackAnchorDrag(6, rgn), "itsAnchorDef");
    DisposeRgn(rgn);
}

namespace {

// Says what an anchor is dragged as, and which key it was asked about.
class TestAnchorDef : public CAnchorDef {
public:
    void ITestAnchorDef() {}
    void GetAnchorDragData(UInt32 key, OSType* flavor, UInt32* value) override {
        askedKey = key;
        *flavor = FourCC("TQan");
        *value = 0x01020304;
    }
    UInt32 askedKey = 0;

protected:
    ~TestAnchorDef() override = default;
};

// Takes drags of the anchor flavour and keeps the bytes dropped.
class AnchorDropPane : public CPane {
public:
    void IAnchorDropPane(CWindow* window) {
        IPane(window, window, 100, 50, 0, 140, sizingFollowLeft, sizingFollowTop);
        Show();
    }
    Boolean DragWillAccept(DragReference drag) override { return RDragReference(drag).HasFlavor(1, FourCC("TQan")); }
    Boolean DragDropped(DragReference dragRef) override {
        RDragReference drag(dragRef);
        char bytes[8];
        SInt32 n = drag.GetFlavorData(1, FourCC("TQan"), bytes, sizeof bytes);
        dropped = tqtest::Hex(std::string(bytes, size_t(n)));
        return TRUE;
    }
    std::string dropped;

protected:
    ~AnchorDropPane() override = default;
};

}  // namespace

// With an anchor definition, pulling an anchor past the drag distance
// drags it: one item, the definition's flavour and 4-byte value for the
// anchor's key; the anchor is not clicked.
TEST_F(GUIHelpText, AnAnchorPulledAwayIsDraggedWithItsDefinitionsData) {
    // A document window (template 1) holding a help text and, below it, a
    // pane that takes the anchor's flavour.
    CWindow* docWindow = New<CWindow>(&CWindow::IWindow, SInt16(1), Boolean(FALSE), gDesktop,
                                      static_cast<CDirectorOwner*>(app));
    docWindow->ChangeSize(200, 200, FALSE);
    CObject::ForgetCObject(&help);
    help = New<CGenericHelpText>([&](CGenericHelpText* p) {
        p->IGenericHelpText(docWindow, keeper, 180, 100, 10, 10, sizingFollowLeft, sizingFollowTop, 0);
    });
    auto* target = New<AnchorDropPane>(&AnchorDropPane::IAnchorDropPane, docWindow);
    docWindow->Select();
    auto* canvas = static_cast<XCanvasWindow*>(docWindow->GetWindowPtr());
    ASSERT_TRUE(qttest::WaitExposed(canvas));

    Load(kHelpMarkup);
    help->SetAnchorCmd(kHelpAnchorCmd);
    auto* def = New<TestAnchorDef>(&TestAnchorDef::ITestAnchorDef);
    help->SetAnchorDef(def);
    std::vector<Boolean> answers;
    XSetDragExecHook([&](void* data) -> SInt32 {
        answers.push_back(qttest::DragEnter(canvas, data, 20, 160));
        answers.push_back(qttest::Drop(canvas, data, 20, 160));
        return answers.back() ? 1 : 0;
    });
    Point at = WindowPointOf(8);
    qttest::MovePointer(canvas, at.h, at.v);
    qttest::Press(canvas, qttest::kLeft, 0, at.h, at.v);
    Rect content = canvas->GetScreenBounds();
    gCurrentEvent = EventRecord{mouseDown, 0, 0, Point{SInt16(content.top + at.v), SInt16(content.left + at.h)}, 0};
    qttest::MovePointer(canvas, SInt16(at.h + XDragStartDistance() + 2), at.v);
    EXPECT_FALSE(help->TrackMouseInAnchor(8, TRUE));
    qttest::Release(canvas, qttest::kLeft, 0, at.h, at.v);
    XSetDragExecHook(nullptr);

    EXPECT_EQ(def->askedKey, kHelpRset);
    EXPECT_EQ(answers, (std::vector<Boolean>{TRUE, TRUE}));
    EXPECT_EQ(target->dropped, "01020304");
    EXPECT_TRUE(keeper->commands.empty());
    CObject::ForgetCObject(&help);
    docWindow->Dispose();
}

namespace {

// Tells the background its text is drawn on.
class BackgroundHelpText : public CGenericHelpText {
public:
    Boolean Background(RGBColor* color) { return BackgroundColor(color); }

protected:
    ~BackgroundHelpText() override = default;
};

}  // namespace

// The white-background option: off at first, a help text stands on what is
// behind it; on, the text and the scroll pane holding it are white, and off
// again both are as before.
TEST_F(GUIHelpText, TheWhiteBackgroundOptionWhitensTheTextAndItsScrollPane) {
    CScrollPane* sp = New<CScrollPane>([&](CScrollPane* s) {
        s->IScrollPane(window->top, keeper, 180, 70, 10, 120, sizingFollowLeft, sizingFollowTop);
    });
    // The window's top pane disposes of the scroll pane and its text.
    auto* text = New<BackgroundHelpText>(
        [&](BackgroundHelpText* t) { t->IGenericHelpText(static_cast<CView*>(sp), keeper); });
    sp->InstallPanorama(text);
    RGBColor color = {1, 2, 3};
    EXPECT_FALSE(text->GetWhiteBackgroundOption());
    EXPECT_FALSE(text->Background(&color));
    EXPECT_FALSE(sp->GetWhiteBackground());
    for (Boolean on : {TRUE, FALSE}) {
        text->SetWhiteBackgroundOption(on);
        EXPECT_EQ(text->GetWhiteBackgroundOption(), on);
        EXPECT_EQ(text->Background(&color), on);
        EXPECT_EQ(sp->GetWhiteBackground(), on);
        if (on) {
            EXPECT_TRUE(color.red == 0xFFFF && color.green == 0xFFFF && color.blue == 0xFFFF);
        }
    }
    // A help text outside a scroll pane takes the option alone.
    help->SetWhiteBackgroundOption(TRUE);
    EXPECT_TRUE(help->GetWhiteBackgroundOption());
}
