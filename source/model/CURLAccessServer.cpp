/*
 * Runs fetches through a list of open connections and a queue of waiting requests. TestURL drops a
 * duplicate, or copies the list and either opens a connection or queues the request. Poll drives
 * the open connections; their notices come back through ProviderChanged, which raises itsCompleted
 * and passes the result on. Poll then disposes the finished connections and starts one queued
 * request. IURLAccessServer has to run before the first request, because it makes the list that
 * connections are appended to.
 */
#include "CURLAccessServer.h"

#include "CList.h"
#include "CTCPStringMap.h"
#include "CURLAccessConnection.h"
#include "TCPProbeInfo.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XURLAccess.h"
#include "XWaitSet.h"

namespace {

// The cast is unchecked; it holds because AddURLConnection appends nothing but
// CURLAccessConnection objects to the list.
CURLAccessConnection* AsConnection(CObject* object) { return static_cast<CURLAccessConnection*>(object); }

}  // namespace

void CURLAccessServer::IURLAccessServer() {
    ICollaborator();
    itsConnections = New<CList>(&CList::IList);
    itsCompleted = 0;
    itsQueue.clear();
}

void CURLAccessServer::Dispose() {
    // Clearing the deque frees only the items, not the handles in them, so each list is released
    // first.
    for (URLTestQueueItem& item : itsQueue) XForgetHandle(&item.list);
    itsQueue.clear();
    if (itsConnections) {
        while (itsConnections->GetNumItems() > 0) {
            CURLAccessConnection* connection = AsConnection(itsConnections->LastItem());
            // The connection leaves the list before it is disposed, so the list never holds a
            // disposed object.
            itsConnections->Remove(connection);
            connection->Dispose();
        }
        CObject::ForgetCObject(&itsConnections);
    }
    CCollaborator::Dispose();
}

// A missing list counts as 0, which keeps GetNthConnection and the loops below from touching it.
SInt32 CURLAccessServer::GetNumConnections() const { return itsConnections ? itsConnections->GetNumItems() : 0; }

CURLAccessConnection* CURLAccessServer::GetNthConnection(SInt32 n) const {
    return n >= 1 && n <= GetNumConnections() ? AsConnection(itsConnections->NthItem(n)) : nullptr;
}

// ---------------------------------------------------------------------------
// Requests

Boolean CURLAccessServer::TestURL(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list) {
    XAssertText(list, "list");
    // A duplicate also answers TRUE, so the result does not tell the caller whether a new fetch
    // was made.
    if (TestURLExists(addr, port, probeType, list)) return TRUE;
    Handle copy = XNewHandle(list);
    XThrowIfNULL(copy);
    // With two running, the request opens as the third; with three running, it waits.
    if (GetNumConnections() < kMaxRunning) {
        AddURLConnection(addr, port, probeType, copy);
    } else {
        itsQueue.push_back({addr, port, probeType, copy});
    }
    return TRUE;
}

// The prefix test works one way: a running or queued list longer than the request covers it, a
// shorter one does not.
Boolean CURLAccessServer::TestURLExists(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list) {
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        UInt32 a = 0;
        UInt16 p = 0;
        RProbeTypeID t;
        Handle block = nullptr;
        AsConnection(itsConnections->NthItem(i))->GetTestedAddress(&a, &p, &t, &block);
        if (a == addr && p == port && t == probeType && block && CTCPStringMap::HasPrefix(block, list)) return TRUE;
    }
    for (const URLTestQueueItem& item : itsQueue)
        if (item.addr == addr && item.port == port && item.probeType == probeType &&
            CTCPStringMap::HasPrefix(item.list, list))
            return TRUE;
    return FALSE;
}

// Takes over list: it is disposed here when no connection can be made, otherwise it goes to the
// connection.
void CURLAccessServer::AddURLConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list) {
    CURLAccessConnection* connection = nullptr;
    try {
        connection = New<CURLAccessConnection>(&CURLAccessConnection::IURLAccessConnection, this);
    } catch (...) {
        XDisposeHandle(list);
        throw;
    }
    Boolean running = FALSE;
    try {
        connection->SetTestedAddress(addr, port, probeType, list);
        running = connection->Open();
    } catch (const XPlatform_Exception& e) {
        // Parameters the service refuses (a host or path that is no part
        // of an address, a user name with a colon): a failed fetch of
        // this device, not of the poll.
        XCatchLog();
        Str255 reason;
        UString::Printf(reason, "[HTTPS] An error occurred (Error = %ld).", e.code);
        connection->FailWith(reason);
        running = FALSE;
    }
    // Only a running connection enters the list, so one that ended while opening takes up no slot
    // and is never polled.
    if (running) itsConnections->Append(connection);
    else connection->Dispose();
}

// ---------------------------------------------------------------------------
// The poll

void CURLAccessServer::Poll() {
    // With nothing running there is nothing to idle or sweep; a fetch started here gets its first
    // poll on the next call.
    if (GetNumConnections() == 0) {
        if (!itsQueue.empty()) StartQueuedTest();
        return;
    }
    XURLAccess::Idle();
    // Counts only the completions reported during this pass.
    itsCompleted = 0;
    for (SInt32 i = 1; i <= GetNumConnections(); i++) {
        // Each connection has its own try, so one that throws does not keep the others from being
        // polled.
        try {
            AsConnection(itsConnections->NthItem(i))->Poll();
        } catch (...) {
            XCatchLog();
        }
    }
    if (itsCompleted > 0) {
        // Goes from the end because Remove shifts later items down: taking out item 2 of 3 moves
        // the old item 3, already checked, to place 2.
        for (SInt32 i = GetNumConnections(); i >= 1; i--) {
            CURLAccessConnection* connection = AsConnection(itsConnections->NthItem(i));
            if (!connection->IsDone()) continue;
            itsConnections->Remove(connection);
            connection->Dispose();
        }
    }
    // One start per poll: if three fetches finish together, refilling the slots from the queue
    // takes three polls.
    if (GetNumConnections() < kMaxRunning && !itsQueue.empty()) StartQueuedTest();
}

void CURLAccessServer::StartQueuedTest() {
    // Copied before pop_front, which destroys the front element; ownership of the handle moves on
    // with the copy.
    URLTestQueueItem item = itsQueue.front();
    itsQueue.pop_front();
    try {
        AddURLConnection(item.addr, item.port, item.probeType, item.list);
    } catch (...) {
        // A request that cannot be started is logged and dropped, not queued again.
        XCatchLog();
    }
}

void CURLAccessServer::AddWaits(XWaitSet& wait) {
    // The transfers' sockets are read by the service's idle time: while a
    // fetch runs or waits, the server is polled again soon.
    if (!itsQueue.empty() || GetNumConnections() > 0) wait.WakeSoon();
}

// ---------------------------------------------------------------------------
// Results

void CURLAccessServer::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CURLAccessConnection::kConnectionDone || reason == CURLAccessConnection::kConnectionUpdate) {
        CURLAccessConnection* connection = dynamic_cast<CURLAccessConnection*>(provider);
        XAssertText(connection, "connection");
        // Tells Poll that a sweep is needed; an interim notice leaves the count alone.
        if (reason == CURLAccessConnection::kConnectionDone) ++itsCompleted;
        BroadcastUpdate(connection, reason == CURLAccessConnection::kConnectionDone ? TCPProbeInfo::kTCPProbeDone
                                                                                    : TCPProbeInfo::kTCPProbeInterim);
        return;
    }
    CCollaborator::ProviderChanged(provider, reason, info);
}

void CURLAccessServer::BroadcastUpdate(CURLAccessConnection* connection, SInt32 code) {
    // info is on the stack and params is the connection's own handle, so dependents must copy
    // whatever they keep.
    TCPProbeInfo info;
    Handle list = nullptr;
    connection->GetTestedAddress(&info.ipAddr, &info.port, &info.probeType, &list);
    info.params = list;
    info.status = connection->GetProbeStatus();
    connection->GetProbeReason(info.reason);
    info.done = code == TCPProbeInfo::kTCPProbeDone;
    BroadcastChange(code, &info);
}
