#include "CStripChartLegendTask.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "CHandleStream.h"
#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartLegendPane.h"
#include "CStripChartPane.h"
#include "CView.h"
#include "CWindow.h"
#include "LongRect.h"
#include "RDragReference.h"
#include "UFile.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr size_t kMaxDataSetFileName = 31;

// The folder and file of the last drag's data set file ("" for none).
std::string& LastDragFolder() {
    static std::string folder;
    return folder;
}
std::string& LastDragFile() {
    static std::string file;
    return file;
}

void RemoveLastDragFile() {
    if (!LastDragFile().empty()) unlink(LastDragFile().c_str());
    if (!LastDragFolder().empty()) rmdir(LastDragFolder().c_str());
    LastDragFile().clear();
    LastDragFolder().clear();
}

// The file name a data set title gives: empty when it names none.
std::string DataSetFileName(const unsigned char* title) {
    const std::string_view raw(reinterpret_cast<const char*>(title + 1),
                               std::min<size_t>(title[0], kMaxDataSetFileName));
    if (raw.empty() || raw == "." || raw == ".." || raw.find('/') != std::string_view::npos ||
        raw.find('\0') != std::string_view::npos)
        return "";
    Str255 cut;
    cut[0] = UInt8(raw.size());
    std::copy(raw.begin(), raw.end(), cut + 1);
    char utf8[UString::kMaxUTF8OfPString];
    return std::string(utf8, size_t(UString::MacRomanToUTF8(cut, utf8)));
}

}  // namespace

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

namespace {

// The entry a drag carries, for the send procedure of its file.
struct DraggedEntry {
    CStripChartLegendPane* legend;
    SInt32 n;
};

// The promised file, written when a receiver (a file manager's drop)
// first asks for it; an error goes to the log and back to the drag,
// which then carries no file.
OSErr SendDataSetFile(OSType type, void* refCon, DragItemRef item, DragReference drag) {
    if (type != kDragFlavorPath) return badDragFlavorErr;
    const auto* entry = static_cast<const DraggedEntry*>(refCon);
    try {
        const std::string path = CStripChartLegendTask::WriteDataSetFile(entry->legend, entry->n);
        if (path.empty()) return badDragFlavorErr;
        RDragReference(drag).SetItemFlavorData(item, type, path.data(), SInt32(path.size()));
        return 0;
    } catch (...) {
        const SInt32 code = XCaughtException();
        XCatchLog();
        return OSErr(code ? code : kErrParam);
    }
}

}  // namespace

Boolean CStripChartLegendTask::DragLegendBox(CStripChartLegendPane* legend, SInt32 n, const Rect* box) {
    UInt8 bytes[4];
    legend->GetChartFrame()->GetDataSetDragData(n, bytes);
    const UInt32 id = UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | bytes[3];
    // The last drag's file has had its receiver: it goes.
    RemoveLastDragFile();
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(id, kDataSetFlavor, bytes, SInt32(sizeof bytes), flavorSenderOnly);
    // The text file is promised, when the title names one: only a
    // receiver that wants it has it written.
    Str255 title;
    legend->GetChart()->GetDataSetList()->GetNthDataSetTitle(n, title);
    DraggedEntry entry = {legend, n};
    if (!DataSetFileName(title).empty()) {
        drag.AddDragItemFlavor(id, kDragFlavorPath, nullptr, 0, 0);
        drag.SetDragSendProc(SendDataSetFile, &entry);
    }
    LongRect frame;
    legend->QDToFrameR(box, &frame);
    Rect outline;
    legend->FrameToWindR(&frame, &outline);
    return drag.TrackDragOutline(&outline);
}

std::string CStripChartLegendTask::WriteDataSetFile(CStripChartLegendPane* legend, SInt32 n) {
    RemoveLastDragFile();
    CStripChartDataOverrides* sets = legend->GetChart()->GetDataSetList();
    Str255 title;
    sets->GetNthDataSetTitle(n, title);
    const std::string name = DataSetFileName(title);
    if (name.empty()) return "";

    CHandleStream* text = CHandleStream::OpenOutputStream(nullptr, 2048);
    std::string bytes;
    try {
        sets->GetNthDataSet(n)->SaveAsText(text);
        Handle h = text->GetStreamHandle();
        bytes.assign(*h, size_t(XGetHandleSize(h)));
    } catch (...) {
        CObject::ForgetCObject(&text);
        throw;
    }
    CObject::ForgetCObject(&text);
    // A text file of this system: LF line ends.
    std::replace(bytes.begin(), bytes.end(), '\r', '\n');

    // A folder of its own, so that the file can bear the title itself.
    FSSpec temporary;
    XThrowIfError(UFile::GetTemporaryFileName(0, ""_p, &temporary));
    char folderPath[FSSpec::kMaxFolderPath + 256];
    XThrowIfError(UFile::GetPosixPath(&temporary, folderPath, sizeof folderPath));
    const std::string folder = folderPath;
    if (mkdir(folder.c_str(), 0700) != 0) XThrow(errno);
    LastDragFolder() = folder;
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) XThrow(errno);
    LastDragFile() = path;
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    close(fd);
    if (written != ssize_t(bytes.size())) XThrow(written < 0 ? errno : kErrParam);
    return path;
}

void CStripChartLegendTask::TrackLegendClick(CStripChartLegendPane* legend, SInt32 n, Point where, SInt16) {
    if (gClicks >= 2) {
        legend->SetAllVisible(legend->GetChart()->GetDataSetList()->IsNthDataSetVisible(n));
        return;
    }
    Rect box, entry;
    legend->FindLegendEntry(where, &box, &entry);
    if (PtInRect(where, &box)) {
        // The colour box drags once the mouse has moved the drag distance
        // with the button held; let go before, it is a click on the entry.
        // The press is followed until one or the other: the program sees
        // the press long before a hand has moved the mouse that far.
        CWindow* window = legend->GetWindow();
        Point at = where;
        Boolean held = window != nullptr;
        while (held) {
            if (RDragReference::HasDragStarted()) {
                DragLegendBox(legend, n, &box);
                return;
            }
            Point inWindow;
            held = window->TrackMouseLocation(&inWindow);
            LongPt frame;
            legend->WindToFrame(inWindow, &frame);
            legend->FrameToQD(&frame, &at);
        }
        Rect againBox, againEntry;
        if (legend->FindLegendEntry(at, &againBox, &againEntry) == n) legend->ToggleEntry(n);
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
