// Tab controls from their templates: the tab list, and the page change a
// click on another tab sends.
#include "CTabControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

struct TabWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    TabWindow() : PaneWindow(240, 140) {}
    CTabControl* Tabs(SInt16 id) {
        return New<CTabControl>(&CTabControl::ITabControl, id, static_cast<CView*>(top),
                                static_cast<CBureaucrat*>(log));
    }
    // Pressed at one window point and released at another.
    void ClickFromTo(Point from, Point to) {
        guitest::HeldMouse mouse;
        mouse.mouse = Global(to.h, to.v);
        mouse.onStep = [&](int) { mouse.Release(); };
        Click(from.h, from.v);
    }
};

Point Centre(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

}  // namespace

// Definition 128 stays the large tab control: its value names the tab
// list, whose titles the tabs show; a missing list is -192.
TEST(GUITabControl, TheTemplateNamesTheTabListAndKeepsItsKind) {
    TabWindow w;
    CTabControl* tabs = w.Tabs(3020);
    EXPECT_EQ(tabs->GetMacControl()->kind, CTabControl::kLargeTabKind);
    EXPECT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetValue(), 1);
    EXPECT_EQ(tabs->GetMinValue(), 1);
    EXPECT_EQ(tabs->GetMaxValue(), 3);
    Str255 titles = {0};
    EXPECT_EQ(tabs->ParseTabResource(3020, titles), 3);
    EXPECT_EQ(tqtest::P(titles), "General\rPorts\rAccess\r");
    const Rect first = tabs->GetTabRect(1), second = tabs->GetTabRect(2);
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(second.left, first.right);
    EXPECT_EQ(first.bottom - first.top, CTabControl::kTabStripHeight);
    try {
        w.Tabs(3021);
        ADD_FAILURE() << "made tabs without a tab list";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -192);
    }
}

// A click released on another tab chooses it and sends 102; on the tab
// already chosen, or dragged off, it sends nothing.
TEST(GUITabControl, AClickOnAnotherTabSendsThePageChange) {
    TabWindow w;
    CTabControl* tabs = w.Tabs(3020);
    const Point ports = Centre(tabs->GetTabRect(2)), access = Centre(tabs->GetTabRect(3));
    w.ClickFromTo(ports, ports);
    EXPECT_EQ(tabs->GetValue(), 2);
    EXPECT_EQ(w.log->commands, std::vector<SInt32>{CTabControl::kPageChangedCmd});
    w.ClickFromTo(ports, ports);
    w.ClickFromTo(access, Point{100, 100});
    w.ClickFromTo(access, ports);
    EXPECT_EQ(tabs->GetValue(), 2);
    EXPECT_EQ(w.log->commands.size(), 1u);
}
