// The TCP script probe server: one for all maps, held by the shared
// network services (as a CTCPProber). A device asks it to test an address, port, probe type
// and parameter list; the server opens one outgoing connection per test
// (a CTCPProbeStreamConnection with its own script), runs at most a limit
// of tests at once and queues the rest, drops a request whose test already
// runs or waits, ends tests that run too long, and broadcasts each result
// to its dependents with change code 0x7500 (done) or 0x7501 (interim) and
// a TCPProbeInfo as info. It never listens.
//
// Queued tests start strictly in order, one per poll, while fewer tests
// than the limit run. On every poll the first connection (in list order)
// older than 600 seconds, or 180 seconds while two or more tests wait, is
// closed without a result: the device keeps its status and its next poll
// starts a new test. At most one is ended per poll.
//
// The registrar installs its maker into the network services at start-up
// (CNetworkServicesTCP::InstallTCPProberMaker). Main thread only.
#pragma once

#include <deque>

#include "CTCPProber.h"

class CTCPProbeServer : public CTCPProber {
public:
    // Tests that may run at once (the daemon's limit).
    enum : SInt16 { kDefaultConnectionLimit = 50 };
    // Age limits of a running test, in seconds.
    enum : UInt32 { kMaxAgeSeconds = 600, kMaxAgeSecondsBusy = 180 };
    // Changes a connection broadcasts to its server.
    enum : SInt32 { kConnectionDone = 8, kConnectionUpdate = 9 };

    // No listener, an empty queue, the default limit.
    void ITCPProbeServer();
    // The queued tests' lists, the queue, then the connections.
    void Dispose() override;
    // Changes 8 and 9 of a connection broadcast its result; the others go
    // to the stream server.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // Runs the connections, starts one queued test, ends one over-age test.
    void Poll() override;
    CStreamConnection* AllocStreamConnection() override;

    void AddWaits(XWaitSet& wait) override;
    // Refuses address 0, 255.255.255.255 and port 0 with a debug line.
    Boolean TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                           const unsigned char* hostName = nullptr) override;
    void DebugProbeConnections() override;

    // A connection tests the same address, port and type with a variable
    // block that begins with the list, or a queued test has the same
    // address, port, type and an equal list.
    Boolean TestConnectionExists(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list);
    // Makes the connection and its script (the list belongs to the script
    // from here on) and starts connecting.
    void AddTestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list,
                           const unsigned char* hostName);

    SInt16 GetConnectionLimit() const { return itsConnectionLimit; }
    void SetConnectionLimit(SInt16 limit) { itsConnectionLimit = limit; }
    SInt32 GetQueuedCount() const { return SInt32(itsTestQueue.size()); }

protected:
    ~CTCPProbeServer() override = default;

private:
    struct TestQueueItem {
        UInt32 addr;
        UInt16 port;
        RProbeTypeID probeType;
        Handle list;  // owned
        Str255 hostName;
    };
    void BroadcastUpdate(CStreamConnection* connection, SInt32 code);
    void StartQueuedTest();
    void EndOverAgeTest();
    void PrintConnectionLine(CStreamConnection* connection);

    std::deque<TestQueueItem> itsTestQueue;
    SInt16 itsConnectionLimit = kDefaultConnectionLimit;
};
