// The TCP script probe server belongs to the probe subsystem, which is not
// built yet: the socket tests link this fake, which records what the
// network services ask of it.
#include "FakeTCPProbeServer.h"

namespace tqtest {
FakeTCPProbeCalls& TCPProbeCalls() {
    static FakeTCPProbeCalls calls;
    return calls;
}
}  // namespace tqtest

void CTCPProbeServer::ITCPProbeServer() {
    ICollaborator();
    tqtest::TCPProbeCalls().made++;
}

void CTCPProbeServer::Poll() { tqtest::TCPProbeCalls().polls++; }
void CTCPProbeServer::AddWaits(XWaitSet&) {}

Boolean CTCPProbeServer::TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData) {
    tqtest::TCPProbeCalls().tests.push_back({addr, port, probeType.GetProbeTypeID(), scriptData});
    return tqtest::TCPProbeCalls().answer;
}

void CTCPProbeServer::DebugProbeConnections() { tqtest::TCPProbeCalls().listings++; }
