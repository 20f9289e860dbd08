/*
 * Runs name lookups as a queue of tasks and hands each DNS or NBP answer to the task it belongs
 * to. Poll gives the front task a turn, then disposes it or moves it to the back. Answers arrive
 * separately through ProviderChanged, which sorts them by socket kind and port into ParseNBP or
 * ParseDNS; these find the task by identifier and name and write the result into it. Both paths
 * share itsTasks, so a task can receive an answer only while it is in that list. The servers to
 * ask come from the preferences, with a fallback when no list is stored.
 */
#include "CNameResolutionTaskList.h"

#include "CDNSServerList.h"
#include "CInternetDispatcher.h"
#include "CList.h"
#include "CNameResolutionTask.h"
#include "CNetworkServices.h"
#include "CNode.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "DNSMessage.h"
#include "NBPUtil.h"
#include "SNBPUtil.h"
#include "URandom.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPrefsReader.h"

CNameResolutionTaskList* gNameResolverTasks = nullptr;

namespace {

// The debug lines of reply handling are written whatever the debug flags,
// each after a time stamp.
template <typename... Args>
void DebugLine(const char* format, const Args&... args) {
    gDebug->Timestamp();
    gDebug->Printf(format, args...);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle and settings

void CNameResolutionTaskList::INameResolutionTaskList(Boolean withAppleTalk) {
    ICollaborator();
    itsNextPoll = 0;
    itsAppleTalk = withAppleTalk;
    // The counter is one byte, like the ID in an NBP packet: after 255 it wraps to 0, and ParseNBP
    // can still rebuild the task identifier as kNBPIDBase plus that byte. Identifiers therefore
    // repeat after 256 lookups, and FindTask compares the address, object and type as well.
    itsNBPIDCounter = 1;
    // Both lists must exist before LoadPrefSettings, which asserts the server list and fills it.
    itsTasks = New<CList>(&CList::IList);
    itsDNSServers = New<CDNSServerList>(&CDNSServerList::IDNSServerList);
    if (itsAppleTalk) {
        CNetworkServices::DependsOnAT_DDP(this);
        NBPSetSocket(CNetworkServices::GetDDPSocket());
    }
    CNetworkServices::DependsOnIP_UDP_Alt(this);
    LoadPrefSettings();
}

void CNameResolutionTaskList::Dispose() {
    // The loop needs itsTasks to stay valid, since RemoveTask works on it. A task that did not
    // leave the list when disposed would keep the loop from ending.
    if (itsTasks) {
        // Each task's Dispose takes it out of the list.
        while (itsTasks->GetNumItems() > 0) itsTasks->NthItem(1)->Dispose();
        CObject::ForgetCObject(&itsTasks);
    }
    CObject::ForgetCObject(&itsDNSServers);
    // The socket goes with the shared sockets; nothing may send through it
    // once the list is gone.
    if (itsAppleTalk) NBPSetSocket(nullptr);
    CCollaborator::Dispose();
}

void CNameResolutionTaskList::LoadPrefSettings() {
    XAssert(itsDNSServers);
    XAssertText(gPrefsReader, "gPrefs");
    itsMinDNSCheckTicks = gPrefsReader->GetPrefLong(XPrefsReader::kPrefMinDNSCheckTicks);
    // A value of 0 selects the default of 1800 ticks, 30 seconds at 60 ticks a second.
    if (itsMinDNSCheckTicks == 0) itsMinDNSCheckTicks = kDefaultMinDNSCheckTicks;
    // The handle belongs to this method and is disposed on both ways out, so the catch block frees
    // it before passing the error on. NULL means that no list is stored.
    Handle servers = gPrefsReader->GetPrefHandle(XPrefsReader::kPrefDNSServerList);
    if (servers == nullptr) {
        LoadDefaultDNSServers();
        return;
    }
    try {
        itsDNSServers->SetDNSServerHandle(servers, -1);
    } catch (...) {
        XDisposeHandle(servers);
        throw;
    }
    XDisposeHandle(servers);
}

void CNameResolutionTaskList::LoadDefaultDNSServers() {
    // An address of 0 stands for no server and is not added. A server set here goes in ahead of
    // the platform's.
    UInt32 server = UInt32(gPrefsReader->GetPrefLong(XPrefsReader::kPrefDNSServer));
    if (server != 0) itsDNSServers->AddDNSServer(server);
    if (gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefUsePlatformDNS)) {
        UInt32 platform[4];
        SInt32 count = CNetworkServices::GetDNSServerList(platform, 4);
        // The second bound keeps the loop inside the array whatever count comes back: with a count
        // of 6, entries 0 to 3 are added.
        for (SInt32 i = 0; i < count && i < 4; ++i) itsDNSServers->AddDNSServer(platform[i]);
    }
}

void CNameResolutionTaskList::SavePrefSettings() {
    XAssertText(gPrefsReader, "gPrefs");
    gPrefsReader->SetPrefLong(XPrefsReader::kPrefMinDNSCheckTicks, itsMinDNSCheckTicks);
    // The servers are stored as text separated by carriage returns. LoadPrefSettings then finds
    // this list, so servers that came from the defaults are loaded from it next time and the
    // defaults are no longer consulted.
    Handle servers = itsDNSServers->GetDNSServerHandle('\r');
    gPrefsReader->SetPrefHandle(XPrefsReader::kPrefDNSServerList, servers);
    XDisposeHandle(servers);
}

// ---------------------------------------------------------------------------
// Tasks

UInt32 CNameResolutionTaskList::AssignNBPID() { return CNameResolutionTask::kNBPIDBase + itsNBPIDCounter++; }

UInt32 CNameResolutionTaskList::AssignDNSID() {
    // Random, so that a host that cannot see the query cannot guess the
    // identifier of its answer.
    for (;;) {
        // The mask fits the 16-bit ID field of a DNS header, and ParseDNS adds the same base to
        // the ID of a reply. A random 0x12345678, for example, becomes kDNSIDBase | 0x5678.
        UInt32 id = CNameResolutionTask::kDNSIDBase | (UInt32(URandom::NewUniqueSInt32()) & 0xFFFF);
        // A value held by a listed task is dropped and another drawn, so that an identifier points
        // to one task. The outer loop ends only while one of the 65536 values is free.
        Boolean taken = FALSE;
        for (SInt32 i = 1; i <= itsTasks->GetNumItems(); ++i)
            if (static_cast<CNameResolutionTask*>(itsTasks->NthItem(i))->GetID() == id) taken = TRUE;
        if (!taken) return id;
    }
}

UInt32 CNameResolutionTaskList::AssignDNSAddress() { return itsDNSServers->GetCurrentServer(); }

void CNameResolutionTaskList::AddTask(CNameResolutionTask* task) {
    XAssert(task);
    // From here on the list decides the task's end: Poll disposes it once it is done, Dispose when
    // the whole list goes.
    itsTasks->Append(task);
}

void CNameResolutionTaskList::RemoveTask(CNameResolutionTask* task) {
    XAssert(task);
    // Takes the task out without disposing it, so a task can call this during its own Dispose.
    itsTasks->Remove(task);
}

SInt32 CNameResolutionTaskList::GetTaskCount() const { return itsTasks->GetNumItems(); }

CNameResolutionTask* CNameResolutionTaskList::FindTask(UInt32 id, UInt32 atAddress, const unsigned char* object,
                                                       const unsigned char* type) const {
    for (SInt32 i = 1; i <= itsTasks->GetNumItems(); ++i) {
        CNameResolutionTask* task = static_cast<CNameResolutionTask*>(itsTasks->NthItem(i));
        if (task->MatchReply(id, atAddress, object, type)) return task;
    }
    return nullptr;
}

CNameResolutionTask* CNameResolutionTaskList::FindDNSTask(UInt32 id, const unsigned char* name, UInt16 type) const {
    for (SInt32 i = 1; i <= itsTasks->GetNumItems(); ++i) {
        CNameResolutionTask* task = static_cast<CNameResolutionTask*>(itsTasks->NthItem(i));
        if (task->MatchDNSReply(id, name, type)) return task;
    }
    return nullptr;
}

void CNameResolutionTaskList::Poll() {
    // Only the front task gets a turn, so with four tasks waiting each one is served every 360
    // ticks, or 6 seconds.
    if (!RTickCount::IsPast(itsNextPoll)) return;
    // Set before the work, so that an empty list or a task whose Poll throws also waits out the
    // full interval.
    itsNextPoll = XTickCount() + kPollTicks;
    if (itsTasks->GetNumItems() == 0) return;
    CNameResolutionTask* task = static_cast<CNameResolutionTask*>(itsTasks->NthItem(1));
    task->Poll();
    // A finished task leaves the list through its Dispose and must not be touched afterwards. An
    // unfinished one goes to the back, which brings the next task to the front.
    if (task->IsDone())
        task->Dispose();
    else
        itsTasks->SendBack(task);
}

// ---------------------------------------------------------------------------
// Servers

Handle CNameResolutionTaskList::GetDNSServerHandle(char separator) const {
    // The caller owns the handle returned and has to dispose it, as SavePrefSettings does with its
    // own.
    return itsDNSServers->GetDNSServerHandle(separator);
}

void CNameResolutionTaskList::SetDNSServerHandle(Handle text, SInt8 separator) {
    itsDNSServers->SetDNSServerHandle(text, separator);
}

UInt32 CNameResolutionTaskList::GetFirstDNSServer() { return itsDNSServers->GetFirstDNSServer(); }

Boolean CNameResolutionTaskList::IsDNSServer(UInt32 address) const { return itsDNSServers->IsDNSServer(address); }

Boolean CNameResolutionTaskList::IsDNSServerReply(CSocket* socket) const {
    return itsDNSServers->IsDNSServer(socket->GetSource()) && socket->GetType() == kDNSPort;
}

// ---------------------------------------------------------------------------
// Replies

void CNameResolutionTaskList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason != CSocket::kSocketDataReceived || info == nullptr) {
        CCollaborator::ProviderChanged(provider, reason, info);
        return;
    }
    CSocket* socket = static_cast<CSocket*>(info);
    // The low byte of a DDP source is the socket number, so a source of 0x00010502 passes with
    // socket 2.
    if (itsAppleTalk && socket->IsAT_DDP() && (socket->GetSource() & 0xFF) == kNBPSocket)
        ParseNBP(socket);
    else if (socket->IsIP_UDP() && socket->GetType() == kDNSPort)
        ParseDNS(socket);
}

void CNameResolutionTaskList::ParseNBP(CSocket* socket) {
    const unsigned char* packet = socket->GetPkt();
    XAssertText(packet, "p");
    // Any node can send this: a datagram too short for an NBP ID is a
    // parse failure like any other.
    SInt32 length = socket->GetLength();
    NbpBuffer buffer;
    NBPInitBuffer(&buffer, 100, 1);
    // The 0 is only a filler for a datagram that is too short: the length test comes first in the
    // condition below, so NBPReadPkt is not called for one.
    UInt8 id = length >= 2 ? packet[1] : 0;
    if (length < 2 || !NBPReadPkt(packet, length, &buffer, id, ""_p)) {
        DebugLine(" Error in parsing NBP reply from %lX\r", socket->GetSource());
        return;
    }
    NBPResetBuffer(&buffer);
    UInt32 address;
    Str255 object, type;
    // Only the first entry of the reply is used; any further ones are not read.
    if (!NBPExtractNext(&buffer, &address, object, type)) {
        DebugLine("CNameResolutionTaskList::NBPExtractNext failed.\r");
        return;
    }
    if (gDebugFlags == 4)
        DebugLine(" NBP Reply = %#s:%#s  (%lu/%lu)\r", object, type, address >> 16, (address >> 8) & 0xFF);
    UInt32 taskID = CNameResolutionTask::kNBPIDBase + id;
    CNameResolutionTask* task = FindTask(taskID, address, object, type);
    if (task == nullptr) {
        DebugLine(" Can't locate NBP object: id = %lu, object = %#s\r", taskID, object);
        return;
    }
    // A pointer query asks for a name, so object and type are joined into one string, with "?"
    // standing in for the zone. Any other query asks for the address.
    if (task->GetQueryType() == kNBPPointer) {
        Str255 name;
        SNBPObjTypeZoneToString(object, type, "?"_p, name);
        task->UpdateNameChange(name);
    } else {
        task->UpdateATAddress(address);
    }
}

void CNameResolutionTaskList::ParseDNS(CSocket* socket) {
    // Any host can send this datagram: a source of 0 is dropped, not asserted.
    if (socket->GetSource() == 0) return;
    // An unreachable notice holds no DNS answer, so it has to be turned away before the parsing
    // below.
    if (socket->IsUnreachable()) {
        DebugLine(" DNS: Ignore destination unreachable ICMP reply.\r");
        return;
    }
    if (!IsDNSServerReply(socket)) {
        Str255 source;
        CNodeAddr::IP2String(socket->GetSource(), source);
        DebugLine(" Not a DNS Message.  source addr = %#s, source port = %ld\r", source, SInt32(socket->GetType()));
        return;
    }
    try {
        DNSMessage reply(socket->GetPkt(), socket->GetLength());
        reply.FixResponseHeader();
        if (!reply.IsResponse()) {
            DebugLine(" DNSMessage not a response.\r");
            return;
        }
        UInt16 rcode = reply.GetRCode();
        // A name error is a real answer and goes on to the task. Any other error code says nothing
        // about the name, so the task stays as it is.
        if (rcode != 0 && rcode != kDNSRCodeNameError) {
            DebugLine(" DNSMessage ignored.  RCODE = %u\r", UInt32(rcode));
            itsDNSServers->SkipCurrentServer();
            return;
        }
        Str255 name;
        name[0] = 0;
        UInt16 type = 0, rrClass = 0;
        Str255 q;
        UInt16 qType, qClass;
        // Takes every question and keeps the last for matching. Without any question the name
        // stays empty and the type 0, and FindDNSTask is asked with those.
        while (reply.PopQuestion(q, &qType, &qClass)) {
            UString::CopyPString(q, name);
            type = qType;
            rrClass = qClass;
        }
        (void)rrClass;
        UInt32 id = CNameResolutionTask::kDNSIDBase + reply.GetID();
        CNameResolutionTask* task = FindDNSTask(id, name, type);
        if (task == nullptr) {
            DebugLine(" DNSMessage discarded: itemID = %lu unknown, domainName = %#s\r", id, name);
            return;
        }
        if (gDebugFlags == 4) DebugLine(" DNSMessage received. domainName = %#s.  rcode = %u\r", name, UInt32(rcode));
        if (type == kDNSTypeA) {
            if (rcode == kDNSRCodeNameError) {
                task->UpdateAddressUnknown();
                return;
            }
            // The task's present address goes in as the starting value. If FindADDR finds nothing,
            // the task keeps its address and its TTL.
            UInt32 address = task->GetAddress()->GetAddress();
            UInt32 ttl = 0;
            if (reply.FindADDR(&address, &ttl)) {
                task->UpdateIPAddress(address);
                task->UpdateTTL(ttl);
            }
        } else if (type == kDNSTypePTR) {
            if (rcode == kDNSRCodeNameError) {
                task->UpdateNameUnknown();
                return;
            }
            Str255 target;
            UInt32 ttl = 0;
            // As with addresses, name and TTL change only when the reply holds a target; otherwise
            // the task is left as it was.
            if (reply.FindCNAME(target, &ttl)) {
                task->UpdateNameChange(target);
                task->UpdateTTL(ttl);
            }
        } else {
            DebugLine("Unexpected type of domain name reply.\r");
        }
    } catch (...) {
        // Errors end here and do not reach the broadcasting socket. A bad format gets its own
        // wording, any other error is logged by number, and without a dispatcher only XCatchLog
        // records it.
        SInt32 code = XCaughtException();
        Str255 source;
        CNodeAddr::IP2String(socket->GetSource(), source);
        if (gInternetDispatcher) {
            if (code == kDNSErrBadFormat)
                gInternetDispatcher->CustomLogPrintf("dbug"_p, "DNS packet with bad format from %#s", source);
            else
                gInternetDispatcher->CustomLogPrintf("dbug"_p, "Error %ld while processing DNS reply from %#s", code,
                                                     source);
        }
        XCatchLog();
    }
}
