// KeyServer devices against a fake server of the test's own on loopback:
// a status request, a reply with the current transaction ID or an old one,
// and the release the device sends for either.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/DatagramProbeFixture.h"
#include "support/SocketTestSupport.h"

namespace {

class KeyServerRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }
};

std::string Reply(UInt16 id) { return std::string("\x01\x81", 2) + char(id >> 8) + char(id) + "KSP" + '\0'; }

TEST_F(KeyServerRouterPeer, TheCurrentTransactionBringsTheDeviceUpAndEveryAnsweredOneIsReleased) {
    tqtest::PlainUDP server;
    CKeyServerRouter* d = AddProbe<CKeyServerRouter>("127.0.0.1", kKeyServer, server.Port(), {});
    Turn(0, 0);
    UInt16 port = 0;
    std::string request = server.ReceiveFrom(nullptr, &port, 2000);
    ASSERT_EQ(request.size(), 16u);
    UInt16 id = d->GetLastTransactionID();
    EXPECT_NE(id, 0);
    EXPECT_EQ(tqtest::Hex(request), "0201" + tqtest::Hex(request.substr(2, 2)) + "4b535000" + std::string(16, '0'));
    EXPECT_EQ(GetBE16(reinterpret_cast<const unsigned char*>(request.data()) + 2), id);

    // An old transaction: released, not counted.
    tqtest::CapturingDebug debug;
    server.SendTo(port, Reply(UInt16(id - 1)));
    Turn(10, 200);
    std::string release = server.ReceiveFrom(nullptr, nullptr, 2000);
    EXPECT_EQ(tqtest::Hex(release), "ff00" + tqtest::Hex(Reply(UInt16(id - 1)).substr(2, 2)) + "4b535000");
    EXPECT_EQ(d->GetStatus(), kNodeUnknown);
    EXPECT_NE(debug.itsText.find(" Invalid KS transaction ID.\r"), std::string::npos) << debug.itsText;

    // A reply without the header changes nothing and is not released.
    server.SendTo(port, std::string("\x01\x82\0\0KSP\0", 8));
    Turn(20, 200);
    EXPECT_EQ(server.ReceiveFrom(nullptr, nullptr, 100), "");
    EXPECT_NE(debug.itsText.find(" Invalid KS header.\r"), std::string::npos);

    server.SendTo(port, Reply(id) + std::string(8, '\0'));
    Turn(30, 2000, [&] { return d->GetStatus() == kNodeUp; });
    EXPECT_EQ(d->GetStatus(), kNodeUp);
    EXPECT_EQ(tqtest::Hex(server.ReceiveFrom(nullptr, nullptr, 2000)), "ff00" + tqtest::Hex(Reply(id).substr(2, 2)) + "4b535000");
}

}  // namespace
