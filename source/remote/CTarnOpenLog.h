// The event logs as remote clients see them.
//
// CTarnOpenLog: one event log that connections follow. Opening sends its
// last lines; every new line then goes to its connections as KU_log with
// the line's text escaped. It follows the log's current line index, also
// after the log starts a new file. When the log goes away it sends
// KU_closelog, lets its connections go and is done; the dispatcher
// disposes it later (never inside the broadcast that ended it).
//
// CTarnOpenLogList: the list of logs for one client address and user.
// Only an administrator's list names logs; everyone else gets an empty
// list, and KU_addlog, KU_removelog and KU_renamelog go only to the
// connections of administrators, since they name logs too.
//
// Log ids are "L%x" of the log's own 32-bit number (CEventLogFile::
// GetLogID), the same by which CEventLogFileList::FindEventLog finds it.
#pragma once

#include "CTarnListener.h"

class CEventLogArray;
class CEventLogFile;

class CTarnOpenLog : public CTarnListener {
public:
    void ITarnOpenLog(CEventLogFile* log);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;

    static void MakeLogID(CEventLogFile* log, unsigned char* id);
    void GetLogID(unsigned char* id) const;
    // Its id exactly, or its name in any case; never an empty name, never
    // once done.
    Boolean EqualName(const unsigned char* name) const;
    Boolean IsDone() const { return itsLog == nullptr; }
    CEventLogFile* GetLog() const { return itsLog; }
    // The last `lines` lines, escaped, each ending in a line feed; nothing
    // unless 1 <= lines <= 999999.
    void KRWriteLog(CTarnConnection* connection, SInt32 lines);

protected:
    ~CTarnOpenLog() override = default;

private:
    void EventLogChanged();
    void TarnUpdateLog(SInt32 line);
    void TarnUpdateLogClose();

    CEventLogFile* itsLog = nullptr;
    CEventLogArray* itsIndex = nullptr;
    UInt32 itsLogID = 0;
};

class CTarnOpenLogList : public CTarnListener {
public:
    void ITarnOpenLogList(UInt32 address, const unsigned char* user);
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;

    void GetUserName(unsigned char* user) const;
    Boolean EqualUserName(const unsigned char* user) const;
    UInt32 GetUserAddress() const { return itsAddress; }
    void WriteLogList(CTarnConnection* connection, Boolean administrator, Boolean protocolVersion5);

protected:
    ~CTarnOpenLogList() override = default;

private:
    void SendLogUpdate(TarnEventCode code, CEventLogFile* log, Boolean withName);

    UInt32 itsAddress = 0;
    Str255 itsUser = {0};
    Boolean itsAdministrator = FALSE;
};
