/*
 * Passes what happens in the event logs on to the connections that depend on these objects. A
 * CTarnOpenLog hangs on two providers, its log and the log's current line index: a line inserted
 * in the index goes out as an update, a change of the log file swaps the index, and the log's
 * going away ends the object. A CTarnOpenLogList hangs on the global log list and reports logs
 * that are added, removed or renamed. Both start an update with StartTarnUpdate, add its
 * parameters in the order the update code calls for, and broadcast it with SendTarnUpdate.
 */
#include "CTarnOpenLog.h"

#include <cstring>

#include "CArray.h"
#include "CEventLogArray.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CNodeAddr.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnUpdate.h"
#include "RXMLWriter.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"

namespace {

constexpr SInt32 kMostLines = 999999;

// A name for the wire: curly quotes straight, markup escaped.
void WireName(const unsigned char* name, unsigned char* out) {
    // The quotes are straightened first so that the escaping sees the straight quotes this makes;
    // the result is written inside name='..'.
    UString::CopyPString(name, out);
    UString::ConvertCurlyQuotes(out);
    RXMLWriter::EncodeStringASCII(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// CTarnOpenLog

void CTarnOpenLog::ITarnOpenLog(CEventLogFile* log) {
    XAssertText(log != nullptr, "logFile");
    ITarnListener();
    itsLog = log;
    // Kept apart from the log, so that GetLogID needs no itsLog and still answers once that is
    // NULL.
    itsLogID = log->GetLogID();
    DependUpon(log);
    EventLogChanged();
}

void CTarnOpenLog::Dispose() {
    itsLog = nullptr;
    itsIndex = nullptr;
    CTarnListener::Dispose();
}

void CTarnOpenLog::MakeLogID(CEventLogFile* log, unsigned char* id) {
    XAssertText(log != nullptr, "logFile");
    UString::Printf(id, "L%lx", log->GetLogID());
}

void CTarnOpenLog::GetLogID(unsigned char* id) const { UString::Printf(id, "L%lx", itsLogID); }

// The id is tried first, and only for a name that begins with "L", as ids do: number 0x1f gives
// "L1f". A log whose own name begins with "L" still matches, through the comparison at the end.
Boolean CTarnOpenLog::EqualName(const unsigned char* name) const {
    if (name[0] == 0 || IsDone()) return FALSE;
    if (name[1] == 'L') {
        Str255 id;
        GetLogID(id);
        if (UString::EqualsExactMatch(id, name)) return TRUE;
    }
    return itsLog->EqualName(name);
}

// Moves the dependency from the old index to the log's present one. Without a log or an index it
// leaves itsIndex NULL, and then TarnUpdateLog and KRWriteLog do nothing.
void CTarnOpenLog::EventLogChanged() {
    CEventLogArray* index = itsLog != nullptr ? itsLog->GetEventLogArray() : nullptr;
    // The old index went with its file (a disposed provider leaves our
    // list by itself); a new one may even have its address.
    if (itsIndex != nullptr && itsIndex != index && IsProvider(itsIndex)) CancelDependency(itsIndex);
    itsIndex = index;
    // A new index at the old one's address looks unchanged to the pointer test above; IsProvider
    // shows whether the dependency still has to be made, and keeps it from being made twice.
    if (itsIndex != nullptr && !IsProvider(itsIndex)) DependUpon(itsIndex);
}

void CTarnOpenLog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider != nullptr && provider == itsIndex) {
        if (reason == kArrayItemInserted && info != nullptr) TarnUpdateLog(*static_cast<SInt32*>(info));
        return;
    }
    if (provider != nullptr && provider == itsLog) {
        if (reason == CEventLogFile::kLogFileChanged)
            EventLogChanged();
        else if (reason == CEventLogFile::kLogGoingAway)
            TarnUpdateLogClose();
        return;
    }
    CTarnListener::ProviderChanged(provider, reason, info);
}

void CTarnOpenLog::TarnUpdateLog(SInt32 line) {
    if (itsIndex == nullptr) return;
    // A line comes in up to two pieces, joined here in one handle: with lengths 5 and 3 the handle
    // has 8 bytes and the second piece starts at offset 5.
    const char* pieces[2] = {nullptr, nullptr};
    SInt32 lengths[2] = {0, 0};
    itsIndex->GetLogData(line, pieces, lengths);
    Handle text = XNewHandle(lengths[0] + lengths[1]);
    XThrowIfNULL(text);
    if (lengths[0] > 0) memcpy(*text, pieces[0], size_t(lengths[0]));
    if (lengths[1] > 0) memcpy(*text + lengths[0], pieces[1], size_t(lengths[1]));
    try {
        RXMLWriter::EncodeElementValue(text);
        Str255 id;
        GetLogID(id);
        CTarnUpdate* update = StartTarnUpdate(0x4000B);
        update->AddParam(id);
        {
            // The handle must stay put while AddParam reads through *text. Its size is read after
            // the escaping, which may have changed it.
            SKHandleLock lock(text);
            update->AddParam(*text, XGetHandleSize(text));
        }
    } catch (...) {
        XDisposeHandle(text);
        throw;
    }
    XDisposeHandle(text);
    SendTarnUpdate();
}

// The close update goes first, while the connections are still dependents and can receive it.
// Clearing itsLog then makes IsDone true before the dispatcher is told.
void CTarnOpenLog::TarnUpdateLogClose() {
    Str255 id;
    GetLogID(id);
    StartTarnUpdate(0x4000C)->AddParam(id);
    SendTarnUpdate();
    CancelAllDependents();
    // The log is walking its dependents, so neither this object nor its
    // record there may go now: the log drops the record as it goes.
    if (itsIndex != nullptr && IsProvider(itsIndex)) CancelDependency(itsIndex);
    itsLog = nullptr;
    itsIndex = nullptr;
    if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseLog(this);
}

void CTarnOpenLog::KRWriteLog(CTarnConnection* connection, SInt32 lines) {
    // A count outside the range is not cut down to it: 0 or 1000000 writes nothing at all.
    if (itsIndex == nullptr || lines < 1 || lines > kMostLines) return;
    Handle text = itsIndex->CopyEventLogText(lines, '\n');
    try {
        RXMLWriter::EncodeElementValue(text);
        // The lock lives inside the try block, so it has ended before the handle is disposed on
        // either path.
        SKHandleLock lock(text);
        connection->WriteTarn(*text, XGetHandleSize(text));
    } catch (...) {
        XDisposeHandle(text);
        throw;
    }
    XDisposeHandle(text);
}

void CTarnOpenLog::DoCmdList(CStream* out) {
    Str255 name = {0};
    if (itsLog != nullptr) itsLog->GetName(name);
    out->Printf("+ CTarnOpenLog [%lx] name='%#s'\r\n", itsSerial, name);
    DoCmdListDependents(out, nullptr);
}

// ---------------------------------------------------------------------------
// CTarnOpenLogList

void CTarnOpenLogList::ITarnOpenLogList(UInt32 address, const unsigned char* user) {
    ITarnListener();
    itsAddress = address;
    UString::CopyPString(user, itsUser);
    if (gEventLogList != nullptr) DependUpon(gEventLogList);
}

void CTarnOpenLogList::GetUserName(unsigned char* user) const { UString::CopyPString(itsUser, user); }

Boolean CTarnOpenLogList::EqualUserName(const unsigned char* user) const {
    return UString::EqualsCaseInsens(itsUser, user);
}

namespace {

struct LogListWriting {
    CTarnConnection* connection;
    Boolean protocolVersion5;
};

void WriteLogEntry(CObject* object, void* data) {
    auto* log = static_cast<CEventLogFile*>(object);
    auto* writing = static_cast<LogListWriting*>(data);
    Str255 name, wire, id, line;
    log->GetName(name);
    WireName(name, wire);
    CTarnOpenLog::MakeLogID(log, id);
    // Format 2 is the outages log, 0 a debug or chart log, 1 any other log.
    SInt32 format = log->IsOutagesLogFile() ? 2 : (log->IsDebugLogFile() || log->IsChartLogFile()) ? 0 : 1;
    UString::Printf(line, "<log name='%#s' id='%#s' format='%ld'%s/>", wire, id, format,
                    writing->protocolVersion5 && log->IsSpecialLogFile() ? " special='true'" : "");
    writing->connection->WriteTarn(line + 1, line[0]);
}

}  // namespace

void CTarnOpenLogList::WriteLogList(CTarnConnection* connection, Boolean administrator, Boolean protocolVersion5) {
    // Kept for the "[ADMIN]" mark of DoCmdList alone; SendLogUpdate asks the access list anew for
    // each change.
    itsAdministrator = administrator;
    Str255 user, line;
    UString::CopyPString(itsUser, user);
    RXMLWriter::EncodeStringASCII(user);
    UString::Printf(line, "<loglist user='%#s'>", user);
    connection->WriteTarn(line + 1, line[0]);
    if (administrator && gEventLogList != nullptr) {
        LogListWriting writing{connection, protocolVersion5};
        gEventLogList->DoForEventLogs1(WriteLogEntry, &writing);
    }
    connection->WriteTarnC("</loglist>");
}

void CTarnOpenLogList::SendLogUpdate(TarnEventCode code, CEventLogFile* log, Boolean withName) {
    // Only an administrator's list names logs; the updates would name them
    // to everyone else.
    if (!CStreamAccessList::IsAdministrator(itsUser)) return;
    Str255 id, user;
    CTarnOpenLog::MakeLogID(log, id);
    UString::CopyPString(itsUser, user);
    RXMLWriter::EncodeStringASCII(user);
    // The parameters are id, user and, except for a removal, the name.
    CTarnUpdate* update = StartTarnUpdate(code);
    update->AddParam(id);
    update->AddParam(user);
    if (withName) {
        Str255 name, wire;
        log->GetName(name);
        WireName(name, wire);
        update->AddParam(wire);
    }
    SendTarnUpdate();
}

void CTarnOpenLogList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider != nullptr && provider == gEventLogList) {
        auto* log = static_cast<CEventLogFile*>(info);
        if (log == nullptr) return;
        if (reason == CEventLogFileList::kLogAdded)
            SendLogUpdate(0x40008, log, TRUE);
        else if (reason == CEventLogFileList::kLogRemoved)
            SendLogUpdate(0x40009, log, FALSE);
        else if (reason == CEventLogFileList::kLogRenamed)
            SendLogUpdate(0x4000A, log, TRUE);
        return;
    }
    CTarnListener::ProviderChanged(provider, reason, info);
}

void CTarnOpenLogList::DoCmdList(CStream* out) {
    Str255 address, user;
    CNodeAddr::IP2String(itsAddress, address);
    if (itsUser[0] == 0)
        UString::Print(user, "<Guest>");
    else
        UString::CopyPString(itsUser, user);
    out->Printf("+ CTarnOpenLogList [%lx] addr='%#s' user='%#s' %s\r\n", itsSerial, address, user,
                itsAdministrator ? "[ADMIN]" : "");
    DoCmdListDependents(out, nullptr);
}
