/*
 * Keeps one event log as a text file in the logs folder, starts a new file at set times and
 * deletes rotated files that have grown too old. Event lines are filtered by kind, reshaped by a
 * formatter if the log has one, and reach the file through Append, which first rotates when the
 * period has ended. Poll does the regular work: queued debug output, rotation, flushing and chart
 * lines. The period's start time is part of the file name, so InitLogTimes has to run before a
 * file is opened, and DeleteOldLogFiles reads a file's age back from its name. Setters mark a
 * change, which UpdateLogFile applies by restarting the log. The opened folder is shared by all
 * logs.
 */
#include "CEventLogFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CEventLogArray.h"
#include "CInternetDispatcher.h"
#include "CLogFile.h"
#include "CStream.h"
#include "CTQPrefs.h"
#include "REventLogDebugFile.h"
#include "RGrep.h"
#include "RXMLWriter.h"
#include "USharedAccess.h"
#include "UString.h"
#include "XFolderHandle.h"
#include "XMemory.h"
#include "XString.h"

namespace {

constexpr const unsigned char* kEventLogFolderName = "Topowatcher Logs"_p;
// Thrown by Load for a stored log whose name or rotation values cannot be used.
constexpr SInt16 kStreamErr = 2052;
// Load cuts a longer stored name to this many characters, after reading all of its bytes.
constexpr SInt32 kMaxStoredName = 31;

// Counted up before use, so the first log gets 1. Atomic, so two logs made at the same moment
// cannot get the same number. SaveXML writes it in hex as the logfile id.
std::atomic<UInt32> gNextLogID{0};
// Empty means no override: LocateLogFolder then asks the preferences for the folder.
std::string gLogFolderOverride;
// The logs folder as opened and checked; every log file is opened in it.
std::shared_ptr<XFolderHandle> gLogFolder;

// Days of the week count from 1 for Sunday, so GetRotateTimes looks up day - 1.
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A calendar time from a record with other day, hour and minute (seconds
// 0); mktime carries days across months and years and picks the offset
// of that day, so 23- and 25-hour days come out right.
XDateTime At(const XDateTimeRecord& base, int dayOffset, int hour, int minute) {
    // The day may leave its month here: 1 May with offset -1 is day 0, which comes out as 30
    // April.
    XDateTimeRecord rec = base;
    rec.day = SInt16(rec.day + dayOffset);
    rec.hour = SInt16(hour);
    rec.minute = SInt16(minute);
    rec.second = 0;
    return XDateTime(&rec);
}

XDateTime InMonth(const XDateTimeRecord& base, int monthOffset, int day, int hour, int minute) {
    XDateTimeRecord rec = base;
    // Months are counted from 0 so that the year can be carried. December with offset 1 gives 12,
    // which is month 0 of the next year; January with offset -1 gives -1, which is month 11 of the
    // year before. The sum works for offsets down to -12 at least; callers use -1 to 1.
    int month = rec.month - 1 + monthOffset;
    int year = rec.year + (month < 0 ? -1 : month / 12);
    month = (month + 12) % 12;
    rec.year = SInt16(year);
    rec.month = SInt16(month + 1);
    // A day the month does not have becomes its last day: 31 in April gives 30. Left alone, it
    // would run over into the next month.
    rec.day = SInt16(std::min(day, DaysInMonth(month + 1, year)));
    rec.hour = SInt16(hour);
    rec.minute = SInt16(minute);
    rec.second = 0;
    return XDateTime(&rec);
}

// Orders (day, hour, minute) triples: "before" in the rotation rules.
Boolean Before(int day, int hour, int minute, int day2, int hour2, int minute2) {
    if (day != day2) return day < day2;
    if (hour != hour2) return hour < hour2;
    return minute < minute2;
}

// The Outages rows' fixed short forms ("%m/%d/%y", "%H:%M").
std::string LocalText(XDateTime when, const char* format) {
    char text[32];
    time_t t = time_t(when.GetSeconds());
    struct tm local;
    localtime_r(&t, &local);
    strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and kinds

Boolean CEventLogFile::IsLegalName(const unsigned char* name) {
    // The name becomes the start of a file name in the logs folder. A slash would lead into
    // another folder, and a zero byte would end the path early wherever it is used as a C string.
    if (name == nullptr || name[0] < 1 || name[0] > kMaxEventLogName) return FALSE;
    std::string text = UString::PToStd(name);
    if (text == "." || text == "..") return FALSE;
    return text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
}

// Finds the kind from the four characters at offset 16, behind a stamp such as "03/05 14:07:09  "
// (5 + 1 + 8 + 2 characters). A line of 21 characters or fewer, or one with an unknown tag, is of
// the default kind. The tags are compared as four bytes, so "UP" needs its two spaces.
UInt32 CEventLogFile::LookupEventLineKind(const void* line, SInt32 len) {
    if (len <= 21) return kDefaultKind;
    const char* kind = static_cast<const char*>(line) + 16;
    struct Entry {
        const char* text;
        UInt32 kind;
    };
    static const Entry kKinds[] = {{"****", kStarsKind}, {"DOWN", kDownKind}, {"UP  ", kUpKind},
                                   {"http", kHttpKind},  {"tlnt", kTelnetKind}, {"tqrm", kRemoteKind}};
    for (const Entry& e : kKinds)
        if (memcmp(kind, e.text, 4) == 0) return e.kind;
    return kDefaultKind;
}

// ---------------------------------------------------------------------------
// Making and ending

void CEventLogFile::InitFields() {
    ICollaborator();
    itsLogID = ++gNextLogID;
}

// The name must already be legal: this asserts, while Load throws for a bad stored name. The flags
// are stored before the kind of log is asked for. A chart log starts with the default interval,
// which SetUpdateInterval can change afterwards.
void CEventLogFile::IEventLogFile(const unsigned char* name, UInt32 flags) {
    InitFields();
    XAssertText(IsLegalName(name), "(name[0] > 0) && (name[0] <= kMaxEventLogName)");
    UString::CopyPString(name, itsName);
    itsFlags = flags;
    if (IsChartLogFile()) itsUpdateInterval = kDefaultChartInterval;
    MakeFormatter();
}

// Load may throw on a damaged record; the formatter is then not made and the log must not be put
// to use.
void CEventLogFile::IEventLogFile(CStream* stream, SInt16 version) {
    InitFields();
    Load(stream, version);
    MakeFormatter();
}

// Runs after the flags are known. Logs of other kinds keep a null formatter, and
// AppendEventLogLine writes their lines as they come.
void CEventLogFile::MakeFormatter() {
    if (IsOutagesLogFile()) itsLogFormatter = New<COutageLogFileFormatter>(&COutageLogFileFormatter::IEventLogFileFormatter);
}

// Listeners are told first, while the log is still whole. The debug file was given this log and
// goes before the log's files; the array was built on the log file, so it goes before that file.
void CEventLogFile::Dispose() {
    BroadcastChange(kLogGoingAway, this);
    CObject::ForgetCObject(&itsLogFormatter);
    delete itsDebugFile;
    itsDebugFile = nullptr;
    CObject::ForgetCObject(&itsLogArray);
    CObject::ForgetCObject(&itsLogFile);
    CCollaborator::Dispose();
}

// ---------------------------------------------------------------------------
// Folder and files

void CEventLogFile::SetLogFolderOverride(const char* path) {
    gLogFolderOverride = path ? path : "";
}

// The folder open, made when missing; throws when it cannot be had. The
// folder opened before is kept while the configured path is the same and
// the folder still exists: whatever is later put at its name (a link,
// another folder) is not where the logs go.
void CEventLogFile::LocateLogFolder(XFile* folder) {
    if (!gLogFolderOverride.empty()) {
        folder->SpecifyFile(gLogFolderOverride.c_str());
    } else {
        // Without preferences there is no place to look. GetLogFolder turns this throw into FALSE,
        // and CheckLogFolder ends the process with it.
        if (gPrefs == nullptr) XThrow(kErrFileNotFound);
        gPrefs->GetPrefFolderItem(kEventLogFolderName, folder);
    }
    XString path(256);
    folder->GetFullPath(&path);
    // Trailing slashes are dropped so that "/var/logs/" and "/var/logs" compare as the same
    // folder; the root "/" stays as it is.
    std::string text(path.GetCStr());
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (gLogFolder != nullptr && gLogFolder->GetPath() == text && !gLogFolder->IsRemoved()) return;
    // Dropped before the new folder is made, so that a throw below leaves no handle to a folder
    // that is no longer the configured one.
    gLogFolder.reset();
    // Made with its final access; a link or anything else planted in its
    // place is refused, never followed.
    XThrowIfError(USharedAccess::MakeFolder(folder, USharedAccess::FolderMode()));
    gLogFolder = std::make_shared<XFolderHandle>(folder);
}

// For callers that can carry on without a folder: the error is logged and becomes FALSE. After
// TRUE, gLogFolder is set, which OpenLogFile and DeleteOldLogFiles rely on.
Boolean CEventLogFile::GetLogFolder(XFile* folder) {
    try {
        LocateLogFolder(folder);
        return TRUE;
    } catch (...) {
        XCatchLog();
        return FALSE;
    }
}

// The next LocateLogFolder then makes or checks the folder and opens it again, even if the path is
// unchanged.
void CEventLogFile::ForgetLogFolder() { gLogFolder.reset(); }

// Ends the process with a message when the logs folder cannot be had or written to. It calls
// LocateLogFolder directly, because GetLogFolder would swallow the error code that the message
// needs.
void CEventLogFile::CheckLogFolder() {
    XFile folder;
    XString path(256);
    SInt32 err = 0;
    try {
        LocateLogFolder(&folder);
        folder.GetFullPath(&path);
        const int dir = gLogFolder->GetDescriptor();
        // Whether a file can be made there, asked by making a nameless one
        // (which vanishes with its descriptor): the permission bits do not
        // say it for root, nor on a read-only file system.
        int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
        } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            // Reached when nameless files are not supported here, which says nothing about the
            // folder itself; the permission check is the next best answer.
            if (faccessat(dir, ".", W_OK | X_OK, 0) != 0) XThrow(errno);
        } else if (errno != ENOSPC && errno != EDQUOT) {
            // A full disk is no reason to stay down: the logs are written
            // again when space returns.
            XThrow(errno);
        }
    } catch (const XPlatform_Exception& e) {
        // The folder may have failed before it was even specified; the path is then left empty.
        err = e.code;
        if (folder.IsValid()) folder.GetFullPath(&path);
    }
    if (err == 0) return;
    // Codes above 0 are errno values and have a system text. Others are shown as bare numbers,
    // since strerror has no words for them.
    char message[1024];
    if (err > 0)
        snprintf(message, sizeof message, "The logs folder \"%s\" cannot be used: %s", path.GetCStr(), strerror(err));
    else
        snprintf(message, sizeof message, "The logs folder \"%s\" cannot be used: error %ld", path.GetCStr(),
                 static_cast<long>(err));
    XExitProcess(message);
}

// Builds the file's name from the log's name and the start of the period. A rotating log "Web"
// whose period began on 5 March 2024 at 06:00 gets "Web202403050600.txt"; without rotation it is
// "Web.txt". Within one period the name stays the same, so a restarted log finds its file again.
Boolean CEventLogFile::GetEventLogFile(XFile* file) {
    XFile folder;
    if (!GetLogFolder(&folder)) return FALSE;
    Str255 fileName;
    UString::CopyPString(itsName, fileName);
    if (itsCloseEnabled && itsLogOpenTime.IsValid()) {
        Str255 stamp;
        itsLogOpenTime.GetString_YYYYMMDDHHMM(stamp);
        UString::ConcatPStrings(fileName, stamp);
    }
    UString::ConcatPStrings(fileName, ".txt"_p);
    file->SpecifyFile(&folder, fileName);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Rotation periods

void CEventLogFile::InitLogTimes() {
    // Without rotation neither time is set, so the file name gets no stamp and RotationDue stays
    // FALSE.
    if (!itsCloseEnabled) {
        itsLogOpenTime = XDateTime();
        itsLogCloseTime = XDateTime();
        return;
    }
    XDateTime now(XDateTime::kNow);
    XDateTimeRecord rec;
    now.GetDateTimeRecord(&rec);
    // Periods are worked out in whole minutes. At 06:00:30 the time counts as 06:00, which is not
    // before a 06:00 point, so the new period has begun.
    rec.second = 0;
    const ClosePoint& p0 = itsClosePoints[0];
    const ClosePoint& p1 = itsClosePoints[1];
    int h = rec.hour, m = rec.minute;
    // Finds the period that holds the present moment: it opens at the latest rotation point at or
    // before now and closes at the next one. A count per day goes before one per week, and that
    // before one per month; a count lower in this order has no effect.
    if (itsClosePerDay > 0) {
        Boolean beforeP0 = Before(0, h, m, 0, p0.hour, p0.minute);
        if (itsClosePerDay == 1) {
            // With a point at 06:00, 05:30 lies between yesterday 06:00 and today 06:00, while
            // 06:00 itself starts the period that runs to tomorrow 06:00.
            itsLogOpenTime = At(rec, beforeP0 ? -1 : 0, p0.hour, p0.minute);
            itsLogCloseTime = At(rec, beforeP0 ? 0 : 1, p0.hour, p0.minute);
        } else if (beforeP0) {
            // The branches take p0 as the earlier point. With 06:00 and 18:00, 03:00 belongs to
            // the period from yesterday 18:00; 12:00 falls between today's two points; 20:00 runs
            // on to tomorrow 06:00.
            itsLogOpenTime = At(rec, -1, p1.hour, p1.minute);
            itsLogCloseTime = At(rec, 0, p0.hour, p0.minute);
        } else if (Before(0, h, m, 0, p1.hour, p1.minute)) {
            itsLogOpenTime = At(rec, 0, p0.hour, p0.minute);
            itsLogCloseTime = At(rec, 0, p1.hour, p1.minute);
        } else {
            itsLogOpenTime = At(rec, 0, p1.hour, p1.minute);
            itsLogCloseTime = At(rec, 1, p0.hour, p0.minute);
        }
    } else if (itsClosePerWeek > 0) {
        int today = rec.dayOfWeek;
        // Days back to the latest given weekday (0: today) and forward to
        // the next one (0: today).
        auto back = [&](int dow) { return (today - dow + 7) % 7; };
        // Adding 7 keeps the remainder from going negative. From Wednesday (4) to Monday (2), back
        // gives 2 days and fwd gives (2 - 4 + 7) % 7 = 5.
        auto fwd = [&](int dow) { return (dow - today + 7) % 7; };
        // The strict forms are for a point on today's weekday that lies on the wrong side of the
        // clock: the one wanted is a whole week away, not 0 days.
        auto strictBack = [&](int dow) { return back(dow) == 0 ? 7 : back(dow); };
        auto strictFwd = [&](int dow) { return fwd(dow) == 0 ? 7 : fwd(dow); };
        Boolean beforeP0 = Before(today, h, m, p0.dayOfWeek, p0.hour, p0.minute);
        if (itsClosePerWeek == 1) {
            // With a point on Monday 06:00, Monday 05:00 opens 7 days back and closes today. From
            // Monday 06:00 on, the period opens today and closes 7 days ahead.
            if (beforeP0) {
                itsLogOpenTime = At(rec, -strictBack(p0.dayOfWeek), p0.hour, p0.minute);
                itsLogCloseTime = At(rec, fwd(p0.dayOfWeek), p0.hour, p0.minute);
            } else {
                itsLogOpenTime = At(rec, -back(p0.dayOfWeek), p0.hour, p0.minute);
                itsLogCloseTime = At(rec, strictFwd(p0.dayOfWeek), p0.hour, p0.minute);
            }
        } else if (beforeP0) {
            // With points on Monday and Thursday, a Sunday lies before p0 in the week: the period
            // opened on Thursday, 3 days back, and closes on Monday, 1 day ahead. A Saturday takes
            // the last branch, from Thursday, 2 days back, to Monday, 2 days ahead.
            itsLogOpenTime = At(rec, -strictBack(p1.dayOfWeek), p1.hour, p1.minute);
            itsLogCloseTime = At(rec, fwd(p0.dayOfWeek), p0.hour, p0.minute);
        } else if (Before(today, h, m, p1.dayOfWeek, p1.hour, p1.minute)) {
            itsLogOpenTime = At(rec, -back(p0.dayOfWeek), p0.hour, p0.minute);
            itsLogCloseTime = At(rec, fwd(p1.dayOfWeek), p1.hour, p1.minute);
        } else {
            itsLogOpenTime = At(rec, -back(p1.dayOfWeek), p1.hour, p1.minute);
            itsLogCloseTime = At(rec, strictFwd(p0.dayOfWeek), p0.hour, p0.minute);
        }
    } else if (itsClosePerMonth > 0) {
        // "Before" compares with this month's rotation instants, each on
        // its day or the month's last day when the month is shorter (the
        // 31st of April would start a period in May).
        UInt32 nowSeconds = XDateTime(&rec).GetSeconds();
        Boolean beforeP0 = nowSeconds < InMonth(rec, 0, p0.dayOfMonth, p0.hour, p0.minute).GetSeconds();
        if (itsClosePerMonth == 1) {
            // With the 31st as the point, 15 April lies before 30 April, so the period runs from
            // 31 March to 30 April. Once the point on 30 April is reached, it runs from there to
            // 31 May.
            int from = beforeP0 ? -1 : 0;
            itsLogOpenTime = InMonth(rec, from, p0.dayOfMonth, p0.hour, p0.minute);
            itsLogCloseTime = InMonth(rec, from + 1, p0.dayOfMonth, p0.hour, p0.minute);
        } else if (beforeP0) {
            // The same three cases as for two points a day. With the 1st and the 15th, the 20th
            // falls in the period from the 15th to the 1st of next month.
            itsLogOpenTime = InMonth(rec, -1, p1.dayOfMonth, p1.hour, p1.minute);
            itsLogCloseTime = InMonth(rec, 0, p0.dayOfMonth, p0.hour, p0.minute);
        } else if (nowSeconds < InMonth(rec, 0, p1.dayOfMonth, p1.hour, p1.minute).GetSeconds()) {
            itsLogOpenTime = InMonth(rec, 0, p0.dayOfMonth, p0.hour, p0.minute);
            itsLogCloseTime = InMonth(rec, 0, p1.dayOfMonth, p1.hour, p1.minute);
        } else {
            itsLogOpenTime = InMonth(rec, 0, p1.dayOfMonth, p1.hour, p1.minute);
            itsLogCloseTime = InMonth(rec, 1, p0.dayOfMonth, p0.hour, p0.minute);
        }
    } else {
        // Rotation is on but no count is set; Load refuses a stored log in that state.
        XImpossible();
    }
}

// The closing moment itself already belongs to the next period, in line with InitLogTimes, which
// does not count it as before the point.
Boolean CEventLogFile::RotationDue() const {
    return itsCloseEnabled && itsLogCloseTime.IsValid() &&
           XDateTime(XDateTime::kNow).GetSeconds() >= itsLogCloseTime.GetSeconds();
}

// ---------------------------------------------------------------------------
// Logging

void CEventLogFile::OpenLogFile() {
    // If there is no folder, the log simply stays without a file. The code that writes, flushes
    // and polls tests itsLogFile for null and does nothing then.
    XFile file;
    if (!GetEventLogFile(&file)) return;
    // A new file is made with the shared access; one found keeps its own.
    // GetEventLogFile has the folder open.
    itsLogFile =
        New<CLogFile>(&CLogFile::ILogFileIn, SInt32(kLogPageSize), gLogFolder, &file, USharedAccess::FileMode());
    Str255 fileName;
    file.GetName(fileName);
    itsLogArray = New<CEventLogArray>(&CEventLogArray::IEventLogArray, itsLogFile, fileName);
}

// No error gets out: a log that cannot open its file is left without file and array, and its lines
// are dropped until a later rotation or restart opens one. The times come first, because the file
// name is made from them.
void CEventLogFile::StartLogging() {
    try {
        InitLogTimes();
        OpenLogFile();
        if (IsDebugLogFile() && itsLogFile != nullptr && itsDebugFile == nullptr) itsDebugFile = new REventLogDebugFile(this);
    } catch (...) {
        CObject::ForgetCObject(&itsLogArray);
        CObject::ForgetCObject(&itsLogFile);
        gDebug->Printf("CEventLogFile::StartLogging: unable to init log file.\r");
        XCatchLog();
    }
}

// Lets go of everything StartLogging made, in the same order as Dispose, but keeps the settings,
// so that StartLogging can follow.
void CEventLogFile::StopLogging() {
    delete itsDebugFile;
    itsDebugFile = nullptr;
    CObject::ForgetCObject(&itsLogArray);
    CObject::ForgetCObject(&itsLogFile);
}

void CEventLogFile::AppendEventLogLine(UInt32 kind, const void* line, SInt32 len) {
    // Each kind is a bit in the flags, and a log takes just the kinds whose bit it has.
    if ((itsFlags & kind) == 0) return;
    if (itsLogFormatter != nullptr) {
        // The formatter may point out at its own buffer, which its next call overwrites, so the
        // text is appended at once.
        const char* out;
        SInt32 outLen;
        itsLogFormatter->FormatLogLine(kind, static_cast<const char*>(line), len, &out, &outLen);
        Append(out, outLen);
    } else {
        Append(line, len);
    }
}

// Rotation is checked before the line is written, so the first line after the closing time goes
// into the new file. The check also stands before the null test: a log whose file could not be
// opened gets another chance when its period ends.
void CEventLogFile::Append(const void* data, SInt32 length) {
    if (RotationDue()) ReopenLogFile();
    if (itsLogFile == nullptr || length <= 0) return;
    // Every log file ends its lines with a line feed, whatever its writer
    // used (debug lines end with a carriage return): a carriage return
    // becomes a line feed and one directly followed by a line feed (also
    // in the next append) goes.
    const char* bytes = static_cast<const char*>(data);
    // The common case, with no carriage return here or pending from the last append, is written
    // straight from the caller's memory without a copy.
    if (!itsAfterCR && memchr(bytes, '\r', size_t(length)) == nullptr) {
        itsLogFile->Append(bytes, length);
    } else {
        std::string text;
        text.reserve(size_t(length));
        for (SInt32 i = 0; i < length; ++i) {
            char c = bytes[i];
            // itsAfterCR outlives the call, so a pair split over two appends still gives one line
            // end: "a\r" writes "a\n", and a following "\nb" writes just "b".
            if (c == '\n' && itsAfterCR) {
                itsAfterCR = FALSE;
                continue;
            }
            itsAfterCR = c == '\r';
            text += c == '\r' ? '\n' : c;
        }
        if (!text.empty()) itsLogFile->Append(text.data(), SInt32(text.size()));
    }
    itsUnflushed = TRUE;
}

// Writes out what is pending and keeps the log marked as unflushed while the file still has work
// to do, which makes Poll call again.
void CEventLogFile::Flush() {
    itsUnflushed = FALSE;
    if (itsLogFile == nullptr) return;
    itsLogFile->UpdateFileOnDisk();
    // A file that took nothing (a full disk), or whose sync is still to
    // start or to finish, is tried again at the next poll.
    itsUnflushed = itsLogFile->IsWriteFailing() || itsLogFile->IsSyncPending();
}

// Moves the log to the file of the current period. The old file and array are set aside, not
// released, so that they can be put back if there is nothing to move to.
void CEventLogFile::ReopenLogFile() {
    CLogFile* oldFile = itsLogFile;
    CEventLogArray* oldArray = itsLogArray;
    Boolean oldUnflushed = itsUnflushed;
    itsLogFile = nullptr;
    itsLogArray = nullptr;
    itsUnflushed = FALSE;
    Boolean opened = FALSE;
    try {
        InitLogTimes();
        XFile newFile, oldName;
        if (oldFile != nullptr) oldFile->GetFile(&oldName);
        // With no folder to be had, or when the new name is that of the file already open, the old
        // file goes on with its unflushed mark. Opening the same file a second time would gain
        // nothing.
        if (!GetEventLogFile(&newFile) || (oldFile != nullptr && newFile.EqualFile(&oldName))) {
            itsLogFile = oldFile;
            itsLogArray = oldArray;
            itsUnflushed = oldUnflushed;
            return;
        }
        // The debug output (which may be what is appending now) writes
        // through whatever file the log has: it stays.
        OpenLogFile();
        opened = itsLogFile != nullptr;
    } catch (...) {
        XCatchLog();
        // A half-made new file is dropped. The old one is still released below, so the log is
        // without a file until the next attempt.
        CObject::ForgetCObject(&itsLogArray);
        CObject::ForgetCObject(&itsLogFile);
    }
    CObject::ForgetCObject(&oldArray);
    CObject::ForgetCObject(&oldFile);
    // Sent after the old objects are gone and the new ones are in place, so listeners that look at
    // the log see its new state.
    BroadcastChange(kLogFileChanged, nullptr);
    // Debug and chart files hold output of their own form, so they get no marker line among it.
    if (opened && !IsDebugLogFile() && !IsChartLogFile()) {
        unsigned char stamp[256], now[256], line[256];
        CInternetDispatcher::GetTimestamp(itsLogOpenTime, stamp);
        XDateTime(XDateTime::kNow).GetString_HHMMSS(now);
        std::string text = UString::PToStd(stamp) + "  ****  Re-opening log file. (" + UString::PToStd(now) + ")\n";
        UString::CtoPcopy(text.c_str(), SInt32(text.size()), line);
        // Written straight to the file and not through Append, which would check for rotation
        // again from inside a rotation. The text already ends in a line feed, so there is nothing
        // to convert.
        itsLogFile->Append(line + 1, line[0]);
        itsUnflushed = TRUE;
    }
    DeleteOldLogFiles();
}

// Turns the number of periods to keep into days. Keeping 4 weeks gives 28 days and keeping 2
// months gives 62, with 31 days for any month so that none is cut short. Logs that rotate twice a
// day or week are counted in days or weeks too, not in files.
UInt32 CEventLogFile::GetMaxDaysOld() const {
    if (itsClosePerDay > 0) return itsKeepLast;
    if (itsClosePerWeek > 0) return 7u * itsKeepLast;
    if (itsClosePerMonth > 0) return 31u * itsKeepLast;
    return 365;
}

void CEventLogFile::DeleteOldLogFiles() {
    if (itsKeepLast == kKeepAll) return;
    XFile folder;
    if (!GetLogFolder(&folder)) return;
    XDateTimeRecord rec;
    XDateTime(XDateTime::kNow).GetDateTimeRecord(&rec);
    // The limit is midnight at the start of a day. With 7 days to keep, on 10 March it is 3 March
    // 00:00: a file stamped with that very minute stays, and one from 2 March 23:59 goes.
    XDateTime cutOff = At(rec, -SInt32(GetMaxDaysOld()), 0, 0);
    std::string current;
    if (itsLogFile != nullptr) {
        XFile file;
        XString path(256);
        itsLogFile->GetFile(&file);
        file.GetFullPath(&path);
        current = path.GetCStr();
        // Just the file name is kept, since readdir gives names without a folder. With no slash in
        // the path, rfind gives npos, npos + 1 is 0 and nothing is erased.
        current.erase(0, current.rfind('/') + 1);
    }

    // Read and removed through the folder's descriptor: the folder the
    // logs were written in, whatever stands at its path now.
    const int dir = gLogFolder->GetDescriptor();
    // A descriptor of its own for the listing: closedir closes it, and the one in gLogFolder must
    // stay open for the logs.
    int listFd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (list == nullptr) {
        // When fdopendir fails it has not taken the descriptor over, so it is closed here.
        if (listFd >= 0) close(listFd);
        return;
    }
    const std::string name = UString::PToStd(itsName);
    while (struct dirent* entry = readdir(list)) {
        // Only this log's own rotated files: its name, twelve digits of
        // the period start, ".txt"; their age is the stamp in the name.
        const std::string n = entry->d_name;
        // The 16 are twelve digits and ".txt". The exact length keeps logs with similar names
        // apart: for "Web" a name must have 19 characters, so "Web Server202403050600.txt" with 26
        // is not touched.
        if (n.size() != name.size() + 16 || n.compare(0, name.size(), name) != 0) continue;
        if (n.compare(n.size() - 4, 4, ".txt") != 0 || n == current) continue;
        std::string digits = n.substr(name.size(), 12);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        XDateTimeRecord r{};
        r.year = SInt16(std::stoi(digits.substr(0, 4)));
        r.month = SInt16(std::stoi(digits.substr(4, 2)));
        r.day = SInt16(std::stoi(digits.substr(6, 2)));
        r.hour = SInt16(std::stoi(digits.substr(8, 2)));
        r.minute = SInt16(std::stoi(digits.substr(10, 2)));
        XDateTime stamp(&r);
        if (!stamp.IsValid() || stamp.GetSeconds() >= cutOff.GetSeconds()) continue;
        struct stat info;
        // The entry itself is looked at, not what a link points to, so links and folders with a
        // matching name are left alone.
        if (fstatat(dir, n.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        // A file that cannot be removed is noted and the loop goes on, so it does not hold up the
        // others; it is tried again after the next rotation.
        if (unlinkat(dir, n.c_str(), 0) != 0 && gDebug)
            gDebug->Printf("CEventLogFile::DeleteOldLogFiles: %s: %s\r", n.c_str(), strerror(errno));
    }
    closedir(list);
}

// The regular work of one log. Queued debug output goes first, so that it is part of the flush
// that may follow.
void CEventLogFile::Poll() {
    if (itsDebugFile != nullptr) itsDebugFile->AppendQueued();
    if (itsLogFile == nullptr) return;
    if (RotationDue())
        ReopenLogFile();
    else if (itsUnflushed)
        Flush();
    // Tested again because ReopenLogFile may have left the log without a file.
    if (itsLogFile == nullptr) return;
    // An interval of 0 means no timed lines, and a next time of 0 means that one is due now.
    if (itsUpdateInterval != 0 && (itsNextUpdate == 0 || RTickCount::IsPast(itsNextUpdate))) {
        // The interval is in seconds and the tick count runs at 60 a second: 300 seconds are 18000
        // ticks.
        itsNextUpdate = XTickCount() + itsUpdateInterval * 60;
        ForceAppendLogLine();
    }
}

// Writes the chart's latest line, if exactly one provider is attached; providers are numbered from
// 1. The line is copied before its line end is added, so the source's own text stays unchanged.
void CEventLogFile::ForceAppendLogLine() {
    if (!IsChartLogFile() || GetProviderCount() != 1) return;
    CChartLogLineSource* source = dynamic_cast<CChartLogLineSource*>(GetNthProvider(1));
    XAssertText(source != nullptr, "INSTANCEOF( provider, CStripChartPane)");
    XString line(*source->GetLastLogLine());
    line.PushEOL();
    Append(line.GetCStr(), SInt32(line.GetLength()));
}

void CEventLogFile::PollNewDay() {
    if (itsLogFile != nullptr) BroadcastChange(kLogNewDay, nullptr);
}

// Applies changed settings by closing and reopening a running log, which works out the period and
// the file name anew. The mark is cleared first, so a second call without further changes does
// nothing. Listeners hear of the change even when the log is not running.
void CEventLogFile::UpdateLogFile() {
    if (!itsSettingsChanged) return;
    itsSettingsChanged = FALSE;
    if (IsLogging()) {
        StopLogging();
        StartLogging();
    }
    BroadcastChange(kLogFileChanged, nullptr);
}

// The caller gets a handle in either case: the log's text, or a message in its place when no file
// is open. The message is copied without its terminating zero.
Handle CEventLogFile::CopyEventLogText(SInt32 count) {
    if (itsLogArray == nullptr) {
        static const char kCantOpen[] = "CAN'T OPEN LOG FILE.\r\n";
        Handle h = XNewHandle(kCantOpen, SInt32(sizeof kCantOpen - 1));
        XThrowIfNULL(h);
        return h;
    }
    return itsLogArray->CopyEventLogText(count, '\r');
}

// ---------------------------------------------------------------------------
// Settings

void CEventLogFile::GetName(unsigned char* name) const {
    UString::CopyPString(itsName, name);
}

void CEventLogFile::SetName(const unsigned char* name) {
    XAssertText(IsLegalName(name), "(name[0] > 0) && (name[0] <= kMaxEventLogName)");
    // The length byte is compared along with the text. Case counts here, unlike in EqualName,
    // because a change from "web" to "Web" also changes the file name.
    if (memcmp(name, itsName, size_t(name[0]) + 1) == 0) return;
    UString::CopyPString(name, itsName);
    itsSettingsChanged = TRUE;
}

// Ignores case. The lengths are compared first, so the loop cannot run past the end of either
// name.
Boolean CEventLogFile::EqualName(const unsigned char* name) const {
    if (name[0] != itsName[0]) return FALSE;
    for (int i = 1; i <= name[0]; ++i)
        if (toupper(name[i]) != toupper(itsName[i])) return FALSE;
    return TRUE;
}

// Sorts the default log first, then the outages log, then the others by name without regard to
// case, and the debug log last. When one name is the start of the other, the shorter comes first:
// "Web" before "Web 2".
SInt32 CEventLogFile::CompareName(const CEventLogFile* other) const {
    auto rank = [](const CEventLogFile* log) {
        if (log->IsDebugLogFile()) return 3;
        if (log->IsDefaultLogFile()) return 0;
        if (log->IsOutagesLogFile()) return 1;
        return 2;
    };
    int a = rank(this), b = rank(other);
    if (a != b) return a < b ? -1 : 1;
    int n = std::min(itsName[0], other->itsName[0]);
    for (int i = 1; i <= n; ++i) {
        int x = toupper(itsName[i]), y = toupper(other->itsName[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return itsName[0] == other->itsName[0] ? 0 : (itsName[0] < other->itsName[0] ? -1 : 1);
}

// The flags of a special log are fixed, since they also say what kind of log it is; the call is
// then ignored without an error.
void CEventLogFile::SetOneFlag(UInt32 flag) {
    if (!IsSpecialLogFile()) itsFlags |= flag;
}

void CEventLogFile::ClearOneFlag(UInt32 flag) {
    if (!IsSpecialLogFile()) itsFlags &= ~flag;
}

void CEventLogFile::SetCreatorCode(OSType code, Boolean /*applyToAllFiles*/) {
    itsCreator = code;
}

void CEventLogFile::SetCloseEnabled(Boolean on) {
    if (itsCloseEnabled == on) return;
    itsCloseEnabled = on;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::SetClosePerDay(UInt8 n) {
    // The same count is no change only if no weekly count is set as well, because that one has to
    // be cleared. A monthly count may stay: a daily count goes before it.
    if (itsClosePerDay == n && itsClosePerWeek == 0) return;
    itsClosePerDay = n;
    itsClosePerWeek = 0;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::SetClosePerWeek(UInt8 n) {
    if (itsClosePerWeek == n && itsClosePerDay == 0) return;
    itsClosePerWeek = n;
    itsClosePerDay = 0;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::SetClosePerMonth(UInt8 n) {
    // Daily and weekly counts both go before the monthly one in InitLogTimes, so they have to be 0
    // for it to take effect.
    if (itsClosePerMonth == n && itsClosePerDay == 0 && itsClosePerWeek == 0) return;
    itsClosePerMonth = n;
    itsClosePerDay = itsClosePerWeek = 0;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::SetKeepLastCount(UInt16 n) {
    if (itsKeepLast == n) return;
    itsKeepLast = n;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::GetCloseTime(SInt16 point, UInt8* hour, UInt8* minute) const {
    XAssert(point == 0 || point == 1);
    *hour = itsClosePoints[point].hour;
    *minute = itsClosePoints[point].minute;
}

void CEventLogFile::SetCloseTime(SInt16 point, UInt8 hour, UInt8 minute) {
    XAssert(point == 0 || point == 1);
    ClosePoint& p = itsClosePoints[point];
    if (p.hour == hour && p.minute == minute) return;
    p.hour = hour;
    p.minute = minute;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::GetCloseDayOfWeek(SInt16 point, UInt8* day) const {
    XAssert(point == 0 || point == 1);
    *day = itsClosePoints[point].dayOfWeek;
}

void CEventLogFile::SetCloseDayOfWeek(SInt16 point, UInt8 day) {
    XAssert(point == 0 || point == 1);
    if (itsClosePoints[point].dayOfWeek == day) return;
    itsClosePoints[point].dayOfWeek = day;
    itsSettingsChanged = TRUE;
}

void CEventLogFile::GetCloseDayOfMonth(SInt16 point, UInt8* day) const {
    XAssert(point == 0 || point == 1);
    *day = itsClosePoints[point].dayOfMonth;
}

void CEventLogFile::SetCloseDayOfMonth(SInt16 point, UInt8 day) {
    XAssert(point == 0 || point == 1);
    itsClosePoints[point].dayOfMonth = day;
}

// Forgetting the next time makes the following Poll write a line at once and count the new
// interval from there. The log is not restarted, as its file stays the same.
void CEventLogFile::SetUpdateInterval(UInt32 seconds) {
    itsUpdateInterval = seconds;
    itsNextUpdate = 0;
}

// ---------------------------------------------------------------------------
// Texts and stored forms

void CEventLogFile::GetDescription(unsigned char* text) const {
    const char* d;
    if (IsDefaultLogFile())
        d = "This event log file is the default log file for all events. You can choose to divert events to other log "
            "files that you create.";
    else if (IsOutagesLogFile())
        d = "This log file keeps track of previous outages. An entry is added to this log file on every UP event.";
    else if (IsDebugLogFile())
        d = "This log file records low-level information as Topowatcher runs. This information is often useful in "
            "tracing program operation. To see the Debug Window, type command-option-shift-Z.";
    else if (IsChartLogFile())
        d = "This log file is recording chart data for one of your strip charts.";
    else
        d = "This event log file is a user-defined log file. You can choose to divert events away from the default "
            "log file into this log file.";
    // The text becomes a Pascal string, whose length byte allows 255 characters at most.
    UString::CopyCStringToP(d, text, 255);
}

void CEventLogFile::GetRotateTimes(unsigned char* text) const {
    auto day = [](UInt8 d) {
        // The day is used as an index into kDayNames, so one outside 1 to 7 must not get through.
        XAssertText(d >= 1 && d <= 7, "(day >= 1) && (day <= 7)");
        return kDayNames[d - 1];
    };
    const ClosePoint& p0 = itsClosePoints[0];
    const ClosePoint& p1 = itsClosePoints[1];
    char out[256];
    if (!itsCloseEnabled)
        snprintf(out, sizeof out, "Never");
    else if (itsClosePerDay == 1)
        snprintf(out, sizeof out, "Daily at %02d:%02d", p0.hour, p0.minute);
    else if (itsClosePerDay == 2)
        snprintf(out, sizeof out, "Twice Daily at %02d:%02d, %02d:%02d", p0.hour, p0.minute, p1.hour, p1.minute);
    else if (itsClosePerDay == 0 && itsClosePerWeek == 1)
        snprintf(out, sizeof out, "Weekly on %s at %02d:%02d", day(p0.dayOfWeek), p0.hour, p0.minute);
    else if (itsClosePerDay == 0 && itsClosePerWeek == 2)
        snprintf(out, sizeof out, "Twice Weekly: %s %02d:%02d, %s %02d:%02d", day(p0.dayOfWeek), p0.hour, p0.minute,
                 day(p1.dayOfWeek), p1.hour, p1.minute);
    else
        snprintf(out, sizeof out, "Unspecified");
    UString::CopyCStringToP(out, text, 255);
}

// Writes the record that Load reads back, in this order: flags, name with its length byte,
// creator, rotation switch and counts, the two points, and the keep count. Any change to the order
// or the sizes has to be made in both. Numbers are split into bytes, high byte first, so the form
// does not depend on the machine.
void CEventLogFile::Save(CStream* stream) const {
    UInt32 flags = itsFlags;
    // A chart log has no event kinds to store, so the low 16 bits of its flags carry the interval
    // in seconds, up to 65535.
    if (IsChartLogFile()) flags = kChartLog | (itsUpdateInterval & 0xFFFF);
    stream->SafePutLong(SInt32(flags));
    stream->Put(itsName, itsName[0] + 1);
    unsigned char bytes[4] = {UInt8(itsCreator >> 24), UInt8(itsCreator >> 16), UInt8(itsCreator >> 8), UInt8(itsCreator)};
    stream->Put(bytes, 4);
    unsigned char rot[4] = {UInt8(itsCloseEnabled ? 1 : 0), itsClosePerDay, itsClosePerWeek, itsClosePerMonth};
    stream->Put(rot, 4);
    for (const ClosePoint& p : itsClosePoints) {
        unsigned char point[4] = {p.hour, p.minute, p.dayOfWeek, p.dayOfMonth};
        stream->Put(point, 4);
    }
    unsigned char keep[2] = {UInt8(itsKeepLast >> 8), UInt8(itsKeepLast)};
    stream->Put(keep, 2);
}

void CEventLogFile::Load(CStream* stream, SInt16 /*version*/) {
    UInt32 flags = UInt32(stream->SafeGetLong());
    if (flags & kChartLog) {
        itsUpdateInterval = flags & 0xFFFF;
        // An interval of 0 would switch the chart's lines off, so the default takes its place.
        if (itsUpdateInterval == 0) itsUpdateInterval = kDefaultChartInterval;
        flags = kChartLog;
    }
    itsFlags = flags;
    unsigned char len;
    stream->Get(&len, 1);
    unsigned char name[256];
    stream->Get(name + 1, len);
    // All the name's bytes are read before the length is cut, or the fields after it would be read
    // from the wrong place: a name of 40 bytes takes up 40 and keeps 31. The buffer holds the
    // longest length a byte can give.
    name[0] = std::min<unsigned char>(len, kMaxStoredName);
    // A stored name is outside input: one the log could not use (and that
    // could name a file elsewhere) makes the record damaged.
    if (!IsLegalName(name)) XThrow(kStreamErr);
    UString::CopyPString(name, itsName);
    // Creator, rotation switch and counts, then the two rotation points.
    unsigned char bytes[16];
    stream->Get(bytes, 16);
    itsCreator = (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
    itsCloseEnabled = bytes[4] != 0;
    itsClosePerDay = bytes[5];
    itsClosePerWeek = bytes[6];
    itsClosePerMonth = bytes[7];
    for (int i = 0; i < 2; ++i) {
        // The points follow the creator and the rotation bytes, 4 bytes each, at offsets 8 and 12.
        const unsigned char* b = bytes + 8 + 4 * i;
        itsClosePoints[i] = ClosePoint{b[0], b[1], b[2], b[3]};
    }
    unsigned char keep[2];
    stream->Get(keep, 2);
    itsKeepLast = UInt16((keep[0] << 8) | keep[1]);
    // Values the rotation rules cannot use would reach their assertions.
    Boolean ok = itsClosePerDay <= 2 && itsClosePerWeek <= 2 && itsClosePerMonth <= 2;
    for (const ClosePoint& p : itsClosePoints)
        ok = ok && p.hour < 24 && p.minute < 60 && p.dayOfWeek >= 1 && p.dayOfWeek <= 7 && p.dayOfMonth >= 1 &&
             p.dayOfMonth <= 31;
    // Rotation without any count would end in the XImpossible of InitLogTimes.
    if (itsCloseEnabled && itsClosePerDay == 0 && itsClosePerWeek == 0 && itsClosePerMonth == 0) ok = FALSE;
    // The fields are already filled in when this throws, so a log whose Load failed must be thrown
    // away and not used.
    if (!ok) XThrow(kStreamErr);
}

void CEventLogFile::SaveXML(CStream* stream) const {
    Str255 name, description, rotate;
    UString::CopyPString(itsName, name);
    // Name and description are encoded because they stand inside the XML, where a quote or an
    // angle bracket in them would break the element.
    RXMLWriter::EncodeString(name);
    GetDescription(description);
    RXMLWriter::EncodeString(description);
    // The rotate text is the count followed by its points: "2,06:00,18:00" for twice a day,
    // "1,06:00:2" for weekly on Monday, where the last number is the day. "0" stands for no
    // rotation.
    std::string r = "0";
    if (itsCloseEnabled && itsClosePerDay > 0) {
        r = std::to_string(itsClosePerDay);
        for (int i = 0; i < itsClosePerDay && i < 2; ++i) {
            char t[16];
            snprintf(t, sizeof t, ",%02d:%02d", itsClosePoints[i].hour, itsClosePoints[i].minute);
            r += t;
        }
    } else if (itsCloseEnabled && itsClosePerWeek > 0) {
        r = std::to_string(itsClosePerWeek);
        for (int i = 0; i < itsClosePerWeek && i < 2; ++i) {
            char t[24];
            snprintf(t, sizeof t, ",%02d:%02d:%d", itsClosePoints[i].hour, itsClosePoints[i].minute,
                     itsClosePoints[i].dayOfWeek);
            r += t;
        }
    }
    UString::CopyCStringToP(r.c_str(), rotate, 255);
    Str255 after;
    after[0] = 0;
    if (itsKeepLast != kKeepAll) UString::CopyCStringToP(std::to_string(itsKeepLast).c_str(), after, 255);
    stream->Printf("<logfile id='L%lx' special='%#s' name='%#s' rotate='%#s' deletefile='%#s' deletefileafter='%#s'>%#s</logfile>",
                   itsLogID, IsSpecialLogFile() ? "true"_p : "false"_p, name, rotate,
                   itsKeepLast == kKeepAll ? "false"_p : "true"_p, after, description);
}

// ---------------------------------------------------------------------------
// Formatters

void CEventLogFileFormatter::FormatLogLine(UInt32, const char* line, SInt32 len, const char** out, SInt32* outLen) {
    *out = line;
    *outLen = len;
}

// Turns an UP line into a row for a spreadsheet: when the device came up, its name, how long it
// was down and when it went down. A line of another kind, or one that does not match the pattern,
// goes through unchanged. A row lives in itsText, so it is valid until the next row is made.
void COutageLogFileFormatter::FormatLogLine(UInt32 kind, const char* line, SInt32 len, const char** out,
                                            SInt32* outLen) {
    *out = line;
    *outLen = len;
    if (kind != CEventLogFile::kUpKind) return;
    RGrep grep("^(##)/(##) (##):(##):(##)  UP    (.*)::  \\(Was down for (.+)\\)", TRUE);
    if (!grep.FindMatch(line, len, 0)) return;
    auto group = [&](int n) {
        SInt32 start = 0, glen = 0;
        grep.GetMemoryPos(n, &start, &glen);
        return std::string(line + start, size_t(glen));
    };
    int month = std::stoi(group(1)), day = std::stoi(group(2));
    // The line's date follows the local order, so with the day in front the two numbers have to
    // change places.
    if (!XDateTime::IsMonthBeforeDay()) std::swap(month, day);
    XDateTimeRecord now;
    XDateTime(XDateTime::kNow).GetDateTimeRecord(&now);
    XDateTimeRecord up{};
    // The line carries no year. One from December that is handled in January belongs to the year
    // before.
    up.year = SInt16(now.year - (month == 12 && now.month == 1 ? 1 : 0));
    up.month = SInt16(month);
    up.day = SInt16(day);
    up.hour = SInt16(std::stoi(group(3)));
    up.minute = SInt16(std::stoi(group(4)));
    up.second = SInt16(std::stoi(group(5)));
    XDateTime upTime(&up);
    std::string length = group(7);
    // The units of the first number decide the rest: "2 days, 3 hours".
    size_t i = length.find_first_not_of("0123456789 ");
    char unit = i == std::string::npos ? 0 : length[i];
    std::vector<UInt32> scale;
    if (unit == 'd')
        scale = {86400, 3600, 60};
    else if (unit == 'h')
        scale = {3600, 60, 1};
    else if (unit == 'm')
        scale = {60, 1};
    else if (unit == 's')
        scale = {1};
    UInt64 seconds = 0;
    size_t pos = 0;
    // Each number in the text is multiplied by the next smaller unit: "2 days, 3 hours" gives 2 *
    // 86400 + 3 * 3600 = 183600. An unknown unit leaves the scale empty and the length at 0
    // seconds, so the down time equals the up time.
    for (UInt32 s : scale) {
        pos = length.find_first_of("0123456789", pos);
        if (pos == std::string::npos) break;
        UInt64 n = 0;
        while (pos < length.size() && isdigit(UInt8(length[pos])) && n < 100000000) n = n * 10 + UInt64(length[pos++] - '0');
        seconds += n * s;
    }
    // Worked out with signs, so that a length greater than the up time gives a negative number,
    // which becomes 1, and not a huge one. Up at 14:00 after "1 hour, 30 minutes" (5400 seconds)
    // gives down at 12:30.
    XDateTime downTime(UInt32(std::max<SInt64>(1, SInt64(upTime.GetSeconds()) - SInt64(seconds))));
    // The device's name came from outside (an agent's sysName, a DNS name):
    // the row is a spreadsheet's, so the name is one text cell.
    Str255 device;
    UString::CopyCStringToP(group(6).c_str(), device, 255);
    UString::ConvertToSpreadsheetCell(device);
    // Tabs separate the cells and the line feed ends the row. The length stays as the text from
    // the line, not as a number of seconds.
    itsText = LocalText(upTime, "%m/%d/%y") + '\t' + LocalText(upTime, "%H:%M") + '\t' +
              std::string(reinterpret_cast<const char*>(device + 1), device[0]) + '\t' + length +
              '\t' + LocalText(downTime, "%m/%d/%y") + '\t' + LocalText(downTime, "%H:%M") + '\n';
    *out = itsText.data();
    *outLen = SInt32(itsText.size());
}
