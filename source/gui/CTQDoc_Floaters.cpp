// The map document's floating windows (its charts and status windows),
// which follow the map's window, and the Charts menu (see CTQDoc.h).
#include "CTQDoc.h"

#include <algorithm>
#include <utility>

#include "CChartWindowDirector.h"
#include "CDesktop.h"
#include "CList.h"
#include "CStripChartWindow.h"
#include "CWindow.h"
#include "UString.h"
#include "UWindowSystem.h"

namespace {

// The item of the Charts menu a command names; 0 for another command.
SInt16 ChartItemOf(SInt32 command) {
    if (command >= 0) return 0;
    const UInt32 named = UInt32(0) - UInt32(command);
    return (named >> 16) == UInt32(CTQDoc::kChartsMenu) ? SInt16(named & 0xFFFF) : SInt16(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Floating windows

void CTQDoc::Activate() {
    CGenericDoc::Activate();
    ShowFloaters();
}

void CTQDoc::Deactivate() {
    CGenericDoc::Deactivate();
    // A window of the window system's own (a file chooser) over the map
    // leaves its windows as they are, as a dialog of the map does.
    if (gDesktop && gDesktop->IsUsingSystemWindow()) return;
    // A deactivation the window system has undone since (a dialog of its
    // own came and went before the program heard of it) hides nothing.
    if (UWindowSystem::HasActivation(itsWindow)) return;
    HideFloaters();
}

void CTQDoc::RemoveDirector(CDirector* director) {
    std::erase(itsHiddenFloaters, director);
    CGenericDoc::RemoveDirector(director);
}

void CTQDoc::HideFloaters() {
    if (!itsDirectors) return;
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    const Boolean dialogOfMap = top && top != itsWindow && top->IsModal() && gDesktop->NextWindow(top) == itsWindow;
    for (SInt32 n = 1; n <= itsDirectors->GetNumItems(); ++n) {
        auto* director = dynamic_cast<CDirector*>(itsDirectors->NthItem(n));
        if (!director || !director->IsFloatingWindow() || !director->IsVisible()) continue;
        // A dialog of the map leaves them in sight, only inactive.
        if (dialogOfMap)
            director->GetWindow()->Deactivate();
        else
            director->HideWindow();
        if (std::find(itsHiddenFloaters.begin(), itsHiddenFloaters.end(), director) == itsHiddenFloaters.end())
            itsHiddenFloaters.push_back(director);
    }
}

void CTQDoc::ShowFloaters() {
    const std::vector<CDirector*> hidden = std::exchange(itsHiddenFloaters, {});
    for (CDirector* director : hidden) {
        auto* chart = dynamic_cast<CChartWindowDirector*>(director);
        if (chart && (!chart->GetChartWindow() || chart->GetChartWindow()->IsChartHidden())) continue;
        director->ShowWindow();
        if (CWindow* window = director->GetWindow(); window && window->IsVisible()) window->Activate();
    }
}

// ---------------------------------------------------------------------------
// Charts

CChartWindowDirector* CTQDoc::GetNthChartWindow(SInt16 n) {
    struct Find {
        SInt16 wanted;
        SInt16 seen = 0;
        CStripChartWindow* chart = nullptr;
    } find{n};
    DoForChartWindows1(
        [](CObject* object, void* data) {
            auto* f = static_cast<Find*>(data);
            if (++f->seen == f->wanted) f->chart = static_cast<CStripChartWindow*>(object);
        },
        &find);
    if (!find.chart) return nullptr;
    // A chart the map has no window for yet (one a client made) gets one.
    if (!CChartWindowDirector::FindFor(this, find.chart)) CChartWindowDirector::OpenChartsOf(this);
    return CChartWindowDirector::FindFor(this, find.chart);
}

void CTQDoc::UpdateChartMenu() {
    if (!gBartender || !gBartender->FindMacMenu(kChartsMenu)) return;
    for (SInt16 n = gBartender->CountMenuItems(kChartsMenu); n > kChartsMenuFixedItems; --n)
        gBartender->DeleteMenuItem(kChartsMenu, n);
    struct Count {
        CTQDoc* doc;
        SInt16 charts = 0;
        Boolean shown = FALSE;
        Boolean hidden = FALSE;
    } count{this};
    DoForChartWindows1(
        [](CObject* object, void* data) {
            auto* c = static_cast<Count*>(data);
            auto* chart = static_cast<CStripChartWindow*>(object);
            CChartWindowDirector* director = CChartWindowDirector::FindFor(c->doc, chart);
            Str255 title;
            if (director && director->GetWindow()) {
                director->GetWindow()->GetTitle(title);
            } else {
                title[0] = UInt8(std::min<size_t>(chart->GetTitle().size(), 255));
                std::copy_n(chart->GetTitle().begin(), title[0], title + 1);
            }
            if (title[0] == 0) UString::CopyPString("<Unnamed Chart>"_p, title);
            const Boolean shown = director ? director->IsVisible() : !chart->IsChartHidden();
            gBartender->AppendMenuItem(kChartsMenu, title, TRUE);
            ++c->charts;
            gBartender->CheckMarkItem(kChartsMenu, SInt16(kChartsMenuFixedItems + c->charts), shown);
            (shown ? c->shown : c->hidden) = TRUE;
        },
        &count);
    if (count.charts > 0) gBartender->EnableCmd(cmdChartsMenu);
    if (count.shown) gBartender->EnableCmd(cmdHideCharts);
    if (count.hidden) gBartender->EnableCmd(cmdShowCharts);
}

void CTQDoc::DoChartShowAll() {
    for (SInt16 n = 1; CChartWindowDirector* director = GetNthChartWindow(n); ++n)
        if (!director->IsVisible()) director->ShowChart();
}

void CTQDoc::DoChartHideAll() {
    for (SInt16 n = 1; CChartWindowDirector* director = GetNthChartWindow(n); ++n)
        if (director->IsVisible()) director->HideChart();
}

Boolean CTQDoc::DoChartCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdShowCharts:
            DoChartShowAll();
            return TRUE;
        case cmdHideCharts:
            DoChartHideAll();
            return TRUE;
        default:
            break;
    }
    const SInt16 item = ChartItemOf(theCommand);
    if (item == 0) return FALSE;
    // An item past the charts (the menu of a chart closed since) does
    // nothing.
    if (item > kChartsMenuFixedItems) {
        if (CChartWindowDirector* director = GetNthChartWindow(SInt16(item - kChartsMenuFixedItems))) {
            if (director->IsVisible())
                director->HideChart();
            else
                director->ShowChart();
        }
    }
    return TRUE;
}
