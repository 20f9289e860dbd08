// The one list of all event logs, held in gEventLogList (NULL while there
// is none).
//
// Made by the server-core start-up right after gInternetDispatcher
// (InitEventLogList), polled every turn of the global poll (Poll) and
// disposed at shut-down (DisposeEventLogList), which stores the settings.
// It owns its logs (CEventLogFile), kept sorted by CEventLogFile::
// CompareName with names unique regardless of case. On first use (no
// usable preference 2001) it creates "Event Log", "Outages" and "Debug";
// a damaged record is logged and those standard logs are used.
//
// Every event line the dispatcher broadcasts (kEventLineChange, info an
// XString without line end) goes, with a line feed, to every log whose
// flags take the line's kind, and to standard error as well while the
// console echo is on (the daemon in debug mode). Dependents hear kLogAdded, kLogRemoved and
// kLogRenamed (info: the log) besides the array's own codes 1 to 4.
//
// The methods are virtual so that tests of other subsystems can stand a
// recording double in its place.
#pragma once

#include <string>
#include <vector>

#include "CEventLogFile.h"
#include "CList.h"

class CStream;

class CEventLogFileList : public CList {
public:
    enum : SInt32 { kLogAdded = 5, kLogRemoved = 6, kLogRenamed = 7 };
    enum : SInt32 { kEventLineChange = 0x1001 };
    enum : SInt16 { kPrefEventLogList = 2001, kListVersion = 0 };
    enum : UInt32 { kPollTicks = 600 };

    // The start-up and shut-down entry points: make gEventLogList (after
    // gInternetDispatcher and gPrefs) and end it.
    static void InitEventLogList();
    static void DisposeEventLogList();
    // Off at start; stays over later lists.
    static void SetConsoleEcho(Boolean on) { cConsoleEcho = on; }

    virtual void IEventLogFileList();
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // Takes ownership; the name must not be in the list yet.
    virtual void AddEventLog(CEventLogFile* log);
    // Gives ownership back to the caller.
    virtual void RemoveEventLog(CEventLogFile* log);
    virtual void UpdateEventLog(CEventLogFile* log, Boolean nameChanged);
    virtual void Synchronize();
    // By name (case-insensitive) or, with byId, also by "L%x" identity.
    virtual CEventLogFile* FindEventLog(const unsigned char* text, Boolean byId);
    // The first log whose flags contain any of these bits, or NULL.
    virtual CEventLogFile* FindEventLogFlags(UInt32 flags);
    virtual void DoForEventLogs1(CObjectFunc1 fn, void* data);
    // For the 1-based index; false (and empty) when there is no such log.
    virtual Boolean GetEventLogName(SInt32 index, unsigned char* name);
    virtual Boolean GetEventLogRotateTimes(SInt32 index, unsigned char* text);
    // 1-based position counting only logs that have a current file; 0
    // when the log has none or is not listed.
    virtual SInt32 GetEventLogIndex(CEventLogFile* log);
    virtual SInt32 EqualNameCount(const unsigned char* name, CEventLogFile* except = nullptr);
    // Makes the name unique in the list, within the 15 characters a name
    // may have, by a decimal number at its end.
    virtual void DuplicateName(unsigned char* name);
    // The last lines of "Event Log" (CR after each), or an empty handle.
    virtual Handle CopyEventLogText(SInt32 count);
    virtual void Poll();
    // The tick of the next Poll that does anything, for the main loop.
    UInt32 GetNextPollTick() const { return itsNextPoll; }

    virtual void LoadPrefSettings();
    virtual void SavePrefSettings();
    void Load(CStream* stream);
    void Save(CStream* stream);
    void SaveXML(CStream* stream);

    Boolean IsDirty() const { return itsDirty; }
    CEventLogFile* GetLog(SInt32 index) const { return static_cast<CEventLogFile*>(NthItem(index)); }

    // One <logfile> element of "<logfilelist>" as read back.
    struct LogSettings {
        UInt32 id = 0;
        Boolean special = FALSE;
        std::string name;
        Boolean rotate = FALSE;
        UInt8 perDay = 0, perWeek = 0;
        UInt8 hour[2] = {0, 0}, minute[2] = {0, 0}, dayOfWeek[2] = {1, 1};
        Boolean deleteFiles = FALSE;
        UInt16 keepLast = CEventLogFile::kKeepAll;
        std::string description;
    };
    // Reads a "<logfilelist>" text (outside input); false when it is not
    // one or an element's values are out of range.
    static Boolean ReadXML(const void* data, SInt32 length, std::vector<LogSettings>* logs);

protected:
    ~CEventLogFileList() override = default;

private:
    static Boolean cConsoleEcho;
    void SiftEventLog(CEventLogFile* log);
    void AddStandardLogs();
    Boolean IsNewDay();

    UInt32 itsNextPoll = 0;
    SInt16 itsDay = 0;
    Boolean itsDirty = FALSE;
};

extern CEventLogFileList* gEventLogList;
