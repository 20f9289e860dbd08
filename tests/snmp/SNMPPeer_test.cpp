// The codec against net-snmp's programs on 127.0.0.1: requests from
// snmpget and traps from snmptrap decode to the fields of their command
// lines (and snmpget prints the answer we build), and snmpd, on a high
// port with its own configuration, answers our requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RSNMPPkt.h"
#include "SNMPTestHelpers.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "UMIB_Topowatcher.h"
#include "UMIB_Traps.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

using namespace snmptest;

namespace {

// A datagram socket on 127.0.0.1 (port 0: any free one), closed at the end.
class LoopbackSocket {
public:
    // Opens, binds and sets up the socket in one go. If the socket call or the bind fails it
    // returns early with itsPort still 0, so a test checks Port() against 0 before using the
    // object. A descriptor that was opened stays in itsFd, and the destructor closes it either
    // way.
    explicit LoopbackSocket(UInt16 port = 0) {
        itsFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(port);
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (itsFd < 0 || bind(itsFd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) return;
        // With port 0 the kernel picks the port during bind, so the real number has to be read
        // back from the socket. It comes in network byte order.
        socklen_t len = sizeof sin;
        getsockname(itsFd, reinterpret_cast<sockaddr*>(&sin), &len);
        itsPort = ntohs(sin.sin_port);
        // Receive gives up after ten seconds, so a peer that sends nothing makes the test fail
        // instead of hanging it.
        timeval tv{10, 0};
        setsockopt(itsFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~LoopbackSocket() {
        if (itsFd >= 0) close(itsFd);
    }
    UInt16 Port() const { return itsPort; }
    // One datagram (empty on time-out), and where it came from.
    Bytes Receive(sockaddr_in* from = nullptr) {
        // 65536 bytes is more than the largest UDP payload over IPv4, 65507, so no datagram is cut
        // short.
        Bytes b(65536);
        sockaddr_in sin{};
        socklen_t len = sizeof sin;
        ssize_t n = recvfrom(itsFd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&sin), &len);
        // recvfrom returns -1 on a time-out or error; testing for n > 0 first keeps that from
        // becoming a huge size_t. A zero-length datagram gives the same empty result.
        b.resize(n > 0 ? size_t(n) : 0);
        if (from) *from = sin;
        return b;
    }
    bool SendTo(const unsigned char* p, size_t n, const sockaddr_in& to) {
        return sendto(itsFd, p, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == ssize_t(n);
    }
    bool SendTo(const unsigned char* p, size_t n, UInt16 port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return SendTo(p, n, to);
    }

private:
    int itsFd = -1;
    UInt16 itsPort = 0;
};

// net-snmp's programs load no MIB: names stay numeric.
const std::vector<std::string> kNoMibs = {"MIBS=", "MIBDIRS=/dev/null"};

// The community comes back as a Pascal string, a length byte followed by up to 255 characters,
// hence 256 bytes. P turns it into a std::string for comparing.
std::string Community(const RSNMPPkt& pkt) {
    unsigned char c[256];
    pkt.GetCommunity(c);
    return tqtest::P(c);
}

std::string Name(const RSNMPVar& var) {
    char text[256];
    var.GetName().GetValueAsString(text, 255);
    return text;
}

std::string Value(const RSNMPVar& var) {
    char text[256];
    var.GetValueAsString(text, 255);
    return text;
}

TEST(SNMPPeerTest, SnmpgetRequestsDecodeAndItPrintsOurAnswer) {
    TQ_REQUIRE_TOOL("snmpget");
    struct Case {
        const char* version;
        // The number on the wire is one less than the version's name suggests: version 1 is sent
        // as 0 and 2c as 1.
        SInt32 versionField;
    } cases[] = {{"1", 0}, {"2c", 1}};
    for (const Case& c : cases) {
        LoopbackSocket sock;
        ASSERT_NE(sock.Port(), 0);
        // With -r 0 snmpget sends its request once, and -t 10 gives the test ten seconds to
        // answer. -On prints names as numbers with a leading dot, which the expected strings below
        // rely on. The socket is bound before the program starts, so the request cannot arrive too
        // early.
        tqtest::PeerProcess get({"snmpget", "-v", c.version, "-c", "tq-peer", "-r", "0", "-t", "10", "-On",
                                 "127.0.0.1:" + std::to_string(sock.Port()), "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.5.0",
                                 "1.3.6.1.2.1.31.1.1.1.6.1"},
                                {.env = kNoMibs});
        sockaddr_in from;
        Bytes request = sock.Receive(&from);
        ASSERT_FALSE(request.empty()) << get.Output();
        // The packet starts with tag 0, so the PDU tag checked below can only have come from
        // Decode.
        RSNMPPkt in(0);
        ASSERT_EQ(in.Decode(request.data(), SInt32(request.size())), 0) << ToHex(request);
        EXPECT_EQ(in.GetVersion(), c.versionField);
        EXPECT_EQ(Community(in), "tq-peer");
        EXPECT_EQ(in.GetPDUTag(), RSNMPPkt::kGetRequest);
        ASSERT_EQ(in.GetVarCount(), 3);
        EXPECT_EQ(Name(*in.NthVar(1)), "1.3.6.1.2.1.1.3.0");
        EXPECT_EQ(Name(*in.NthVar(2)), "1.3.6.1.2.1.1.5.0");
        EXPECT_EQ(Name(*in.NthVar(3)), "1.3.6.1.2.1.31.1.1.1.6.1");
        // A get request carries names only; each value slot holds an ASN.1 Null. NthVar counts
        // from 1, so the loop runs to 3 inclusive.
        for (SInt32 i = 1; i <= 3; ++i) EXPECT_TRUE(in.NthVar(i)->IsType(kASN_Null));

        // Our answer, as snmpget reads it.
        RSNMPPkt reply(RSNMPPkt::kGetResponse);
        reply.SetVersion(in.GetVersion());
        static const unsigned char kCommunity[] = "tq-peer";
        reply.SetCommunity(kCommunity, 7);
        // snmpget matches an answer to its request by this ID and would ignore a reply carrying
        // another one, then time out.
        reply.SetRequestID(in.GetRequestID());
        for (SInt32 i = 1; i <= 3; ++i) reply.AddVariable(in.NthVar(i)->GetName());
        // As a signed 32-bit number 0xFFFFFFF0 is -16, but TimeTicks are unsigned, so snmpget must
        // print 4294967280. This catches an encoder that writes the value as negative.
        reply.NthVar(1)->SetIntegerVal(SInt32(0xFFFFFFF0), kASN_TimeTicks);
        static const unsigned char kName[] = "core router";
        reply.NthVar(2)->SetBytesVal(kName, 11);
        // SNMPv1 has no Counter64 type, so the version 1 case sends a 32-bit counter instead.
        // There -1 has all 32 bits set and must read as 4294967295; the 64-bit value must read as
        // 18446744073709551615.
        if (c.versionField == 1)
            reply.NthVar(3)->SetCounter64Val(~0ULL);
        else
            reply.NthVar(3)->SetIntegerVal(-1, kASN_Counter);
        unsigned char buffer[2500];
        // Goes in as the buffer's capacity and comes out as the number of bytes encoded, which is
        // what gets sent.
        SInt32 length = sizeof buffer;
        ASSERT_EQ(reply.Encode(buffer, length), 0);
        ASSERT_TRUE(sock.SendTo(buffer, size_t(length), from));
        // snmpget prints the variables in the order of the reply, so once the third name shows up
        // the first two lines are already in the output.
        EXPECT_TRUE(get.WaitForOutput(".1.3.6.1.2.1.31.1.1.1.6.1 = ", 10000)) << get.Output();
        std::string out = get.Output();
        EXPECT_NE(out.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (4294967280)"), std::string::npos) << out;
        EXPECT_NE(out.find(".1.3.6.1.2.1.1.5.0 = STRING: \"core router\""), std::string::npos) << out;
        EXPECT_NE(out.find(c.versionField == 1 ? ".1.3.6.1.2.1.31.1.1.1.6.1 = Counter64: 18446744073709551615"
                                               : ".1.3.6.1.2.1.31.1.1.1.6.1 = Counter32: 4294967295"),
                  std::string::npos)
            << out;
    }
}

TEST(SNMPPeerTest, SnmptrapMessagesDecodeToTheirCommandLine) {
    TQ_REQUIRE_TOOL("snmptrap");
    // RunProgram is given no environment here, so the settings of kNoMibs are made in the test
    // process itself, for snmptrap to inherit.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "/dev/null", 1);
    LoopbackSocket sock;
    ASSERT_NE(sock.Port(), 0);
    std::string to = "127.0.0.1:" + std::to_string(sock.Port());
    std::string output;
    // After the address come enterprise, agent address, generic trap, specific trap and uptime,
    // then a name, type and value for each variable. The trap is received only after the program
    // ends; the bound socket holds it until then.
    ASSERT_EQ(tqtest::RunProgram({"snmptrap", "-v", "1", "-c", "tq-traps", to, "1.3.6.1.4.1.8072.2.3", "127.0.0.2", "6",
                                  "17", "12345", "1.3.6.1.2.1.1.5.0", "s", "router", "1.3.6.1.2.1.2.2.1.1.3", "i", "-3"},
                                 &output),
              0)
        << output;
    Bytes trap = sock.Receive();
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(trap.data(), SInt32(trap.size())), 0) << ToHex(trap);
    EXPECT_EQ(in.GetVersion(), 0);
    EXPECT_EQ(Community(in), "tq-traps");
    EXPECT_EQ(in.GetPDUTag(), RSNMPPkt::kTrapV1);
    RSNMPObjectID enterprise;
    in.GetEnterprise(enterprise);
    EXPECT_TRUE(enterprise == RSNMPObjectID("1.3.6.1.4.1.8072.2.3"));
    EXPECT_EQ(in.GetAgentIPAddress(), 0x7F000002u);
    // Generic trap 6 means enterprise-specific, the one kind for which the specific number, 17
    // here, carries the meaning.
    EXPECT_EQ(in.GetGenericTrap(), 6);
    EXPECT_EQ(in.GetSpecificTrap(), 17);
    EXPECT_EQ(in.GetTimeStamp(), 12345u);
    ASSERT_EQ(in.GetVarCount(), 2);
    EXPECT_EQ(Name(*in.NthVar(1)), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(Value(*in.NthVar(1)), "router");
    EXPECT_EQ(Name(*in.NthVar(2)), "1.3.6.1.2.1.2.2.1.1.3");
    EXPECT_TRUE(in.NthVar(2)->IsType(kASN_Integer));
    // BER sends -3 as the single byte 0xFD, so the decoder has to extend the sign; without that
    // the value would read as 253.
    EXPECT_EQ(in.NthVar(2)->GetIntegerVal(), -3);

    // A version 2c trap has no enterprise, agent or timestamp fields. The uptime and the trap's
    // name given here travel as the first two variables instead.
    ASSERT_EQ(tqtest::RunProgram({"snmptrap", "-v", "2c", "-c", "tq-traps", to, "4294967295", "1.3.6.1.6.3.1.1.5.3",
                                  "1.3.6.1.2.1.2.2.1.1.1", "i", "1", "1.3.6.1.2.1.31.1.1.1.6.1", "C",
                                  "18446744073709551615", "1.3.6.1.2.1.4.20.1.1.10.0.0.1", "a", "10.0.0.1"},
                                 &output),
              0)
        << output;
    trap = sock.Receive();
    // Decodes into the packet that still holds the first trap, so the checks below also show that
    // nothing of it is left over.
    ASSERT_EQ(in.Decode(trap.data(), SInt32(trap.size())), 0) << ToHex(trap);
    EXPECT_EQ(in.GetVersion(), 1);
    EXPECT_EQ(in.GetPDUTag(), RSNMPPkt::kTrapV2);
    // Two variables for uptime and trap name plus the three from the command line. Had the earlier
    // trap's two been kept, there would be seven.
    ASSERT_EQ(in.GetVarCount(), 5);
    EXPECT_EQ(Name(*in.NthVar(1)), "1.3.6.1.2.1.1.3.0");
    EXPECT_TRUE(in.NthVar(1)->IsType(kASN_TimeTicks));
    EXPECT_EQ(Value(*in.NthVar(1)), "4294967295");
    EXPECT_EQ(Name(*in.NthVar(2)), "1.3.6.1.6.3.1.1.4.1.0");
    EXPECT_EQ(Value(*in.NthVar(2)), "1.3.6.1.6.3.1.1.5.3");
    EXPECT_EQ(Value(*in.NthVar(3)), "1");
    EXPECT_EQ(in.NthVar(4)->GetCounter64Val(), ~0ULL);
    EXPECT_EQ(Value(*in.NthVar(5)), "10.0.0.1");
}

TEST(SNMPPeerTest, SnmptrapdReadsOurOwnTrap) {
    TQ_REQUIRE_TOOL("snmptrapd");
    tqtest::TempDir dir;
    // snmptrapd drops traps whose community it has not been told to accept; this line lets it log
    // those sent with "public".
    tqtest::WriteFileBytes(dir.File("snmptrapd.conf"), "authCommunity log public\n");
    const UInt16 port = tqtest::FreeUdpPort();
    tqtest::PeerProcess trapd({"snmptrapd", "-f", "-Lo", "-C", "-c", dir.File("snmptrapd.conf"), "-m", "", "-M",
                               "/dev/null", "-On", "-F", "E=%N G=%w S=%q A=%a T=%T V=%v\n",
                               "udp:127.0.0.1:" + std::to_string(port)},
                              {.env = kNoMibs});
    // A trap is sent once and never acknowledged, so one sent before snmptrapd listens would
    // simply be lost.
    ASSERT_TRUE(trapd.WaitForUdpPort(port)) << trapd.Output();

    UMIB::Initialize();
    USNMPWriter::SetCommunity("public"_p);
    auto previous = USNMPWriter::SetLocalAddressSource([]() -> UInt32 { return 0x7F000001; });
    unsigned char buffer[USNMPWriter::kPktBufferSize];
    SInt32 length = sizeof buffer;
    ASSERT_EQ(UMIB_Topowatcher::EncodeNotifyTrap(buffer, &length, "Device down"_p, "router1"_p,
                                                 "12/01/25 10:00:00"_p, "Down"_p),
              0);
    USNMPWriter::SetLocalAddressSource(previous);
    LoopbackSocket sock;
    ASSERT_TRUE(sock.SendTo(buffer, size_t(length), port));
    ASSERT_TRUE(trapd.WaitForOutput("\n", 10000) && trapd.WaitForOutput("V=", 10000)) << trapd.Output();
    const std::string g = ".1.3.6.1.4.1.7319.2.1";
    // The expected text stops at T= because the uptime differs from run to run.
    EXPECT_NE(trapd.Output().find("E=" + g + " G=6 S=.1 A=127.0.0.1 T="), std::string::npos) << trapd.Output();
    // The variables do not follow the order of EncodeNotifyTrap's arguments: the time, passed
    // third, is sent first as .1.0, followed by "Device down", "router1" and "Down". Tabs separate
    // them.
    EXPECT_NE(trapd.Output().find("V=" + g + ".1.0 = STRING: \"12/01/25 10:00:00\"\t" + g +
                                  ".2.0 = STRING: \"Device down\"\t" + g + ".3.0 = STRING: \"router1\"\t" + g +
                                  ".4.0 = STRING: \"Down\"\n"),
              std::string::npos)
        << trapd.Output();

    // Read back as another installation receives it.
    ASSERT_EQ(USNMPReader::SpecifyTrap(0x7F000001, buffer, length), 0);
    Str255 text;
    // Takes no packet: it prints the trap that SpecifyTrap was given just before, so the two calls
    // must stay in this order.
    UMIB_Traps::PrintTrapToString(text);
    EXPECT_EQ(tqtest::P(text), "[Topowatcher] 12/01/25 10:00:00 Device down: router1:: Down");
    UMIB::Destroy();
}

TEST(SNMPPeerTest, SnmpdAnswersOurRequests) {
    TQ_REQUIRE_TOOL("snmpd");
    tqtest::TempDir dir;
    UInt16 port = tqtest::FreeUdpPort();
    ASSERT_NE(port, 0);
    // The persistent folder is not the configuration's: snmpd writes its
    // own snmpd.conf there.
    tqtest::WriteFileBytes(dir.File("snmpd.conf"), "agentAddress udp:127.0.0.1:" + std::to_string(port) +
                                                        "\nrocommunity tq-agent 127.0.0.1\n");
    std::vector<std::string> env = kNoMibs;
    env.push_back("SNMP_PERSISTENT_DIR=" + dir.File("persistent"));
    tqtest::PeerProcess snmpd({"snmpd", "-f", "-Lo", "-C", "-c", dir.File("snmpd.conf")}, {.env = env});
    ASSERT_TRUE(snmpd.WaitForUdpPort(port)) << snmpd.Output();

    LoopbackSocket sock;
    static const unsigned char kCommunity[] = "tq-agent";
    struct Case {
        SInt32 version;
        UInt8 pduTag;
        std::vector<const char*> names;
    } cases[] = {
        {0, RSNMPPkt::kGetRequest, {"1.3.6.1.2.1.1.3.0"}},
        {1, RSNMPPkt::kGetRequest, {"1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.99.0"}},
        {0, RSNMPPkt::kGetNextRequest, {"1.3.6.1.2.1.1"}},
    };
    // Raised before each use, so the requests carry 4001, 4002 and 4003. Distinct numbers keep an
    // answer to one request from passing as the answer to the next.
    SInt32 id = 4000;
    for (const Case& c : cases) {
        RSNMPPkt request(c.pduTag);
        request.SetVersion(c.version);
        request.SetCommunity(kCommunity, 8);
        request.SetRequestID(++id);
        for (const char* n : c.names) request.AddVariable(n);
        unsigned char buffer[2500];
        SInt32 length = sizeof buffer;
        ASSERT_EQ(request.Encode(buffer, length), 0);
        ASSERT_TRUE(sock.SendTo(buffer, size_t(length), port));
        Bytes reply = sock.Receive();
        ASSERT_FALSE(reply.empty()) << snmpd.Output();
        RSNMPPkt in(0);
        ASSERT_EQ(in.Decode(reply.data(), SInt32(reply.size())), 0) << ToHex(reply);
        EXPECT_EQ(in.GetPDUTag(), RSNMPPkt::kGetResponse);
        EXPECT_EQ(in.GetVersion(), c.version);
        EXPECT_EQ(in.GetRequestID(), id);
        // Holds even for the case that asks for a missing object, since version 2c reports that in
        // the variable itself. Version 1 would fail the whole request with an error status, so
        // that name is asked for under 2c only.
        EXPECT_EQ(in.GetErrorStatus(), 0);
        ASSERT_EQ(in.GetVarCount(), SInt32(c.names.size()));
        if (c.pduTag == RSNMPPkt::kGetRequest) {
            // sysUpTime.0: TimeTicks since snmpd started.
            EXPECT_EQ(Name(*in.NthVar(1)), "1.3.6.1.2.1.1.3.0");
            EXPECT_TRUE(in.NthVar(1)->IsType(kASN_TimeTicks));
            // TimeTicks are hundredths of a second, so the limit of 30000 is five minutes, ample
            // for an agent started by this test. The unsigned cast makes a wrongly negative value
            // fail as well.
            EXPECT_LT(UInt32(in.NthVar(1)->GetIntegerVal()), 100u * 300);
        } else {
            // The first object of the system group, sysDescr.0.
            EXPECT_EQ(Name(*in.NthVar(1)), "1.3.6.1.2.1.1.1.0");
            // GetNext returns the first instance after the name asked for, so the reply's name
            // differs from the request's. The text depends on the machine, so only its type and a
            // length above zero are checked.
            EXPECT_TRUE(in.NthVar(1)->IsType(kASN_OctetString));
            EXPECT_GT(in.NthVar(1)->GetBytesLen(), 0);
        }
        if (c.version == 1) {
            // An object the agent does not have: an SNMPv2 exception.
            EXPECT_EQ(in.NthVar(2)->GetType(), kASN_NoSuchObject);
            // The exception is a bare tag with no content, so there is no value to print and the
            // text falls back to this wording.
            EXPECT_EQ(Value(*in.NthVar(2)), "unknown type");
        }
    }
}

}  // namespace
