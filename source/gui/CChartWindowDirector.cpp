// The window of one strip chart of a map.
#include "CChartWindowDirector.h"

#include <utility>
#include <vector>

#include "CChartPrintable.h"
#include "CChartOptionsDialog.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CEventLogFile.h"
#include "CEventLogFileDialog.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CPICTUtils.h"
#include "CPlacard.h"
#include "CStripChartData.h"
#include "CStripChartFrame.h"
#include "CStripChartLegendTask.h"
#include "CStripChartPane.h"
#include "CStripChartScrollTask.h"
#include "CStripChartWindow.h"
#include "CTQDoc.h"
#include "CTQMapDocument.h"
#include "CWindow.h"
#include "SKPictureState.h"
#include "UChartWindowOpener.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UWindowSystem.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr SInt16 kChartCautionAlert = 2;
constexpr SInt16 kChartPlacardWidth = 17;
constexpr SInt16 kChartPlacardHeight = 16;
constexpr SInt16 kOptionsIcon = 6000;
constexpr SInt16 kTimescaleIcon = 6001;
// The bullet that marks a flag that is on.
constexpr UInt8 kChartMark = 0xA5;

// Every chart window of the program, for finding a chart's.
std::vector<CChartWindowDirector*>& LiveChartDirectors() {
    // The pointers are not owned: both initialisers add a director and Dispose removes it. A
    // static inside the function exists from its first use, whatever the start-up order.
    static std::vector<CChartWindowDirector*> directors;
    return directors;
}

// The command of an item of a menu built from its resource.
SInt32 MenuItemCommand(SInt16 menu, SInt16 item) { return -(SInt32(menu) * 65536 + item); }

}  // namespace

void CChartWindowDirector::InstallChartWindows() {
    CStripChartScrollTask::InstallForCharts();
    CStripChartLegendTask::InstallForCharts();
    // Other code can open a chart through UChartWindowOpener without knowing this class. An owner
    // that is not a CTQDoc opens nothing and gets no error.
    UChartWindowOpener::SetOpener([](CDirectorOwner* owner, CStripChartData* data) {
        if (auto* doc = dynamic_cast<CTQDoc*>(owner)) OpenNewChart(doc, data);
    });
}

// The document makes the chart and keeps it; the director just shows it in a window. The chart is
// started before the director exists, so BuildWindow already finds its data and title.
CChartWindowDirector* CChartWindowDirector::OpenNewChart(CTQDoc* doc, CStripChartData* data) {
    XAssertText(doc, "doc");
    XAssertText(data, "dataSet");
    CStripChartWindow* chart = doc->NewChartWindow();
    XAssertText(chart, "chart");
    chart->StartChart(data);
    doc->SetChanged(TRUE);
    auto* director = New<CChartWindowDirector>(&CChartWindowDirector::IChartWindowDirector, doc, chart);
    // Placed while still hidden, so the window does not appear in one spot and then jump to
    // another.
    if (gDecorator) gDecorator->StaggerWindow(director->GetWindow(), kMainScreen);
    director->ShowChart();
    return director;
}

// Opens a chart that belongs to no map. The director owns the chart and disposes it with itself,
// and itsDoc stays null, which turns off the parts that need a map: marking it changed, the log
// and the map's printer settings.
CChartWindowDirector* CChartWindowDirector::OpenOwnChart(CDirectorOwner* owner, CStripChartData* data) {
    XAssertText(owner, "owner");
    XAssertText(data, "dataSet");
    CStripChartWindow* chart = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
    try {
        chart->StartChart(data);
    } catch (...) {
        // No director has the chart yet, so a failing StartChart would otherwise leave it with no
        // one to dispose it.
        chart->Dispose();
        throw;
    }
    // From here the director owns the chart, and disposes it should it fail.
    auto* director = New<CChartWindowDirector>(&CChartWindowDirector::IOwnChartWindowDirector, owner, chart);
    if (gDecorator) gDecorator->StaggerWindow(director->GetWindow(), kMainScreen);
    director->ShowChart();
    return director;
}

void CChartWindowDirector::OpenChartsOf(CTQDoc* doc) {
    XAssertText(doc, "doc");
    // The callback takes the document as its data pointer because a lambda that captures nothing
    // can be passed as a plain function.
    doc->DoForChartWindows1(
        [](CObject* object, void* data) {
            auto* owner = static_cast<CTQDoc*>(data);
            auto* chart = static_cast<CStripChartWindow*>(object);
            // A chart that already has its director is passed over, so calling this again for the
            // same document makes no second window.
            if (FindFor(owner, chart)) return;
            auto* director = New<CChartWindowDirector>(&CChartWindowDirector::IChartWindowDirector, owner, chart);
            // A hidden chart gets its director and window too, but the window is not shown;
            // ShowChart can bring it up later.
            if (!chart->IsChartHidden()) director->GetWindow()->Show();
        },
        doc);
}

// Both must match. The director of a chart without a map has a null itsDoc, so a search with a
// real document does not find it.
CChartWindowDirector* CChartWindowDirector::FindFor(CTQDoc* doc, CStripChartWindow* chart) {
    for (CChartWindowDirector* director : LiveChartDirectors())
        if (director->itsDoc == doc && director->itsChart == chart) return director;
    return nullptr;
}

void CChartWindowDirector::IChartWindowDirector(CTQDoc* doc, CStripChartWindow* chart) {
    XAssertText(doc, "doc");
    XAssertText(chart, "chart");
    IDirector(doc);
    // Listed before the window is built; should BuildWindow fail, Dispose takes the entry out
    // again.
    LiveChartDirectors().push_back(this);
    itsDoc = doc;
    itsChart = chart;
    // From now on the user may change the chart: the map file keeps it as
    // it is when saved.
    itsChart->SetRecordFollowsChart(TRUE);
    BuildWindow();
}

void CChartWindowDirector::IOwnChartWindowDirector(CDirectorOwner* owner, CStripChartWindow* chart) {
    XAssertText(chart, "chart");
    // The chart and its ownership are recorded before anything that can fail. OpenOwnChart no
    // longer guards the chart at this point, so Dispose has to find it here to release it.
    itsChart = chart;
    itsOwnsChart = TRUE;
    XAssertText(owner, "owner");
    IDirector(owner);
    LiveChartDirectors().push_back(this);
    BuildWindow();
}

void CChartWindowDirector::MapChanged() {
    if (itsDoc) itsDoc->SetChanged(TRUE);
}

// Makes the window and borrows the chart's frame for it. The order matters: the frame enters the
// window before it is fitted to it, the placards are made inside the frame before AddWindowParts
// arranges them, and the scroll to the end comes last, once the size is settled.
void CChartWindowDirector::BuildWindow() {
    itsWindow = New<CWindow>(&CWindow::IWindow, SInt16(kWindowID), Boolean(TRUE), gDesktop,
                             static_cast<CDirectorOwner*>(this));
    itsWindow->SetActClick(TRUE);
    // It floats over its map, which keeps the activation and the keys
    // while the chart is clicked: shown and hidden with the map's window
    // (CTQDoc::ShowFloaters), it would otherwise take them at each show.
    UWindowSystem::SetTakesFocus(itsWindow, FALSE);
    itsFrame = itsChart->GetChart();
    itsFrame->MoveInto(itsWindow, this);
    itsFrame->FitToEnclFrame(TRUE, TRUE);

    // The scroll bar with the placards at its left, options first, and
    // the size box.
    CPlacard* placards[2] = {nullptr, nullptr};
    const std::pair<SInt16, SInt16> kinds[2] = {{kOptionsIcon, kOptionsMenu}, {kTimescaleIcon, kTimescaleMenu}};
    for (int n = 0; n < 2; ++n) {
        // The lambda form of New is used because IPlacard needs this director as its supervisor
        // and the frame as its enclosure.
        placards[n] = New<CPlacard>(
            [&](CPlacard* p) { p->IPlacard(itsFrame, this, kChartPlacardWidth, kChartPlacardHeight); });
        placards[n]->SetIconID(kinds[n].first);
        placards[n]->SetMenuID(kinds[n].second, FALSE);
    }
    itsFrame->AddWindowParts(placards[0], placards[1]);
    // Sized for the window now: the newest data at the right again.
    itsFrame->ScrollToEnd();

    Str255 title;
    itsFrame->GetTitle(title);
    itsWindow->SetTitle(title);
}

void CChartWindowDirector::Dispose() {
    // Taken off the list first, so that FindFor cannot return a director that is being taken
    // apart.
    std::erase(LiveChartDirectors(), this);
    // A chart that stays in the map (hidden, or its map closing) leaves
    // the window before the window disposes its panes.
    if (itsFrame) {
        // The placards answer to this director: they go with the window.
        itsFrame->DisposeWindowParts();
        // Without this the window would dispose the frame along with its other panes, although the
        // frame belongs to the chart.
        itsFrame->MoveInto(nullptr, nullptr);
        itsFrame = nullptr;
    }
    // An owned chart is disposed here, after its frame has left the window. A map's chart is
    // merely forgotten, as the document still holds it.
    if (itsOwnsChart) CObject::ForgetCObject(&itsChart);
    itsChart = nullptr;
    itsDoc = nullptr;
    CDirector::Dispose();
}

CStripChartPane* CChartWindowDirector::GetChartPane() const { return itsFrame ? itsFrame->GetChart() : nullptr; }

// ---------------------------------------------------------------------------
// Showing, hiding, closing

void CChartWindowDirector::CloseWind(CWindow* window) {
    // A chart of no map has nothing to keep: it goes with its window.
    if (window != itsWindow || !itsChart || itsOwnsChart) {
        CDirector::CloseWind(window);
        return;
    }
    // Asks whether to hide the chart or to remove it from the map. Any other answer leaves the
    // window open and the chart as it was.
    switch (UStandardAlert::ChoicesAlert(kChartCautionAlert, kCloseAlert)) {
        case kHideButton:
            HideChart();
            break;
        case kCloseButton:
            CloseChartForGood();
            break;
        default:
            break;
    }
}

// The director, the window and the chart all live on; the flag and the window's visibility change,
// and the map is marked so that the hidden state is saved.
void CChartWindowDirector::HideChart() {
    XAssertText(itsChart, "itsChart");
    itsChart->SetChartHidden(TRUE);
    if (itsWindow) itsWindow->Hide();
    MapChanged();
}

void CChartWindowDirector::ShowChart() {
    XAssertText(itsChart, "itsChart");
    XAssertText(itsWindow, "wind");
    // The flag is read before ShowChartWindow is called, so the map is marked as changed when a
    // hidden chart comes back, but not when a visible one is merely brought to the front.
    if (itsChart->IsChartHidden()) MapChanged();
    itsChart->ShowChartWindow();
    itsWindow->Select();
}

// Removes the chart from its map for good. A chart without a map just closes, and Dispose then
// releases it.
void CChartWindowDirector::CloseChartForGood() {
    XAssertText(itsChart, "itsChart");
    if (itsOwnsChart) {
        Close(FALSE);
        return;
    }
    // Kept in locals because the members are cleared next. With them null, Dispose does not reach
    // for a frame and a chart that DisposeChartWindow has already disposed.
    CStripChartWindow* chart = itsChart;
    CTQDoc* doc = itsDoc;
    // The frame goes with the chart, out of the window.
    itsFrame = nullptr;
    itsChart = nullptr;
    doc->GetBody()->DisposeChartWindow(chart);
    doc->SetChanged(TRUE);
    // Closing comes last, since it can end this director; nothing after it may use a member.
    Close(FALSE);
}

// ---------------------------------------------------------------------------
// Commands

void CChartWindowDirector::DoCommand(SInt32 theCommand) {
    CStripChartPane* chart = GetChartPane();
    // Once the frame is gone there is no chart to act on, and the command goes straight up the
    // chain.
    if (!chart) {
        CDirector::DoCommand(theCommand);
        return;
    }
    const auto refreshed = [this] {
        itsFrame->Recalibrate();
        itsFrame->Refresh();
    };
    // The cases that break have changed a display flag and share the redraw and the map mark after
    // the switch. Those that return have seen to both themselves or do not need them.
    switch (theCommand) {
        case cmdChartOptions:
            EditChartOptions();
            return;
        case cmdToggleDate:
            chart->SetDateVisible(!chart->IsDateVisible());
            break;
        case cmdToggle24Hour:
            chart->Set24HourTime(!chart->Is24HourTime());
            break;
        case cmdToggleTime:
            chart->SetTimeVisible(!chart->IsTimeVisible());
            break;
        case cmdToggleDayOfWeek:
            chart->SetDayOfWeek(!chart->IsDayOfWeek());
            break;
        case cmdToggleDataPoints:
            chart->SetDataPointVisible(!chart->IsDataPointVisible());
            break;
        case cmdToggleLegend:
            chart->SetLegendVisible(!chart->IsLegendVisible());
            break;
        case cmdCopyChart:
            CopyChart();
            return;
        case cmdPrintChart:
            PrintChart();
            return;
        case cmdChartLog:
            EditChartLogFile();
            return;
        default: {
            SInt32 seconds = 0;
            const SInt32 first = MenuItemCommand(kTimescaleMenu, 1);
            // Commands of menu items are negative and fall as the item number rises, so first is
            // the largest. The range takes items 1 to 255; for item 3 the command is first - 2,
            // and first - theCommand + 1 gives 3 again.
            if (theCommand <= first && theCommand > MenuItemCommand(kTimescaleMenu, 256)) {
                if (UResource::TCLMenuItemToValue(kTimescaleMenu, SInt16(first - theCommand + 1), &seconds) &&
                    seconds > 0) {
                    // Reached only with a positive number of seconds from the menu item. An item
                    // without one is still taken as handled by the return below, but changes
                    // nothing.
                    chart->SetSecondsBetweenHorizTicks(seconds);
                    refreshed();
                    MapChanged();
                }
                return;
            }
            CDirector::DoCommand(theCommand);
            return;
        }
    }
    refreshed();
    MapChanged();
}

void CChartWindowDirector::UpdateMenus() {
    // The base class goes first, so the enabling and the marks set here are not undone by it.
    CDirector::UpdateMenus();
    CStripChartPane* chart = GetChartPane();
    if (!gBartender || !chart) return;
    for (SInt32 command : {cmdChartOptions, cmdToggleDate, cmdToggle24Hour, cmdToggleTime, cmdToggleDayOfWeek,
                           cmdToggleDataPoints, cmdToggleLegend, cmdPrintChart, cmdCopyChart})
        gBartender->EnableCmd(command);
    // The map names a chart's log: a chart of no map has none.
    if (gEventLogList && itsDoc) gBartender->EnableCmd(cmdChartLog);
    const std::pair<SInt32, Boolean> marks[] = {
        {cmdToggleDate, chart->IsDateVisible()},       {cmdToggleTime, chart->IsTimeVisible()},
        {cmdToggle24Hour, chart->Is24HourTime()},      {cmdToggleDayOfWeek, chart->IsDayOfWeek()},
        {cmdToggleDataPoints, chart->IsDataPointVisible()}, {cmdToggleLegend, chart->IsLegendVisible()}};
    // A mark of 0 removes the bullet, so flags that were switched off since the last time lose
    // theirs.
    for (const auto& [command, on] : marks) gBartender->OtherMarkCmd(command, on ? kChartMark : 0);
    for (SInt16 item = 1; item < 64; ++item) {
        SInt32 seconds = 0;
        // The items are read in order until one has no value, which ends the menu without its
        // length being known here.
        if (!UResource::TCLMenuItemToValue(kTimescaleMenu, item, &seconds)) break;
        gBartender->EnableCmd(MenuItemCommand(kTimescaleMenu, item));
        // The item whose seconds equal the chart's current spacing gets the bullet. A spacing that
        // matches no item leaves the whole menu unmarked.
        gBartender->OtherMarkCmd(MenuItemCommand(kTimescaleMenu, item),
                                 seconds == chart->GetSecondsBetweenHorizTicks() ? kChartMark : 0);
    }
}

// ---------------------------------------------------------------------------
// Copy

void CChartWindowDirector::CopyChart() {
    XAssertText(itsFrame, "itsChart");
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
    try {
        SInt32 error = 0;
        {
            // SavePicture makes its picture the current surface. The guard brings the earlier one
            // back at the closing brace, before the error is looked at.
            SKRestoreSurface keep;
            itsFrame->SavePicture(nullptr);
            error = CPICTUtils::WritePictureAsPNG(gXGraphics, out, FALSE);
        }
        if (error != 0) XThrow(error);
        // The data is handed over while the stream still exists, as the handle is the stream's
        // own; the stream is released after that.
        if (gClipboard) gClipboard->PutData(FourCC("PICT"), out->GetStreamHandle(), TRUE);
    } catch (...) {
        CObject::ForgetCObject(&out);
        throw;
    }
    CObject::ForgetCObject(&out);
    itsFrame->Refresh();
}

// ---------------------------------------------------------------------------
// Options

void CChartWindowDirector::EditChartOptions() {
    CStripChartPane* chart = GetChartPane();
    // The dialog writes the chart itself, so after Cancel there is nothing to redraw and the map
    // is not marked.
    if (!chart || !CChartOptionsDialog::ChooseChartOptions(chart)) return;
    itsFrame->Recalibrate();
    Str255 title;
    itsFrame->GetTitle(title);
    // The title can be edited in the dialog, and the window does not follow the chart's title by
    // itself.
    itsWindow->SetTitle(title);
    MapChanged();
}

// ---------------------------------------------------------------------------
// The chart's log

void CChartWindowDirector::EditChartLogFile() {
    CStripChartPane* chart = GetChartPane();
    if (!chart || !gEventLogList || !itsDoc) return;
    if (CEventLogFile* log = chart->GetEventLogFile()) {
        Str255 before;
        // The dialog edits the log in place, so the old name has to be copied out first for the
        // comparison after it. EqualsExactMatch makes a change of letter case alone count as a new
        // name.
        log->GetName(before);
        if (!CEventLogFileDialog::ChooseEventLogFile(log)) return;
        const Boolean renamed = !UString::EqualsExactMatch(log->GetNamePtr(), before);
        // Called after each confirmed edit, renamed or not, so that the list takes up the other
        // settings too.
        gEventLogList->UpdateEventLog(log, renamed);
        // The map file names the chart's log.
        if (renamed) itsDoc->SetChanged(TRUE);
        return;
    }
    Str255 name;
    CStripChartFrame::ProposeChartLogName(name);
    CEventLogFile* log = CEventLogFileDialog::ChooseNewEventLogFile(name, UInt32(CEventLogFile::kChartLog));
    // Cancelling the new log's dialog leaves the chart without a log and the map unmarked.
    if (!log) return;
    // Ties the new log to this chart; the map names its charts' logs, so it is marked as changed
    // next.
    log->DependUpon(chart);
    itsDoc->SetChanged(TRUE);
}

// ---------------------------------------------------------------------------
// Printing

void CChartWindowDirector::PrintChart() {
    XAssertText(itsFrame, "itsChart");
    // With the map's printer settings (a copy the job owns).
    Handle record = itsDoc ? itsDoc->GetPrinterRecord() : nullptr;
    CChartPrintable* job = nullptr;
    try {
        // The job is a document owned by this director. It borrows the frame, so it must be gone
        // before the chart is.
        job = New<CChartPrintable>(&CChartPrintable::IChartPrintable, static_cast<CDirectorOwner*>(this), itsFrame,
                                   record);
    } catch (...) {
        XForgetHandle(&record);
        throw;
    }
    XForgetHandle(&record);
    try {
        // The print command is run here directly, and the job is disposed as soon as it returns or
        // throws; it does not outlive this method.
        job->DoCommand(CDocument::cmdPrint);
    } catch (...) {
        job->Dispose();
        throw;
    }
    job->Dispose();
}
