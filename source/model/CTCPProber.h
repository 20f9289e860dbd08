// The TCP script probe server, as the shared network services see it: a
// stream server that runs TCP script tests on request, is polled from the
// server-core poll, and broadcasts every test's result to its dependents
// with change code 0x7500 (done) or 0x7501 (interim) and a TCPProbeInfo as
// info.
//
// The server itself (CTCPProbeServer) runs the probe scripts, which lie
// above this layer: the probe library installs its maker into the network
// services at start-up (CNetworkServicesTCP::InstallTCPProberMaker). This
// interface has no code of its own, so every layer may hold it.
#pragma once

#include "CStreamServer.h"
#include "RProbeTypeID.h"

class XWaitSet;

class CTCPProber : public CStreamServer {
public:
    // What makes Poll have work, for the main loop's wait.
    virtual void AddWaits(XWaitSet& wait) = 0;
    // Starts or queues one test of port at addr with a copy of the
    // parameter list (which must be given); hostName (may be empty) is the
    // device's DNS name, which a TLS test sends and checks the server's
    // certificate against. False for a target that cannot be tested or a
    // test that could not be made; true otherwise, also when the same test
    // already runs or waits.
    virtual Boolean TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                   const unsigned char* hostName = nullptr) = 0;
    // The running and queued tests, to the debug output.
    virtual void DebugProbeConnections() = 0;

protected:
    ~CTCPProber() override = default;
};
