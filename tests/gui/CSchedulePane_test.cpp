// The weekly schedule pane: its cells and their places, drags that follow
// the mouse as a block or paint with Ctrl held, the legend's double
// clicks, and what it draws (one golden picture).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGenericApp.h"
#include "CSchedulePane.h"
#include "CWeeklySchedule.h"
#include "RViewTemplate.h"
#include "TestSupport.h"
#include "ViewTemplates.h"
#include "XEvents.h"
#include "support/Goldens.h"
#include "support/PaneWindow.h"

namespace {

// The week as seven lines of 24 characters, Sunday first: '#' an active
// hour, '.' an inactive one.
std::string Week(const CWeeklySchedule* schedule) {
    std::string text;
    for (SInt32 day = 0; day < 7; ++day) {
        for (SInt32 hour = 0; hour < 24; ++hour) text += schedule->GetScheduleHour(hour, day) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// All active but the cells given as (day, first hour, last hour).
struct Span {
    SInt32 day, first, last;
};
std::string WeekWithout(const std::vector<Span>& spans) {
    std::string text;
    for (SInt32 day = 0; day < 7; ++day) {
        for (SInt32 hour = 0; hour < 24; ++hour) {
            bool off = false;
            for (const Span& s : spans) off = off || (s.day == day && hour >= s.first && hour <= s.last);
            text += off ? '.' : '#';
        }
        text += '\n';
    }
    return text;
}

struct ScheduleWindow : guitest::PaneWindow {
    // The pane at (10, 6) of the window, so frame and pane points differ.
    ScheduleWindow() : PaneWindow(280, 200) {
        const std::vector<unsigned char> bytes = tqtest::MakeTemplate(
            22, {{0, 2, 1}, {2, 2, 1}, {4, 2, 1}, {6, 2, 240}, {8, 2, 190}, {10, 2, 10}, {12, 2, 6}});
        pane = New<CSchedulePane>([&](CSchedulePane* p) { p->IViewTemp(top, nullptr, RViewTemplate(bytes.data(), 22)); });
    }
    ~ScheduleWindow() { pane->Dispose(); }

    // The window point at the middle of a cell (day, hour).
    Point CellPoint(SInt16 day, SInt16 hour) const {
        Rect r;
        CSchedulePane::SchedulePtToGridRect(Point{day, hour}, &r);
        return Point{SInt16(6 + (r.top + r.bottom) / 2), SInt16(10 + (r.left + r.right) / 2)};
    }
    // A press at a window point, the mouse moved over the points one
    // tracking step each and let go on the last; the week seen at each
    // step, after that step's move.
    std::vector<std::string> Drag(Point at, const std::vector<Point>& over, UInt16 modifiers = 0) {
        guitest::HeldMouse mouse;
        std::vector<std::string> seen;
        mouse.mouse = Global(at.h, at.v);
        mouse.onStep = [&](int step) {
            if (step > 1) seen.push_back(Week(pane->GetSelection()));
            if (size_t(step) <= over.size())
                mouse.mouse = Global(over[size_t(step) - 1].h, over[size_t(step) - 1].v);
            else
                mouse.Release();
        };
        EventRecord e = {mouseDown, 0, XEventTicks() + 1000, at, modifiers};
        top->DispatchClick(&e);
        return seen;
    }

    CSchedulePane* pane;
};

}  // namespace

TEST(SchedulePane, CellsHaveTheirPlacesAndBits) {
    struct Case {
        Point pane;
        bool inside;
        Point cell;  // v day, h hour
    } cases[] = {
        {{28, 34}, true, {0, 0}},       {{139, 225}, true, {6, 23}},  {{44, 90}, true, {1, 7}},
        {{28, 226}, false, {0, 23}},    {{140, 34}, false, {6, 0}},   {{10, 10}, false, {0, 0}},
        {{300, 500}, false, {6, 23}},   {{27, 33}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        Point cell = {-1, -1};
        EXPECT_EQ(bool(CSchedulePane::PanePtToSchedulePt(c.pane, &cell)), c.inside) << c.pane.h << "," << c.pane.v;
        EXPECT_EQ(cell.v, c.cell.v) << c.pane.h << "," << c.pane.v;
        EXPECT_EQ(cell.h, c.cell.h) << c.pane.h << "," << c.pane.v;
    }
    // Inside the lines: one pixel in, two past the six-hourly lines.
    struct RectCase {
        Point cell;
        Rect r;
    } rects[] = {{{0, 0}, {29, 35, 44, 42}}, {{0, 6}, {29, 84, 44, 90}}, {{6, 23}, {125, 219, 140, 226}},
                 {{3, 5}, {77, 75, 92, 82}}};
    for (const RectCase& c : rects) {
        Rect r;
        CSchedulePane::SchedulePtToGridRect(c.cell, &r);
        EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}),
                  std::vector<int>({c.r.top, c.r.left, c.r.bottom, c.r.right}))
            << c.cell.v << "," << c.cell.h;
    }

    ScheduleWindow w;
    w.pane->SetEntireSchedule(FALSE);
    w.pane->SetSchedulePt(Point{0, 0}, TRUE);   // Sunday, 0 h
    w.pane->SetSchedulePt(Point{6, 23}, TRUE);  // Saturday, 23 h
    const UInt8* bits = w.pane->GetSelection()->GetBitMap();
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[20], 0x80);
    for (int i = 1; i < 20; ++i) EXPECT_EQ(bits[i], 0) << i;
}

TEST(SchedulePane, ADragFollowsTheMouseAsABlockAndCtrlPaintsOnlyWhatItPasses) {
    {
        // From an active cell: a block of inactive cells that shrinks back
        // as the mouse returns toward the anchor.
        ScheduleWindow w;
        const std::vector<std::string> seen =
            w.Drag(w.CellPoint(1, 2), {w.CellPoint(3, 5), w.CellPoint(1, 3)});
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[0], WeekWithout({{1, 2, 5}, {2, 2, 5}, {3, 2, 5}}));
        EXPECT_EQ(seen[1], WeekWithout({{1, 2, 3}}));
        EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({{1, 2, 3}}));
    }
    {
        // From an inactive cell the block becomes active; cells outside it
        // keep their values from before the drag.
        ScheduleWindow w;
        w.pane->SetEntireSchedule(FALSE);
        w.pane->SetSchedulePt(Point{5, 10}, TRUE);
        w.Drag(w.CellPoint(0, 0), {w.CellPoint(1, 1)});
        std::string expected(7 * 25, '.');
        for (int day = 0; day < 7; ++day) expected[size_t(day * 25 + 24)] = '\n';
        for (int i : {0, 1, 25, 26, 5 * 25 + 10}) expected[size_t(i)] = '#';
        EXPECT_EQ(Week(w.pane->GetSelection()), expected);
    }
    {
        // With Ctrl a diagonal changes only the cells passed over.
        ScheduleWindow w;
        w.Drag(w.CellPoint(0, 0), {w.CellPoint(1, 1), w.CellPoint(2, 2)}, cmdKey);
        EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    }
    {
        // Beyond the grid's edges the block stops at the last row and column.
        ScheduleWindow w;
        w.Drag(w.CellPoint(5, 20), {Point{SInt16(6 + 190 + 40), SInt16(10 + 240 + 60)}});
        EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({{5, 20, 23}, {6, 20, 23}}));
    }
    {
        // A press outside the grid changes nothing.
        ScheduleWindow w;
        w.Drag(Point{SInt16(6 + 10), SInt16(10 + 10)}, {w.CellPoint(2, 2)});
        EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({}));
    }
}

TEST(SchedulePane, DoubleClickingTheLegendTurnsTheWeekOnOrOff) {
    ScheduleWindow w;
    const Point inactive = {SInt16(6 + 174), SInt16(10 + 150)}, active = {SInt16(6 + 156), SInt16(10 + 150)};
    w.Click(inactive.h, inactive.v);
    EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({})) << "a single click does nothing";
    w.Click(inactive.h, inactive.v);
    EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({{0, 0, 23}, {1, 0, 23}, {2, 0, 23}, {3, 0, 23},
                                                          {4, 0, 23}, {5, 0, 23}, {6, 0, 23}}));
    EXPECT_EQ(gClicks, 0);
    w.Click(active.h, active.v);
    w.Click(active.h, active.v);
    EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({}));

    // The selection is a copy both ways.
    CWeeklySchedule* given = New<CWeeklySchedule>([](CWeeklySchedule* s) { s->IWeeklySchedule(); });
    given->SetScheduleHour(4, 3, FALSE);
    w.pane->SetSelection(given);
    given->SetScheduleHour(5, 3, FALSE);
    EXPECT_EQ(Week(w.pane->GetSelection()), WeekWithout({{3, 4, 4}}));
    CObject::ForgetCObject(&given);
}

TEST(SchedulePane, ItDrawsTheWeekItsLinesAndLegend) {
    ScheduleWindow w;
    w.pane->SetSchedulePt(Point{2, 7}, FALSE);
    w.Whiten();
    w.pane->Prepare();
    Rect area = {0, 0, 190, 240};
    w.pane->Draw(&area);
    auto shade = [&](SInt16 paneH, SInt16 paneV) { return w.Shade(SInt16(10 + paneH), SInt16(6 + paneV)); };
    const int grey = 3 * 0x8080;  // 0x8000 of each, as the surface rounds it
    Rect active, inactive;
    CSchedulePane::SchedulePtToGridRect(Point{2, 6}, &active);
    CSchedulePane::SchedulePtToGridRect(Point{2, 7}, &inactive);
    EXPECT_NEAR(shade(SInt16(active.left + 2), SInt16(active.top + 4)), grey, 3 * 0x200);
    EXPECT_EQ(shade(SInt16(inactive.left + 2), SInt16(inactive.top + 4)), guitest::PaneWindow::kWhiteShade);
    // The six-hourly line is two pixels wide and reaches 2 above the grid;
    // the line of hour 7 (not a multiple of 3) does not.
    EXPECT_LT(shade(82, 40), 0x4000 * 2);
    EXPECT_LT(shade(83, 40), 0x4000 * 2);
    EXPECT_LT(shade(82, 26), 0x4000 * 2);
    EXPECT_EQ(shade(90, 26), guitest::PaneWindow::kWhiteShade);
    // The legend: the active box filled grey inside its frame, the
    // inactive one white.
    EXPECT_NEAR(shade(150, 156), grey, 3 * 0x200);
    EXPECT_EQ(shade(150, 174), guitest::PaneWindow::kWhiteShade);
    EXPECT_LT(shade(146, 156), 0x4000);

    // The whole picture, as its golden holds it (TQ_UPDATE_GOLDENS=1
    // writes it anew).
    tqtest::TempDir dir;
    ASSERT_TRUE(w.canvas.SaveImage(dir.File("schedule.png")));
    const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File("schedule.png").c_str()));
    ASSERT_TRUE(drawn);
    TQ_EXPECT_NEAR_GOLDEN(dir.File("schedule.png"), *drawn, "schedule_pane.png", 20);
}

TEST(SchedulePane, ADialogItemMakesItByName) {
    CSchedulePane::RegisterClass();
    CObject* made = CGenericApp::new_by_name("CSchedulePane");
    ASSERT_NE(dynamic_cast<CSchedulePane*>(made), nullptr);
    CObject::ForgetCObject(&made);
}
