// The URL probe server: runs the HTTPS fetches of URL probe devices, at
// most kMaxRunning at once, the rest waiting first in first out, and
// broadcasts each result to its dependents (the packet dispatcher among
// them) as a TCPProbeInfo with change 0x7500 (done) or 0x7501 (interim).
//
// Made by the network services only in a program that has URL access
// (CNetworkSoftware::HasURLAccess); the daemon has none. A request whose
// fetch already runs or waits (same address, port and probe type, and a
// list that begins with the request's) adds nothing. A fetch that
// reported its result is disposed at the end of the poll in which it did
// (at once when its opening reported). Queued fetches start one per poll
// while at most kMaxRunning - 1 run. Main thread only.
#pragma once

#include <deque>

#include "CCollaborator.h"
#include "RProbeTypeID.h"

class CList;
class CURLAccessConnection;
class XWaitSet;

class CURLAccessServer : public CCollaborator {
public:
    enum : SInt32 { kMaxRunning = 3 };

    // No connections, nothing queued.
    void IURLAccessServer();
    // Frees the queued lists, then the connections.
    void Dispose() override;
    // Change 1 of a connection: counted as completed and broadcast with
    // 0x7500; change 2: broadcast with 0x7501.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // Starts or queues a fetch with a copy of the list. Always true.
    Boolean TestURL(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list);
    Boolean TestURLExists(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list);
    // Makes, gives the list to, and opens a connection.
    void AddURLConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list);
    void Poll();
    void AddWaits(XWaitSet& wait);

    SInt32 GetNumConnections() const;
    // 1-based; NULL out of range.
    CURLAccessConnection* GetNthConnection(SInt32 n) const;
    SInt32 GetQueuedCount() const { return SInt32(itsQueue.size()); }

protected:
    ~CURLAccessServer() override = default;

private:
    struct URLTestQueueItem {
        UInt32 addr;
        UInt16 port;
        RProbeTypeID probeType;
        Handle list;  // owned
    };
    void BroadcastUpdate(CURLAccessConnection* connection, SInt32 code);
    void StartQueuedTest();

    CList* itsConnections = nullptr;
    SInt32 itsCompleted = 0;
    std::deque<URLTestQueueItem> itsQueue;
};
