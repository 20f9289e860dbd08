// The number box and its mini arrows: the steps the arrows' commands make
// within the range and what goes on up the chain, clicks on the arrow
// halves (pressed, dragged off, released), and the dialog item read by
// the inspector while a modal dialog runs.
#include "CNumericBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CEditText.h"
#include "CGenericDLOGDirector.h"
#include "CMiniArrowPane.h"
#include "UInspectorViews.h"
#include "XCanvasWindow.h"
#include "XInspector.h"
#include "support/CommandLog.h"
#include "support/ModalScenario.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

// A number box 80 x 22 at (20, 10) of a white window; its arrows are the
// 13 pixels at the right, their halves split at 11.
struct NumberWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    enum : SInt16 { kLeft = 20, kTop = 10 };
    NumberWindow() : PaneWindow(140, 50) {
        box = New<CNumericBox>([&](CNumericBox* b) {
            b->INumericBox(top, log, 80, 22, kLeft, kTop, sizingFollowLeft, sizingFollowTop, 3, 10);
        });
        Whiten();
        Rect all = {0, 0, 50, 140};
        top->DrawAll(&all);
    }
    // Window points of the middle of each arrow.
    static Point Up() { return Point{SInt16(kTop + 5), SInt16(kLeft + 67 + 6)}; }
    static Point Down() { return Point{SInt16(kTop + 16), SInt16(kLeft + 67 + 6)}; }
    // Pressed at one window point, released at another; at the first step
    // of the tracking, the shade of the pressed point.
    int PressAndRelease(Point at, Point release) {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(release.h, release.v);
        int pressedShade = -1;
        mouse.onStep = [&](int step) {
            if (step == 1) pressedShade = Shade(at);
            mouse.Release();
        };
        Click(at.h, at.v);
        return pressedShade;
    }
    int Shade(Point p) { return PaneWindow::Shade(p.h, p.v); }
    CNumericBox* box;
};

}  // namespace

// The parts: a read-only right-aligned text box in a half-tone frame, and
// arrows of the full height at the right, sending the default commands
// to the box; the number starts at 0 in 0..100.
TEST(GUINumericBox, IsATextBoxWithArrowsAtItsRight) {
    NumberWindow w;
    CEditText* text = w.box->GetTextBox();
    CMiniArrowPane* arrows = w.box->GetArrowPane();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(arrows, nullptr);
    LongRect frame;
    Rect r;
    text->GetFrame(&frame);
    text->FrameToWindR(&frame, &r);
    EXPECT_TRUE((r.left == 21 && r.top == 11 && r.right == 21 + 62 && r.bottom == 11 + 20));
    arrows->GetFrame(&frame);
    arrows->FrameToWindR(&frame, &r);
    EXPECT_TRUE((r.left == 87 && r.top == 10 && r.right == 100 && r.bottom == 32));
    ASSERT_NE(text->GetBorder(), nullptr);
    EXPECT_EQ(text->GetBorder()->GetBorderFlags(), 79);
    EXPECT_EQ(text->GetAlignCmd(), CAbstractText::cmdAlignRight);
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(arrows->GetUpCmd(), CNumericBox::kDefaultUpCmd);
    EXPECT_EQ(arrows->GetDownCmd(), CNumericBox::kDefaultDownCmd);
    EXPECT_EQ(w.box->GetValue(), 0);
    EXPECT_EQ(w.box->GetMinimum(), 0);
    EXPECT_EQ(w.box->GetMaximum(), 100);
    w.box->SetValue(-42);
    EXPECT_EQ(text->GetInspectedText(), "-42");
    EXPECT_EQ(w.box->GetValue(), -42);
}

// A step is taken only within the range; the default commands stay with
// the box, its own commands also go on up the chain (at the ends too),
// and every other command goes up unchanged.
TEST(GUINumericBox, ArrowCommandsStepWithinTheRange) {
    struct Case {
        const char* name;
        SInt32 up, down, min, max, start, command, after;
        std::vector<SInt32> passedUp;
    } cases[] = {
        {"up", -2021, -2022, 0, 100, 50, -2021, 51, {}},
        {"up at the maximum", -2021, -2022, 0, 100, 100, -2021, 100, {}},
        {"down", -2021, -2022, 0, 100, 50, -2022, 49, {}},
        {"down at the minimum", -2021, -2022, -5, 5, -5, -2022, -5, {}},
        {"up past 32 bits", -2021, -2022, 0, 2147483647, 2147483647, -2021, 2147483647, {}},
        {"own up", 700, 701, 0, 100, 7, 700, 8, {700}},
        {"own up at the maximum", 700, 701, 0, 100, 100, 700, 100, {700}},
        {"own down", 700, 701, 0, 100, 7, 701, 6, {701}},
        {"another command", 700, 701, 0, 100, 7, 2, 7, {2}},
        {"a default command when it has its own", 700, 701, 0, 100, 7, -2021, 7, {-2021}},
    };
    for (const Case& c : cases) {
        NumberWindow w;
        w.box->SetClickCmds(c.up, c.down);
        w.box->SetValueRange(c.min, c.max);
        w.box->SetValue(c.start);
        w.box->DoCommand(c.command);
        EXPECT_EQ(w.box->GetValue(), c.after) << c.name;
        EXPECT_EQ(w.log->commands, c.passedUp) << c.name;
    }
}

// A press on an arrow fills it while held; released inside its half it
// steps the number, dragged off its half (onto the other arrow too) it
// does nothing; the arrow shows outlined again after.
TEST(GUINumericBox, ClicksOnTheArrowHalvesStepTheNumber) {
    NumberWindow w;
    w.box->SetValue(99);
    const Point up = NumberWindow::Up(), down = NumberWindow::Down();
    EXPECT_EQ(w.Shade(up), guitest::PaneWindow::kWhiteShade) << "outlined before";
    EXPECT_EQ(w.PressAndRelease(up, up), 0) << "filled while held";
    EXPECT_EQ(w.Shade(up), guitest::PaneWindow::kWhiteShade) << "outlined after";
    EXPECT_EQ(w.box->GetValue(), 100);
    w.PressAndRelease(up, up);
    EXPECT_EQ(w.box->GetValue(), 100) << "at the maximum";
    w.PressAndRelease(down, down);
    EXPECT_EQ(w.box->GetValue(), 99);
    w.PressAndRelease(down, up);
    w.PressAndRelease(up, Point{45, 130});
    EXPECT_EQ(w.box->GetValue(), 99) << "released outside the half";
    EXPECT_EQ(w.Shade(up), guitest::PaneWindow::kWhiteShade);
    EXPECT_TRUE(w.log->commands.empty());
    // Arrows of their own send their commands, and 0 sends nothing.
    CMiniArrowPane* arrows = New<CMiniArrowPane>([&](CMiniArrowPane* a) {
        a->IMiniArrowPane(w.top, w.log, 13, 22, 110, 10, sizingFollowLeft, sizingFollowTop);
    });
    arrows->SetClickCmds(0, 31);
    w.PressAndRelease(Point{16, 116}, Point{16, 116});
    w.PressAndRelease(Point{26, 116}, Point{26, 116});
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{31});
}

// A modal dialog with a number box: clicks on its up arrow stop at 100,
// which the inspector's item line shows; the down arrow steps it back.
TEST(GUINumericBox, TheDialogItemStopsAtItsMaximumAsTheInspectorShows) {
    class CounterDirector : public CGenericDLOGDirector {
    public:
        void DoCommand(SInt32 command) override {
            commands.push_back(command);
            CGenericDLOGDirector::DoCommand(command);
        }
        std::vector<SInt32> commands;

    protected:
        ~CounterDirector() override = default;
    };
    qttest::Source();
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQnb"));
    CounterDirector* director = nullptr;
    guitest::ModalScenario run;
    run.Window = [&]() -> CWindow* { return director ? director->GetWindow() : nullptr; };
    run.onTimeout = [&] {
        if (director && director->GetWindow()) director->DoCommand(CDialogDirector::cmdCancel);
    };
    auto itemLine = [&](SInt16 item) {
        std::string lines;
        UInspectorViews::AppendLines(&lines);
        const std::string tail = " " + std::to_string(item) + " numericbox ";
        for (size_t at = 0; (at = lines.find("item ", at)) != std::string::npos; ++at) {
            const size_t end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            if (line.find(tail) != std::string::npos) return line.substr(line.find(tail) + 1);
        }
        return std::string();
    };
    // Window points of the number box's arrows (item 2 at 20, 20, 80 wide).
    const Point up = {25, 93}, down = {36, 93};
    const Point ownUp = {25, 156};
    std::string atMaximum, afterDown;
    SInt32 result = -1;
    run.Run(app,
            [&] {
                director = New<CounterDirector>(&CGenericDLOGDirector::IDLOGDirector, SInt16(2030),
                                                static_cast<CDirectorOwner*>(gApplication));
                static_cast<CMiniArrowPane*>(director->FindViewByID(3))->SetClickCmds(3001, 3002);
                result = director->DoModalDialog(100);
            },
            {{run.ShownFor(1),
              [&] {
                  director->SetItemNumericBox(2, 99);
                  qttest::Click(run.Canvas(), qttest::kLeft, 0, up.h, up.v);
                  qttest::Click(run.Canvas(), qttest::kLeft, 0, up.h, up.v);
                  qttest::Click(run.Canvas(), qttest::kLeft, 0, ownUp.h, ownUp.v);
              }},
             {[&] { return !director->commands.empty(); },
              [&] {
                  atMaximum = itemLine(2);
                  qttest::Click(run.Canvas(), qttest::kLeft, 0, down.h, down.v);
              }},
             {[&] { return director->GetItemNumericBox(2) == 99; },
              [&] {
                  afterDown = itemLine(2);
                  qttest::KeyClick(run.Canvas(), qttest::kKeyReturn, 0);
              }}});
    EXPECT_EQ(atMaximum, "2 numericbox 1 100 100");
    EXPECT_EQ(afterDown, "2 numericbox 1 99 99");
    EXPECT_EQ(director->commands, (std::vector<SInt32>{3001, 100}));
    EXPECT_EQ(result, 100);
    CObject::ForgetCObject(&director);
    CObject::ForgetCObject(&app);
    CView::ForceNextPrepare();
}
