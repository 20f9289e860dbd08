// One named event log: a filter on the kinds of event lines it takes, the
// text file it currently writes (a CLogFile with its line index), and the
// rules by which it starts a new file at set times (rotation) and deletes
// its own files once they are old.
//
// Every log lives in gEventLogList, which owns it and hands it each event
// line with the line's kind. The Outages log rewrites every "UP" line into
// a table row; the Debug log receives the program's debug output while it
// logs; a chart log records a strip chart at a fixed interval. Every log
// file ends its lines with a line feed: a carriage return that a writer
// appends (debug lines end with one) is written as a line feed, and a
// carriage return and line feed pair as one line feed.
//
// Dependents (log windows, remote viewers) hear kLogFileChanged (file
// replaced or settings applied), kLogNewDay and kLogGoingAway. A log that
// cannot have its file (folder missing, open failed) drops its lines
// silently and answers copies with "CAN'T OPEN LOG FILE.".
//
// Names come from outside (editors, the remote settings editor, stored
// preferences): check them with IsLegalName before making a log.
#pragma once

#include "CCollaborator.h"
#include "XDateTime.h"
#include "XFile.h"

#include <string>

class CEventLogArray;
class CLogFile;
class XString;

// What a chart log records: its one provider (the strip chart pane of the
// GUI, a layer above this one) implements this beside CCollaborator.
class CChartLogLineSource {
public:
    // The chart's line now: date, tab, time, then a tab and each series'
    // latest value; no line end.
    virtual const XString* GetLastLogLine() = 0;

protected:
    virtual ~CChartLogLineSource() = default;
};
class CStream;
class COutageLogFileFormatter;
class REventLogDebugFile;

class CEventLogFile : public CCollaborator {
public:
    enum : UInt32 {
        kDefaultKind = 0x00000001,
        kStarsKind = 0x00000002,
        kDownKind = 0x00000004,
        kUpKind = 0x00000008,
        kHttpKind = 0x00000800,
        kTelnetKind = 0x00001000,
        kRemoteKind = 0x00002000,
        kOutagesLog = 0x10000000,
        kDebugLog = 0x20000000,
        kChartLog = 0x40000000
    };
    enum : SInt32 { kLogFileChanged = 0x8200, kLogNewDay = 0x8201, kLogGoingAway = 0x8202 };
    enum : SInt32 { kMaxEventLogName = 15, kLogPageSize = 8192, kKeepAll = 0xFFFF, kDefaultChartInterval = 60 };
    static constexpr OSType kLogCreator = FourCC("R*ch");

    // 1 to kMaxEventLogName characters, no "/", not "." or "..".
    static Boolean IsLegalName(const unsigned char* name);
    // The kind of an event line (without line end) by the four bytes just
    // after its time stamp.
    static UInt32 LookupEventLineKind(const void* line, SInt32 len);

    void IEventLogFile(const unsigned char* name, UInt32 flags);
    // Read from the stored form; stream error 2052 for a damaged one
    // (including a name that IsLegalName refuses).
    void IEventLogFile(CStream* stream, SInt16 version);
    void Dispose() override;

    void StartLogging();
    void StopLogging();
    Boolean IsLogging() const { return itsLogFile != nullptr; }
    void AppendEventLogLine(UInt32 kind, const void* line, SInt32 len);
    void Append(const void* data, SInt32 length);
    void Flush();
    void Poll();
    void PollNewDay();
    void UpdateLogFile();
    // The caller owns the handle.
    Handle CopyEventLogText(SInt32 count);

    // The number by which the remote-access protocol names the log ("L%x"),
    // from a per-process counter.
    virtual UInt32 GetLogID() const { return itsLogID; }

    void GetName(unsigned char* name) const;
    const unsigned char* GetNamePtr() const { return itsName; }
    void SetName(const unsigned char* name);
    Boolean EqualName(const unsigned char* name) const;
    // Sort order of the list: default logs, Outages, others by name, Debug.
    SInt32 CompareName(const CEventLogFile* other) const;
    UInt32 GetFlags() const { return itsFlags; }
    void SetOneFlag(UInt32 flag);
    void ClearOneFlag(UInt32 flag);
    Boolean IsDefaultLogFile() const { return (itsFlags & kDefaultKind) != 0; }
    Boolean IsOutagesLogFile() const { return (itsFlags & kOutagesLog) != 0; }
    Boolean IsDebugLogFile() const { return (itsFlags & kDebugLog) != 0; }
    Boolean IsChartLogFile() const { return (itsFlags & kChartLog) != 0; }
    Boolean IsSpecialLogFile() const { return IsOutagesLogFile() || IsDebugLogFile(); }
    OSType GetCreatorCode() const { return itsCreator; }
    // Files here carry no creator: the code is only kept.
    void SetCreatorCode(OSType code, Boolean applyToAllFiles);
    Boolean IsCloseEnabled() const { return itsCloseEnabled; }
    // The schedule's setters, like the times', mark the settings changed
    // when they change them: UpdateLogFile then reopens the file, which
    // times the next new file by the new schedule.
    void SetCloseEnabled(Boolean on);
    UInt8 GetClosePerDay() const { return itsClosePerDay; }
    void SetClosePerDay(UInt8 n);
    UInt8 GetClosePerWeek() const { return itsClosePerWeek; }
    void SetClosePerWeek(UInt8 n);
    UInt8 GetClosePerMonth() const { return itsClosePerMonth; }
    void SetClosePerMonth(UInt8 n);
    void GetCloseTime(SInt16 point, UInt8* hour, UInt8* minute) const;
    void SetCloseTime(SInt16 point, UInt8 hour, UInt8 minute);
    void GetCloseDayOfWeek(SInt16 point, UInt8* day) const;
    void SetCloseDayOfWeek(SInt16 point, UInt8 day);
    void GetCloseDayOfMonth(SInt16 point, UInt8* day) const;
    void SetCloseDayOfMonth(SInt16 point, UInt8 day);
    UInt16 GetKeepLastCount() const { return itsKeepLast; }
    void SetKeepLastCount(UInt16 n);
    UInt32 GetUpdateInterval() const { return itsUpdateInterval; }
    void SetUpdateInterval(UInt32 seconds);
    CEventLogArray* GetEventLogArray() const { return itsLogArray; }
    CLogFile* GetLogFile() const { return itsLogFile; }
    // The file the log would write now; false without a log folder.
    Boolean GetEventLogFile(XFile* file);
    XDateTime GetLogOpenTime() const { return itsLogOpenTime; }
    XDateTime GetLogCloseTime() const { return itsLogCloseTime; }

    void GetDescription(unsigned char* text) const;
    void GetRotateTimes(unsigned char* text) const;
    void Save(CStream* stream) const;
    void Load(CStream* stream, SInt16 version);
    void SaveXML(CStream* stream) const;

    // The folder "Topowatcher Logs" beside the preferences (made with the
    // shared folder access when missing); false when it cannot be had.
    // Tests may name another folder. The folder is opened once and kept
    // open: log files are made, read and removed inside the folder that
    // was opened (XFolderHandle), never again by its path, so a link or
    // another folder put at its name later takes nothing. It is opened
    // anew only when it was removed or another path is configured.
    static Boolean GetLogFolder(XFile* folder);
    static void SetLogFolderOverride(const char* path);
    // Closes the kept folder (the logs still open keep it until they
    // close); the next use opens it by its path again.
    static void ForgetLogFolder();
    // At start: a logs folder that cannot be had, is no folder or takes no
    // new file ends the process (XExitProcess) with its path and the
    // reason, since a daemon running without its event, outage and debug
    // logs would say nothing of what it does. A full disk is no reason.
    static void CheckLogFolder();

    // Computes the rotation period around the current time.
    void InitLogTimes();

protected:
    ~CEventLogFile() override = default;

private:
    static void LocateLogFolder(XFile* folder);
    void InitFields();
    void MakeFormatter();
    void OpenLogFile();
    void ReopenLogFile();
    void DeleteOldLogFiles();
    UInt32 GetMaxDaysOld() const;
    Boolean RotationDue() const;
    void ForceAppendLogLine();

    UInt32 itsFlags = 0;
    Str255 itsName = {0};
    OSType itsCreator = kLogCreator;
    Boolean itsCloseEnabled = TRUE;
    UInt8 itsClosePerDay = 1;
    UInt8 itsClosePerWeek = 0;
    UInt8 itsClosePerMonth = 0;
    struct ClosePoint {
        UInt8 hour = 0, minute = 0, dayOfWeek = 1, dayOfMonth = 1;
    } itsClosePoints[2];
    UInt32 itsUpdateInterval = 0;
    UInt32 itsNextUpdate = 0;
    UInt16 itsKeepLast = kKeepAll;
    XDateTime itsLogOpenTime;
    XDateTime itsLogCloseTime;
    CLogFile* itsLogFile = nullptr;
    CEventLogArray* itsLogArray = nullptr;
    Boolean itsSettingsChanged = FALSE;
    Boolean itsUnflushed = FALSE;
    Boolean itsAfterCR = FALSE;  // the last appended byte was a carriage return
    REventLogDebugFile* itsDebugFile = nullptr;
    COutageLogFileFormatter* itsLogFormatter = nullptr;
    UInt32 itsLogID = 0;
};

// The base of line formatters: gives each line back unchanged.
class CEventLogFileFormatter : public CObject {
public:
    void IEventLogFileFormatter() {}
    // The text to write; valid until the next call.
    virtual void FormatLogLine(UInt32 kind, const char* line, SInt32 len, const char** out, SInt32* outLen);

protected:
    ~CEventLogFileFormatter() override = default;
};

// The Outages log's formatter: a real "UP" line with its outage length
// becomes the row "up date, up time, device, length, down date, down time"
// (tab-separated, ended by a line feed; the device's name a text cell, as
// UString::ConvertToSpreadsheetCell makes it); anything else passes.
class COutageLogFileFormatter : public CEventLogFileFormatter {
public:
    void FormatLogLine(UInt32 kind, const char* line, SInt32 len, const char** out, SInt32* outLen) override;

protected:
    ~COutageLogFileFormatter() override = default;

private:
    std::string itsText;
};
