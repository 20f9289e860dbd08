// The MIB modules against snmpd in a network namespace of the test's own:
// table walks through the reader and the writer equal snmpwalk's, a
// community that sees the system group only ends every walk, and the APC
// and bridge groups come from a pass_persist script. Also snmptrap's
// traps through SpecifyTrap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SNMPAnswer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB_APCPowerNet.h"
#include "UMIB_Bridge.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"
#include "USNMPWriter.h"

using namespace snmptest;

namespace {

// Environment for snmpd that keeps net-snmp from loading MIB text files, so the test does not
// depend on what the machine has installed. Walk and the snmptrap calls pass the same two settings
// through env.
const std::vector<std::string> kNoMibFiles = {"MIBS=", "MIBDIRS=/dev/null"};

// A datagram socket bound to an address of this namespace.
class ClientSocket {
public:
    // The port is left at zero, so the kernel picks a free one. The address matters more than the
    // port: snmpd.conf grants each community to one source address, and requests have to come from
    // it.
    explicit ClientSocket(const std::string& address) {
        itsFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &sin.sin_addr);
        if (itsFd >= 0) bind(itsFd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        // Receive waits at most five seconds. Exchange relies on this to notice a lost or
        // unanswered request and send it again.
        timeval tv{5, 0};
        setsockopt(itsFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~ClientSocket() {
        if (itsFd >= 0) close(itsFd);
    }
    // The destructor closes the descriptor, so a copy would close the same number a second time.
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;
    // Takes the address as dotted IPv4 text and the port in host byte order. True means that the
    // whole datagram was handed to the kernel, not that it arrived.
    bool Send(const unsigned char* p, size_t n, const std::string& to, UInt16 port) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(port);
        inet_pton(AF_INET, to.c_str(), &sin.sin_addr);
        return sendto(itsFd, p, n, 0, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == ssize_t(n);
    }
    // Returns one datagram. 65536 bytes is more than a UDP payload over IPv4 can hold, so nothing
    // is cut off. A time-out or an error makes recv return -1, which becomes an empty vector;
    // callers test for that.
    Bytes Receive() {
        Bytes b(65536);
        ssize_t n = recv(itsFd, b.data(), b.size(), 0);
        b.resize(n > 0 ? size_t(n) : 0);
        return b;
    }

private:
    int itsFd = -1;
};

// snmpd inside a namespace reached over a veth pair; addresses and routes
// are in place before it starts, so its tables hold them.
class Agent {
public:
    Agent() : itsNs("snmp2") {}
    // Builds the peer in dependency order: the namespace and its veth pair, addresses and routes,
    // the files snmpd reads, snmpd itself, and last the client socket. False means the agent can't
    // be used. A failed ip command or an snmpd that never opens its port also records the
    // program's output as a test failure.
    bool Start(const std::string& apcTable, const std::string& bridgeTable) {
        if (!itsNs.Ok() || !itsNs.AddVeth()) return false;
        std::string out;
        if (itsNs.Run({"ip", "addr", "add", "10.252.7.1/24", "dev", "lo"}, &out) != 0 ||
            itsNs.Run({"ip", "route", "add", "10.250.0.0/16", "via", itsNs.HostAddress()}, &out) != 0 ||
            itsNs.Run({"ip", "route", "add", "10.251.3.0/24", "via", itsNs.HostAddress()}, &out) != 0) {
            ADD_FAILURE() << out;
            return false;
        }
        tqtest::WriteFileBytes(itsDir.File("apc.txt"), apcTable);
        tqtest::WriteFileBytes(itsDir.File("bridge.txt"), bridgeTable);
        std::string script = std::string(TQ_SOURCE_DIR) + "/tests/support/pass_persist.py";
        std::string host = itsNs.HostAddress();
        tqtest::WriteFileBytes(
            itsDir.File("snmpd.conf"),
            "agentAddress udp:" + itsNs.InsideAddress() + ":161\n" +
                "view systemonly included .1.3.6.1.2.1.1\n"
                "rocommunity tq-full " + host + "\n" +
                "rocommunity tq-sys " + host + " -V systemonly\n" +
                "view apconly included .1.3.6.1.4.1.318.1.1.1\n"
                "view apconly included .1.3.6.1.2.1.1\n"
                "rocommunity tq-apc " + host + " -V apconly\n" +
                "sysservices 6\n"
                "sysname tq-agent\n"
                "sysobjectid .1.3.6.1.4.1.318.1.3.5.3\n"
                "pass_persist .1.3.6.1.4.1.318 /usr/bin/python3 " + script + " " + itsDir.File("apc.txt") + "\n" +
                "pass_persist .1.3.6.1.2.1.17 /usr/bin/python3 " + script + " " + itsDir.File("bridge.txt") + "\n");
        // snmpd writes its persistent state into the temporary directory instead of the system's
        // own, so runs don't affect each other.
        std::vector<std::string> env = kNoMibFiles;
        env.push_back("SNMP_PERSISTENT_DIR=" + itsDir.File("persistent"));
        // -f keeps snmpd in the foreground, so the process started here is the daemon itself. -Lo
        // sends its log to standard output, where Output() can show it. -C with -c makes it read
        // this configuration and not the default files.
        itsSnmpd = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", itsDir.File("snmpd.conf")},
            tqtest::PeerProcess::Options{.netns = itsNs.Name(), .env = env});
        if (!itsSnmpd->WaitForUdpPort(161)) {
            ADD_FAILURE() << itsSnmpd->Output();
            return false;
        }
        // Bound to the address that the rocommunity lines name; a request from another source
        // address would match none of the communities.
        itsSocket = std::make_unique<ClientSocket>(host);
        return true;
    }

    // Builds a request with the module, sends it, and hands the matching
    // reply to the reader.
    bool Exchange(const std::string& community, const std::function<SInt32(unsigned char*, SInt32*, SInt32)>& request) {
        // The community is shared state of the writer and the request calls take no community
        // argument, so it is set before the request is built.
        std::vector<unsigned char> c = tqtest::MakeP(community);
        USNMPWriter::SetCommunity(c.data());
        // A new ID for each exchange, 1001 for the first. Resends keep the same ID, so an answer
        // to any of the tries counts, while one left over from an earlier exchange does not.
        SInt32 id = ++itsID;
        // Goes in as the room in the buffer and comes back as the length of the encoded packet,
        // which sets how much is copied for sending.
        SInt32 length = USNMPWriter::kPktBufferSize;
        unsigned char* buffer = USNMPWriter::GetPacketBuffer();
        if (request(buffer, &length, id) != 0) return false;
        // snmpd starts a pass_persist script on its first request under
        // the script's subtree and answers nothing until it runs; on a
        // loaded machine that can outlast one time-out, so the request is
        // sent again, as a manager retries, and late replies to an earlier
        // try are read past by their ID.
        std::vector<unsigned char> packet(buffer, buffer + length);
        // Four tries, each ending after five seconds without a datagram, so a silent agent costs
        // about twenty seconds before the exchange fails.
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!itsSocket->Send(packet.data(), packet.size(), itsNs.InsideAddress(), 161)) return false;
            for (;;) {
                // Held in a member, so the packet's bytes stay allocated after Exchange returns,
                // while the test reads values through the module. The next exchange replaces them.
                itsReply = itsSocket->Receive();
                if (itsReply.empty()) break;
                SInt32 gotID, status, index;
                // A non-zero result means the datagram could not be taken as a reply, and the
                // exchange fails without another try. An SNMP error status is different: such a
                // reply still returns true, and the tests look at the status and index through the
                // reader.
                if (USNMPReader::SpecifyReply(itsReply.data(), SInt32(itsReply.size()), &gotID, &status, &index) != 0)
                    return false;
                // A reply with another ID falls through to the next Receive within the same try,
                // without sending the request again.
                if (gotID == id) return true;
            }
        }
        return false;
    }

    // snmpwalk's objects under a column or table: numeric name -> value
    // (octet strings as hex, time ticks as numbers).
    std::map<std::string, std::string> Walk(const std::string& version, const std::string& community,
                                            const std::string& oid) {
        std::string out;
        // -Oqn prints the numeric name, a blank and the bare value, without an equals sign or
        // type, which is what the parser below expects. A non-zero exit is recorded as a failure,
        // but the lines that did arrive are still parsed and returned.
        EXPECT_EQ(tqtest::RunProgram({"env", "MIBS=", "MIBDIRS=/dev/null", "snmpwalk", "-v", version, "-c", community,
                                      "-Oqn", "-Ox", "-Ot", itsNs.InsideAddress(), oid},
                                     &out),
                  0)
            << out;
        std::map<std::string, std::string> objects;
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            // The last line may lack a newline; taking the end of the text then also moves the
            // position past it and ends the loop.
            if (end == std::string::npos) end = out.size();
            std::string line = out.substr(at, end - at);
            at = end + 1;
            size_t blank = line.find(' ');
            if (line.empty() || line[0] != '.' || blank == std::string::npos) continue;
            // Octet strings come as "6C 6F " (quotes and a blank around).
            std::string value = line.substr(blank + 1);
            // Turns the text into the form ToHex writes: "6C 6F " in quotes loses the quotes here
            // and the trailing blank in the next loop, giving 6C 6F. An empty string printed as
            // two quotes becomes an empty value, which the ifPhysAddress check depends on.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            while (!value.empty() && value.back() == ' ') value.pop_back();
            // Drops the leading dot: for ".1.3 5" the blank is at 4, so three characters from
            // position 1 give the key "1.3". Keys therefore match names written without a dot.
            objects[line.substr(1, blank - 1)] = value;
        }
        return objects;
    }

    const tqtest::NetNamespace& Ns() const { return itsNs; }

private:
    // Members are destroyed in reverse order, so the socket and the snmpd process object go before
    // the directory and the namespace that snmpd uses. Keep this order when adding members.
    tqtest::NetNamespace itsNs;
    tqtest::TempDir itsDir;
    std::unique_ptr<tqtest::PeerProcess> itsSnmpd;
    std::unique_ptr<ClientSocket> itsSocket;
    Bytes itsReply;
    SInt32 itsID = 1000;
};

std::string Dotted(UInt32 a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

std::string HexOf(const unsigned char* p, size_t n) { return ToHex(p, n); }

// What snmpwalk printed for one object, with octet strings compared as bytes.
std::string At(std::map<std::string, std::string>& walk, const std::string& oid) {
    auto it = walk.find(oid);
    return it == walk.end() ? "<none>" : it->second;
}

// Column prefixes of ifTable and ifXTable. They end in a dot, so a column number and then "." with
// the ifIndex complete a name: kIf + "2" + ".1" is ifDescr of interface 1.
const std::string kIf = "1.3.6.1.2.1.2.2.1.";
const std::string kIfX = "1.3.6.1.2.1.31.1.1.1.";

// One object per line: name, type, value. There are no rows for environment probes or a model
// name, and VendorGroupsFromTheScript depends on that gap for its -1 readings and for the model
// derived from sysObjectID.
const char kAPCTable[] =
    "1.3.6.1.4.1.318.1.1.1.2.1.1.0 integer 2\n"
    "1.3.6.1.4.1.318.1.1.1.2.1.2.0 timeticks 0\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.1.0 gauge 100\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.2.0 gauge 31\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.3.0 timeticks 540000\n"
    "1.3.6.1.4.1.318.1.1.1.2.2.4.0 integer 1\n"
    "1.3.6.1.4.1.318.1.1.1.3.2.5.0 integer 3\n"
    "1.3.6.1.4.1.318.1.1.1.4.1.1.0 integer 2\n"
    "1.3.6.1.4.1.318.1.1.1.4.2.3.0 gauge 37\n";

const char kBridgeTable[] =
    "1.3.6.1.2.1.17.1.1.0 octet 02 00 00 AA BB CC\n"
    "1.3.6.1.2.1.17.1.4.1.2.1 integer 205\n"
    "1.3.6.1.2.1.17.1.4.1.2.2 integer 1\n"
    "1.3.6.1.2.1.17.2.2.0 integer 32768\n"
    "1.3.6.1.2.1.17.2.5.0 octet 80 00 02 00 00 AA BB CC\n"
    "1.3.6.1.2.1.17.2.6.0 integer 4\n"
    "1.3.6.1.2.1.17.2.7.0 integer 2\n"
    "1.3.6.1.2.1.17.2.15.1.3.1 integer 5\n"
    "1.3.6.1.2.1.17.2.15.1.3.2 integer 2\n"
    "1.3.6.1.2.1.17.2.15.1.4.2 integer 1\n"
    "1.3.6.1.2.1.17.4.3.1.1.0.0.0.0.1.0 octet 00 00 00 00 01 00\n"
    "1.3.6.1.2.1.17.4.3.1.1.0.16.24.255.0.1 octet 00 10 18 FF 00 01\n"
    "1.3.6.1.2.1.17.4.3.1.2.0.0.0.0.1.0 integer 1\n"
    "1.3.6.1.2.1.17.4.3.1.2.0.16.24.255.0.1 integer 2\n"
    "1.3.6.1.2.1.17.4.3.1.3.0.0.0.0.1.0 integer 3\n"
    "1.3.6.1.2.1.17.4.3.1.3.0.16.24.255.0.1 integer 5\n";

// googletest builds a new fixture for each test, so each one gets its own namespace, snmpd and
// request IDs.
class UMIBPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQ_REQUIRE_TOOL("snmpd");
        TQ_REQUIRE_TOOL("snmpwalk");
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // running agent for granted.
        ASSERT_TRUE(itsAgent.Start(kAPCTable, kBridgeTable));
    }
    SharedPacket itsShared;
    Agent itsAgent;
};

// Each table is read twice: row by row through a module's request and read calls, and in one go by
// snmpwalk. A loop asks for the lowest row still wanted, stops when the read call returns false,
// and otherwise moves on to the key just read plus one. The address and route maps are compared
// whole, so a missing, extra or wrong row fails.
TEST_F(UMIBPeerTest, WalksEqualSnmpwalk) {
    // ipAddrTable.
    auto addrs = itsAgent.Walk("1", "tq-full", "1.3.6.1.2.1.4.20.1");
    std::map<std::string, std::string> ours;
    UInt32 next = 0;
    // The guard bounds a walk that never reaches its end, for instance if the same row kept coming
    // back.
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_RFC1213::RequestIPAddrEntry(b, l, next, id);
        }));
        MIBIPAddrEntry e;
        if (!UMIB_RFC1213::ReadIPAddrEntry(&e)) break;
        std::string row = Dotted(e.address);
        ours["1.3.6.1.2.1.4.20.1.1." + row] = row;
        ours["1.3.6.1.2.1.4.20.1.2." + row] = std::to_string(e.ifIndex);
        ours["1.3.6.1.2.1.4.20.1.3." + row] = Dotted(e.netmask);
        next = e.address + 1;
    }
    std::map<std::string, std::string> theirs;
    // Column 4, the broadcast address, is left out because the map built from the reader has no
    // entry for it.
    for (auto& [oid, value] : addrs)
        if (oid.rfind("1.3.6.1.2.1.4.20.1.4.", 0) != 0) theirs[oid] = value;
    EXPECT_EQ(ours, theirs);
    // Two empty maps would also be equal. This shows that the walk held the address added in
    // Start, and the comparison above then shows that the reader found it too.
    EXPECT_EQ(At(addrs, "1.3.6.1.2.1.4.20.1.1.10.252.7.1"), "10.252.7.1");

    // ipRouteTable.
    auto routes = itsAgent.Walk("1", "tq-full", "1.3.6.1.2.1.4.21.1");
    ours.clear();
    next = 0;
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_RFC1213::RequestIPRouteEntry(b, l, next, id);
        }));
        MIBIPRouteEntry e;
        if (!UMIB_RFC1213::ReadIPRouteEntry(&e)) break;
        std::string row = Dotted(e.destination);
        // Keys here are the column and the destination without the table's prefix, the same form
        // that the snmpwalk names are cut down to below.
        ours["1." + row] = row;
        ours["2." + row] = std::to_string(e.ifIndex);
        ours["7." + row] = Dotted(e.nextHop);
        ours["8." + row] = std::to_string(e.routeType);
        ours["11." + row] = Dotted(e.mask);
        next = e.destination + 1;
    }
    theirs.clear();
    for (auto& [oid, value] : routes) {
        // For 1.3.6.1.2.1.4.21.1.7.10.250.0.0 this leaves 7.10.250.0.0, and the column is "7".
        // Comparing the whole column text keeps column 1 apart from column 11.
        std::string rest = oid.substr(std::string("1.3.6.1.2.1.4.21.1.").size());
        std::string column = rest.substr(0, rest.find('.'));
        if (column == "1" || column == "2" || column == "7" || column == "8" || column == "11") theirs[rest] = value;
    }
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(At(routes, "1.3.6.1.2.1.4.21.1.7.10.250.0.0"), itsAgent.Ns().HostAddress());

    // ifTable with SNMPv1.
    auto ifs = itsAgent.Walk("1", "tq-full", "1.3.6.1.2.1.2.2.1");
    ours.clear();
    theirs.clear();
    SInt32 row = 0;
    int rows = 0;
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_RFC1213::RequestInterfaceInfo(b, l, row, id);
        }));
        MIBInterfaceInfo e;
        if (!UMIB_RFC1213::ReadInterfaceInfo(&e)) break;
        ++rows;
        std::string i = tqtest::Cat(".", std::to_string(e.ifIndex));
        // Byte 0 is the length and the text starts at byte 1, so the hex covers just the
        // characters in use.
        ours[kIf + "2" + i] = HexOf(e.ifDescr + 1, e.ifDescr[0]);
        ours[kIf + "3" + i] = std::to_string(e.ifType);
        ours[kIf + "4" + i] = std::to_string(e.ifMtu);
        ours[kIf + "5" + i] = std::to_string(e.ifSpeed);
        ours[kIf + "7" + i] = std::to_string(e.ifAdminStatus);
        ours[kIf + "8" + i] = std::to_string(e.ifOperStatus);
        ours[kIf + "6" + i] = ToHex(e.ifPhysAddress, 6);
        // The expected side is picked out for the row just read, not copied from the whole walk.
        // An interface that the reader skipped would therefore not show in the map comparison; the
        // row count after it catches that.
        for (const char* c : {"2", "3", "4", "5", "7", "8"}) theirs[kIf + c + i] = At(ifs, kIf + c + i);
        // The loopback has an empty address, read as six zeros.
        std::string phys = At(ifs, kIf + "6" + i);
        theirs[kIf + "6" + i] = phys.empty() ? "00 00 00 00 00 00" : phys;
        row = SInt32(e.ifIndex) + 1;
    }
    EXPECT_EQ(ours, theirs);
    // The loopback and the namespace's end of the veth pair.
    EXPECT_EQ(rows, 2);
    UInt32 veth = 0;
    // Finds the veth interface by its speed, since its index is not known beforehand. 4294967295
    // is the largest value a 32-bit gauge can hold. The substr skips the prefix and "5.", so a
    // name ending in 5.3 gives index 3.
    for (auto& [oid, value] : ifs)
        if (oid.rfind(kIf + "5.", 0) == 0 && value == "4294967295") veth = UInt32(std::stoul(oid.substr(kIf.size() + 2)));
    // Interface indexes start at 1, so 0 can stand for not found. Without this check the veth
    // comparisons below could be passed over unnoticed.
    ASSERT_NE(veth, 0u);

    // ifTable with ifXTable, SNMPv2c: names, speeds and 64-bit counters.
    auto ifx = itsAgent.Walk("2c", "tq-full", "1.3.6.1.2.1.31.1.1.1");
    row = 0;
    rows = 0;
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_RFC1573::RequestInterfaceInfo(b, l, row, id);
        }));
        MIBExtInterfaceInfo e;
        if (!UMIB_RFC1573::ReadInterfaceInfo(&e)) break;
        ++rows;
        std::string i = tqtest::Cat(".", std::to_string(e.ifIndex));
        EXPECT_EQ(HexOf(e.ifName + 1, e.ifName[0]), At(ifx, kIfX + "1" + i));
        EXPECT_EQ(std::to_string(e.ifHighSpeed), At(ifx, kIfX + "15" + i));
        // SNMP truth values are 1 for true and 2 for false, so the reader's flags are turned back
        // into those numbers for the comparison.
        EXPECT_EQ(std::to_string(e.promiscuous ? 1 : 2), At(ifx, kIfX + "16" + i));
        EXPECT_EQ(std::to_string(e.connectorPresent ? 1 : 2), At(ifx, kIfX + "17" + i));
        EXPECT_TRUE(e.foundFlags & MIBExtInterfaceInfo::kFoundName);
        if (e.ifIndex == veth) {
            // 10 Gbit/s is 10,000,000,000 bits per second, too much for 32 bits, so ifSpeed stays
            // at its maximum and the real speed is in ifHighSpeed, which counts in millions:
            // 10000.
            EXPECT_EQ(e.ifSpeed, 4294967295u);
            EXPECT_EQ(e.ifHighSpeed, 10000u);
        }
        row = SInt32(e.ifIndex) + 1;
    }
    EXPECT_EQ(rows, 2);
    row = 0;
    rows = 0;
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_RFC1573::RequestInterfaceCounts(b, l, row, id);
        }));
        MIBExtInterfaceCounts c;
        if (!UMIB_RFC1573::ReadInterfaceCounts(&c)) break;
        ++rows;
        std::string i = tqtest::Cat(".", std::to_string(c.ifIndex));
        // The low six bits must be set and no others.
        EXPECT_EQ(c.foundFlags, 0x3F);
        // Counters only grow between snmpwalk's reading and ours.
        EXPECT_GE(c.ifHCInOctets, std::stoull(At(ifx, kIfX + "6" + i)));
        EXPECT_GE(c.ifHCOutOctets, std::stoull(At(ifx, kIfX + "10" + i)));
        // The requests themselves travel over the veth pair, so its input count can't be zero. The
        // loopback may have carried nothing and is not checked.
        if (c.ifIndex == veth) {
            EXPECT_GT(c.ifHCInOctets, 0u);
        }
        row = SInt32(c.ifIndex) + 1;
    }
    EXPECT_EQ(rows, 2);
}

// Shows the different ways a walk can meet the end of what a community may see. The first exchange
// uses the full view, so the values that disappear later are known to be readable. The tq-sys
// requests then cover an SNMPv1 error at index 1, SNMPv1 errors at a later index, and the SNMPv2c
// exception value.
TEST_F(UMIBPeerTest, SystemOnlyViewEndsTheWalks) {
    ASSERT_TRUE(itsAgent.Exchange("tq-full", [](auto b, auto l, auto id) {
        return UMIB_RFC1213::RequestSystemInfo1(b, l, id);
    }));
    MIBSystemInfo1 info;
    ASSERT_TRUE(UMIB_RFC1213::ReadSystemInfo1(&info));
    EXPECT_EQ(tqtest::P(info.sysName), "tq-agent");
    // The number after 1.3.6.1.4.1 in the sysObjectID that snmpd.conf sets.
    EXPECT_EQ(info.enterprise, 318u);
    EXPECT_EQ(info.sysServices, 6);
    EXPECT_EQ(info.mibFlags & 4, 4);  // the bridge group of the script

    // SNMPv1: a GetNext past the view is noSuchName at index 1...
    ASSERT_TRUE(itsAgent.Exchange("tq-sys", [](auto b, auto l, auto id) {
        // Built directly with the writer, so that the request has a single binding and the error
        // can only name index 1.
        USNMPWriter::BeginGetNextRequest(id, 0);
        USNMPWriter::AddVariable(UMIB_RFC1213::GetIfEntryOID(), 2);
        return USNMPWriter::EncodePacket(b, l);
    }));
    EXPECT_EQ(USNMPReader::GetErrorStatus(), 2);
    EXPECT_EQ(USNMPReader::GetErrorIndex(), 1);
    EXPECT_TRUE(USNMPReader::IsEndOfTable());
    // ...but with seven columns snmpd names the last one, and sends the
    // request back: the NULL in binding 1 ends the table read.
    ASSERT_TRUE(itsAgent.Exchange("tq-sys", [](auto b, auto l, auto id) {
        return UMIB_RFC1213::RequestInterfaceInfo(b, l, 0, id);
    }));
    EXPECT_EQ(USNMPReader::GetErrorStatus(), 2);
    // RequestInterfaceInfo asks for seven columns. With the error at the last of them,
    // IsEndOfTable is false, so that call alone does not detect the end of every SNMPv1 table.
    EXPECT_EQ(USNMPReader::GetErrorIndex(), 7);
    EXPECT_FALSE(USNMPReader::IsEndOfTable());
    EXPECT_EQ(USNMPReader::GetVariableType(1), kASN_Null);
    MIBInterfaceInfo row;
    // The fill pattern shows whether a failed read writes to the row: ifIndex must still be
    // 0x55555555 afterwards.
    memset(&row, 0x55, sizeof row);
    EXPECT_FALSE(UMIB_RFC1213::ReadInterfaceInfo(&row));
    EXPECT_EQ(row.ifIndex, 0x55555555u);
    ASSERT_TRUE(itsAgent.Exchange("tq-sys", [](auto b, auto l, auto id) {
        return UMIB_RFC1213::RequestSystemInfo1(b, l, id);
    }));
    EXPECT_EQ(USNMPReader::GetErrorStatus(), 2);
    EXPECT_EQ(USNMPReader::GetErrorIndex(), 7);
    // Here the pattern has to disappear. Unlike the interface read, this call clears its result
    // even when the answer is an error, so the name is empty and the flags are zero instead of
    // keeping old contents.
    memset(&info, 0x55, sizeof info);
    UMIB_RFC1213::ReadSystemInfo1(&info);
    EXPECT_EQ(info.sysName[0], 0);
    EXPECT_EQ(info.mibFlags, 0);

    // SNMPv2c: endOfMibView under the name asked for ends the table read.
    ASSERT_TRUE(itsAgent.Exchange("tq-sys", [](auto b, auto l, auto id) {
        return UMIB_RFC1573::RequestInterfaceInfo(b, l, 0, id);
    }));
    // In SNMPv2c the end of the view is not an error: the status stays 0 and the binding itself
    // carries the mark. Code that looks only at the status would miss it.
    EXPECT_EQ(USNMPReader::GetErrorStatus(), 0);
    EXPECT_EQ(USNMPReader::GetVariableType(1), kASN_EndOfMibView);
    // The request started at row 0, so the name sent was the bare column without an index, and it
    // comes back unchanged.
    EXPECT_EQ(OidText(USNMPReader::GetVariableName(1)), kIf + "2");
    MIBExtInterfaceInfo ext;
    EXPECT_FALSE(UMIB_RFC1573::ReadInterfaceInfo(&ext));
}

TEST_F(UMIBPeerTest, VendorGroupsFromTheScript) {
    ASSERT_TRUE(itsAgent.Exchange("tq-full", [](auto b, auto l, auto id) {
        return UMIB_APCPowerNet::RequestUPSPowerNet(b, l, id);
    }));
    MIBUPSPowerNet ups;
    ASSERT_TRUE(UMIB_APCPowerNet::ReadUPSPowerNet(&ups));
    EXPECT_EQ(ups.batteryStatus, 2u);
    EXPECT_EQ(ups.batteryCapacity, 100u);
    EXPECT_EQ(ups.batteryTemperature, 31u);
    // Time ticks are hundredths of a second: 540000 is 5400 seconds, or 90 minutes.
    EXPECT_EQ(ups.runTimeRemaining, 540000u);
    EXPECT_EQ(ups.inputLineFailCause, 3u);
    EXPECT_EQ(ups.outputLoad, 37u);
    // No environment probe and no model: -1, and the model from the
    // sysObjectID.
    EXPECT_EQ(ups.ambientTemperature1, -1);
    EXPECT_EQ(ups.humidity2, -1);
    EXPECT_EQ(tqtest::P(ups.model), "APC Symmetra 12000 VA (source: sysObjectID)");
    EXPECT_GT(ups.sysUpTime, 0u);

    // A view without the environment group: the GetNext past it is an
    // SNMPv1 error answer that sends the request back, NULL bindings.
    ASSERT_TRUE(itsAgent.Exchange("tq-apc", [](auto b, auto l, auto id) {
        return UMIB_APCPowerNet::RequestUPSPowerNet(b, l, id);
    }));
    EXPECT_EQ(USNMPReader::GetErrorStatus(), 2);
    EXPECT_EQ(USNMPReader::GetVariableType(10), kASN_Null);
    ASSERT_TRUE(UMIB_APCPowerNet::ReadUPSPowerNet(&ups));
    EXPECT_EQ(ups.ambientTemperature1, -1);
    EXPECT_EQ(ups.humidity1, -1);
    EXPECT_EQ(ups.ambientTemperature2, -1);
    EXPECT_EQ(ups.humidity2, -1);
    // The view does include this row, and the script holds 100 for it. An SNMPv1 error applies to
    // the whole answer, so one name outside the view costs the values of the others as well.
    EXPECT_EQ(ups.batteryCapacity, 0u);
    EXPECT_EQ(ups.model[0], 0);

    ASSERT_TRUE(itsAgent.Exchange("tq-full", [](auto b, auto l, auto id) {
        return UMIB_Bridge::RequestBridgeInfo(b, l, id);
    }));
    MIBBridgeInfo bridge;
    ASSERT_TRUE(UMIB_Bridge::ReadBridgeInfo(&bridge));
    EXPECT_EQ(ToHex(bridge.baseBridgeAddress, 6), "02 00 00 AA BB CC");
    EXPECT_EQ(ToHex(bridge.designatedRoot, 8), "80 00 02 00 00 AA BB CC");
    EXPECT_EQ(bridge.priority, 32768u);
    EXPECT_EQ(bridge.rootCost, 4u);
    EXPECT_EQ(bridge.rootPort, 2u);

    // Ports: port 1 has no enable row, so its enable stays 0.
    std::vector<std::string> ports;
    SInt32 row = 0;
    for (int guard = 0; guard < 10; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_Bridge::RequestBridgePortEntry(b, l, row, id);
        }));
        MIBBridgePortEntry p;
        if (!UMIB_Bridge::ReadBridgePortEntry(&p)) break;
        // Written as port, ifIndex, state and enable. Port 1 becomes "1:205:5:0", where the last 0
        // stands for the row that the script's table lacks.
        ports.push_back(std::to_string(p.bridgePort) + ":" + std::to_string(p.ifIndex) + ":" +
                        std::to_string(p.portState) + ":" + std::to_string(p.portEnable));
        row = SInt32(p.bridgePort) + 1;
    }
    EXPECT_EQ(ports, (std::vector<std::string>{"1:205:5:0", "2:1:2:1"}));

    std::vector<std::string> fdb;
    // The lowest possible address, so the first request can't skip a row.
    UInt8 next[6] = {0, 0, 0, 0, 0, 0};
    for (int guard = 0; guard < 10; ++guard) {
        ASSERT_TRUE(itsAgent.Exchange("tq-full", [&](auto b, auto l, auto id) {
            return UMIB_Bridge::RequestFdbTableEntry(b, l, next, id);
        }));
        MIBFdbTableEntry e;
        if (!UMIB_Bridge::ReadFdbTableEntry(&e)) break;
        fdb.push_back(ToHex(e.address, 6) + " " + std::to_string(e.port) + " " + std::to_string(e.status));
        // The next row: this address plus one.
        memcpy(next, e.address, 6);
        // Adds one to a six-byte big-endian number. The loop goes on to the byte on the left only
        // while the current one wraps to 0: 00 FF at the end becomes 01 00, while 00 01 becomes 00
        // 02 and stops at once. After FF in all six bytes it would start again at zero, and then
        // the guard ends the walk.
        for (int i = 5; i >= 0 && ++next[i] == 0; --i) {
        }
    }
    EXPECT_EQ(fdb, (std::vector<std::string>{"00 00 00 00 01 00 1 3", "00 10 18 FF 00 01 2 5"}));
}

// snmptrap to a loopback socket of ours, through the shared reader.
TEST(UMIBTrapPeerTest, SnmptrapThroughSpecifyTrap) {
    TQ_REQUIRE_TOOL("snmptrap");
    SharedPacket shared;
    UInt16 port = tqtest::FreeUdpPort();
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound before snmptrap runs. Trap datagrams are not sent again, so one that arrived before
    // the bind would be lost; now it waits in the socket's queue until receive is called.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    // Keeps a trap that never arrives from hanging the test; receive then returns an empty vector
    // and the assertion after it fails.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string to = "127.0.0.1:" + std::to_string(port);
    // Also gives the sender's address in host byte order, as Trap takes it and as the forwarder
    // address is compared below.
    auto receive = [&](UInt32* from) {
        Bytes b(65536);
        sockaddr_in src{};
        socklen_t len = sizeof src;
        ssize_t n = recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&src), &len);
        b.resize(n > 0 ? size_t(n) : 0);
        *from = ntohl(src.sin_addr.s_addr);
        return b;
    };
    std::string output;
    ASSERT_EQ(tqtest::RunProgram({"env", "MIBS=", "MIBDIRS=/dev/null", "snmptrap", "-v", "1", "-c", "tq-traps", to,
                                  "1.3.6.1.4.1.318.0", "10.1.2.3", "6", "5", "424242", "1.3.6.1.4.1.318.2.3.1.0", "s",
                                  "on battery"},
                                 &output),
              0)
        << output;
    UInt32 from = 0;
    Bytes v1 = receive(&from);
    ASSERT_FALSE(v1.empty());
    ASSERT_EQ(shared.Trap(from, v1), 0);
    RSNMPObjectID enterprise;
    USNMPReader::GetTrapOID(&enterprise);
    EXPECT_EQ(OidText(enterprise), "1.3.6.1.4.1.318.0");
    EXPECT_EQ(USNMPReader::GetTrapAgentIPAddress(), 0x0A010203u);
    EXPECT_EQ(USNMPReader::GetTrapForwarderIPAddress(), 0x7F000001u);
    EXPECT_EQ(USNMPReader::GetGenericTrap(), 6);
    EXPECT_EQ(USNMPReader::GetSpecificTrap(), 5);
    EXPECT_EQ(USNMPReader::GetTrapTimeStamp(), 424242u);
    Str255 text;
    USNMPReader::GetCommunity(text);
    EXPECT_EQ(tqtest::P(text), "tq-traps");
    // The first binding is named 1.3.6.1.4.1.318.2.3.1.0, so it is asked for as the object 318.2.3
    // with column 1. The 255 is the most text a Str255 can hold after its length byte.
    EXPECT_TRUE(USNMPReader::ReadString(1, RSNMPObjectID("1.3.6.1.4.1.318.2.3"), 1, text, 255));
    EXPECT_EQ(tqtest::P(text), "on battery");

    // An SNMPv2c trap has no enterprise or agent fields: 77 is the up time, followed by the trap's
    // own object ID and one integer binding.
    ASSERT_EQ(tqtest::RunProgram({"env", "MIBS=", "MIBDIRS=/dev/null", "snmptrap", "-v", "2c", "-c", "tq-traps", to,
                                  "77", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.1", "i", "1"},
                                 &output),
              0)
        << output;
    Bytes v2 = receive(&from);
    ASSERT_FALSE(v2.empty());
    {
        // The block limits the capture to this one call. The SNMPv2c trap has to be turned down
        // with its own error code and without any debug text.
        tqtest::CapturingDebug debug;
        EXPECT_EQ(shared.Trap(from, v2), kBERErrNotTrap);
        EXPECT_EQ(debug.itsText, "");
    }
    // The SNMPv1 trap read earlier had a binding. After the refused packet none is left, so old
    // values can't be taken for the new packet's.
    EXPECT_EQ(USNMPReader::GetVariableCount(), 0);
    close(fd);
}

}  // namespace
