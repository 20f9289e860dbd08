// The TCP script probe server, as the shared network services see it: it
// runs TCP script probes on request, polls its connections from the
// server-core poll, and broadcasts every probe's result to its dependents
// with change code 0x7500 or 0x7501 and a TCPProbeInfo as info.
//
// Only the operations the network services call are declared here; the
// probe subsystem defines them with the server itself.
#pragma once

#include "CCollaborator.h"
#include "RProbeTypeID.h"

class XWaitSet;

class CTCPProbeServer : public CCollaborator {
public:
    void ITCPProbeServer();
    // Runs the connections and starts queued probes.
    virtual void Poll();
    // What makes Poll have work, for the main loop's wait.
    virtual void AddWaits(XWaitSet& wait);
    // Starts or queues one probe of `port` at `addr` with the probe's
    // parameter list; true when the request was accepted.
    virtual Boolean TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData);
    // The running and queued probes, to the debug output.
    virtual void DebugProbeConnections();

protected:
    ~CTCPProbeServer() override = default;
};
