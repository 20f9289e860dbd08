// SNPP servers for the paging tests, each on a free high port of 127.0.0.1
// until the object goes: Net::SNPP::Server (Debian's libnet-snpp-perl,
// tests/support/snpp_peer.pl) or a scripted asyncio peer for the error
// replies (tests/support/snpp_script_peer.py, rules "VERB=reply").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"

namespace tqtest {

// True when /usr/bin/perl can load Net::SNPP::Server.
inline bool HaveNetSNPP() { return RunProgram({"/usr/bin/perl", "-MNet::SNPP::Server", "-e", "1"}) == 0; }

// A peer on a free port of 127.0.0.1 until the object goes.
class SnppPeer {
public:
    // Net::SNPP::Server.
    SnppPeer() : itsPort(FreeTcpPort()) {
        Start({"/usr/bin/perl", Script("snpp_peer.pl"), std::to_string(itsPort)});
    }
    // The scripted peer with its rules.
    explicit SnppPeer(const std::vector<std::string>& rules) : itsPort(FreeTcpPort()) {
        std::vector<std::string> argv = {"/usr/bin/python3", Script("snpp_script_peer.py"), std::to_string(itsPort)};
        argv.insert(argv.end(), rules.begin(), rules.end());
        Start(argv);
    }
    bool Ok() const { return itsOk; }
    UInt16 Port() const { return itsPort; }
    std::string Output() const { return itsProcess->Output(); }
    // The peer's lines that start with `prefix`, without it.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : SplitLines(Output()))
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }

private:
    static std::string Script(const char* name) { return std::string(TQ_SOURCE_DIR) + "/tests/support/" + name; }
    void Start(const std::vector<std::string>& argv) {
        itsProcess = std::make_unique<PeerProcess>(argv);
        itsOk = itsProcess->WaitForTcpPort(itsPort);
    }
    UInt16 itsPort;
    std::unique_ptr<PeerProcess> itsProcess;
    bool itsOk = false;
};

}  // namespace tqtest

// Ends the test when libnet-snpp-perl is missing: a failure under CI=true,
// a skip elsewhere.
#define TQ_REQUIRE_NET_SNPP()                                                        \
    do {                                                                             \
        if (!tqtest::HaveNetSNPP()) {                                                \
            if (tqtest::UnderCI())                                                   \
                FAIL() << "libnet-snpp-perl is not installed";                       \
            else                                                                     \
                GTEST_SKIP() << "libnet-snpp-perl is not installed";                 \
        }                                                                            \
    } while (0)

