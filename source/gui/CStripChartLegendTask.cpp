#include "CStripChartLegendTask.h"

#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartLegendPane.h"
#include "CStripChartPane.h"
#include "CView.h"
#include "LongRect.h"
#include "RDragReference.h"
#include "XDrag.h"
#include "XPointRect.h"

void CStripChartLegendTask::IStripChartLegendTask(CStripChartLegendPane* legend, SInt32 n) {
    ITask(kName);
    itsLegend = legend;
    itsEntry = n;
}

void CStripChartLegendTask::InstallForCharts() {
    CStripChartLegendPane::SetClickTracker(TrackLegendClick);
    CStripChartFrame::SetDropReader([](DragReference dragRef, UInt8* bytes, SInt32 capacity) -> SInt32 {
        RDragReference drag(dragRef);
        if (drag.InsideSenderWindow() || drag.GetItemCount() < 1 || !drag.HasFlavor(1, kDataSetFlavor)) return -1;
        return drag.GetFlavorData(1, kDataSetFlavor, bytes, capacity);
    });
}

Boolean CStripChartLegendTask::DragLegendBox(CStripChartLegendPane* legend, SInt32 n, const Rect* box) {
    UInt8 bytes[4];
    legend->GetChartFrame()->GetDataSetDragData(n, bytes);
    const UInt32 id = UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | bytes[3];
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(id, kDataSetFlavor, bytes, SInt32(sizeof bytes), flavorSenderOnly);
    LongRect frame;
    legend->QDToFrameR(box, &frame);
    Rect outline;
    legend->FrameToWindR(&frame, &outline);
    return drag.TrackDragOutline(&outline);
}

void CStripChartLegendTask::TrackLegendClick(CStripChartLegendPane* legend, SInt32 n, Point where, SInt16) {
    if (gClicks >= 2) {
        legend->SetAllVisible(legend->GetChart()->GetDataSetList()->IsNthDataSetVisible(n));
        return;
    }
    Rect box, entry;
    legend->FindLegendEntry(where, &box, &entry);
    if (PtInRect(where, &box)) {
        // The colour box drags once the mouse moves; let go first, it is a
        // click on the entry.
        if (RDragReference::HasDragStarted())
            DragLegendBox(legend, n, &box);
        else
            legend->ToggleEntry(n);
        return;
    }
    auto* task = New<CStripChartLegendTask>(&CStripChartLegendTask::IStripChartLegendTask, legend, n);
    LongRect pin;
    legend->GetFrame(&pin);
    LongPt start;
    legend->QDToFrame(where, &start);
    try {
        legend->TrackMouse(task, &start, &pin);
    } catch (...) {
        task->Dispose();
        throw;
    }
    task->Dispose();
}

void CStripChartLegendTask::EndTracking(LongPt* current, LongPt*, LongPt*) {
    Point at;
    itsLegend->FrameToQD(current, &at);
    Rect box, entry;
    if (itsLegend->FindLegendEntry(at, &box, &entry) == itsEntry) itsLegend->ToggleEntry(itsEntry);
}
