// The TCP probe server belongs to the probe library, above this folder:
// the programs of the tests that look at what the network services ask of
// it link this fake in its place (it installs its own maker), which
// records the calls.
#include "support/FakeTCPProbeServer.h"

#include "CNetworkServicesTCP.h"
#include "CStreamConnection.h"

namespace tqtest {
FakeTCPProbeCalls& TCPProbeCalls() {
    static FakeTCPProbeCalls calls;
    return calls;
}
}  // namespace tqtest

void CTCPProbeServer::ITCPProbeServer() {
    IStreamServer();
    tqtest::TCPProbeCalls().made++;
}

void CTCPProbeServer::Dispose() { CStreamServer::Dispose(); }
void CTCPProbeServer::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    CStreamServer::ProviderChanged(provider, reason, info);
}
void CTCPProbeServer::Poll() { tqtest::TCPProbeCalls().polls++; }
CStreamConnection* CTCPProbeServer::AllocStreamConnection() { return CStreamServer::AllocStreamConnection(); }
void CTCPProbeServer::AddWaits(XWaitSet&) {}

Boolean CTCPProbeServer::TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                        const unsigned char*) {
    tqtest::TCPProbeCalls().tests.push_back({addr, port, probeType.GetProbeTypeID(), scriptData});
    return tqtest::TCPProbeCalls().answer;
}

void CTCPProbeServer::DebugProbeConnections() { tqtest::TCPProbeCalls().listings++; }

namespace {
const bool installed = [] {
    CNetworkServicesTCP::InstallTCPProberMaker([] { return New<CTCPProbeServer>(&CTCPProbeServer::ITCPProbeServer); });
    return true;
}();
}  // namespace
