// The TCP probe server against socat listeners on 127.0.0.1, on the
// test's tick clock: refused targets, the limit of running tests and the
// queue, duplicate requests, over-age tests, interim and final results,
// and the listing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "TestPeers.h"
#include "support/TCPProbeFixture.h"

namespace {

using tqtest::ScriptParams;

class TCPProbeServerTest : public tqtest::TCPProbeFixture {
protected:
    void SetUp() override {
        SetUpTCP();
        // Waits for input that never comes; its idle time-out (900 s) is
        // longer than any age a test here reaches.
        itsWait = AddScriptType("tq.wait", "WAIT #900\rEXPT \"never sent\"");
        // Ends OKAY when its idle time-out of 5 s passes.
        itsShort = AddScriptType("tq.short", "WAIT #5 @END\rEXPT \"never sent\"\r@END\rDONE OKAY \"idle\"");
        // An interim result, then the final one.
        itsTwice = AddScriptType("tq.twice", "STAT WARN \"half way\"\rUPDT\rDONE OKAY \"all done\"");
    }
    // socat accepting every connection on a free port and reading until
    // the client closes.
    UInt16 StartListener() {
        const UInt16 port = tqtest::FreeTcpPort();
        itsListeners.emplace_back(std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "socat", "-u", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,backlog=200",
            "OPEN:/dev/null"}));
        EXPECT_TRUE(itsListeners.back()->WaitForTcpPort(port)) << itsListeners.back()->Output();
        return port;
    }
    static int Established(UInt16 port) { return tqtest::EstablishedTo(port); }

    SInt32 itsWait = 0, itsShort = 0, itsTwice = 0;
    std::vector<std::unique_ptr<tqtest::PeerProcess>> itsListeners;
};

// Whether text holds the line as a time-stamped debug line: "HH:MM:SS",
// then the line (which begins with its space), from the start of a line.
bool HasStampedLine(const std::string& text, const std::string& line) {
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        if (at < 8 || (at > 8 && text[at - 9] != '\r')) continue;
        bool stamp = true;
        for (size_t i = 0; i < 8; ++i) {
            const char c = text[at - 8 + i];
            stamp = stamp && (i % 3 == 2 ? c == ':' : isdigit(UInt8(c)) != 0);
        }
        if (stamp) return true;
    }
    return false;
}

// The line is for the Debug log, with the log's time stamp: a console that
// shows what the operator reads (echo to standard error) leaves it out.
TEST_F(TCPProbeServerTest, BadTargetsAreRefusedWithADebugLogLine) {
    TQ_REQUIRE_TOOL("socat");
    struct Case {
        UInt32 addr;
        UInt16 port;
        const char* line;
    } cases[] = {{0xFFFFFFFF, 80, " Bad TCP target: ip address 255.255.255.255; port 80\r"},
                 {0, 80, " Bad TCP target: ip address 0.0.0.0; port 80\r"},
                 {0x7F000001, 0, " Bad TCP target: ip address 127.0.0.1; port 0\r"}};
    for (const Case& c : cases) {
        tqtest::CapturingDebug debug;
        debug.SetEchoToStderr(TRUE);
        EXPECT_FALSE(Test(c.port, itsWait, {}, c.addr));
        EXPECT_EQ(debug.itsText.find("Bad TCP target"), std::string::npos) << debug.itsText;
        const std::string held = debug.TakeHeldLines();
        EXPECT_TRUE(HasStampedLine(held, c.line)) << held;
    }
    EXPECT_EQ(itsServer->GetNumConnections(), 0);
    EXPECT_EQ(itsServer->GetQueuedCount(), 0);
}

TEST_F(TCPProbeServerTest, AtMostTheLimitRunAndTheNextStartsAfterOneEnds) {
    TQ_REQUIRE_TOOL("socat");
    ASSERT_EQ(itsServer->GetConnectionLimit(), 50);
    const UInt16 port = StartListener();
    for (int i = 1; i <= 49; i++) ASSERT_TRUE(Test(port, itsWait, {{"n", std::to_string(i)}}));
    ASSERT_TRUE(Test(port, itsShort));
    ASSERT_TRUE(Test(port, itsWait, {{"n", "51"}}));
    EXPECT_EQ(itsServer->GetNumConnections(), 50);
    EXPECT_EQ(itsServer->GetQueuedCount(), 1);
    EXPECT_TRUE(PollUntil([&] { return Established(port) == 50; }, 10000)) << Established(port);
    PollFor(200);
    EXPECT_EQ(Established(port), 50);
    EXPECT_EQ(itsServer->GetQueuedCount(), 1);

    // The short test's idle time-out ends it; the queued test starts on
    // the poll after the one that removed it.
    itsTicks.Set(6 * 60);
    ASSERT_TRUE(PollUntil([&] { return Done() == 1; }));
    EXPECT_EQ(itsResults->itsResults.back().reason, "idle");
    ASSERT_TRUE(PollUntil([&] { return itsServer->GetQueuedCount() == 0; }));
    EXPECT_EQ(itsServer->GetNumConnections(), 50);
    EXPECT_TRUE(PollUntil([&] { return Established(port) == 50; }, 10000));
    EXPECT_LE(Established(port), 50);
}

TEST_F(TCPProbeServerTest, ARunningOrWaitingTestIsNotStartedTwice) {
    TQ_REQUIRE_TOOL("socat");
    const UInt16 port = StartListener(), other = StartListener();
    EXPECT_TRUE(Test(port, itsWait, {{"a", "1"}}));
    EXPECT_TRUE(Test(port, itsWait, {{"a", "1"}}));
    EXPECT_EQ(itsServer->GetNumConnections(), 1);
    // The running test's list has grown its marker and values: it still
    // begins with the device's list.
    ASSERT_TRUE(PollUntil([&] { return Established(port) == 1; }));
    EXPECT_TRUE(Test(port, itsWait, {{"a", "1"}}));
    EXPECT_EQ(itsServer->GetNumConnections(), 1);
    EXPECT_TRUE(Test(other, itsWait, {{"a", "1"}}));
    EXPECT_TRUE(Test(port, itsWait, {{"a", "2"}}));
    EXPECT_EQ(itsServer->GetNumConnections(), 3);

    // Queued tests are compared whole.
    itsServer->SetConnectionLimit(3);
    EXPECT_TRUE(Test(port, itsWait, {{"a", "3"}}));
    EXPECT_TRUE(Test(port, itsWait, {{"a", "3"}}));
    EXPECT_EQ(itsServer->GetQueuedCount(), 1);
}

TEST_F(TCPProbeServerTest, OverAgeTestsCloseWithoutAResultSoonerWhileTwoWait) {
    TQ_REQUIRE_TOOL("socat");
    const UInt16 port = StartListener();
    itsServer->SetConnectionLimit(1);
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(Test(port, itsWait, {{"n", n}}));
    ASSERT_EQ(itsServer->GetQueuedCount(), 2);
    ASSERT_TRUE(PollUntil([&] { return Established(port) == 1; }));

    itsTicks.Set(180 * 60 + 59);
    PollFor(50);
    EXPECT_EQ(itsServer->GetQueuedCount(), 2) << "180 seconds are not over age";
    tqtest::CapturingDebug debug;
    itsTicks.Set(181 * 60);
    ASSERT_TRUE(PollUntil([&] { return itsServer->GetQueuedCount() == 1; }));
    EXPECT_NE(debug.itsText.find("\xA5Terminating TCP Probe:  127.0.0.1"), std::string::npos) << debug.itsText;
    EXPECT_TRUE(itsResults->itsResults.empty());

    // One waits now: the next test runs until 600 seconds have passed.
    itsTicks.Set((181 + 600) * 60);
    PollFor(50);
    EXPECT_EQ(itsServer->GetQueuedCount(), 1);
    itsTicks.Set((181 + 601) * 60);
    ASSERT_TRUE(PollUntil([&] { return itsServer->GetQueuedCount() == 0; }));
    EXPECT_TRUE(itsResults->itsResults.empty());
}

TEST_F(TCPProbeServerTest, AnUpdateAndTheResultCarryTheTestedAddress) {
    TQ_REQUIRE_TOOL("socat");
    const UInt16 port = StartListener();
    ASSERT_TRUE(Test(port, itsTwice));
    ASSERT_TRUE(PollUntil([&] { return Done() == 1; }));
    ASSERT_EQ(itsResults->itsResults.size(), 2u);
    const auto& update = itsResults->itsResults[0];
    const auto& done = itsResults->itsResults[1];
    EXPECT_EQ(update.code, 0x7501);
    EXPECT_FALSE(update.done);
    EXPECT_EQ(update.status, 1);
    EXPECT_EQ(update.reason, "half way");
    EXPECT_EQ(done.code, 0x7500);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.reason, "all done");
    for (const auto& r : itsResults->itsResults) {
        EXPECT_EQ(r.addr, 0x7F000001u);
        EXPECT_EQ(r.port, port);
        EXPECT_EQ(r.type, itsTwice);
    }
    // The closed connection goes.
    EXPECT_TRUE(PollUntil([&] { return itsServer->GetNumConnections() == 0; }));
    EXPECT_EQ(Done(), 1u);
}

TEST_F(TCPProbeServerTest, TheListingShowsRunningAndQueuedTests) {
    TQ_REQUIRE_TOOL("socat");
    const UInt16 port = StartListener();
    itsServer->SetConnectionLimit(1);
    ASSERT_TRUE(Test(port, itsWait, {{"n", "1"}}));
    ASSERT_TRUE(Test(port, itsWait, {{"n", "2"}}));
    ASSERT_TRUE(PollUntil([&] { return Established(port) == 1; }));
    itsTicks.Set(75 * 60);
    PollFor(20);
    tqtest::CapturingDebug debug;
    CNetworkServicesTCP::DebugIP_TCP();
    char running[128];
    snprintf(running, sizeof running, "127.0.0.1         %5u   tq.wait       75    ", unsigned(port));
    EXPECT_EQ(debug.itsText.rfind("=== Existing TCP Probes ===\rAddress           Port#   Script      Secs    State\r", 0), 0u)
        << debug.itsText;
    EXPECT_NE(debug.itsText.find(running), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("(kStreamConnected)\r"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("=== Queued TCP Probes ===\r127.0.0.1  " + std::to_string(port) + "  tq.wait\r"),
              std::string::npos)
        << debug.itsText;
}

}  // namespace
