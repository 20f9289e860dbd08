// SLP service replies read by tshark: a service request sent to a listener
// on the server's port is answered from that port with a reply that
// tshark decodes as srvloc, carrying the request's XID and the URL.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "SLPMessage.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/SocketTestSupport.h"

using tqtest::MakeP;

namespace {

const char* const kURL = "service:tq://1.2.3.4";

// Answers every request on its port the way the remote-access server does.
class Advertiser : public CCollaborator {
public:
    void IAdvertiser(UInt16 port) {
        ICollaborator();
        itsPort = port;
        CNetworkServices::DependsOnIP_UDP_Custom(this, 0, port, CNetworkServices::kUDPCustomSocketID);
    }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason != CSocket::kSocketDataReceived) return;
        CSocket* sock = static_cast<CSocket*>(info);
        SLPMessage request(sock->GetPkt(), sock->GetLength());
        if (!request.IsValid()) return;
        SLPMessage reply;
        reply.MakeServiceReply(request.GetXID(), MakeP(kURL).data());
        CNetworkServices::SendIP_UDP_Custom(itsPort, sock->GetSource(), reply.GetBuffer(), UInt16(reply.GetLength()),
                                            sock->GetType());
    }
    void Dispose() override {
        CNetworkServices::CancelIP_UDP_Custom(this, 0, itsPort);
        CCollaborator::Dispose();
    }

protected:
    ~Advertiser() override = default;

private:
    UInt16 itsPort = 0;
};

// A service request for "service:tq" in scope DEFAULT.
std::string Request(UInt16 xid) {
    SLPMessage m;
    m.SetXID(xid);
    m.WriteList(MakeP("").data());
    m.WriteList(MakeP("service:tq").data());
    m.WriteList(MakeP("DEFAULT").data());
    m.WriteList(MakeP("").data());
    m.WriteList(MakeP("").data());
    m.UpdateLength();
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetLength());
}

// tshark's reading of one datagram, from a capture file made by text2pcap
// with UDP headers to the SLP port so that it is dissected as srvloc.
std::string Decode(const std::string& datagram, UInt16 fromPort) {
    tqtest::TempDir dir;
    std::string hex = "000000";
    for (unsigned char c : datagram) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", c);
        hex += b;
    }
    tqtest::WriteFileBytes(dir.File("datagram.txt"), hex + "\n");
    std::string out;
    EXPECT_EQ(tqtest::RunProgram({"text2pcap", "-q", "-u", std::to_string(fromPort) + ",427", dir.File("datagram.txt"),
                                  dir.File("datagram.pcap")},
                                 &out),
              0)
        << out;
    EXPECT_EQ(tqtest::RunProgram({"tshark", "-n", "-r", dir.File("datagram.pcap"), "-V", "-O", "srvloc"}, &out), 0)
        << out;
    return out;
}

// The text behind "<field>: " on tshark's line for the field.
std::string Field(const std::string& decoded, const std::string& field) {
    size_t at = decoded.find("    " + field + ": ");
    if (at == std::string::npos) return "<missing " + field + ">";
    at += 4 + field.size() + 2;
    return decoded.substr(at, decoded.find('\n', at) - at);
}

}  // namespace

TEST(SLPPeer, ReplyFromTheServersPortDecodedByTshark) {
    TQ_REQUIRE_TOOL("tshark");
    TQ_REQUIRE_TOOL("text2pcap");
    tqtest::DispatcherInstalled dispatcher;
    CNetworkServices::Initialize();
    UInt16 port = tqtest::FreeUdpPort();
    Advertiser* advertiser = New<Advertiser>(&Advertiser::IAdvertiser, port);

    tqtest::PlainUDP client;
    client.SendTo(port, Request(0x4A7C));
    std::string reply;
    UInt16 from = 0;
    for (int i = 0; i < 200 && reply.empty(); ++i) {
        CNetworkServices::Poll();
        reply = client.ReceiveFrom(nullptr, &from, 10);
    }
    // Too short to be a request: no answer.
    client.SendTo(port, std::string(16, '\2'));
    CNetworkServices::Poll();
    EXPECT_EQ(client.ReceiveFrom(nullptr, nullptr, 100), "");
    CObject::ForgetCObject(&advertiser);
    CNetworkServices::Destroy();

    ASSERT_EQ(reply.size(), 46u);
    EXPECT_EQ(from, port);

    std::string out = Decode(reply, port);
    for (const char* line : {"Service Location Protocol", "Function: Service Reply (2)", "Packet Length: 46",
                             "XID: 19068", "Lang Tag: en", "Error Code: No Error (0)", "Number of URLs: 1",
                             "URL lifetime: 10", "URL: service:tq://1.2.3.4"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
}

TEST(SLPPeer, ARequestWithALongerLanguageTagReadsAsTsharkReadsIt) {
    TQ_REQUIRE_TOOL("tshark");
    TQ_REQUIRE_TOOL("text2pcap");
    // A request as another implementation sends it, tagged "en-US": the
    // lists start three bytes later than behind "en".
    std::string request = {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 5, 'e', 'n', '-', 'U', 'S'};
    for (std::string list : {"", "service:tq", "DEFAULT", "", ""}) {
        request += {char(0), char(list.size())};
        request += list;
    }
    request[4] = char(request.size());
    std::string decoded = Decode(request, 40000);
    ASSERT_EQ(decoded.find("Malformed"), std::string::npos) << decoded;

    SLPMessage m(request.data(), SInt32(request.size()));
    ASSERT_TRUE(m.IsValid());
    Str255 text;
    m.GetLangTag(text);
    EXPECT_EQ(tqtest::P(text), Field(decoded, "Lang Tag"));
    EXPECT_EQ(m.GetXID(), std::stoi(Field(decoded, "XID")));
    std::vector<std::string> lists;
    while (m.ReadList(text)) lists.push_back(tqtest::P(text));
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[1], Field(decoded, "Service Type List"));
    EXPECT_EQ(lists[2], Field(decoded, "Scope List"));
}
