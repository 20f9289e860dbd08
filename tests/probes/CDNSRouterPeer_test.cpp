// DNS devices against dnsmasq on 127.0.0.1:11053, and against a server of
// the test's own on loopback that answers each query with the reply a case
// asks for (response codes, letter case, answer records, the wrong port).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDNSRouterInfo.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/DatagramProbeFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::ProbeParams;

// Checks how a DNS device judges the answers to its queries: by response code, name, address,
// source port and whether the query is still open. The first test asks a real dnsmasq; the other
// two read the device's query from a plain UDP socket and send back what MakeReply builds from it.
// A reply has to be made from the query just received, since it must carry that query's ID. The
// verdict is then read from the device's status, threshold level and reason code, and the
// addresses it kept through Addresses.
constexpr UInt16 kDnsmasqPort = 11053;

class DNSRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }
    CDNSRouter* AddDNS(UInt16 port, const ProbeParams& params) {
        return AddProbe<CDNSRouter>("127.0.0.1", kDNS, port, params);
    }
    // A failure that is set to count as an outage leaves the packet count at 0, so the status has
    // to be tested as well or the wait would run to its limit.
    bool Answered(CDNSRouter* d) { return d->GetStats().itsPktsReceived > 0 || d->GetStatus() == kNodeDown; }
    // Shared by the cases of one test, so that time goes on from one device to the next; a new
    // fixture starts again at 0.
    UInt32 itsTick = 0;
};

// Empty when the device has no info object yet, as before its first accepted reply. Slots holding
// 0 are unused and skipped.
std::vector<std::string> Addresses(CDNSRouter* d) {
    std::vector<std::string> out;
    CDNSRouterInfo* info = d->GetDNSRouterInfo();
    if (!info) return out;
    for (SInt32 i = 0; i < CDNSRouterInfo::kMaxAddresses; ++i) {
        if (info->GetIPAddr(i) == 0) continue;
        Str255 text;
        CNodeAddr::IP2String(info->GetIPAddr(i), text);
        out.push_back(tqtest::P(text));
    }
    return out;
}

TEST_F(DNSRouterPeer, DnsmasqAnswersAreJudgedByNameAddressAndResponseCode) {
    TQ_REQUIRE_TOOL("dnsmasq");
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    // With --local=/test/ dnsmasq answers for that domain itself, so missing.test is a name error,
    // and --no-resolv leaves it no server to pass other names to.
    tqtest::PeerProcess dnsmasq({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                 "--conf-file=" + dir.File("empty.conf"), "--log-facility=-", "--log-queries",
                                 "--listen-address=127.0.0.1", "--bind-interfaces",
                                 "--port=" + std::to_string(kDnsmasqPort), "--address=/host2.test/127.0.0.12",
                                 "--local=/test/", "--user=root", "--group=root", "--pid-file="});
    ASSERT_TRUE(dnsmasq.WaitForUdpPort(kDnsmasqPort)) << dnsmasq.Output();

    CDNSRouter* okay = AddDNS(kDnsmasqPort, {{"Domain Name", "host2.test"}, {"IP Address", "127.0.0.12"}});
    CDNSRouter* alarm = AddDNS(kDnsmasqPort, {{"Domain Name", "missing.test"}, {"Failure Status[DOWN,ALRM,WARN]", "ALRM"}});
    // The final dot and the lower-case "down" differ from the device above on purpose: both
    // spellings have to work.
    CDNSRouter* down = AddDNS(kDnsmasqPort, {{"Domain Name", "missing.test."}, {"Failure Status[DOWN,ALRM,WARN]", "down"}});
    // Outside the local domain, with no server to ask, dnsmasq refuses.
    CDNSRouter* refused = AddDNS(kDnsmasqPort, {{"Domain Name", "elsewhere.example"}});
    std::vector<CDNSRouter*> all{okay, alarm, down, refused};
    Turn(0, 3000, [&] {
        for (CDNSRouter* d : all)
            if (!Answered(d)) return false;
        return true;
    });

    EXPECT_EQ(okay->GetStatus(), kNodeUp) << dnsmasq.Output();
    EXPECT_EQ(okay->GetThreshLevel(), kThresholdOkay);
    EXPECT_EQ(Addresses(okay), std::vector<std::string>{"127.0.0.12"});
    std::string info = LongInfo(okay);
    // The literal is split because a hex escape takes in all hex digits that follow: "\xB20" would
    // be read as one escape.
    EXPECT_NE(info.find("Domain Name:\xB2" "0\xB3  host2.test\r"), std::string::npos) << info;
    EXPECT_NE(info.find("IP Address:\xB2" "0\xB3   127.0.0.12\r"), std::string::npos) << info;
    EXPECT_NE(info.find("DNS Response Code:\xB2" "0\xB3   0\r"), std::string::npos) << info;

    // The same name error as for the device below, but with ALRM the device stays up and raises an
    // alarm.
    EXPECT_EQ(alarm->GetStatus(), kNodeUp);
    EXPECT_EQ(alarm->GetThreshLevel(), kThresholdAlarm);
    EXPECT_EQ(alarm->GetThreshReasonCode(), CDNSRouter::kReasonNameError);
    EXPECT_EQ(Reason(alarm), "[DNS] DNS message contains 'name error' response code.");

    EXPECT_EQ(down->GetStatus(), kNodeDown);
    EXPECT_EQ(down->GetThreshReasonCode(), CDNSRouter::kReasonNameError);
    EXPECT_EQ(down->GetStats().itsPktsReceived, 0u) << "a failure counted as an outage is no response";
    EXPECT_EQ(down->GetPacketHistory().GetCurrentID(), 0u);

    EXPECT_EQ(refused->GetStatus(), kNodeUp);
    EXPECT_EQ(refused->GetThreshReasonCode(), CDNSRouter::kReasonRefused);
    EXPECT_EQ(Reason(refused), "[DNS] DNS message contains 'refused' response code.");
    EXPECT_NE(dnsmasq.Output().find("query[A] host2.test from 127.0.0.1"), std::string::npos) << dnsmasq.Output();
}

// A reply made from the query: its ID and question (the question's name
// replaced when `name` is given), the flags, and A records.
struct Answer {
    // Goes into the low four bits of the flags, so it must stay below 16.
    UInt16 rcode = 0;
    std::vector<UInt32> addresses;
    std::string name;  // empty: the query's
};

// Writes each label after its length, then a zero byte: "host.test" becomes 4 host 4 test 0. A
// final dot adds no empty label, since the loop ends there. Labels must be shorter than 64 bytes,
// which is not checked.
std::string EncodeName(const std::string& dotted) {
    std::string out;
    size_t at = 0;
    while (at < dotted.size()) {
        size_t dot = dotted.find('.', at);
        if (dot == std::string::npos) dot = dotted.size();
        out += char(dot - at);
        out += dotted.substr(at, dot - at);
        at = dot + 1;
    }
    return out + '\0';
}

std::string MakeReply(const std::string& query, const Answer& a) {
    std::string r = query.substr(0, 12);
    // Marks a response (0x8000), copies the query's recursion-desired bit (0x0100) and sets
    // recursion available (0x0080). A query with 0x0100 and code 3 gives 0x8183.
    UInt16 flags = UInt16(0x8000 | (GetBE16(reinterpret_cast<const unsigned char*>(query.data()) + 2) & 0x0100) |
                          0x0080 | a.rcode);
    r[2] = char(flags >> 8);
    r[3] = char(flags);
    r[6] = char(a.addresses.size() >> 8);
    r[7] = char(a.addresses.size());
    std::string question = query.substr(12);
    // The last four bytes of the question are its type and class, which stay as asked. This needs
    // a query that ends with its question.
    if (!a.name.empty()) question = EncodeName(a.name) + question.substr(question.size() - 4);
    r += question;
    for (UInt32 addr : a.addresses) {
        // C0 0C points back to offset 12, the question's name, so a replaced name holds for the
        // records too. Then come type A, class IN, 60 seconds to live and a data length of 4. The
        // explicit 12 keeps the zero bytes.
        r += std::string("\xC0\x0C\0\x01\0\x01\0\0\0\x3C\0\x04", 12);
        for (int shift = 24; shift >= 0; shift -= 8) r += char(addr >> shift);
    }
    return r;
}

TEST_F(DNSRouterPeer, RepliesOfATestServerGiveTheirReasonsAndAddresses) {
    tqtest::PlainUDP server;
    struct Case {
        const char* what;
        ProbeParams params;
        Answer answer;
        SInt16 reason;
        // What the device keeps, which can be less than the reply holds.
        std::vector<std::string> listed;
    };
    const ProbeParams name{{"Domain Name", "host.example.test"}};
    const ProbeParams withAddress{{"Domain Name", "host.example.test"}, {"IP Address", "10.0.0.2"}};
    const Case cases[] = {
        {"format error", name, {1, {}, ""}, CDNSRouter::kReasonFormatError, {}},
        {"server failure", name, {2, {}, ""}, CDNSRouter::kReasonServerFailure, {}},
        {"not implemented", name, {4, {}, ""}, CDNSRouter::kReasonNotImplemented, {}},
        {"code 9", name, {9, {}, ""}, CDNSRouter::kReasonUnknownError, {}},
        {"other letter case", name, {0, {0x0A000001}, "HOST.Example.TEST."}, 0, {}},
        {"another name", name, {0, {0x0A000001}, "other.example.test."}, CDNSRouter::kReasonName, {}},
        {"no answer", name, {0, {}, ""}, CDNSRouter::kReasonNoAnswer, {}},
        {"five records, one matching", withAddress,
         {0, {0x0A000001, 0x0A000002, 0x0A000003, 0x0A000004, 0x0A000005}, ""}, 0,
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}},
        {"no record matching", withAddress, {0, {0x0A000007}, ""}, CDNSRouter::kReasonAddress, {"10.0.0.7"}},
        {"an address that is none", {{"Domain Name", "host.example.test"}, {"IP Address", "10.0.0.999"}},
         {0, {0x0A000001}, ""}, CDNSRouter::kReasonAddress, {"10.0.0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDNSRouter* d = AddDNS(server.Port(), c.params);
        // Sends the query. It must go out before the server reads, and the reply is picked up by
        // the later turn, 10 ticks on.
        Turn(itsTick, 0);
        UInt16 port = 0;
        std::string query = server.ReceiveFrom(nullptr, &port, 2000);
        ASSERT_GE(query.size(), 12u);
        // The packet carries the low 16 bits of the history's current ID.
        EXPECT_EQ(GetBE16(reinterpret_cast<const unsigned char*>(query.data())),
                  UInt16(d->GetPacketHistory().GetCurrentID()));
        server.SendTo(port, MakeReply(query, c.answer));
        Turn(itsTick += 10, 2000, [&] { return Answered(d); });
        // Up in all cases, alarms included, because none of them sets the failure status to DOWN.
        EXPECT_EQ(d->GetStatus(), kNodeUp);
        EXPECT_EQ(d->GetThreshLevel(), c.reason == 0 ? kThresholdOkay : kThresholdAlarm);
        EXPECT_EQ(d->GetThreshReasonCode(), c.reason);
        EXPECT_EQ(Addresses(d), c.listed);
        CObject::ForgetCObject(&d);
    }
    // The reason text names the parameter as the device has it.
    CDNSRouter* d = AddDNS(server.Port(), withAddress);
    // Set by hand, without any traffic, as the text is made from the code and the parameters. The
    // name gains a final dot, the address stays as entered.
    d->SetThreshReasonCode(CDNSRouter::kReasonAddress);
    EXPECT_EQ(Reason(d), "[DNS] IP address in response doesn't match \"10.0.0.2\"");
    d->SetThreshReasonCode(CDNSRouter::kReasonName);
    EXPECT_EQ(Reason(d), "[DNS] Domain name in response doesn't match. Expected \"host.example.test.\"");
}

TEST_F(DNSRouterPeer, QueriesCarryTheRecursionBitAndOnlyTheProbePortsAnswerIsTaken) {
    tqtest::PlainUDP server;
    tqtest::PlainUDP elsewhere;
    CDNSRouter* d = AddDNS(server.Port(), {{"Domain Name", "Host.Test"}, {"Recursion Desired[True,False]", "true"}});
    Turn(0, 0);
    UInt16 port = 0;
    std::string query = server.ReceiveFrom(nullptr, &port, 2000);
    ASSERT_GE(query.size(), 12u);
    // After the ID: flags 0x0100, which is recursion desired alone, one question, and no other
    // records.
    EXPECT_EQ(tqtest::Hex(query.substr(2, 10)), "01000001000000000000");
    EXPECT_EQ(query.substr(12), EncodeName("Host.Test") + std::string("\0\x01\0\x01", 4));
    // From another port, the right answer changes nothing; neither does an
    // answer too short for its question.
    tqtest::CapturingDebug debug;
    elsewhere.SendTo(port, MakeReply(query, {0, {0x0A000001}, ""}));
    // The whole reply would be 27 bytes: 12 of header, 11 of name, 4 of type and class. Cut to 20
    // it ends inside the name.
    server.SendTo(port, MakeReply(query, {0, {}, ""}).substr(0, 20));
    // No condition ends this turn early, so both datagrams get 300 ms to arrive and be turned
    // down.
    Turn(10, 300);
    EXPECT_EQ(d->GetStatus(), kNodeUnknown);
    EXPECT_EQ(d->GetDNSRouterInfo(), nullptr);
    EXPECT_NE(debug.itsText.find("CDNSRouter::ParsePacket - error parsing DNS response\r"), std::string::npos);
    // Still accepted, which shows that the two bad answers did not use up the open query.
    server.SendTo(port, MakeReply(query, {0, {0x0A000001}, ""}));
    Turn(20, 2000, [&] { return d->GetStatus() == kNodeUp; });
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    EXPECT_NE(LongInfo(d).find("Recursion Desired:\xB2" "0\xB3   True\r"), std::string::npos) << LongInfo(d);
    // A copy of the accepted reply is no longer current.
    server.SendTo(port, MakeReply(query, {3, {}, ""}));
    Turn(30, 300);
    EXPECT_EQ(d->GetThreshLevel(), kThresholdOkay);
    EXPECT_EQ(d->GetStats().itsPktsReceived, 1u);
}

}  // namespace
