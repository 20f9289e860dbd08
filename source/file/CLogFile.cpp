/*
 * Appends to a log file through a one-page write buffer and serves reads from a window of two
 * adjacent pages in memory. itsEnd counts the bytes on disk plus those still buffered, and both
 * paths depend on that. Reads go from GetData through FindPages and LoadPage to FillBuffer. All
 * logs share a limited number of open handles, so PrepareHandle comes before file access and may
 * reopen the file. If the file then proves changed, Resync resets the window, and dependents hear
 * of it at the start of a later call.
 */
#include "CLogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "XMemory.h"
#include "XString.h"
#include "XSysLog.h"

// Both lists are circular and doubly linked, null when empty, with the least recently used log at
// the head. A log is in at most one of them, and cOpenLogsCount must change with every move in or
// out of the open list.
CLogFile* CLogFile::cOpenLogs = nullptr;
SInt32 CLogFile::cOpenLogsCount = 0;
CLogFile* CLogFile::cClosedLogs = nullptr;
// The number of logs whose itsWriteFailing is set. Flag and count must change together, or the
// messages about failing and recovering go wrong.
SInt32 CLogFile::cFailingLogs = 0;

namespace {
constexpr SInt64 kMaxLogEnd = 0x7FFFFFFF;
}

void CLogFile::ILogFileIn(SInt32 pageSize, std::shared_ptr<XFolderHandle> folder, const XFile* file, SInt32 access) {
    XAssert(folder != nullptr);
    // Must be set before ILogFile, which opens the file through OpenHandle. The folder is kept
    // because each reopening goes through it again.
    itsFolder = std::move(folder);
    ILogFile(pageSize, file, access);
}

void CLogFile::OpenHandle() {
    if (itsFolder != nullptr)
        itsFileHandle.OpenAt(itsFolder->GetDescriptor(), &itsFile, "rwca", itsAccess);
    else
        itsFileHandle.Open(&itsFile, "rwca", nullptr, itsAccess);
}

void CLogFile::ILogFile(SInt32 pageSize, const XFile* file, SInt32 access) {
    ICollaborator();
    XAssert(pageSize > 0);
    XAssert(file != nullptr);
    itsPageSize = pageSize;
    itsFile = *file;
    itsAccess = access;
    for (LogPage& page : itsPages) {
        page.pageData = XNewPtr(pageSize);
        XThrowIfNULL(page.pageData);
    }
    itsBuffer = XNewPtr(pageSize);
    XThrowIfNULL(itsBuffer);

    CloseOneLogFileIfNecessary();
    OpenHandle();
    XAssert(itsFileHandle.IsOpen());
    AddToList(&cOpenLogs, this);
    ++cOpenLogsCount;

    // The end must be known before LoadPage, since FillBuffer works out from it what lies on disk.
    // With 4096-byte pages and an end of 10000, the first slot takes 5904 to 10000 and the second
    // starts empty at 10000.
    itsEnd = itsFileHandle.GetLength();
    itsFirstPage = 0;
    LoadPage(0, std::max<SInt32>(kStartIndex, itsEnd - itsPageSize), itsEnd);
    itsPages[1].pageStart = itsPages[1].pageEnd = itsEnd;
    itsPages[1].pageReady = FALSE;
}

void CLogFile::Dispose() {
    // Comes first because writing may have to reopen the file, which needs the handle, the folder
    // and the list links. A null buffer means that initialisation did not get that far.
    if (itsBuffer != nullptr) WriteBuffer();
    // What the file could not take is gone with it; the others' state
    // no longer counts this one.
    if (itsWriteFailing) --cFailingLogs;
    itsWriteFailing = FALSE;
    for (LogPage& page : itsPages)
        XForgetPtr(&page.pageData);
    XForgetPtr(&itsBuffer);
    if (FindLog(cOpenLogs, this)) {
        RmvFromList(&cOpenLogs, this);
        --cOpenLogsCount;
    } else if (FindLog(cClosedLogs, this)) {
        RmvFromList(&cClosedLogs, this);
    }
    itsFileHandle.Close();
    itsFolder.reset();
    CCollaborator::Dispose();
}

// ---------------------------------------------------------------------------
// Appending

void CLogFile::Append(const void* data, SInt32 len) {
    // Dependents must rebuild from the changed file before they are told of new bytes at its end.
    AnnounceResync();
    XAssert(len >= 0);
    XAssert(data != nullptr || len == 0);
    // Added in 64 bits, as the sum could overflow the 32-bit offsets. The data is refused whole,
    // never cut.
    if (SInt64(itsEnd) + len > kMaxLogEnd) {
        gDebug->Printf("CLogFile::Append: %d bytes refused, the log would pass 2 GB.\r", len);
        return;
    }
    if (!WriteToBuffer(data, len)) {
        itsDroppedBytes += len;
        return;
    }
    const char* bytes = static_cast<const char*>(data);
    // The window grows only if it reaches the end of the log. One that shows older bytes stays
    // where it is, and the new bytes are loaded when somebody asks for them.
    if (itsPages[itsFirstPage].pageEnd == itsEnd)
        AppendToFirstPage(bytes, len);
    else if (itsPages[!itsFirstPage].pageEnd == itsEnd)
        AppendToSecondPage(bytes, len);
    // Raised before the broadcast: CEventLogArray takes the offset of the new bytes as GetEnd()
    // minus the appended length.
    itsEnd += len;
    AppendInfo info{data, len};
    BroadcastChange(kLogFileAppended, &info);
    CheckContiguous();
}

Boolean CLogFile::WriteToBuffer(const void* data, SInt32 len) {
    if (itsBufLen + len > itsPageSize) {
        // Older bytes go out first to keep the file in order. With a page of 4096 and 4000 bytes
        // buffered, 200 more cause a flush and then wait in the empty buffer; data longer than a
        // page goes straight to the file.
        if (!WriteBuffer()) return FALSE;
        if (len > itsPageSize) return WriteOut(data, len);
    }
    if (len > 0) memcpy(itsBuffer + itsBufLen, data, size_t(len));
    itsBufLen += len;
    return TRUE;
}

Boolean CLogFile::WriteBuffer() {
    if (itsBufLen == 0) return TRUE;
    // The length is cleared only after a successful write, so a failed flush keeps its bytes for
    // the next attempt.
    if (!WriteOut(itsBuffer, itsBufLen)) return FALSE;
    itsBufLen = 0;
    return TRUE;
}

// All or nothing: a write that fails part way is cut off again, so the
// same bytes can be tried later without doubling any.
Boolean CLogFile::WriteOut(const void* data, SInt32 len) {
    SInt32 error;
    try {
        PrepareHandle();
        error = itsFileHandle.TryWrite(data, len);
    } catch (...) {
        // The file could not be opened again.
        error = XCaughtException();
    }
    if (error != 0) {
        NoteWriteFailed(error);
        return FALSE;
    }
    NoteWriteWorks();
    itsUnsynced = TRUE;
    return TRUE;
}

void CLogFile::NoteWriteFailed(SInt32 error) {
    if (itsWriteFailing) return;
    itsWriteFailing = TRUE;
    // Only the first log to fail writes to the system log. Others that fail meanwhile are just
    // counted, and NoteWriteWorks reports recovery when the count is back at zero.
    if (cFailingLogs++ > 0) return;
    XString path(256);
    itsFile.GetFullPath(&path);
    const char* reason = error > 0 ? strerror(error) : "file system error";
    XSysLog::Log(XSysLog::kError, "Cannot write the log file %s: %s (error %ld). Logging goes on when it can be written.",
                 path.GetCStr(), reason, error);
}

void CLogFile::NoteWriteWorks() {
    if (!itsWriteFailing) return;
    itsWriteFailing = FALSE;
    if (itsDroppedBytes > 0) {
        XString path(256);
        itsFile.GetFullPath(&path);
        gDebug->Printf("CLogFile: %s lost %ld bytes while it could not be written.\r", path.GetCStr(),
                       SInt32(std::min<SInt64>(itsDroppedBytes, kMaxLogEnd)));
        itsDroppedBytes = 0;
    }
    if (--cFailingLogs == 0) XSysLog::LogText(XSysLog::kInfo, "Log files can be written again.");
}

void CLogFile::AppendToFirstPage(const char* data, SInt32 len) {
    LogPage& first = itsPages[itsFirstPage];
    LogPage& second = itsPages[!itsFirstPage];
    SInt32 used = first.pageEnd - first.pageStart;
    // With pages of 100 and 80 bytes used, an append of 50 puts 20 here and 30 in the second slot.
    // Of a longer append the second slot takes at most one page, and the window then ends short of
    // the log's end.
    SInt32 n = std::min(itsPageSize - used, len);
    if (n > 0) memcpy(first.pageData + used, data, size_t(n));
    first.pageEnd += n;
    SInt32 rest = std::min(len - n, itsPageSize);
    second.pageStart = first.pageEnd;
    second.pageEnd = first.pageEnd + rest;
    if (rest > 0) memcpy(second.pageData, data + n, size_t(rest));
    // An empty slot is never "ready": the next load of it must read.
    second.pageReady = rest > 0;
}

void CLogFile::AppendToSecondPage(const char* data, SInt32 len) {
    LogPage& second = itsPages[!itsFirstPage];
    SInt32 used = second.pageEnd - second.pageStart;
    SInt32 n = std::min(itsPageSize - used, len);
    if (n > 0) memcpy(second.pageData + used, data, size_t(n));
    second.pageEnd += n;
    if (n == len) return;
    // The second slot is full, so it becomes the first and the slot with the oldest bytes is
    // reused. With pages of 100 and 90 used, an append of 30 adds 10 here and starts the other
    // slot with 20.
    itsFirstPage = !itsFirstPage;
    LogPage& next = itsPages[!itsFirstPage];
    SInt32 rest = std::min(len - n, itsPageSize);
    next.pageStart = second.pageEnd;
    next.pageEnd = second.pageEnd + rest;
    memcpy(next.pageData, data + n, size_t(rest));
    next.pageReady = TRUE;
}

// ---------------------------------------------------------------------------
// Reading

void CLogFile::GetData(SInt32 start, SInt32 end, const char* pieces[2], SInt32 lengths[2]) {
    AnnounceResync();
    XAssert(start <= end);
    // A range of at most one page is what lets two slots suffice. The pieces point into the slots'
    // own memory, so they must be used before another call reads or appends.
    XAssert(end - start <= itsPageSize);
    XAssert(start >= kStartIndex);
    XAssert(end <= itsEnd);
    FindPages(start, end, pieces, lengths);
    if (itsResyncPending) {
        // The file changed under the read: what is left of the range, or
        // nothing; the announcement comes with the next call.
        itsResyncPending = FALSE;
        end = std::min(end, itsEnd);
        start = std::min(start, end);
        FindPages(start, end, pieces, lengths);
        // The flag was lowered only to let FindPages run again; the dependents have not been told
        // yet.
        itsResyncPending = TRUE;
    }
}

void CLogFile::FindPages(SInt32 start, SInt32 end, const char* pieces[2], SInt32 lengths[2]) {
    pieces[0] = pieces[1] = nullptr;
    lengths[0] = lengths[1] = 0;
    // A load that finds the file changed resets the window (Resync); the
    // read then gives nothing.
    int f = itsFirstPage;
    // Moves the window as little as possible. With slots 300 to 400 and 400 to 500, a read of 250
    // to 320 loads 200 to 300 in front, one of 450 to 520 drops the first slot and loads 500 to
    // 600 behind, and one wholly outside starts a new window.
    if (end < itsPages[f].pageStart || start >= itsPages[!f].pageEnd) {
        ReplacePages(start);
    } else if (start < itsPages[f].pageStart) {
        SInt32 s = itsPages[f].pageStart;
        LoadPage(!f, std::max<SInt32>(kStartIndex, s - itsPageSize), s);
        if (itsResyncPending) return;
        itsFirstPage = !f;
    } else if (end <= itsPages[f].pageEnd) {
        // Served from the first slot.
    } else if (start < itsPages[f].pageEnd || end <= itsPages[!f].pageEnd) {
        SInt32 e = itsPages[f].pageEnd;
        LoadPage(!f, e, std::min(e + itsPageSize, itsEnd));
    } else {
        LoadPage(!f, itsPages[!f].pageStart, itsPages[!f].pageEnd);
        if (itsResyncPending) return;
        SInt32 e = itsPages[!f].pageEnd;
        LoadPage(f, e, std::min(e + itsPageSize, itsEnd));
        if (itsResyncPending) return;
        itsFirstPage = !f;
    }
    if (itsResyncPending) return;
    CheckContiguous();

    LogPage& first = itsPages[itsFirstPage];
    LogPage& second = itsPages[!itsFirstPage];
    // A slot near the log's end may hold less than a page, so the range can still stick out after
    // the move. A window that begins at start covers it.
    if (start < first.pageStart || end > second.pageEnd) {
        ReplacePages(start);
        if (itsResyncPending) return;
    }
    if (start >= first.pageEnd && end > first.pageEnd) {
        LoadPage(!itsFirstPage, second.pageStart, second.pageEnd);
        if (itsResyncPending) return;
        pieces[0] = second.pageData + (start - second.pageStart);
        lengths[0] = end - start;
        return;
    }
    LoadPage(itsFirstPage, first.pageStart, first.pageEnd);
    if (itsResyncPending) return;
    // If the first slot ends at 400, a read of 380 to 430 gives pieces of 20 and 30 bytes. The
    // first piece is filled in last, so a resync during this load returns nothing rather than half
    // the range.
    if (end > first.pageEnd) {
        LoadPage(!itsFirstPage, second.pageStart, second.pageEnd);
        if (itsResyncPending) return;
        pieces[1] = second.pageData;
        lengths[1] = end - first.pageEnd;
    }
    pieces[0] = first.pageData + (start - first.pageStart);
    lengths[0] = std::min(end, first.pageEnd) - start;
}

void CLogFile::ReplacePages(SInt32 start) {
    itsFirstPage = 0;
    SInt32 e = std::min(start + itsPageSize, itsEnd);
    LoadPage(0, start, e);
    // The second slot is only described here and is read when a range reaches into it.
    itsPages[1].pageStart = itsPages[0].pageEnd;
    itsPages[1].pageEnd = std::min(itsPages[0].pageEnd + itsPageSize, itsEnd);
    itsPages[1].pageReady = FALSE;
}

void CLogFile::LoadPage(int slot, SInt32 start, SInt32 end) {
    LogPage& page = itsPages[slot];
    if (page.pageReady && page.pageStart == start && page.pageEnd == end) return;
    // Cleared before reading, so that a slot whose read throws is not taken for loaded later.
    page.pageReady = FALSE;
    page.pageStart = start;
    page.pageEnd = end;
    FillBuffer(start, page.pageData, end - start);
    // A resync during the read leaves the slot unready: its bytes are not
    // those of the file any more.
    page.pageReady = !itsResyncPending;
}

void CLogFile::FillBuffer(SInt32 pos, char* dest, SInt32 len) {
    // Bytes from here on exist only in the write buffer. With an end of 1000 and 200 buffered, a
    // read of 750 to 850 takes 50 from the file and 50 from the start of the buffer.
    SInt32 onDisk = itsEnd - itsBufLen;
    if (pos < onDisk) {
        SInt32 n = std::min(len, onDisk - pos);
        PrepareHandle();
        if (itsResyncPending) return;
        itsFileHandle.MoveTo(pos);
        SInt32 got = 0;
        while (got < n) {
            SInt32 r = itsFileHandle.Read(dest + got, n - got);
            if (r <= 0) break;
            got += r;
        }
        // The file ended before the length counted on, so it was shortened outside; the window is
        // reset instead of serving a partly filled page.
        if (got < n) {
            Resync(itsFileHandle.GetLength());
            return;
        }
        pos += n;
        dest += n;
        len -= n;
    }
    if (len > 0) memcpy(dest, itsBuffer + (pos - onDisk), size_t(len));
}

void CLogFile::UpdateFileOnDisk() {
    AnnounceResync();
    if (!WriteBuffer() || !itsFileHandle.IsOpen()) return;
    // A sync waits for the disk, tens of milliseconds on a busy one: on the
    // loop's thread that would stall every socket the loop reads.
    if (!itsSync) itsSync = std::make_shared<XFileHandle::BackgroundSync>();
    // The sync runs in the background, so its error surfaces on a later call. Setting itsUnsynced
    // again makes that call try once more.
    if (const SInt32 error = itsSync->TakeError()) {
        NoteWriteFailed(error);
        itsUnsynced = TRUE;
    }
    if (itsUnsynced && itsFileHandle.StartBackgroundSync(itsSync)) itsUnsynced = FALSE;
}

void CLogFile::CheckContiguous() const {
    XAssertText(itsPages[itsFirstPage].pageEnd == itsPages[!itsFirstPage].pageStart,
                "itsPages[itsFirstPage].pageEnd == itsPages[!itsFirstPage].pageStart");
    XAssert(itsBufLen <= itsPageSize);
}

void CLogFile::Resync(SInt32 diskLength) {
    XString path(256);
    itsFile.GetFullPath(&path);
    gDebug->Printf("CLogFile: %s changed on disk (%d bytes, %d expected); reading it afresh.\r", path.GetCStr(),
                   diskLength, itsEnd - itsBufLen);
    // Bytes still buffered are kept and count after the new disk length: with 200 buffered and 500
    // left on disk the end becomes 700.
    itsEnd = std::min<SInt64>(SInt64(diskLength) + itsBufLen, kMaxLogEnd);
    itsFirstPage = 0;
    itsPages[0].pageStart = std::max<SInt32>(kStartIndex, itsEnd - itsPageSize);
    itsPages[0].pageEnd = itsEnd;
    itsPages[1].pageStart = itsPages[1].pageEnd = itsEnd;
    itsPages[0].pageReady = itsPages[1].pageReady = FALSE;
    // Only noted here, since the caller may be in the middle of a read or write and dependents
    // would call back into this object.
    itsResyncPending = TRUE;
}

void CLogFile::AnnounceResync() {
    if (!itsResyncPending) return;
    // Lowered before the broadcast, because a dependent such as CEventLogArray calls GetData while
    // handling it, which would otherwise announce again without end.
    itsResyncPending = FALSE;
    BroadcastChange(kLogFileResynced, nullptr);
}

// ---------------------------------------------------------------------------
// The open-file limit

void CLogFile::PrepareHandle() {
    if (itsFileHandle.IsOpen())
        TouchOpenLogFile();
    else
        ReopenClosedLogFile();
}

void CLogFile::TouchOpenLogFile() {
    if (cOpenLogs != nullptr && cOpenLogs->itsPrev == this) return;
    RmvFromList(&cOpenLogs, this);
    AddToList(&cOpenLogs, this);
}

void CLogFile::ReopenClosedLogFile() {
    CloseOneLogFileIfNecessary();
    RmvFromList(&cClosedLogs, this);
    try {
        OpenHandle();
    } catch (...) {
        // Back on the closed list, so that the next access finds the log in a proper state and
        // tries again.
        AddToList(&cClosedLogs, this);
        throw;
    }
    AddToList(&cOpenLogs, this);
    ++cOpenLogsCount;
    SInt32 newEnd = itsFileHandle.GetLength();
    // Operators rotate and truncate logs with outside tools; a length that
    // no longer matches is taken as it is.
    if (itsEnd != newEnd + itsBufLen) Resync(newEnd);
}

void CLogFile::CloseOneLogFileIfNecessary() {
    // Stops one below the limit, leaving room for the file the caller is about to open.
    while (cOpenLogsCount > kMaxOpenLogs - 1 && cOpenLogs != nullptr) {
        CLogFile* log = cOpenLogs;
        RmvFromList(&cOpenLogs, log);
        --cOpenLogsCount;
        // A buffer the file does not take stays for the reopened file.
        if (log->itsBufLen > 0) {
            // Writes directly and not through WriteBuffer, whose PrepareHandle would put this log
            // back on the open list it has just left.
            SInt32 error = log->itsFileHandle.TryWrite(log->itsBuffer, log->itsBufLen);
            if (error == 0) {
                log->itsBufLen = 0;
                log->NoteWriteWorks();
            } else {
                log->NoteWriteFailed(error);
            }
        }
        log->itsFileHandle.Close();
        AddToList(&cClosedLogs, log);
    }
}

void CLogFile::AddToList(CLogFile** list, CLogFile* log) {
    XAssert(!FindLog(cOpenLogs, log) && !FindLog(cClosedLogs, log));
    if (*list == nullptr) {
        log->itsPrev = log->itsNext = log;
        *list = log;
        return;
    }
    // The most recently used end is just before the head.
    CLogFile* head = *list;
    CLogFile* last = head->itsPrev;
    log->itsPrev = last;
    log->itsNext = head;
    last->itsNext = log;
    head->itsPrev = log;
}

void CLogFile::RmvFromList(CLogFile** list, CLogFile* log) {
    // Null links mean the log is in no list. Otherwise the list passed must be the one that holds
    // it, or that list's head could be left pointing at a removed log.
    if (log->itsNext == nullptr) return;
    if (log->itsNext == log) {
        *list = nullptr;
    } else {
        log->itsPrev->itsNext = log->itsNext;
        log->itsNext->itsPrev = log->itsPrev;
        if (*list == log) *list = log->itsNext;
    }
    log->itsPrev = log->itsNext = nullptr;
}

Boolean CLogFile::FindLog(CLogFile* list, CLogFile* log) {
    if (list == nullptr) return FALSE;
    CLogFile* p = list;
    do {
        if (p == log) return TRUE;
        p = p->itsNext;
    } while (p != list);
    return FALSE;
}
