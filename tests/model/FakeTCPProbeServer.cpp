// The TCP probe server belongs to the probe library, above this folder:
// the programs of the tests that look at what the network services ask of
// it link this fake in its place (it installs its own maker), which
// records the calls.
#include "support/FakeTCPProbeServer.h"

#include "CNetworkServicesTCP.h"

namespace {

class FakeTCPProbeServer : public CTCPProber {
public:
    void IFakeTCPProbeServer() {
        IStreamServer();
        tqtest::TCPProbeCalls().made++;
    }
    void Poll() override { tqtest::TCPProbeCalls().polls++; }
    void AddWaits(XWaitSet&) override {}
    Boolean TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                           const unsigned char*) override {
        tqtest::TCPProbeCalls().tests.push_back({addr, port, probeType.GetProbeTypeID(), scriptData});
        return tqtest::TCPProbeCalls().answer;
    }
    void DebugProbeConnections() override { tqtest::TCPProbeCalls().listings++; }

protected:
    ~FakeTCPProbeServer() override = default;
};

const bool installed = [] {
    CNetworkServicesTCP::InstallTCPProberMaker(
        []() -> CTCPProber* { return New<FakeTCPProbeServer>(&FakeTCPProbeServer::IFakeTCPProbeServer); });
    return true;
}();

}  // namespace

namespace tqtest {
FakeTCPProbeCalls& TCPProbeCalls() {
    static FakeTCPProbeCalls calls;
    return calls;
}
}  // namespace tqtest
