// A connection's queued output against a plain loopback socket of the
// test's own: however the output is written in pieces and however much is
// queued meanwhile, the peer gets every byte once and in order, and the
// pending count says what is still to go. And its input across turns of
// the main loop: what is already buffered is served whatever the wait saw.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "support/StreamServerPolling.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XWaitSet.h"

namespace {

// Bytes that show a piece out of place or twice.
std::string Numbered(size_t from, size_t size) {
    std::string text;
    for (size_t i = from; text.size() < size; i++) text += std::to_string(i) + ",";
    text.resize(size);
    return text;
}

class OutputTest : public testing::Test {
protected:
    void SetUp() override {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
        Connect();
    }
    // A new connection out to the listener and the peer's end of it.
    void Connect() {
        connection = server->AddConnection("127.0.0.1"_p, port);
        ASSERT_TRUE(Poll([&] { return connection->GetStreamState() == kStreamConnected; }));
        if (peer >= 0) close(peer);
        peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        queued.clear();
        received.clear();
    }
    void TearDown() override {
        if (peer >= 0) close(peer);
        if (listener >= 0) close(listener);
        server->Dispose();
    }
    bool Poll(const std::function<bool()>& done) { return tqtest::PollServerUntil(server, done, 20000); }
    // Whatever the socket holds now; false once the connection has ended.
    bool Take() {
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(peer, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, size_t(n));
                continue;
            }
            return n < 0 && errno == EAGAIN;
        }
    }
    void Queue(const std::string& bytes) {
        connection->WriteBytes(bytes.data(), SInt32(bytes.size()));
        queued += bytes;
    }
    SInt32 Capacity() const { return XGetHandleSize(connection->GetOutputStream()->GetBufferHandle()); }

    CStreamServer* server = New<CStreamServer>(&CStreamServer::IStreamServer);
    CStreamConnection* connection = nullptr;
    int listener = -1;
    UInt16 port = 0;
    int peer = -1;
    std::string queued, received;
};

TEST_F(OutputTest, ALargeReplyGoesOutWholeAndInOrderAndThenTheConnectionCloses) {
    // Three megabytes in one go, more joining while the first is half out;
    // the peer reads all the while.
    Queue(Numbered(0, 3 << 20));
    SInt32 before = connection->AmountOfPendingData();
    EXPECT_EQ(before, 3 << 20);
    server->Poll();
    ASSERT_TRUE(Take());
    // One piece at most went in the poll, and only what went counts as sent.
    EXPECT_GE(connection->AmountOfPendingData(), before - CStreamConnection::kMaxWritePerPoll);
    EXPECT_LT(connection->AmountOfPendingData(), before);
    ASSERT_TRUE(Poll([&] { return Take() && connection->AmountOfPendingData() < (3 << 20) / 2; }));
    SInt32 pending = connection->AmountOfPendingData();
    Queue(Numbered(1000000, 100000));
    EXPECT_EQ(connection->AmountOfPendingData(), pending + 100000);
    connection->OrderlyClose();
    // The rest goes, then the connection ends: the peer reads the close.
    ASSERT_TRUE(Poll([&] { return !Take(); }));
    EXPECT_EQ(received.size(), queued.size());
    EXPECT_TRUE(received == queued);
    ASSERT_TRUE(Poll([&] { return server->GetNumConnections() == 0; }));
}

TEST_F(OutputTest, OutputThatNeverDrainsKeepsBoundedRoom) {
    // Each turn queues a little more than a poll writes, so the output is
    // never empty: the written bytes must still be dropped in time, or the
    // output would hold all 8 MB that pass through it.
    const size_t piece = size_t(CStreamConnection::kMaxWritePerPoll) + 1;
    SInt32 largest = 0;
    for (size_t sent = 0; sent < (8u << 20); sent += piece) {
        Queue(Numbered(sent, piece));
        server->Poll();
        ASSERT_TRUE(Take());
        ASSERT_GT(connection->AmountOfPendingData(), 0);
        largest = std::max(largest, Capacity());
    }
    EXPECT_LT(largest, 4 << 20);
    ASSERT_TRUE(Poll([&] { return Take() && connection->AmountOfPendingData() == 0; }));
    EXPECT_TRUE(received == queued);
    // Once all is out, an open connection keeps no more than a block.
    server->Poll();
    EXPECT_LE(Capacity(), 4096);
}

TEST_F(OutputTest, TheNextConnectionGetsTheBlockOfTheLastButNoneOfItsBytes) {
    Queue(Numbered(0, 200000));
    connection->OrderlyClose();
    ASSERT_TRUE(Poll([&] { return !Take() && server->GetNumConnections() == 0; }));
    ASSERT_TRUE(received == queued);
    Connect();
    // The block came back with its room: filling it again costs no growing.
    EXPECT_GE(Capacity(), 200000);
    EXPECT_EQ(connection->AmountOfPendingData(), 0);
    Queue("short reply");
    connection->OrderlyClose();
    ASSERT_TRUE(Poll([&] { return !Take(); }));
    EXPECT_EQ(received, "short reply");
}

// The segments the socket has received since it was made.
UInt32 SegmentsIn(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    EXPECT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
    return info.tcpi_segs_in;
}

TEST_F(OutputTest, AShortReplyThatEndsTheConnectionArrivesWithItsEndInOneSegment) {
    const UInt32 before = SegmentsIn(peer);
    Queue("a reply of a few bytes");
    connection->OrderlyClose();
    ASSERT_TRUE(Poll([&] { return !Take(); }));
    EXPECT_EQ(received, queued);
    EXPECT_EQ(SegmentsIn(peer) - before, 1u);
}

// poll() that finds nothing ready, whatever is queued.
int NothingReady(pollfd* fds, nfds_t count, int) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    return 0;
}

// Keeps the lines its connections deliver.
class LineServer : public CStreamServer {
public:
    std::vector<std::string> itsLines;
    void ConnectionReceivedLine(CStreamConnection*, char* line) override { itsLines.push_back(line); }

protected:
    ~LineServer() override = default;
};

TEST_F(OutputTest, ARequestAlreadyBufferedIsServedInTheTurnTheWaitFoundTheSocketIdle) {
    LineServer* lines = New<LineServer>(&LineServer::IStreamServer);
    CStreamServer* plain = server;
    server = lines;
    Connect();
    // The server's turn: its wait, then its poll. idle: the wait's poll()
    // finds nothing ready, as when bytes come just after it.
    auto turn = [&](bool idle) {
        XWaitSet::PollFunction before = XWaitSet::SetPollFunction(idle ? NothingReady : nullptr);
        XWaitSet wait(XTickCount(), 60);
        server->AddWaits(wait);
        wait.Wait();
        XWaitSet::SetPollFunction(before);
        server->Poll();
    };
    auto numbered = [](int from, int to) {
        std::vector<std::string> expected;
        for (int i = from; i <= to; i++) expected.push_back("line " + std::to_string(i));
        return expected;
    };
    // More units than one poll delivers: the last stays buffered.
    std::string burst;
    for (int i = 1; i <= 11; i++) burst += "line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(send(peer, burst.data(), burst.size(), 0), ssize_t(burst.size()));
    turn(false);
    ASSERT_EQ(lines->itsLines, numbered(1, 10));

    // The wait saw nothing on the socket: the buffered line is served in
    // this turn, and the one sent since is not read until a wait sees it.
    ASSERT_EQ(send(peer, "line 12\r\n", 9, 0), 9);
    turn(true);
    EXPECT_EQ(lines->itsLines, numbered(1, 11));
    turn(false);
    EXPECT_EQ(lines->itsLines, numbered(1, 12));
    lines->Dispose();
    server = plain;
}

}  // namespace
