// The TCP script probe server: one for all maps, held by the shared
// network services. A device asks it to test an address, port, probe type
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
// The class is declared here because the network services hold it; the
// probe subsystem defines it and installs its maker into the network
// services at start-up (CNetworkServicesTCP::InstallTCPProberMaker), since
// the scripts it runs lie above this layer. Main thread only.
#pragma once

#include <deque>

#include "CStreamServer.h"
#include "RProbeTypeID.h"

class XWaitSet;

class CTCPProbeServer : public CStreamServer {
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

    // What makes Poll have work, for the main loop's wait.
    virtual void AddWaits(XWaitSet& wait);
    // Starts or queues one test of port at addr with a copy of the
    // parameter list (which must be given); hostName (may be empty) is the
    // device's DNS name, which a TLS test sends and checks the server's
    // certificate against. False, with a debug line, for address 0,
    // 255.255.255.255 or port 0, and when the test could not be made; true
    // otherwise, also when the same test already runs or waits.
    virtual Boolean TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                   const unsigned char* hostName = nullptr);
    // The running and queued tests, to the debug output.
    virtual void DebugProbeConnections();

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
