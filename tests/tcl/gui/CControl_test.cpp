// Controls in a window: made from templates, tracked to where the button
// came up, and drawn in the theme's look.
#include "CControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CButton.h"
#include "CCheckBox.h"
#include "CRadioControl.h"
#include "TestSupport.h"
#include "UResource.h"
#include "XEventSource.h"
#include "XPointRect.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"
#include "support/QtTestInput.h"

namespace {

struct LoggedWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    LoggedWindow(SInt16 w, SInt16 h) : PaneWindow(w, h) {}
    CButton* Button(const char* title, SInt16 h, SInt16 v, SInt32 command) {
        auto* button = New<CButton>([&](CButton* b) {
            b->INewButton(CControl::kPushButtonKind, 80, 20, h, v, tqtest::MakeP(title).data(), TRUE, top, log);
        });
        button->SetClickCmd(command);
        return button;
    }
};

}  // namespace

// A template's fields land in the record and the pane; the copy of the
// template is given back, and a template too short for its fields or its
// title is refused with nothing left in the window.
TEST(GUIControl, ATemplateMakesTheControlAndABadOneIsRefused) {
    LoggedWindow w(200, 120);
    // data/ControlResources: 10, 20, 30, 100; value 1; visible; 1, 0;
    // a check box; reference 0x01020304; "Speed".
    auto* box = New<CCheckBox>(&CCheckBox::ICheckBox, SInt16(3001), static_cast<CView*>(w.top),
                               static_cast<CBureaucrat*>(w.log));
    EXPECT_EQ(box->GetHEncl(), 20);
    EXPECT_EQ(box->GetVEncl(), 10);
    SInt16 width, height;
    box->GetLengths(&width, &height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 20);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_TRUE(box->IsChecked());
    Str255 title;
    box->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Speed");
    EXPECT_EQ(box->GetMacControl()->reference, reinterpret_cast<void*>(uintptr_t(0x01020304)));
    // The stored template still says visible: only the copy was changed.
    Handle stored = UResource::GetResource(FourCC("CNTL"), 3001);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ((*stored)[10], 1);

    struct Case {
        SInt16 id;
        SInt32 error;
    } cases[] = {
        {3002, -192},  // none
        {3003, -50},   // 21 bytes: no room for the title's length
        {3004, -50},   // the title runs past the end
        {3005, -50},   // bottom above top
    };
    const SInt32 subviews = w.top->GetSubviewCount();
    for (const Case& c : cases) {
        try {
            New<CButton>(&CButton::IButton, c.id, static_cast<CView*>(w.top), static_cast<CBureaucrat*>(w.log));
            ADD_FAILURE() << c.id << " made a control";
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, c.error) << c.id;
        }
        EXPECT_EQ(w.top->GetSubviewCount(), subviews) << c.id;
    }
}

// A click succeeds by where the button comes up: a press on the button
// dragged off and let go there sends nothing, even when the press, the
// move and the release all wait in the queue before tracking starts.
TEST(GUIControl, APressDraggedOffTheButtonAndReleasedInOneBatchSendsNothing) {
    struct Case {
        SInt16 releaseH, releaseV;
        std::vector<SInt32> sent;
    } cases[] = {
        {150, 90, {}},       // off the button
        {60, 35, {100}},     // still on it
    };
    for (const Case& c : cases) {
        LoggedWindow w(200, 120);
        w.canvas.Show();
        ASSERT_TRUE(qttest::WaitExposed(&w.canvas));
        w.Button("OK", 20, 20, 100);
        qttest::PressMoveRelease(&w.canvas, 40, 30, c.releaseH, c.releaseV);
        XQueuedEvent down;
        ASSERT_TRUE(GetEventSource()->WaitNextEvent(EventMaskOf(mouseDown), &down, 0));
        Rect content = w.canvas.GetScreenBounds();
        EventRecord e = down.event;
        e.where = Point{SInt16(e.where.v - content.top), SInt16(e.where.h - content.left)};
        w.top->DispatchClick(&e);
        EXPECT_EQ(w.log->commands, c.sent) << c.releaseH;
        XQueuedEvent left;
        EXPECT_FALSE(GetEventSource()->WaitNextEvent(EventMaskOf(mouseUp), &left, 0));
    }
}

namespace {

// A slider without live feedback: the whole control is its thumb, and the
// value follows the mouse's distance from the press, a pixel a unit.
class TestSlider : public CControl {
public:
    void ITestSlider(CView* enclosure) {
        INewControl(1000, 100, 20, 0, 0, TRUE, enclosure, nullptr);
        macControl->maximum = 100;
        macControl->value = 50;
    }
    SInt16 FindPart(Point where) override { return PtInRect(where, &macControl->bounds) ? kIndicatorPart : 0; }
    void DoThumbDragged(SInt16 delta) override { drags.push_back(delta); }
    std::vector<SInt16> drags;

protected:
    ~TestSlider() override = default;
    SInt16 IndicatorValue(Point start, Point where, SInt16 startValue) override {
        return SInt16(std::clamp(startValue + where.h - start.h, 0, 100));
    }
};

}  // namespace

// A thumb dragged away and back to where it started reports no drag; one
// left elsewhere reports the difference.
TEST(GUIControl, AThumbDraggedBackToItsStartReportsNoDrag) {
    struct Case {
        std::vector<SInt16> path;  // where the mouse goes, step by step
        std::vector<SInt16> drags;
    } cases[] = {
        {{80, 50}, {}},
        {{80, 60}, {10}},
    };
    for (const Case& c : cases) {
        guitest::PaneWindow w(200, 60);
        auto* slider = New<TestSlider>(&TestSlider::ITestSlider, static_cast<CView*>(w.top));
        guitest::HeldMouse mouse;
        mouse.mouse = w.Global(50, 10);
        mouse.onStep = [&](int step) {
            if (step <= int(c.path.size())) mouse.mouse = w.Global(c.path[size_t(step - 1)], 10);
            if (step == int(c.path.size())) mouse.Release();
        };
        w.Click(50, 10);
        EXPECT_EQ(slider->drags, c.drags);
    }
}

// A control moved without redrawing leaves what the window had waiting to
// be drawn as it was, and its record follows the pane; moved with
// redrawing, both places wait to be drawn.
TEST(GUIControl, AMoveWithoutRedrawLeavesThePendingUpdateAsItWas) {
    LoggedWindow w(200, 120);
    CButton* button = w.Button("OK", 20, 20, 100);
    Rect pending = {100, 150, 110, 190};
    Rect all = {0, 0, 120, 200};
    w.window->ValidRect(&all);
    w.window->InvalRect(&pending);
    button->Offset(30, 40, FALSE);
    Rect bounds;
    button->GetControlBounds(&bounds);
    EXPECT_EQ(bounds.left, 50);
    EXPECT_EQ(bounds.top, 60);
    Rect after = w.UpdateBounds();
    EXPECT_EQ(after.top, pending.top);
    EXPECT_EQ(after.left, pending.left);
    EXPECT_EQ(after.bottom, pending.bottom);
    EXPECT_EQ(after.right, pending.right);
    button->Offset(-30, -40, TRUE);
    after = w.UpdateBounds();
    EXPECT_LE(after.top, 20);
    EXPECT_LE(after.left, 20);
    EXPECT_GE(after.bottom, 110);
}
