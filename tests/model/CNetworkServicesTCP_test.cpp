/*
 * Takes the static network services through their whole life, Initialize to Destroy, against a
 * fake TCP probe server that records each call it gets. Probes are forwarded and the server's own
 * answer comes back, while a URL probe is refused even with that answer set to TRUE. The record
 * outlives any one server, so it is reset before Initialize, and GetTCPProber gives null again
 * after Destroy.
 */
#include <gtest/gtest.h>

#include "CNetworkServicesTCP.h"
#include "TestSupport.h"
#include "support/FakeTCPProbeServer.h"
#include "support/SocketTestSupport.h"

namespace {

using ProbeTest = tqtest::FakeTCPProbeCalls::Test;

TEST(CNetworkServicesTCP, ForwardsToTheOneTCPProbeServerAndHasNoURLServer) {
    // The record is the program's: suites before this one in the same
    // process may have made probe servers too.
    tqtest::FakeTCPProbeCalls& calls = tqtest::TCPProbeCalls();
    calls = tqtest::FakeTCPProbeCalls();
    CNetworkServicesTCP::Initialize();
    EXPECT_EQ(calls.made, 1);
    char* list = nullptr;
    char** params = &list;
    calls.answer = FALSE;
    EXPECT_FALSE(CNetworkServicesTCP::SendIP_TCP(0x0A000001, 25, RProbeTypeID(7), params));
    calls.answer = TRUE;
    EXPECT_TRUE(CNetworkServicesTCP::SendIP_TCP(0x0A000002, 80, RProbeTypeID(3), params));
    // The probe answered FALSE is on record beside the one answered TRUE, and params is compared
    // as the very pointer passed in.
    EXPECT_EQ(calls.tests, (std::vector<ProbeTest>{{0x0A000001, 25, 7, params}, {0x0A000002, 80, 3, params}}));
    EXPECT_ASSERTION(CNetworkServicesTCP::SendIP_TCP(0x0A000001, 25, RProbeTypeID(7), nullptr), "scriptData");

    // The dispatcher hears every probe result.
    tqtest::Listening dispatcher(CNetworkServicesTCP::GetTCPProber());
    SInt32 info[2] = {0x0A000001, 25 << 16};
    CNetworkServicesTCP::GetTCPProber()->BroadcastChange(0x7500, info);
    EXPECT_EQ(dispatcher.Log()->itsSeen.size(), 1u);

    CNetworkServicesTCP::Poll();
    CNetworkServicesTCP::DebugIP_TCP();
    EXPECT_EQ(calls.polls, 1);
    EXPECT_EQ(calls.listings, 1);
    EXPECT_FALSE(CNetworkServicesTCP::SendIP_URL(0x0A000001, 80, RProbeTypeID(3), params));
    // The log already depends on the prober, so a count still at 1 shows that the URL side added
    // no provider.
    CNetworkServicesTCP::DependsOnIP_URL(dispatcher.Log());
    EXPECT_EQ(dispatcher.Log()->GetProviderCount(), 1);
    CNetworkServicesTCP::Destroy();
    EXPECT_EQ(CNetworkServicesTCP::GetTCPProber(), nullptr);
}

}  // namespace
