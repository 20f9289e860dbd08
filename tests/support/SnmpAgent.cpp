/*
 * Starts an snmpd with tables and views of the test's own and exchanges raw datagrams with it.
 * Start must succeed before Ask: it writes the configuration, launches the daemon, polls until the
 * tables are served and then opens the client socket that Ask sends from. Ask matches replies to
 * requests through RequestID, a small decoder for just the front of a message.
 */
#include "SnmpAgent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tqtest {

namespace {

// The request identifier of an SNMP message, read without the system's
// codec (this is the fixture, not the code under test): SEQUENCE, version,
// community, PDU, then the identifier. -1 when the bytes are no message.
SInt64 RequestID(const unsigned char* p, size_t n) {
    size_t at = 0;
    // Reads one tag and length, leaving `at` on the first content byte. A length byte with the top
    // bit set gives the number of length bytes that follow: 82 01 2C means two bytes, 0x012C =
    // 300.
    auto header = [&](unsigned char* tag, size_t* len) {
        if (at + 2 > n) return false;
        *tag = p[at++];
        size_t l = p[at++];
        if (l & 0x80) {
            size_t bytes = l & 0x7F;
            if (bytes == 0 || bytes > 3 || at + bytes > n) return false;
            l = 0;
            while (bytes--) l = (l << 8) | p[at++];
        }
        *len = l;
        // A primitive value must lie wholly inside the buffer, which keeps the later reads of
        // p[at] in range. Containers pass regardless, because the headers inside them are checked
        // in turn.
        return at + l <= n || *tag == 0x30 || (*tag & 0xA0) == 0xA0;
    };
    unsigned char tag;
    size_t len;
    if (!header(&tag, &len) || tag != 0x30) return -1;
    for (int skip = 0; skip < 2; ++skip) {  // version, community
        if (!header(&tag, &len)) return -1;
        at += len;
    }
    // The top three bits mark a constructed, context-specific tag, so requests, responses and the
    // other PDU kinds are accepted alike.
    if (!header(&tag, &len) || (tag & 0xE0) != 0xA0) return -1;
    if (!header(&tag, &len) || tag != 0x02 || len == 0 || len > 4) return -1;
    // Starting from -1 extends the sign of a short negative integer: the single byte FE gives (-1
    // << 8) | 0xFE = -2.
    SInt64 id = (p[at] & 0x80) ? -1 : 0;
    for (size_t i = 0; i < len; ++i) id = (id << 8) | p[at + i];
    return SInt32(id);
}

}  // namespace

SnmpAgent::SnmpAgent() = default;

// Members go in reverse order after this body, so snmpd is stopped while the directory with its
// files still exists.
SnmpAgent::~SnmpAgent() {
    if (itsSocket >= 0) close(itsSocket);
}

bool SnmpAgent::Start(const std::vector<Table>& tables, const std::vector<View>& views) {
    itsPort = FreeUdpPort();
    std::string conf = "agentAddress udp:127.0.0.1:" + std::to_string(itsPort) +
                       "\n"
                       "rocommunity public 127.0.0.1\n"
                       "sysservices 6\n"
                       "sysname tq-agent\n";
    for (const View& v : views) {
        // A view's subtrees are joined under one name, and the community made for it sees nothing
        // outside them.
        for (const std::string& subtree : v.subtrees) conf += "view " + v.name + " included " + subtree + "\n";
        conf += "rocommunity tq-" + v.name + " 127.0.0.1 -V " + v.name + "\n";
    }
    const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/support/pass_persist.py";
    for (size_t i = 0; i < tables.size(); ++i) {
        const std::string file = itsDir.File("table" + std::to_string(i) + ".txt");
        WriteFileBytes(file, tables[i].objects);
        conf += "pass_persist " + tables[i].prefix + " /usr/bin/python3 " + script + " " + file + "\n";
    }
    WriteFileBytes(itsDir.File("snmpd.conf"), conf);
    // -f keeps snmpd a direct child that can be waited for, -Lo sends its log to the captured
    // output, and -C with -c keeps the system's configuration out.
    itsSnmpd = std::make_unique<PeerProcess>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File("snmpd.conf")},
        PeerProcess::Options{.env = {"MIBS=", "MIBDIRS=/dev/null", "SNMP_PERSISTENT_DIR=" + itsDir.File("p")}});
    if (!itsSnmpd->WaitForUdpPort(itsPort)) {
        ADD_FAILURE() << "snmpd did not start:\n" << itsSnmpd->Output();
        return false;
    }
    // snmpd starts each script on the first request under its subtree and
    // answers without it while the script is slow to come up (a loaded
    // machine): each table is asked until the script serves it.
    const std::string agent = "127.0.0.1:" + std::to_string(itsPort);
    for (const Table& table : tables) {
        bool served = false;
        std::string out;
        for (int attempt = 0; attempt < 50 && !served; ++attempt) {
            RunProgram({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpgetnext", "-v1", "-c", "public", "-On", "-t", "2",
                        "-r", "0", agent, table.prefix},
                       &out);
            // The dot after the prefix matters: .1.3.9 must not be satisfied by .1.3.99. A getnext
            // that runs past an unserved subtree prints another OID and fails here too.
            served = out.compare(0, table.prefix.size() + 1, table.prefix + ".") == 0;
            if (!served) usleep(200000);
        }
        if (!served) {
            ADD_FAILURE() << "snmpd does not serve " << table.prefix << ": " << out << "\n" << itsSnmpd->Output();
            return false;
        }
    }
    // The port stays 0, so the kernel picks one for the client side.
    itsSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return itsSocket >= 0 && bind(itsSocket, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
}

std::vector<unsigned char> SnmpAgent::Ask(const unsigned char* request, size_t length, SInt32 requestID) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(itsPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sendto(itsSocket, request, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != ssize_t(length))
        return {};
    // Replies with another identifier, such as a late answer to a request that timed out, are
    // dropped. The 5000 ms run anew for the next datagram.
    for (;;) {
        pollfd pfd{itsSocket, POLLIN, 0};
        // A slow pass_persist script under a loaded machine: generous.
        if (poll(&pfd, 1, 5000) <= 0) return {};
        std::vector<unsigned char> reply(65536);
        ssize_t n = recv(itsSocket, reply.data(), reply.size(), 0);
        if (n <= 0) return {};
        reply.resize(size_t(n));
        if (RequestID(reply.data(), reply.size()) == requestID) return reply;
    }
}

}  // namespace tqtest
