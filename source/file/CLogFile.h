// An append-only paged file: the file under every event log and chart
// series.
//
// Bytes are appended at the end through a write buffer of one page, and any
// range of at most one page is read through a window of two pages held in
// memory, so that a log of any size can be shown and copied without being
// read whole. The two page slots always cover one contiguous region:
// GetRegionStart() <= GetFirstPageEnd() <= GetRegionEnd().
//
// The owner (an event log or a chart data set) creates it with New and ends
// it with Dispose, which writes the buffer out. A class-wide list keeps at
// most kMaxOpenLogs files open; the least recently used one is closed
// silently and reopened when it is next touched.
//
// Broadcasts kLogFileAppended after every append (info: an AppendInfo with
// the appended bytes) and kLogFileResynced when the file turned out to have
// been changed on disk by someone else (truncated or rotated by an outside
// tool): the end is then the length on disk plus the buffered bytes, and
// readers of earlier offsets must look again. An append that would take
// the log past 2 GB is refused with one debug line.
//
// A file that cannot be written (a full disk) never throws at its owner:
// the write buffer keeps the bytes the file did not take and is tried
// again at the next append that needs room and at every UpdateFileOnDisk;
// an append that finds neither room nor a writable file is dropped whole
// (not broadcast, counted) so the file never holds part of one. The first
// log of the process to fail says so in the system log, naming its file
// and the error, and the last one to recover says that logs are written
// again; the count of dropped bytes goes to the debug output then.
#pragma once

#include "CCollaborator.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XFolderHandle.h"

#include <memory>

class CLogFile : public CCollaborator {
public:
    enum : SInt32 { kStartIndex = 0, kMaxOpenLogs = 50 };
    enum : SInt32 { kLogFileAppended = 0x8200, kLogFileResynced = 0x8203 };
    struct AppendInfo {
        const void* data;
        SInt32 len;
    };

    // Opens (creating when missing) the file; new files get mode `access`
    // less the process's mask. Throws -108 when memory is short, the file
    // layer's error when the file cannot be opened.
    void ILogFile(SInt32 pageSize, const XFile* file, SInt32 access = XFileHandle::kDefaultAccess);
    // The same for a file of the open folder `folder`, which the file keeps
    // (shared) so that every later open, also after the open-file limit
    // closed it, is made inside that folder (XFileHandle::OpenAt).
    void ILogFileIn(SInt32 pageSize, std::shared_ptr<XFolderHandle> folder, const XFile* file, SInt32 access);
    void Dispose() override;

    void Append(const void* data, SInt32 len);
    // [start, end) as at most two pieces (the second NULL and 0 when one
    // piece holds it all); valid until the next call on this file. The
    // range is at most one page and inside [0, GetEnd()].
    void GetData(SInt32 start, SInt32 end, const char* pieces[2], SInt32 lengths[2]);
    // Writes the buffer out and starts a sync of the file in the background
    // (XFileHandle::StartBackgroundSync), so the caller never waits for the
    // disk; a failure, of a sync too, is kept (see above), never thrown. A
    // sync's failure shows at the next call, which syncs again.
    void UpdateFileOnDisk();
    // The last write failed: the buffer still holds bytes for the file.
    Boolean IsWriteFailing() const { return itsWriteFailing; }
    // Bytes written to the file that no finished sync covers yet: a later
    // UpdateFileOnDisk has work left.
    Boolean IsSyncPending() const { return itsUnsynced || (itsSync && itsSync->running.load()); }

    SInt32 GetStart() const { return kStartIndex; }
    SInt32 GetEnd() const { return itsEnd; }
    SInt32 GetSize() const { return itsEnd; }
    SInt32 GetPageSize() const { return itsPageSize; }
    void GetFile(XFile* file) const { *file = itsFile; }
    SInt32 GetRegionStart() const { return itsPages[itsFirstPage].pageStart; }
    SInt32 GetFirstPageEnd() const { return itsPages[itsFirstPage].pageEnd; }
    SInt32 GetRegionEnd() const { return itsPages[!itsFirstPage].pageEnd; }
    Boolean IsOpen() const { return itsFileHandle.IsOpen(); }

    static SInt32 GetOpenLogsCount() { return cOpenLogsCount; }

protected:
    ~CLogFile() override = default;

private:
    struct LogPage {
        SInt32 pageStart = 0;
        SInt32 pageEnd = 0;
        char* pageData = nullptr;
        Boolean pageReady = FALSE;
    };

    // False when the data could not be taken (nothing of it was).
    Boolean WriteToBuffer(const void* data, SInt32 len);
    // False when the buffer could not be written (it is kept whole).
    Boolean WriteBuffer();
    Boolean WriteOut(const void* data, SInt32 len);
    void NoteWriteFailed(SInt32 error);
    void NoteWriteWorks();
    void AppendToFirstPage(const char* data, SInt32 len);
    void AppendToSecondPage(const char* data, SInt32 len);
    void FindPages(SInt32 start, SInt32 end, const char* pieces[2], SInt32 lengths[2]);
    void ReplacePages(SInt32 start);
    void LoadPage(int slot, SInt32 start, SInt32 end);
    void FillBuffer(SInt32 pos, char* dest, SInt32 len);
    void CheckContiguous() const;
    // The file changed on disk: take its length as the truth.
    void Resync(SInt32 diskLength);
    void AnnounceResync();

    // Opens the handle, inside the folder when there is one.
    void OpenHandle();
    void TouchOpenLogFile();
    void ReopenClosedLogFile();
    void PrepareHandle();
    static void CloseOneLogFileIfNecessary();
    static void AddToList(CLogFile** list, CLogFile* log);
    static void RmvFromList(CLogFile** list, CLogFile* log);
    static Boolean FindLog(CLogFile* list, CLogFile* log);

    XFileHandle itsFileHandle;
    SInt32 itsEnd = 0;
    LogPage itsPages[2];
    SInt32 itsPageSize = 0;
    int itsFirstPage = 0;
    char* itsBuffer = nullptr;
    SInt32 itsBufLen = 0;
    XFile itsFile;
    std::shared_ptr<XFolderHandle> itsFolder;
    SInt32 itsAccess = XFileHandle::kDefaultAccess;
    CLogFile* itsPrev = nullptr;
    CLogFile* itsNext = nullptr;
    Boolean itsResyncPending = FALSE;
    Boolean itsWriteFailing = FALSE;
    SInt64 itsDroppedBytes = 0;
    // Written since the last sync started.
    Boolean itsUnsynced = FALSE;
    std::shared_ptr<XFileHandle::BackgroundSync> itsSync;

    static CLogFile* cOpenLogs;
    static SInt32 cOpenLogsCount;
    static CLogFile* cClosedLogs;
    static SInt32 cFailingLogs;
};
