// snmpd on a free UDP port of 127.0.0.1 for the peer tests, with tables of
// the test's own served by pass_persist.py (numeric OIDs, one object a
// line: "OID type value"), and a client socket that sends a request and
// hands back the agent's reply.
//
// The agent answers the community "public" (every object it has) and
// "tq-<view>" for each view the test names (the subtrees listed); Debian's
// MIB files are not read. It runs as a PeerProcess and is stopped by
// process id when the object goes. A missing snmpd fails the test under
// CI=true and skips it elsewhere (the caller's TQ_REQUIRE_TOOL).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"

namespace tqtest {

class SnmpAgent {
public:
    struct Table {
        std::string prefix;   // the subtree the script serves
        std::string objects;  // "OID type value" lines
    };
    struct View {
        std::string name;
        std::vector<std::string> subtrees;
    };

    SnmpAgent();
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // False (with the reason in the test log) when snmpd did not come up.
    bool Start(const std::vector<Table>& tables, const std::vector<View>& views = {});
    UInt16 Port() const { return itsPort; }

    // Sends the datagram and returns the first reply within 5 seconds
    // whose request identifier is the one given; empty on time-out.
    std::vector<unsigned char> Ask(const unsigned char* request, size_t length, SInt32 requestID);

private:
    TempDir itsDir;
    std::unique_ptr<PeerProcess> itsSnmpd;
    UInt16 itsPort = 0;
    int itsSocket = -1;
};

}  // namespace tqtest
