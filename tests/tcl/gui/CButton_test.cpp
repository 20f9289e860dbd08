// Push buttons, check boxes and radio buttons: what a good click does to
// each, the click a key stands in for, radio groups, and their look.
#include "CButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CCheckBox.h"
#include "CRadioControl.h"
#include "CRadioGroupPane.h"
#include "TestSupport.h"
#include "ViewTemplates.h"
#include "XDateTime.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/CommandLog.h"
#include "support/Goldens.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

struct ButtonWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    ButtonWindow() : PaneWindow(240, 120) {}
    // A click at a window point that comes up where it went down.
    void GoodClick(SInt16 h, SInt16 v) {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(h, v);
        mouse.onStep = [&](int) { mouse.Release(); };
        Click(h, v);
    }
};

enum ButtonKind { kPlainButton, kCheckBoxButton, kRadioButton };

CButton* MakeButton(ButtonKind kind, CView* enclosure, CBureaucrat* supervisor, SInt32 hEncl, SInt32 vEncl,
                    const char* title) {
    const std::vector<unsigned char> t = tqtest::MakeP(title);
    switch (kind) {
        case kCheckBoxButton:
            return New<CCheckBox>([&](CCheckBox* b) {
                b->INewCheckBox(90, 20, hEncl, vEncl, t.data(), TRUE, enclosure, supervisor);
            });
        case kRadioButton:
            return New<CRadioControl>([&](CRadioControl* b) {
                b->INewRadioControl(90, 20, hEncl, vEncl, t.data(), TRUE, enclosure, supervisor);
            });
        default:
            return New<CButton>([&](CButton* b) {
                b->INewButton(CControl::kPushButtonKind, 90, 20, hEncl, vEncl, t.data(), TRUE, enclosure,
                              supervisor);
            });
    }
}

}  // namespace

// A good click sends the click command; a check box turns over first, a
// radio button turns on, and one already on takes the click as nothing.
TEST(GUIButton, AGoodClickSendsTheCommandAndARadioAlreadyOnSendsNothing) {
    struct Case {
        const char* name;
        ButtonKind kind;
        SInt16 valueBefore;
        SInt32 command;
        SInt16 valueAfter;
        std::vector<SInt32> sent;
    } cases[] = {
        {"button", kPlainButton, 0, 100, 0, {100}},
        {"button without command", kPlainButton, 0, 0, 0, {}},
        {"check box off", kCheckBoxButton, 0, 7, 1, {7}},
        {"check box on", kCheckBoxButton, 1, 7, 0, {7}},
        {"radio off", kRadioButton, 0, 8, 1, {8}},
        {"radio on", kRadioButton, 1, 8, 1, {}},
    };
    for (const Case& c : cases) {
        ButtonWindow w;
        CButton* button = MakeButton(c.kind, w.top, w.log, 10, 10, "Go");
        button->SetClickCmd(c.command);
        button->SetValue(c.valueBefore);
        w.GoodClick(30, 20);
        EXPECT_EQ(button->GetValue(), c.valueAfter) << c.name;
        EXPECT_EQ(w.log->commands, c.sent) << c.name;
    }
}

// A key standing in for a click shows the button pressed for 8 ticks and
// then clicks it; an inactive button ignores it.
TEST(GUIButton, ASimulatedClickPressesForEightTicksOnlyWhenActive) {
    ButtonWindow w;
    CButton* button = MakeButton(kPlainButton, w.top, w.log, 10, 10, "OK");
    button->SetClickCmd(100);
    const UInt32 start = XTickCount();
    button->SimulateClick();
    EXPECT_GE(XTickCount() - start, 8u);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{100});
    EXPECT_EQ(button->GetMacControl()->hilite, 0);
    button->Deactivate();
    button->SimulateClick();
    EXPECT_EQ(w.log->commands.size(), 1u);
}

// The group keeps one radio on: a click on another turns the first off,
// a station id picks by view id, an id no radio has leaves none on, and
// the current radio going away leaves no current one.
TEST(GUIRadioGroup, OneRadioStaysOnAndTheGroupForgetsOneThatGoes) {
    ButtonWindow w;
    auto* group = New<CRadioGroupPane>([&](CRadioGroupPane* g) {
        g->IRadioGroupPane(w.top, w.log, 200, 100, 10, 10, sizingSticky, sizingSticky);
    });
    std::vector<CButton*> radios;
    for (SInt16 i = 0; i < 3; ++i) {
        radios.push_back(MakeButton(kRadioButton, group, group, 10, 10 + 25 * i, "Speed"));
        radios.back()->SetID(11 + i);
    }
    auto values = [&] {
        std::vector<SInt16> v;
        for (CButton* r : radios) v.push_back(r->GetValue());
        return v;
    };
    group->SetStationID(12);
    EXPECT_EQ(values(), (std::vector<SInt16>{0, 1, 0}));
    w.GoodClick(30, 78);  // the third: window (20, 70) to (110, 90)
    EXPECT_EQ(values(), (std::vector<SInt16>{0, 0, 1}));
    EXPECT_EQ(group->GetStationID(), 13);
    group->SetStationID(13);
    EXPECT_EQ(values(), (std::vector<SInt16>{0, 0, 1}));
    group->SetStationID(99);
    EXPECT_EQ(values(), (std::vector<SInt16>{0, 0, 0}));
    EXPECT_EQ(group->GetStationID(), 0);
    group->SetStationID(11);
    radios[0]->Dispose();
    radios.erase(radios.begin());
    EXPECT_EQ(group->GetStationID(), 0);
    EXPECT_EQ(group->GetCurrentRadio(), nullptr);
    // A station that is a view but not a radio is a programming error.
    group->SetID(50);
    auto* border = New<CGenericDlogBorder>([&](CGenericDlogBorder* b) {
        b->IGenericDlogBorder(group, group, 10, 10, 0, 0, sizingSticky, sizingSticky);
    });
    border->SetID(40);
    tqtest::RecordedBugReports().clear();
    EXPECT_THROW(group->SetStationID(40), XPlatform_Exception);
    ASSERT_EQ(tqtest::RecordedBugReports().size(), 1u);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports()[0]),
              "( radio) && INSTANCEOF( radio, CRadioControl)");
}

// A group made from a pane template takes its place and wanting clicks
// from the template, starts with no radio on, and keeps one on as any
// group does.
TEST(GUIRadioGroup, AGroupFromATemplateStartsWithNoCurrentRadio) {
    ButtonWindow w;
    const ResType type = FourCC("Gtst");
    tqtest::TemplateResource groupTemplate(
        type, 4101,
        tqtest::MakeTemplate(CPane::kPaneTemplateLength, {{0, 2, 1}, {2, 2, 1}, {4, 2, 0}, {6, 2, 150}, {8, 2, 60},
                                                           {10, 2, 30}, {12, 2, 40}, {14, 2, sizingSticky},
                                                           {16, 2, sizingSticky}}));
    auto* group = New<CRadioGroupPane>(&CView::IViewRes, type, SInt16(4101), static_cast<CView*>(w.top),
                                       static_cast<CBureaucrat*>(w.log));
    EXPECT_EQ(group->GetHEncl(), 30);
    EXPECT_EQ(group->GetVEncl(), 40);
    EXPECT_FALSE(group->GetWantsClicks());
    EXPECT_EQ(group->GetStationID(), 0);
    EXPECT_EQ(group->GetTitleLeft(), -1);
    CButton* first = MakeButton(kRadioButton, group, group, 0, 0, "Fast");
    CButton* second = MakeButton(kRadioButton, group, group, 0, 25, "Slow");
    second->SetID(2);
    first->SetValue(1);
    second->SetValue(1);
    EXPECT_EQ(first->GetValue(), 0);
    EXPECT_EQ(group->GetStationID(), 2);
}

namespace {

// Draws the window's panes on its own surface and gives a copy of it.
std::unique_ptr<XQtPort> DrawnControls(guitest::PaneWindow& w, const tqtest::TempDir& dir, const char* name) {
    XGraphics* port = w.canvas.GetPort();
    port->SetOrigin(0, 0);
    Rect all = {0, 0, w.canvas.GetHeight(), w.canvas.GetWidth()};
    port->ClipRect(&all);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    port->RGBBackColor(&white);
    port->EraseRect(&all);
    CView::ForceNextPrepare();
    w.top->DrawAll(&all);
    CView::ForceNextPrepare();
    EXPECT_TRUE(XQtGraphics::PortOf(port)->WritePNG(dir.File(name)));
    return std::unique_ptr<XQtPort>(XQtPort::NewFromFile(dir.File(name).c_str()));
}

}  // namespace

// A default button beside a disabled check box, in the theme's look, as
// the golden picture holds it. The ring and the dimming are checked by
// themselves too, so a golden written from a faulty drawing shows.
TEST(GUIButton, ADefaultButtonBesideADisabledCheckBoxMatchesItsGoldenPicture) {
    ButtonWindow w;
    CButton* button = MakeButton(kPlainButton, w.top, w.log, 10, 10, "OK");
    CButton* box = MakeButton(kCheckBoxButton, w.top, w.log, 120, 10, "Verbose");
    box->SetValue(1);
    tqtest::TempDir dir;
    const std::unique_ptr<XQtPort> plain = DrawnControls(w, dir, "plain.png");
    button->SetDefault(TRUE);
    box->Deactivate();
    const std::unique_ptr<XQtPort> drawn = DrawnControls(w, dir, "drawn.png");
    ASSERT_TRUE(plain && drawn);
    EXPECT_GT(guitest::CountDifferentPixels(*plain, *drawn, Rect{5, 5, 35, 105}), 0) << "no default ring";
    EXPECT_GT(guitest::CountDifferentPixels(*plain, *drawn, Rect{10, 120, 30, 210}), 0) << "not dimmed";
    // Nothing is drawn outside the controls and their rings.
    EXPECT_EQ(guitest::CountDifferentPixels(*plain, *drawn, Rect{50, 0, 120, 240}), 0);

    TQ_EXPECT_MATCHES_GOLDEN(dir.File("drawn.png"), *drawn, "controls_default_and_disabled.png");
}
