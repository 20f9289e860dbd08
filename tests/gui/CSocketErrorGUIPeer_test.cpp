// The trap listener's notice when a real program holds the port.
#include "CSocketErrorGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "TestPeers.h"
#include "support/FloatingAlerts.h"

namespace {

class SocketErrorGUIPeerListener : public CCollaborator {
public:
    void ISocketErrorGUIPeerListener() { ICollaborator(); }

protected:
    ~SocketErrorGUIPeerListener() override = default;
};

}  // namespace

// socat holds the second trap port on 127.0.0.1: the listener cannot open
// it, and the floating notice says the port is in use by another process.
TEST(SocketErrorGUIPeer, AnotherProgramOnTheTrapPortIsNamedInTheFloatingNotice) {
    TQ_REQUIRE_TOOL("socat");
    const UInt16 port = tqtest::FreeUdpPort();
    tqtest::PeerProcess socat({"socat", "-u", "UDP4-RECV:" + std::to_string(port) + ",bind=127.0.0.1", "STDOUT"});
    ASSERT_TRUE(socat.WaitForUdpPort(port)) << socat.Output();
    guitest::NoticeApplication app;
    CNetworkServices::Initialize(New<CSocketErrorGUI>(&CSocketErrorGUI::ISocketErrorGUI));
    auto* listener = New<SocketErrorGUIPeerListener>(&SocketErrorGUIPeerListener::ISocketErrorGUIPeerListener);
    CNetworkServices::DependsOnIP_UDPTrapsAlternate(listener, port);
    const std::vector<guitest::FloatingNotice> notices = guitest::TakeFloatingAlerts();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].bold, "UDP port " + std::to_string(port) + "|SNMP traps") << notices[0].text;
    EXPECT_NE(notices[0].text.find("because that port is already in use by another process."), std::string::npos)
        << notices[0].text;
    CNetworkServices::CancelIP_UDPTrapsAlternate(listener, port);
    CObject::ForgetCObject(&listener);
    CNetworkServices::Destroy();
}
