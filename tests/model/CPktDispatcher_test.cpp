// The packet dispatcher: a table of datagrams on the shared sockets, each
// with what two maps answer, and the questions the maps were asked in
// order with the debug line that remains; probe results from the TCP probe
// server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "CTCPProber.h"
#include "TCPProbeInfo.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XApplicationFlags.h"
#include "support/FakeMap.h"
#include "support/SocketTestSupport.h"

using tqtest::FakeMap;
using tqtest::HeldDatagram;

namespace {

typedef std::vector<std::string> Lines;

// An SNMPv1 GetResponse with this request identifier and no bindings.
std::string SNMPResponse(UInt32 id) {
    // The identifier's four bytes go in high byte first and are then cut to the shortest form:
    // 0x1234 becomes 00 00 12 34 and then 12 34. Identifier 0 keeps one zero byte, because the
    // loop stops at a single byte.
    std::string idBytes;
    for (int shift = 24; shift >= 0; shift -= 8) idBytes += char(id >> shift);
    // Minimal INTEGER: drop leading zero bytes that are not needed for the
    // sign.
    while (idBytes.size() > 1 && idBytes[0] == 0 && !(idBytes[1] & 0x80)) idBytes.erase(0, 1);
    // Only identifiers from 0x80000000 up get here with the top bit set, since the loop keeps a
    // zero byte that stands before such a byte. Without the extra zero the INTEGER would read as
    // negative.
    if (UInt8(idBytes[0]) & 0x80) idBytes.insert(0, 1, '\0');
    std::string pdu = std::string("\x02", 1) + char(idBytes.size()) + idBytes;
    pdu += std::string("\x02\x01\x00\x02\x01\x00\x30\x00", 8);
    // Each length is written as a single byte, which BER allows only below 128. For 0x1234 the PDU
    // holds 12 bytes and the body 25. The explicit literal lengths keep the zero bytes, which
    // would end a plain literal.
    std::string body = std::string("\x02\x01\x00\x04\x06public", 11) + "\xA2" + char(pdu.size()) + pdu;
    return "\x30" + std::string(1, char(body.size())) + body;
}

// Builds a bare 12-byte DNS header: the identifier high byte first, flags that mark a reply, and
// four zero counts, so no question or answer follows.
std::string DNSReply(UInt16 id) {
    std::string s = {char(id >> 8), char(id), '\x81', '\x80'};
    return s + std::string(8, '\0');
}

const UInt32 kDevice = 0x0A000005;  // 10.0.0.5

enum Via { kUDP, kAlt, kICMP, kDDP };

// One datagram and what must come of it. The answer tables are keyed by the kind of question, such
// as "addr" or "id"; asked must match exactly, order included. A debug text holding '*' stands for
// a message matched by pattern instead of by equality.
struct Case {
    const char* name;
    Via via;
    UInt16 pktType;  // UDP source port, ICMP identifier or DDP type
    std::string data;
    std::map<std::string, SInt32> answersA, answersB;
    Lines asked;
    std::string debug;
    Boolean unreachable = FALSE;
};

class PktDispatcher : public testing::Test {
protected:
    // The services come up before the maps register. Map A registers before B, and the expected
    // lists name A's question ahead of B's.
    void SetUp() override {
        CNetworkServices::Initialize();
        CNetworkServicesTCP::Initialize();
        UMIB::Initialize();
        a = New<FakeMap>(&FakeMap::IFakeMap, "A", &asked);
        b = New<FakeMap>(&FakeMap::IFakeMap, "B", &asked);
        CPktDispatcher::DependsOnPktInfo(a);
        CPktDispatcher::DependsOnPktInfo(b);
    }
    // The maps go first, then the dispatcher, then the services in the reverse of their start.
    // gDebugFlags is a global that one test sets to 4, so it is cleared here lest the next test
    // see extra debug lines.
    void TearDown() override {
        CObject::ForgetCObject(&a);
        CObject::ForgetCObject(&b);
        CPktDispatcher::Destroy();
        UMIB::Destroy();
        CNetworkServicesTCP::Destroy();
        CNetworkServices::Destroy();
        gDebugFlags = 0;
    }

    // Delivers the datagram as the envelope's broadcast does.
    void Deliver(Via via, UInt32 source, UInt16 pktType, const std::string& data, Boolean unreachable) {
        CSocketEnvelope* envelope = nullptr;
        CSocket::SocketType type = CSocket::kIPUDPSocket;
        SInt32 id = CNetworkServices::kUDPSocketID;
        switch (via) {
            case kUDP: envelope = CNetworkServices::GetUDPSocket(); break;
            case kAlt: envelope = CNetworkServices::GetUDPSocketAlt(); id = CNetworkServices::kUDPAltSocketID; break;
            case kICMP:
                envelope = CNetworkServices::GetICMPSocket();
                type = CSocket::kIPICMPSocket;
                id = CNetworkServices::kICMPSocketID;
                break;
            case kDDP:
                envelope = CNetworkServices::GetDDPSocket();
                type = CSocket::kATDDPSocket;
                id = CNetworkServices::kDDPSocketID;
                break;
        }
        HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, type, id);
        sock->Hold(source, pktType, data, unreachable);
        // The datagram travels as an untyped pointer, so it is converted to CSocket first; a
        // receiver that casts back to CSocket then gets the right address whatever the layout of
        // HeldDatagram.
        envelope->BroadcastChange(CSocket::kSocketDataReceived, static_cast<CSocket*>(sock));
        CObject::ForgetCObject(&sock);
    }

    Lines asked;
    FakeMap* a = nullptr;
    FakeMap* b = nullptr;
};

}  // namespace

// On the main UDP socket an ordinary SNMP reply is offered by address to both maps, even when A
// has already taken it. Only if neither takes it does a non-zero request identifier go round. ICMP
// follows the same path unless its identifier is 0. A row with a debug text is one where nobody
// took the datagram.
TEST_F(PktDispatcher, RoutesEachDatagramToTheRightQuestion) {
    // 0x1234 is 4660, which is how the maps record it, while the debug line prints it in hex.
    // Likewise 0x8001 must reach them as 32769; read as signed 16 bits it would be -32767.
    const std::string snmp = SNMPResponse(0x1234);
    const Case cases[] = {
        {"by address, both maps asked", kUDP, 161, snmp, {{"addr", 1}}, {}, {"A.addr 10.0.0.5", "B.addr 10.0.0.5"}, ""},
        {"taken by two maps: not offered by identifier", kUDP, 161, snmp, {{"addr", 1}}, {{"addr", 1}},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5"}, ""},
        {"SNMP by request identifier", kUDP, 161, snmp, {}, {{"id", 1}},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5", "A.id 4660", "B.id 4660"}, ""},
        {"SNMP from another port, by its sequence tag", kUDP, 40000, snmp, {}, {{"id", 1}},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5", "A.id 4660", "B.id 4660"}, ""},
        {"SNMP identifier nobody has", kUDP, 161, snmp, {}, {},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5", "A.id 4660", "B.id 4660"},
         " SNMP pkt not handled from 10.0.0.5, ID = 1234\r"},
        {"SNMP identifier 0", kUDP, 161, SNMPResponse(0), {}, {}, {"A.addr 10.0.0.5", "B.addr 10.0.0.5"},
         " SNMP pkt not handled from 10.0.0.5, ID = 0\r"},
        {"SNMP that does not decode", kUDP, 161, "\x30\x05junk", {}, {}, {"A.addr 10.0.0.5", "B.addr 10.0.0.5"},
         "*error parsing unhandled SNMP pkt from 10.0.0.5. err = *"},
        {"unreachable notice: nothing after the address", kUDP, 161, snmp, {}, {},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5"},
         "", TRUE},
        {"ICMP identifier 0 is discovery, never a device", kICMP, 0, "echo", {{"addr", 1}}, {},
         {"A.disc 10.0.0.5", "B.disc 10.0.0.5"}, ""},
        {"ICMP identifier read unsigned", kICMP, 0x8001, "echo", {}, {{"id", 1}},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5", "A.id 32769", "B.id 32769"}, ""},
        {"ICMP identifier nobody has", kICMP, 0x8001, "echo", {}, {},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5", "A.id 32769", "B.id 32769"},
         " ICMP pkt not handled from 10.0.0.5, ID = 8001\r"},
        {"DNS identifier 0 from port 53 is discovery", kUDP, 53, DNSReply(0), {}, {{"disc", 1}},
         {"A.disc 10.0.0.5", "B.disc 10.0.0.5"}, ""},
        {"DNS with an identifier goes by address", kUDP, 53, DNSReply(7), {}, {},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5"}, " Pkt not handled from 10.0.0.5, port/type 53\r"},
        {"DNS shorter than its header is no discovery", kUDP, 53, std::string(4, '\0'), {}, {},
         {"A.addr 10.0.0.5", "B.addr 10.0.0.5"}, " Pkt not handled from 10.0.0.5, port/type 53\r"},
        {"DNS on the alternate socket is ignored", kAlt, 53, DNSReply(0), {}, {}, {}, ""},
        {"SNMP on the alternate socket is discovery", kAlt, 161, snmp, {}, {},
         {"A.disc 10.0.0.5", "B.disc 10.0.0.5"}, ""},
        {"discovery nobody took is silent without the debug flag", kICMP, 0, "echo", {}, {},
         {"A.disc 10.0.0.5", "B.disc 10.0.0.5"}, ""},
        {"unreachable discovery reply", kICMP, 0, "echo", {}, {}, {}, "", TRUE},
    };
    // The maps live through the whole table, so each row replaces both answer tables and empties
    // the shared list of questions before it delivers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->itsAnswers = c.answersA;
        b->itsAnswers = c.answersB;
        asked.clear();
        tqtest::CapturingDebug debug;
        Deliver(c.via, kDevice, c.pktType, c.data, c.unreachable);
        EXPECT_EQ(asked, c.asked);
        // The decoder's error number is left open by the pattern, which also lets other text
        // ending in a carriage return come before the message.
        if (c.debug.find('*') != std::string::npos)
            EXPECT_THAT(debug.itsText,
                        testing::MatchesRegex("(.*\r)?CPktDispatcher::NotifyBySNMPPacketID\\(\\) -- error parsing "
                                              "unhandled SNMP pkt from 10\\.0\\.0\\.5\\. err = -?[0-9]+\r"));
        else
            EXPECT_EQ(debug.itsText, c.debug);
    }
}

// DDP type 4 carries echoes, and their second byte decides: 'd' goes to discovery, 'r' or no
// second byte to the address question. The "d" row splits its literal because \x02d would be read
// as one hex escape, 0x2D.
TEST_F(PktDispatcher, AppleTalkEchoMarksAndNameBinding) {
    const UInt32 node = 0x00070900;  // net 7, node 9
    struct {
        const char* name;
        UInt16 ddpType;
        std::string data;
        Lines asked;
    } cases[] = {
        {"poll echo by address", 4, std::string("\x02r", 2) + "payload", {"A.addr 0.7.9.0", "B.addr 0.7.9.0"}},
        {"discovery echo", 4, std::string("\x02" "d", 2) + "payload", {"A.disc 0.7.9.0", "B.disc 0.7.9.0"}},
        {"one-byte echo by address", 4, "\x02", {"A.addr 0.7.9.0", "B.addr 0.7.9.0"}},
        {"name binding ignored", 2, "nbp", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Both maps would take either question, so what is asked depends on the routing alone.
        a->itsAnswers = {{"addr", 1}, {"disc", 1}};
        Deliver(kDDP, node, c.ddpType, c.data, FALSE);
        EXPECT_EQ(asked, c.asked);
    }
}

// The same datagram passes silently in the table above; with flag 4 set, a discovery reply that
// neither map takes leaves a line.
TEST_F(PktDispatcher, DiscoveryLineUnderDebugFlagFour) {
    gDebugFlags = 4;
    tqtest::CapturingDebug debug;
    Deliver(kICMP, kDevice, 0, "echo", FALSE);
    EXPECT_EQ(debug.itsText, " Discovery Pkt not handled from 10.0.0.5\r");
}

TEST_F(PktDispatcher, ProbeResultsAreHandedOn) {
    CTCPProber* prober = CNetworkServicesTCP::GetTCPProber();
    TCPProbeInfo info;
    info.ipAddr = 0x0A000009;
    info.port = 8080;
    info.status = TCPProbeInfo::kDown;
    b->itsAnswers = {{"tcp", 1}};
    // Both codes carry a result to the maps. B's answer is enough to keep the debug line away
    // though A declines.
    for (SInt32 code : {0x7500, 0x7501}) {
        asked.clear();
        tqtest::CapturingDebug debug;
        prober->BroadcastChange(code, &info);
        EXPECT_EQ(asked, (Lines{"A.tcp 10.0.0.9:8080", "B.tcp 10.0.0.9:8080"}));
        EXPECT_EQ(debug.itsText, "");
    }
    // With no answers left the report goes unclaimed, and kDown shows as status 3.
    b->itsAnswers.clear();
    tqtest::CapturingDebug debug;
    prober->BroadcastChange(0x7500, &info);
    EXPECT_EQ(debug.itsText, " TCP status report not handled from 10.0.0.9, port 8080, status 3\r");
    asked.clear();
    prober->BroadcastChange(0x7502, &info);
    EXPECT_TRUE(asked.empty()) << "other codes are ignored";
}
