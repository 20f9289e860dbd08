// Dialogs built from a template and item list: the pane each item makes,
// where it goes, what it takes, and the templates that are refused.
#include "CDLOGDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CDialogText.h"
#include "CEditText.h"
#include "CIntegerText.h"
#include "CPanorama.h"
#include "TestSupport.h"
#include "UInspectorViews.h"
#include "XEventSource.h"
#include "XCanvasWindow.h"
#include "XPlatform.h"
#include "support/QtTestInput.h"

namespace {

class DLOGBuildDirector : public CDLOGDirector {
protected:
    ~DLOGBuildDirector() override = default;
};

struct DLOGApp {
    DLOGApp() {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQdb"));
    }
    ~DLOGApp() {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    CApplication* app = nullptr;
};

SInt32 DLOGCodeOf(SInt16 dlogId) {
    DLOGBuildDirector* director = nullptr;
    try {
        director = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, dlogId, static_cast<CDirectorOwner*>(gApplication));
    } catch (const XPlatform_Exception& e) {
        return e.code;
    }
    CObject::ForgetCObject(&director);
    return 0;
}

}  // namespace

// Each item becomes its pane at its rectangle (window coordinates), with
// its number; buttons carry the command of their text; a disabled label
// takes no clicks; the check box sits in the frame that holds it, which
// then takes clicks for it.
TEST(DLOGDialog, EachItemMakesItsPaneWhereTheListPutsIt) {
    DLOGApp a;
    auto* director = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2001),
                                            static_cast<CDirectorOwner*>(gApplication));
    auto* dialog = dynamic_cast<CDLOGDialog*>(director->GetWindow());
    ASSERT_NE(dialog, nullptr);
    Str255 title;
    dialog->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Settings");
    EXPECT_FALSE(dialog->IsVisible());
    ASSERT_NE(dialog->GetPanorama(), nullptr);
    EXPECT_FALSE(dialog->Scrolls());

    struct Expect {
        SInt32 id;
        const char* className;
        Rect bounds;
        Boolean wantsClicks;
        SInt32 command;
    } expected[] = {
        {1, "CButton", {135, 200, 155, 280}, TRUE, 100},
        {2, "CButton", {135, 100, 155, 180}, TRUE, 101},
        {3, "CEditText", {10, 10, 24, 90}, FALSE, 0},  // whole lines of its text
        {4, "CDialogText", {10, 100, 26, 280}, TRUE, 0},
        {5, "CIntegerText", {40, 100, 56, 280}, TRUE, 0},
        {6, "CPane", {70, 10, 125, 280}, TRUE, 0},
        {7, "CCheckBox", {85, 20, 105, 200}, TRUE, 7},
    };
    for (const Expect& e : expected) {
        CPane* pane = director->FindViewByID(e.id);
        ASSERT_NE(pane, nullptr) << e.id;
        EXPECT_EQ(UInspectorViews::ClassName(pane), e.className) << e.id;
        LongRect frame;
        pane->GetFrame(&frame);
        Rect r;
        pane->FrameToWindR(&frame, &r);
        EXPECT_TRUE(r.top == e.bounds.top && r.left == e.bounds.left && r.bottom == e.bounds.bottom &&
                    r.right == e.bounds.right)
            << e.id << ": " << r.top << " " << r.left << " " << r.bottom << " " << r.right;
        EXPECT_EQ(pane->GetWantsClicks(), e.wantsClicks) << e.id;
        if (auto* button = dynamic_cast<CButton*>(pane)) {
            EXPECT_EQ(button->GetClickCmd(), e.command) << e.id;
        }
    }
    EXPECT_EQ(director->FindViewByID(7)->GetEnclosure(), director->FindViewByID(6));
    EXPECT_EQ(director->FindViewByID(4)->GetEnclosure(), dialog->GetPanorama());
    Str255 buttonTitle;
    static_cast<CButton*>(director->FindViewByID(1))->GetTitle(buttonTitle);
    EXPECT_EQ(tqtest::P(buttonTitle), "OK");
    auto* label = static_cast<CEditText*>(director->FindViewByID(3));
    EXPECT_FALSE(label->IsEditable());
    EXPECT_FALSE(label->CanBeGopher());
    Handle text = static_cast<CEditText*>(director->FindViewByID(4))->GetTextHandle();
    EXPECT_EQ(std::string(*text, size_t(XGetHandleSize(text))), "router");
    // The shared template is back as it was for the next dialog.
    auto* second = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2001),
                                          static_cast<CDirectorOwner*>(gApplication));
    EXPECT_EQ(second->FindViewByID(7)->GetEnclosure(), second->FindViewByID(6));
    CObject::ForgetCObject(&second);
    CObject::ForgetCObject(&director);
}

// Tab takes the keyboard to the next field and Shift-Tab to the one
// before, over the label, the buttons and the check box and into the
// group, wrapping at both ends: with four fields a step that skips one or
// goes the wrong way lands elsewhere.
TEST(DLOGDialog, TabAndShiftTabTakeEachFieldInTurnBothWays) {
    DLOGApp a;
    auto* director = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2060),
                                            static_cast<CDirectorOwner*>(gApplication));
    auto* dialog = static_cast<CDLOGDialog*>(director->GetWindow());
    ASSERT_EQ(director->FindViewByID(7)->GetEnclosure(), director->FindViewByID(6));
    dialog->Select();
    struct Case {
        SInt32 from;
        Boolean shift;
        SInt32 to;
    } cases[] = {{4, FALSE, 5}, {5, FALSE, 7}, {7, FALSE, 9}, {9, FALSE, 4},
                 {4, TRUE, 9},  {9, TRUE, 7},  {7, TRUE, 5},  {5, TRUE, 4}};
    for (const Case& c : cases) {
        ASSERT_TRUE(director->FindViewByID(c.from)->BecomeGopher(TRUE)) << c.from;
        EventRecord tab = {keyDown, UInt32(9), XEventTicks(), Point{0, 0}, UInt16(c.shift ? shiftKey : 0)};
        dialog->DoKeyDown(char(9), 0, &tab);
        EXPECT_EQ(gGopher, director->FindViewByID(c.to)) << (c.shift ? "Shift-Tab" : "Tab") << " from " << c.from;
    }
    CObject::ForgetCObject(&director);
}

// A template or item list that is missing or does not hold together is
// -192, and no window is left behind.
TEST(DLOGDialog, AMissingOrDamagedTemplateIsMinus192) {
    DLOGApp a;
    const size_t windowsBefore = XCanvasWindow::AllWindows().size();
    struct Case {
        const char* name;
        SInt16 id;
    } cases[] = {{"no template", 2999}, {"damaged template", 131}, {"no item list", 2002}};
    for (const Case& c : cases) {
        EXPECT_EQ(DLOGCodeOf(c.id), kErrResNotFound) << c.name;
        EXPECT_EQ(XCanvasWindow::AllWindows().size(), windowsBefore) << c.name;
    }
}

// A dialog that scrolls brings the field that takes the keyboard into view:
// its far edge (and 2 pixels more) becomes the last thing shown; a field
// in view scrolls nothing, and a dialog that does not scroll never does.
TEST(DLOGDialog, AScrollingDialogScrollsToTheFieldThatTakesTheKeyboard) {
    DLOGApp a;
    auto* director = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2020),
                                            static_cast<CDirectorOwner*>(gApplication));
    auto* dialog = static_cast<CDLOGDialog*>(director->GetWindow());
    ASSERT_TRUE(dialog->Scrolls());
    CPanorama* panorama = dialog->GetPanorama();
    const LongRect content = {0, 0, 300, 200};
    panorama->SetBounds(&content);
    dialog->Select();
    ASSERT_TRUE(director->FindViewByID(1)->BecomeGopher(TRUE));
    LongPt position;
    panorama->GetPosition(&position);
    EXPECT_EQ(position.v, 0) << "the first field is in view";
    LongRect seen;
    panorama->GetAperture(&seen);
    // How far the second field's bottom, grown by 2, lies below what shows
    // (panorama coordinates).
    LongRect second;
    director->FindViewByID(2)->GetFrame(&second);
    Rect wind;
    director->FindViewByID(2)->FrameToWindR(&second, &wind);
    LongPt bottom;
    panorama->WindToFrame(Point{SInt16(wind.bottom + 2), wind.left}, &bottom);
    const SInt32 below = bottom.v - seen.bottom;
    ASSERT_GT(below, 0);
    dialog->DoTab(TRUE);
    EXPECT_EQ(gGopher, director->FindViewByID(2));
    panorama->GetPosition(&position);
    EXPECT_EQ(position.v, below) << "the field's bottom and 2 more, at the last row shown";
    EXPECT_EQ(position.h, 0);
    CObject::ForgetCObject(&director);

    auto* plain = New<DLOGBuildDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2001),
                                         static_cast<CDirectorOwner*>(gApplication));
    EXPECT_FALSE(static_cast<CDLOGDialog*>(plain->GetWindow())->Scrolls());
    CObject::ForgetCObject(&plain);
}
