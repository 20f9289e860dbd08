/*
 * Paces the lookups of device names and addresses and hands each reply to the task that asked. A
 * task moves through three linked queues: waiting until it has sent a query, running while it
 * awaits a reply, done until it is disposed. Poll drives the sending side: it retries running
 * tasks that are due, then starts waiting ones while the window and the free DNS identifiers
 * allow. The replies come in through ProviderChanged, which leads to ParseNBP or ParseDNS; these
 * find the running task and call its Update methods, which end in TaskFinished. The window grows
 * by one with each reply and halves with each retry that falls due.
 */
#include "CNameResolutionTaskList.h"

#include <algorithm>

#include "CDNSServerList.h"
#include "CInternetDispatcher.h"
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
    itsAppleTalk = withAppleTalk;
    itsNBPIDCounter = 1;
    itsWindow = kFirstWindow;
    itsLeastOutstanding = 1;
    itsMostOutstanding = kMostOutstanding;
    // Has to exist before LoadPrefSettings below, which asserts it and fills it.
    itsDNSServers = New<CDNSServerList>(&CDNSServerList::IDNSServerList);
    if (itsAppleTalk) {
        CNetworkServices::DependsOnAT_DDP(this);
        NBPSetSocket(CNetworkServices::GetDDPSocket());
    }
    CNetworkServices::DependsOnIP_UDP_Alt(this);
    LoadPrefSettings();
}

void CNameResolutionTaskList::Dispose() {
    // Each task's Dispose takes it off its queue.
    for (Queue* q : {&itsDone, &itsRunning, &itsWaiting})
        while (q->first) q->first->Dispose();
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
    // A stored 0 counts as unset. SavePrefSettings later writes out the default put in here, not
    // the 0.
    if (itsMinDNSCheckTicks == 0) itsMinDNSCheckTicks = kDefaultMinDNSCheckTicks;
    Handle servers = gPrefsReader->GetPrefHandle(XPrefsReader::kPrefDNSServerList);
    if (servers == nullptr) {
        LoadDefaultDNSServers();
    } else {
        try {
            itsDNSServers->SetDNSServerHandle(servers, -1);
        } catch (...) {
            // The handle from GetPrefHandle is this method's to dispose, so it is freed on the
            // failing path as well as on the normal one.
            XDisposeHandle(servers);
            throw;
        }
        XDisposeHandle(servers);
    }
    // Without a server no device ever gets a DNS name, and only the GUI
    // names one in the preferences: the host's resolver knows better.
    if (itsDNSServers->GetFirstDNSServer() == 0) AddPlatformDNSServers();
}

void CNameResolutionTaskList::LoadDefaultDNSServers() {
    UInt32 server = UInt32(gPrefsReader->GetPrefLong(XPrefsReader::kPrefDNSServer));
    if (server != 0) itsDNSServers->AddDNSServer(server);
    if (gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefUsePlatformDNS)) AddPlatformDNSServers();
}

void CNameResolutionTaskList::AddPlatformDNSServers() {
    UInt32 platform[4];
    SInt32 count = CNetworkServices::GetDNSServerList(platform, 4);
    // The second bound keeps the loop inside the array even if the count returned is above 4; a
    // count of 0 or less adds nothing.
    for (SInt32 i = 0; i < count && i < 4; ++i) itsDNSServers->AddDNSServer(platform[i]);
}

void CNameResolutionTaskList::SavePrefSettings() {
    XAssertText(gPrefsReader, "gPrefs");
    gPrefsReader->SetPrefLong(XPrefsReader::kPrefMinDNSCheckTicks, itsMinDNSCheckTicks);
    Handle servers = itsDNSServers->GetDNSServerHandle('\r');
    gPrefsReader->SetPrefHandle(XPrefsReader::kPrefDNSServerList, servers);
    XDisposeHandle(servers);
}

// ---------------------------------------------------------------------------
// Tasks

UInt32 CNameResolutionTaskList::AssignNBPID() { return CNameResolutionTask::kNBPIDBase + itsNBPIDCounter++; }

// Free identifiers sit in a dense vector so that one can be drawn at random in constant time;
// itsDNSHolders maps each identifier in use back to its task for FindDNSTask. An identifier is in
// exactly one of the two: in the vector, or with a holder.
UInt32 CNameResolutionTaskList::AssignDNSID(CNameResolutionTask* task) {
    XAssert(task);
    // Both tables are built at the first DNS query. Until then they are empty, which ReleaseDNSID
    // and FindDNSTask test for before they index.
    if (itsDNSHolders.empty()) {
        itsDNSHolders.assign(kDNSIDCount, nullptr);
        itsFreeDNSIDs.resize(kDNSIDCount);
        for (SInt32 i = 0; i < kDNSIDCount; ++i) itsFreeDNSIDs[size_t(i)] = UInt16(i);
    }
    // 0 cannot be mistaken for an identifier, since kDNSIDBase is part of each one handed out,
    // even when its low half is 0.
    if (itsFreeDNSIDs.empty()) return 0;
    // Drawn from the kernel's generator, so that a host that cannot see the
    // query cannot guess the identifier of its answer; any free one is as
    // likely as any other (the bias of the modulo is below 2^-16).
    size_t pick = size_t(UInt32(URandom::NewUniqueSInt32()) % UInt32(itsFreeDNSIDs.size()));
    UInt16 low = itsFreeDNSIDs[pick];
    // The last entry fills the gap, so nothing has to be shifted: with 7, 8, 9 free and pick 0,
    // the vector becomes 9, 8. The order is lost, which does no harm to a random draw.
    itsFreeDNSIDs[pick] = itsFreeDNSIDs.back();
    itsFreeDNSIDs.pop_back();
    itsDNSHolders[low] = task;
    // Only the low 16 bits travel in the DNS header; the base marks the kind of task. A low half
    // of 0x1234 gives 0x00FF1234.
    return CNameResolutionTask::kDNSIDBase | low;
}

void CNameResolutionTaskList::ReleaseDNSID(UInt32 id) {
    // Callers pass whatever identifier the task has: 0 and NBP identifiers fail the mask test and
    // are ignored. 0xFF000005, for example, masks to 0xFF000000, not 0x00FF0000.
    if ((id & 0xFFFF0000) != CNameResolutionTask::kDNSIDBase || itsDNSHolders.empty()) return;
    UInt16 low = UInt16(id);
    // An identifier given back twice must not be handed out twice.
    if (itsDNSHolders[low] == nullptr) return;
    itsDNSHolders[low] = nullptr;
    itsFreeDNSIDs.push_back(low);
}

UInt32 CNameResolutionTaskList::AssignDNSAddress() { return itsDNSServers->GetCurrentServer(); }

// ---------------------------------------------------------------------------
// The queues

CNameResolutionTaskList::Queue& CNameResolutionTaskList::QueueOf(SInt8 kind) {
    // kInNone would fall to the default and yield itsDone, so a caller has to rule it out first,
    // as Unlink does.
    switch (kind) {
        case kInWaiting: return itsWaiting;
        case kInRunning: return itsRunning;
        default: return itsDone;
    }
}

// The links are fields of the task itself, so a task can be on one queue at a time; the assertion
// guards that. On an empty queue there is no neighbour to update, and the other end of the queue
// is set instead, so first and last both point to the task.
void CNameResolutionTaskList::Link(CNameResolutionTask* task, QueueKind kind, Boolean atFront) {
    XAssert(task->itsQueue == kInNone);
    Queue& q = QueueOf(kind);
    if (atFront) {
        task->itsPrev = nullptr;
        task->itsNext = q.first;
        (q.first ? q.first->itsPrev : q.last) = task;
        q.first = task;
    } else {
        task->itsNext = nullptr;
        task->itsPrev = q.last;
        (q.last ? q.last->itsNext : q.first) = task;
        q.last = task;
    }
    q.count += 1;
    task->itsQueue = kind;
}

void CNameResolutionTaskList::Unlink(CNameResolutionTask* task) {
    // Makes a second removal harmless: a task may be disposed or finished while Step has it off
    // every queue.
    if (task->itsQueue == kInNone) return;
    Queue& q = QueueOf(task->itsQueue);
    (task->itsPrev ? task->itsPrev->itsNext : q.first) = task->itsNext;
    (task->itsNext ? task->itsNext->itsPrev : q.last) = task->itsPrev;
    task->itsPrev = task->itsNext = nullptr;
    task->itsQueue = kInNone;
    q.count -= 1;
}

void CNameResolutionTaskList::AddTask(CNameResolutionTask* task) {
    XAssert(task);
    // New tasks go to the back, so lookups start in the order they were added; only Step puts one
    // at the front.
    Link(task, kInWaiting, FALSE);
}

void CNameResolutionTaskList::RemoveTask(CNameResolutionTask* task) {
    XAssert(task);
    Unlink(task);
    // Without this the holder table would keep a pointer to a task that is going away, and a late
    // reply would reach it through FindDNSTask.
    ReleaseDNSID(task->itsID);
}

void CNameResolutionTaskList::TaskFinished(CNameResolutionTask* task) {
    // Only a reply finishes a task that is waiting for one; a task that
    // gives up finishes in its own step, off every queue.
    if (task->itsQueue == kInRunning) itsWindow = std::min(itsMostOutstanding, itsWindow + 1);
    ReleaseDNSID(task->itsID);
    // ReleaseDNSID cannot tell who gives an identifier back. Were it kept here, RemoveTask would
    // release it again at disposal, perhaps after another task had drawn it, and that task would
    // lose its replies.
    if ((task->itsID & 0xFFFF0000) == CNameResolutionTask::kDNSIDBase) task->itsID = 0;
    // A task being stepped is on no queue: Step files it.
    if (task->itsQueue == kInNone || task->itsQueue == kInDone) return;
    Unlink(task);
    Link(task, kInDone, FALSE);
}

// Finished tasks count until they are disposed; a task that is just being stepped is on no queue
// and is left out.
SInt32 CNameResolutionTaskList::GetTaskCount() const { return itsWaiting.count + itsRunning.count + itsDone.count; }

CNameResolutionTask* CNameResolutionTaskList::FindTask(UInt32 id, UInt32 atAddress, const unsigned char* object,
                                                       const unsigned char* type) const {
    // Only a task that asked can be answered.
    for (CNameResolutionTask* task = itsRunning.first; task; task = task->itsNext)
        if (task->MatchReply(id, atAddress, object, type)) return task;
    return nullptr;
}

// Goes straight from the identifier to its holder instead of walking the running queue; a free
// identifier has a null holder. The task then compares question name and type.
CNameResolutionTask* CNameResolutionTaskList::FindDNSTask(UInt32 id, const unsigned char* name, UInt16 type) const {
    if ((id & 0xFFFF0000) != CNameResolutionTask::kDNSIDBase || itsDNSHolders.empty()) return nullptr;
    // The index is not checked against the table size, so kDNSIDCount has to cover every 16-bit
    // value.
    CNameResolutionTask* task = itsDNSHolders[id & 0xFFFF];
    return task && task->MatchDNSReply(id, name, type) ? task : nullptr;
}

// ---------------------------------------------------------------------------
// The turn

void CNameResolutionTaskList::SetQueryWindow(SInt32 least, SInt32 most) {
    // The order matters: least is raised to 1 first, then most to least, because std::clamp
    // requires that its lower bound not exceed the upper. With least 8 and most 3, both become 8.
    itsLeastOutstanding = std::max<SInt32>(1, least);
    itsMostOutstanding = std::max(itsLeastOutstanding, most);
    itsWindow = std::clamp<SInt32>(itsWindow, itsLeastOutstanding, itsMostOutstanding);
}

// The loop ends because Dispose takes the task off the queue. Tasks are disposed here and not in
// TaskFinished, since the code that finishes one may still be using it, as ParseDNS does for
// UpdateTTL.
void CNameResolutionTaskList::DisposeFinished() {
    while (itsDone.first) itsDone.first->Dispose();
}

Boolean CNameResolutionTaskList::CanStart(const CNameResolutionTask* task) const {
    // A step that sends nothing takes no place in the window, so it need not wait for one.
    if (!task->SendsOnNextStep()) return TRUE;
    // Without the identifier test, Step would put the task back at the front unsent and Poll would
    // take it up again until the turn's steps were used up.
    return HasRoom() && (!task->NeedsDNSID() || GetFreeDNSIDCount() > 0);
}

void CNameResolutionTaskList::Step(CNameResolutionTask* task) {
    // Off its queue before it is polled, so that TaskFinished sees kInNone: it then leaves the
    // window alone and leaves the filing to this method.
    Unlink(task);
    auto file = [this, task]() {
        // The count of tries tells whether a query has gone out. A task that asked goes to the
        // back of the running queue, which keeps that queue in order of retry time because the
        // wait is the same for every try.
        if (task->IsDone())
            Link(task, kInDone, FALSE);
        else if (task->GetTries() > 0)
            Link(task, kInRunning, FALSE);
        else
            Link(task, kInWaiting, TRUE);  // no identifier was free: first in line again
    };
    try {
        task->Poll();
    } catch (...) {
        // Filed even on failure: a task on no queue would never be polled again, nor found by the
        // list's Dispose.
        file();
        throw;
    }
    file();
}

void CNameResolutionTaskList::Poll() {
    // Clears the tasks that replies have finished since the last turn; the call at the end clears
    // those that finished in this one.
    DisposeFinished();
    SInt32 steps = 0;
    // Tasks that asked, oldest first: their retry times come in that order.
    // Each one due went unanswered.
    while (steps < kMaxStepsPerTurn && itsRunning.first && itsRunning.first->IsStepDue()) {
        // Halved for each task due, not once per turn: three in a row take a window of 20 to 10, 5
        // and 2, but never below itsLeastOutstanding.
        itsWindow = std::max(itsLeastOutstanding, itsWindow / 2);
        Step(itsRunning.first);
        ++steps;
    }
    // Uses what the retries left of the turn's steps. Only the head is looked at, so a task that
    // cannot start holds back those behind it.
    while (steps < kMaxStepsPerTurn && itsWaiting.first && CanStart(itsWaiting.first)) {
        Step(itsWaiting.first);
        ++steps;
    }
    DisposeFinished();
}

// Gives the earliest tick at which Poll has work. Returns FALSE, with the tick untouched, when
// only a new task or a reply can bring some. The head of each queue is enough, as the running
// queue is in order of retry time.
Boolean CNameResolutionTaskList::GetWakeTick(UInt32 now, UInt32* tick) const {
    Boolean any = FALSE;
    auto at = [&](UInt32 t) {
        // The signed difference keeps the order right when the tick counter wraps: 5 against
        // 0xFFFFFFF0 gives +21, so 5 is the later one.
        if (!any || SInt32(t - *tick) < 0) *tick = t;
        any = TRUE;
    };
    if (itsDone.first) at(now);
    // Due once its retry time has passed.
    if (const CNameResolutionTask* task = itsRunning.first) at(task->GetNextSend() + 1);
    // A full window or no free identifier opens with a reply (the socket
    // wakes the loop) or a give-up (the running tasks' tick).
    if (const CNameResolutionTask* task = itsWaiting.first)
        if (CanStart(task)) at(now);
    // A retry time already past is reported as now, so the caller never gets a tick behind it.
    if (any && SInt32(*tick - now) < 0) *tick = now;
    return any;
}

// ---------------------------------------------------------------------------
// Servers

Handle CNameResolutionTaskList::GetDNSServerHandle(char separator) const {
    // The caller disposes the handle, as SavePrefSettings does.
    return itsDNSServers->GetDNSServerHandle(separator);
}

void CNameResolutionTaskList::SetDNSServerHandle(Handle text, SInt8 separator) {
    // The text handle stays the caller's to dispose, as in LoadPrefSettings.
    itsDNSServers->SetDNSServerHandle(text, separator);
}

UInt32 CNameResolutionTaskList::GetFirstDNSServer() { return itsDNSServers->GetFirstDNSServer(); }

Boolean CNameResolutionTaskList::IsDNSServer(UInt32 address) const { return itsDNSServers->IsDNSServer(address); }

Boolean CNameResolutionTaskList::IsDNSServerReply(CSocket* socket) const {
    // For a UDP datagram GetType is the source port, so both address and port must be those of a
    // listed server.
    return itsDNSServers->IsDNSServer(socket->GetSource()) && socket->GetType() == kDNSPort;
}

// TRUE only for the first unanswered lookup of an outage, which is the one that gets an event
// line. Later ones are just counted, until NoteServerAnswered removes the entry and reports the
// total.
Boolean CNameResolutionTaskList::NoteServerSilent(UInt32 server) {
    for (SilentServer& silent : itsSilentServers) {
        if (silent.address != server) continue;
        // Stops at the largest SInt32, since going past it would overflow.
        if (silent.unanswered < 0x7FFFFFFF) ++silent.unanswered;
        return FALSE;
    }
    itsSilentServers.push_back({server, 1});
    return TRUE;
}

void CNameResolutionTaskList::NoteServerAnswered(UInt32 server) {
    auto silent = std::find_if(itsSilentServers.begin(), itsSilentServers.end(),
                               [server](const SilentServer& s) { return s.address == server; });
    if (silent == itsSilentServers.end()) return;
    // Copied first, because erase invalidates the iterator. The entry goes even when there is no
    // dispatcher to log to, so the next outage is reported as a new one.
    const SInt32 unanswered = silent->unanswered;
    itsSilentServers.erase(silent);
    if (!gInternetDispatcher) return;
    Str255 text;
    CNodeAddr::IP2String(server, text);
    gInternetDispatcher->CustomLogPrintf("****"_p, "DNS %#s answers again; %ld %s got no response.", text, unanswered,
                                         unanswered == 1 ? "lookup" : "lookups");
}

// ---------------------------------------------------------------------------
// Replies

void CNameResolutionTaskList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason != CSocket::kSocketDataReceived || info == nullptr) {
        CCollaborator::ProviderChanged(provider, reason, info);
        return;
    }
    CSocket* socket = static_cast<CSocket*>(info);
    // The low byte of an AppleTalk address is the socket, so this takes only datagrams sent from
    // the NBP socket.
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
    // The packet's own ID is passed as the one to expect, so NBPReadPkt does not sort out foreign
    // replies; FindTask does that below. For a short packet the length test comes first and
    // NBPReadPkt is not called.
    UInt8 id = length >= 2 ? packet[1] : 0;
    if (length < 2 || !NBPReadPkt(packet, length, &buffer, id, ""_p)) {
        DebugLine(" Error in parsing NBP reply from %lX\r", socket->GetSource());
        return;
    }
    NBPResetBuffer(&buffer);
    UInt32 address;
    Str255 object, type;
    // Only the first entity of a reply is used.
    if (!NBPExtractNext(&buffer, &address, object, type)) {
        DebugLine("CNameResolutionTaskList::NBPExtractNext failed.\r");
        return;
    }
    if (gDebugFlags == 4)
        DebugLine(" NBP Reply = %#s:%#s  (%lu/%lu)\r", object, type, address >> 16, (address >> 8) & 0xFF);
    // The packet carries one byte of the identifier, so the base is added back: ID 5 becomes
    // 0xFF000005.
    UInt32 taskID = CNameResolutionTask::kNBPIDBase + id;
    CNameResolutionTask* task = FindTask(taskID, address, object, type);
    if (task == nullptr) {
        DebugLine(" Can't locate NBP object: id = %lu, object = %#s\r", taskID, object);
        return;
    }
    if (task->GetQueryType() == kNBPPointer) {
        Str255 name;
        // The extraction above yields no zone, so "?" takes its place in the name.
        SNBPObjTypeZoneToString(object, type, "?"_p, name);
        task->UpdateNameChange(name);
    } else {
        task->UpdateATAddress(address);
    }
}

void CNameResolutionTaskList::ParseDNS(CSocket* socket) {
    // Any host can send this datagram: a source of 0 is dropped, not asserted.
    if (socket->GetSource() == 0) return;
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
        // A name error is a real answer, that the name does not exist, and goes on to the task
        // below. Other codes, such as 2 (SERVFAIL) or 5 (REFUSED), say nothing about the name, so
        // the task is left running for its next try.
        const Boolean refused = rcode != 0 && rcode != kDNSRCodeNameError;
        if (refused) {
            DebugLine(" DNSMessage ignored.  RCODE = %u\r", UInt32(rcode));
            itsDNSServers->SkipCurrentServer();
        }
        Str255 name;
        // If the reply holds no question, name stays empty and type 0, which no task asks for. If
        // it holds several, the last one counts.
        name[0] = 0;
        UInt16 type = 0, rrClass = 0;
        Str255 q;
        UInt16 qType, qClass;
        while (reply.PopQuestion(q, &qType, &qClass)) {
            UString::CopyPString(q, name);
            type = qType;
            rrClass = qClass;
        }
        (void)rrClass;
        UInt32 id = CNameResolutionTask::kDNSIDBase + reply.GetID();
        CNameResolutionTask* task = FindDNSTask(id, name, type);
        // Only an answer to a question of ours ends an outage: any host can
        // send a datagram from the server's address, few can guess the
        // identifier and the question.
        if (task != nullptr) NoteServerAnswered(socket->GetSource());
        if (refused) {
            // Remembered for the event line should the task give up.
            if (task != nullptr) task->NoteErrorAnswer(socket->GetSource(), rcode);
            return;
        }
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
            UInt32 address = task->GetAddress()->GetAddress();
            UInt32 ttl = 0;
            // When no address is found the task is not finished: it stays on the running queue and
            // asks again at its retry time. The PTR branch works the same way.
            if (reply.FindADDR(&address, &ttl)) {
                task->UpdateIPAddress(address);
                // The task is finished by now but still exists: it has only moved to the done
                // queue, which Poll empties.
                task->UpdateTTL(ttl);
            }
        } else if (type == kDNSTypePTR) {
            if (rcode == kDNSRCodeNameError) {
                task->UpdateNameUnknown();
                return;
            }
            Str255 target;
            UInt32 ttl = 0;
            if (reply.FindCNAME(target, &ttl)) {
                task->UpdateNameChange(target);
                task->UpdateTTL(ttl);
            }
        } else {
            DebugLine("Unexpected type of domain name reply.\r");
        }
    } catch (...) {
        // Any exception from parsing or updating ends here, so a malformed packet cannot throw
        // into the code that delivers socket events.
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
