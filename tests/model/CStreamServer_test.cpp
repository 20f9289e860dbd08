// Stream servers and connections on loopback, with plain BSD sockets as
// the clients: the listener pool, the access list, line delivery, idle
// notifications on a replaceable clock, chunks, closing, the settings
// broadcast and the listen error messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CList.h"
#include "CInternetDispatcher.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "TestPeers.h"
#include "support/StreamServerPolling.h"
#include "TestSupport.h"
#include "UString.h"
#include "XDateTime.h"
#include "XSocketUtils.h"
#include "XWaitSet.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

constexpr UInt32 kLoopback = 0x7F000001;

// The hooks as a list of events ("accepted", "line:abc", ...).
class TestServer : public CStreamServer {
public:
    // Kept in the order the hooks ran, so a test can compare the whole sequence as well as count
    // or look up one event.
    std::vector<std::string> itsEvents;
    SInt32 itsSettingsBroadcasts = 0;

    void ConnectionAccepted(CStreamConnection*) override { itsEvents.push_back("accepted"); }
    void ConnectionConnected(CStreamConnection*) override { itsEvents.push_back("connected"); }
    void ConnectionFailure(CStreamConnection*) override { itsEvents.push_back("failure"); }
    // Answers a line when set.
    std::function<void(CStreamConnection*, const std::string&)> itsReply;

    // The line is recorded before itsReply runs, so the event is in the list even when the reply
    // closes the connection.
    void ConnectionReceivedLine(CStreamConnection* c, char* line) override {
        itsEvents.push_back(std::string("line:") + line);
        if (itsReply) itsReply(c, line);
    }
    void ConnectionDisconnected(CStreamConnection*) override { itsEvents.push_back("disconnected"); }
    void ConnectionIdle(CStreamConnection*) override { itsEvents.push_back("idle"); }
    // The base class is called after recording, so the server's own handling of a refusal still
    // takes place under test.
    void ConnectionDenied(CStreamConnection* c) override {
        itsEvents.push_back("denied");
        CStreamServer::ConnectionDenied(c);
    }
    // Counts one reason and passes every broadcast on unchanged, so dependents of the server see
    // what they would without the override.
    void BroadcastChange(SInt32 reason, void* info) override {
        if (reason == kServerSettingsChanged) itsSettingsBroadcasts++;
        CStreamServer::BroadcastChange(reason, info);
    }
    // The connection list is numbered from 1, hence the loop from 1 through GetNumConnections().
    // Listeners stand in the same list as sessions, so the state is what tells them apart.
    SInt32 CountIn(StreamConnState state) {
        SInt32 n = 0;
        for (SInt32 i = 1; i <= GetNumConnections(); i++)
            if (static_cast<CStreamConnection*>(itsConnections->NthItem(i))->GetStreamState() == state) n++;
        return n;
    }
    // Takes a position from 1. After StartSession the tests find the connected session at position
    // 2.
    CStreamConnection* Nth(SInt32 i) { return static_cast<CStreamConnection*>(itsConnections->NthItem(i)); }
    // Matches the whole event text. An event stays in the list once recorded, so a test that needs
    // to see it happen a second time has to clear itsEvents first.
    Boolean Saw(const std::string& event) const {
        for (const std::string& e : itsEvents)
            if (e == event) return TRUE;
        return FALSE;
    }
    void AllowEveryone() {
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        // A new list already holds an entry refusing *.*.*.*, as the XML in
        // SetupListenerBroadcastsOnlyChanges shows. It is removed here so that the allow entry
        // stands alone.
        list->EmptyContents();
        list->AddPermission(kAllow, "*.*.*.*"_p);
        // The server copies the entries into its own list, so the temporary one still belongs to
        // this method and is released on the next line.
        itsAccessList->CopyAccessList(list);
        CObject::ForgetCObject(&list);
    }

protected:
    // Being protected, it rules out a TestServer on the stack or a plain delete from a test;
    // ServerFixture ends the object through Dispose() instead.
    ~TestServer() override = default;
};

// Owns the server for one scope. Whatever the server uses while it is being disposed, such as a
// replaced clock or a dispatcher, must outlive the fixture.
struct ServerFixture {
    TestServer* server = New<TestServer>(&TestServer::IStreamServer);
    ~ServerFixture() { server->Dispose(); }
    // A server open to everyone with one session ready, and its client.
    int StartSession() {
        server->AllowEveryone();
        // Two is the least that gives a session: with a single listener each client is closed at
        // once, as WithOneListenerEveryClientIsClosedAtOnce shows.
        server->SetListenerCount(2);
        UInt16 port = tqtest::FreeTcpPort();
        server->StartListening(port);
        int client = tqtest::ConnectLoopbackTcp(port);
        // The client's connect succeeds in the kernel before the server has accepted it; the
        // session appears through polling. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(PollUntil([&] { return server->CountIn(kStreamConnected) == 1; }));
        return client;
    }
    // Server and client share one thread, so the server makes progress only while it is polled.
    // The condition must therefore not block.
    bool PollUntil(const std::function<bool()>& done, int ms = 5000) {
        return tqtest::PollServerUntil(server, done, ms);
    }
};

int Connect(UInt16 port) { return tqtest::ConnectLoopbackTcp(port); }

// Everything the socket gives until it closes (or the time runs out).
std::string ReadToClose(int fd, ServerFixture& f) {
    std::string text;
    char buf[256];
    f.PollUntil([&] {
        // MSG_DONTWAIT keeps recv from blocking the thread that also has to poll the server. With
        // no data yet it gives -1 and polling goes on; 0 means that the server closed its side and
        // ends the loop.
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) text.append(buf, size_t(n));
        return n == 0;
    });
    return text;
}

// One wait of a main loop that sleeps only on what the server names (10 s
// at most): the ticks the set lets it sleep, and with sleep the number of
// descriptors that were ready when it woke.
struct Turn {
    UInt32 ticks;
    // Stays 0 when WaitOnServer was told not to sleep.
    int ready;
};
// In ticks of a sixtieth of a second: 600 / 60 = 10 seconds.
constexpr UInt32 kLongestWait = 600;
Turn WaitOnServer(CStreamServer* server, bool sleep = true) {
    // A new set for each call, starting at the present tick count with the longest wait as its
    // limit. AddWaits then lets the server bring that down and name its descriptors.
    XWaitSet wait(XTickCount(), kLongestWait);
    server->AddWaits(wait);
    // The ticks are read before the sleep, so they tell what the server asked for and not how long
    // the wait really took.
    Turn turn{wait.GetWaitTicks(), 0};
    if (sleep) turn.ready = wait.Wait();
    return turn;
}

// Formats each log line as the kind, a space and the text, and keeps it. The base class is not
// called, so the line goes nowhere else.
class RecordingDispatcher : public CInternetDispatcher {
public:
    std::vector<std::string> itsLines;
    void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) override {
        Str255 text;
        UString::VPrintf(text, format, args);
        itsLines.push_back(P(kind) + " " + P(text));
    }
};

TEST(CStreamServer, ListenerPoolServesABurstOfMoreClientsThanListeners) {
    ServerFixture f;
    f.server->AllowEveryone();
    f.server->SetListenerCount(6);
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    // Each ready listener counts as a connection, so the pool size shows in GetNumConnections()
    // before any client has come.
    ASSERT_EQ(f.server->GetNumConnections(), 6);
    EXPECT_TRUE(f.server->IsListening());
    // Closing directly after the write makes the test depend on OrderlyClose sending what is
    // queued first; otherwise clients would read less than the full reply.
    f.server->itsReply = [](CStreamConnection* c, const std::string& line) {
        c->WriteStr(MakeP("re:" + line + "\r\n").data());
        c->OrderlyClose();
    };
    auto count = [&](const std::string& event) {
        return std::count(f.server->itsEvents.begin(), f.server->itsEvents.end(), event);
    };

    // Twenty clients, four times the ready listeners, each with its line
    // sent before the server polls.
    std::vector<int> clients;
    // The connects and sends succeed though the server has not polled: the kernel completes the
    // handshakes and holds the bytes until the connections are accepted.
    for (int i = 0; i < 20; i++) {
        clients.push_back(Connect(port));
        ASSERT_GE(clients.back(), 0);
        ASSERT_EQ(send(clients.back(), "hi\r\n", 4, 0), 4);
    }
    // One poll takes in the whole burst, a round of the ready listeners
    // after another, and ends with the pool full again.
    f.server->Poll();
    // Twenty clients against a pool of six cannot be taken in by one round, so this count after a
    // single Poll() shows that the pool is refilled and used again within that poll.
    EXPECT_EQ(count("accepted"), 20);
    EXPECT_EQ(f.server->CountIn(kStreamListening), 6);
    ASSERT_TRUE(f.PollUntil([&] {
        // Sits inside the condition so that the pool is checked after every poll on the way, not
        // just at the end.
        EXPECT_EQ(f.server->CountIn(kStreamListening), 6) << "a poll ended with the pool short";
        return count("line:hi") == 20;
    }));
    // None was closed unanswered.
    for (int c : clients) {
        EXPECT_EQ(ReadToClose(c, f), "re:hi\r\n");
        close(c);
    }
    // The twenty sessions leave the list once closed, and what remains is the six listeners.
    ASSERT_TRUE(f.PollUntil([&] { return f.server->GetNumConnections() == 6; }));
    EXPECT_EQ(count("accepted"), 20);

    // StopListening ends sessions too.
    int late = Connect(port);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountIn(kStreamConnected) == 1; }));
    f.server->StopListening();
    EXPECT_EQ(f.server->GetNumConnections(), 0);
    EXPECT_FALSE(f.server->IsListening());
    char byte;
    // A blocking recv is enough here with no further poll: StopListening has already closed the
    // server's end, so the client reads the end of the stream.
    EXPECT_EQ(recv(late, &byte, 1, 0), 0);
    close(late);
}

TEST(CStreamServer, WithOneListenerEveryClientIsClosedAtOnce) {
    ServerFixture f;
    f.server->AllowEveryone();
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    // SetListenerCount was not called, so this also pins the default pool size of one.
    ASSERT_EQ(f.server->GetNumConnections(), 1);
    for (int i = 0; i < 2; i++) {
        int c = Connect(port);
        EXPECT_EQ(ReadToClose(c, f), "");
        close(c);
    }
    EXPECT_FALSE(f.server->Saw("accepted"));
    // The listener is there again after both clients were closed, so the server goes on answering
    // on the port.
    EXPECT_EQ(f.server->CountIn(kStreamListening), 1);
}

TEST(CStreamServer, RefusedClientsGetTheTextAndAnEventLine) {
    // Declared before the fixture, so it is destroyed after the server and the global pointer
    // stays valid while the server logs.
    RecordingDispatcher dispatcher;
    gInternetDispatcher = &dispatcher;
    ServerFixture f;  // a new server refuses everyone
    f.server->SetListenerCount(2);
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    int c = Connect(port);
    EXPECT_EQ(ReadToClose(c, f), "Access Denied.\r\n");
    close(c);
    // Cleared before the ASSERT below, which may leave the test early; the global would otherwise
    // point at a dispatcher that has gone out of scope.
    gInternetDispatcher = nullptr;
    EXPECT_TRUE(f.server->Saw("denied"));
    EXPECT_FALSE(f.server->Saw("accepted"));
    ASSERT_EQ(dispatcher.itsLines.size(), 1u);
    // The leading asterisks are the kind, which RecordingDispatcher puts in front of the formatted
    // text.
    EXPECT_EQ(dispatcher.itsLines[0], "**** 127.0.0.1 denied access to tcp server.");
    // A refused client still used up its listener, which is replaced.
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountIn(kStreamListening) == 2; }));
}

TEST(CStreamServer, IncompleteLinesAreNotDeliveredWhenThePeerCloses) {
    ServerFixture f;
    f.server->AllowEveryone();
    f.server->SetListenerCount(2);
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    int c = Connect(port);
    // 13 bytes: two complete lines of 5 bytes each, then "thr" with no line end.
    send(c, "one\r\ntwo\r\nthr", 13, 0);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("line:two"); }));
    close(c);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("disconnected"); }));
    // Comparing the whole list shows both the order and that "thr" left no event between the last
    // line and the disconnect.
    EXPECT_EQ(f.server->itsEvents, (std::vector<std::string>{"accepted", "line:one", "line:two", "disconnected"}));
}

TEST(CStreamServer, APeerThatEndsItsInputStillGetsTheReplyUnderWay) {
    const std::string big = [] {
        std::string text;
        // Counts upward ("0,1,2,...") so the text hardly repeats itself, and a piece lost or out
        // of place changes the comparison.
        for (int i = 0; text.size() < 300000; i++) text += std::to_string(i) + ",";
        return text;
    }();
    struct Case {
        const char* request;
        std::string reply;  // what the peer reads before the close
    } cases[] = {
        {"big", big},           // many polls' worth, the connection closing
        {"queued", "answer\n"},  // queued, the connection left open
        {"none", ""},           // nothing to send: the end is the disconnect
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // A new server for each case, so that "disconnected" from the case before cannot satisfy
        // the check at the end.
        ServerFixture f;
        f.server->itsReply = [&](CStreamConnection* connection, const std::string& line) {
            if (line == "big") {
                connection->WriteBytes(big.data(), SInt32(big.size()));
                connection->OrderlyClose();
            } else if (line == "queued") {
                connection->WriteStr("answer\n"_p);
            }
        };
        int client = f.StartSession();
        std::string request = std::string(c.request) + "\r\n";
        send(client, request.data(), request.size(), 0);
        // Ends the client's sending side while it can still read. The server sees the end of input
        // with the reply still to be sent, which is the situation under test.
        shutdown(client, SHUT_WR);
        std::string text;
        std::vector<char> buffer(65536);
        ASSERT_TRUE(f.PollUntil([&] {
            ssize_t n = recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) text.append(buffer.data(), size_t(n));
            return n == 0;
        }));
        // The sizes are compared on their own so that a failure reports two numbers; the full
        // comparison below goes through EXPECT_TRUE and does not print 300,000 characters.
        EXPECT_EQ(text.size(), c.reply.size());
        EXPECT_TRUE(text == c.reply);
        EXPECT_TRUE(f.PollUntil([&] { return f.server->Saw("disconnected"); }));
        close(client);
    }
}

// A tick clock the test moves by hand.
UInt64 gFakeNanoseconds = 1;
UInt64 FakeClock() { return gFakeNanoseconds; }
// One tick is 1/60 s. The division cuts off the fraction, and the added nanosecond makes up for
// it: one tick gives 16,666,666 + 1 ns, just over the exact 16,666,666.67. The cast comes first
// because the product does not fit in 32 bits.
void AdvanceTicks(UInt32 ticks) { gFakeNanoseconds += UInt64(ticks) * 1000000000ull / 60 + 1; }

TEST(CStreamServer, IdleNotificationsRepeatAndActivityResetsThem) {
    // The clock is set before the server exists and put back after the inner block has disposed of
    // it, so the server never sees time jump between two clocks.
    XTickClock previous = XSetTickClock(FakeClock);
    {
        ServerFixture f;
        int c = f.StartSession();
        CStreamConnection* session = f.server->Nth(2);
        session->SetIdleTicks(7200);
        auto idles = [&] {
            SInt32 n = 0;
            for (const std::string& e : f.server->itsEvents) n += e == "idle";
            return n;
        };
        f.server->Poll();
        EXPECT_EQ(idles(), 0);
        for (int round = 1; round <= 3; round++) {
            // 7201 is one tick past the 7200 set above. The second poll happens at the same
            // instant and must add nothing, so each round brings exactly one notification.
            AdvanceTicks(7201);
            f.server->Poll();
            f.server->Poll();
            EXPECT_EQ(idles(), round);
        }
        // Traffic resets the count; the next notification comes a full
        // period later.
        send(c, "x\n", 2, 0);
        ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("line:x"); }));
        // 7000 ticks after the traffic is still under 7200, so the count stays at 3. The further
        // 300 make 7300, and the fourth notification comes.
        AdvanceTicks(7000);
        f.server->Poll();
        EXPECT_EQ(idles(), 3);
        AdvanceTicks(300);
        f.server->Poll();
        EXPECT_EQ(idles(), 4);
        close(c);
    }
    XSetTickClock(previous);
}

TEST(CStreamServer, OutgoingConnectionsTimeOut) {
    XTickClock previous = XSetTickClock(FakeClock);
    {
        // A listener that never accepts, its queue filled: further
        // connects stay in progress.
        int holder = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        // The smallest backlog, so that the few connects below are enough to fill it.
        listen(holder, 0);
        socklen_t len = sizeof(sa);
        // The port was left 0 for the kernel to choose; the chosen one is read back here, for the
        // fillers and for the server's own connection.
        getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len);
        UInt16 port = ntohs(sa.sin_port);
        std::vector<int> fillers;
        for (int i = 0; i < 4; i++) {
            // Non-blocking, because a connect to a full queue would otherwise hold up the test.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
            fillers.push_back(fd);
        }
        ServerFixture f;
        CStreamConnection* out = f.server->AddConnection("127.0.0.1"_p, port);
        // Repeated polling must leave the connection as it is while the clock stands still; the
        // timeout comes from the clock alone, not from the number of polls.
        for (int i = 0; i < 20; i++) f.server->Poll();
        ASSERT_EQ(out->GetStreamState(), kStreamConnecting);
        // No idle time was set on this connection, so it is its default limit that has run out by
        // 7201 ticks.
        AdvanceTicks(7201);
        f.server->Poll();
        EXPECT_TRUE(f.server->Saw("failure"));
        EXPECT_FALSE(f.server->Saw("connected"));
        // The failure is reported in one poll, and the list is checked for removal after another.
        f.server->Poll();
        EXPECT_EQ(f.server->GetNumConnections(), 0);
        for (int fd : fillers) close(fd);
        close(holder);
    }
    XSetTickClock(previous);
}

TEST(CStreamServer, ChunksAndLineModes) {
    ServerFixture f;
    int c = f.StartSession();
    CStreamConnection* session = f.server->Nth(2);
    std::string received;
    struct DataWatcher : CCollaborator {
        std::string* out;
        void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
            // The connection may report other changes too, whose info need not be a
            // ReceivedDataInfo, so the reason is checked before the cast.
            if (reason != streamConnectionReceivedData) return;
            ReceivedDataInfo* d = static_cast<ReceivedDataInfo*>(info);
            out->append(static_cast<char*>(d->data), size_t(d->length));
        }
    };
    DataWatcher* watcher = New<DataWatcher>(&DataWatcher::ICollaborator);
    // Must be set before any data is polled in, since ProviderChanged writes through it without a
    // check. The string has to outlive the watcher.
    watcher->out = &received;
    watcher->DependUpon(session);

    // Together with the request for 16384 below, this fixes the upper limit of a chunk; 0 is
    // refused as well.
    EXPECT_XTHROW(session->RequestChunk(16385), kErrParam);
    EXPECT_XTHROW(session->RequestChunk(0), kErrParam);
    session->RequestChunk(16384);
    std::string body(16384, 'b');
    send(c, body.data(), body.size(), 0);
    // Sent right behind the chunk to show that line delivery resumes by itself after exactly 16384
    // bytes. If the chunk ran over, the line would lose its beginning.
    send(c, "after\n", 6, 0);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("line:after"); }));
    // The watcher got the chunk and none of the "after" line, so data and lines go separate ways.
    EXPECT_EQ(received, body);
    watcher->Dispose();
    close(c);
}

TEST(CStreamServer, OutgoingConnectionsAndClosing) {
    ServerFixture f;
    // A plain listener to connect to, and a port nobody listens on.
    UInt16 port = 0;
    int listener = tqtest::ListenLoopbackTcp(&port);

    CStreamConnection* out = f.server->AddConnection("127.0.0.1"_p, port);
    EXPECT_EQ(out->GetStreamState(), kStreamConnecting);
    out->OrderlyClose();  // nothing while connecting
    EXPECT_EQ(out->GetStreamState(), kStreamConnecting);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("connected"); }));
    // Does not block: the "connected" event means that the handshake is done and the connection
    // waits in the listener's queue.
    int peer = accept(listener, nullptr, nullptr);
    out->WriteStr("QUIT\r\n"_p);
    // Unlike the call made while connecting, this one takes effect: the peer reads the queued QUIT
    // line first and then the end of the stream.
    out->OrderlyClose();
    std::string text;
    char buf[64];
    ASSERT_TRUE(f.PollUntil([&] {
        ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) text.append(buf, size_t(n));
        return n == 0;
    }));
    EXPECT_EQ(text, "QUIT\r\n");
    close(peer);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->GetNumConnections() == 0; }));

    // With the listener gone the port refuses connections, which gives the failure case.
    close(listener);
    // The first half left "connected" in the list, and the last check would find it.
    f.server->itsEvents.clear();
    f.server->AddConnection("127.0.0.1"_p, port);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->Saw("failure"); }));
    ASSERT_TRUE(f.PollUntil([&] { return f.server->GetNumConnections() == 0; }));
    EXPECT_FALSE(f.server->Saw("connected"));
}

TEST(CStreamServer, TheLoopSleepsOnTheConnectionsAndWakesWhenOneHasWork) {
    ServerFixture f;
    f.server->AllowEveryone();
    f.server->SetListenerCount(2);
    UInt16 port = tqtest::FreeTcpPort();
    f.server->StartListening(port);
    auto lines = [&] {
        SInt32 n = 0;
        // Searching backward from position 0 can match at the start alone, so this is a test for
        // the prefix.
        for (const std::string& e : f.server->itsEvents) n += e.rfind("line:", 0) == 0;
        return n;
    };
    // Nothing to do: the whole wait.
    EXPECT_EQ(WaitOnServer(f.server, false).ticks, kLongestWait);

    // A client's connect wakes the loop through the listening descriptor.
    int c = Connect(port);
    EXPECT_GE(WaitOnServer(f.server).ready, 1);
    f.server->Poll();
    ASSERT_EQ(f.server->CountIn(kStreamConnected), 1);
    CStreamConnection* session = nullptr;
    // Looks the session up by state and not by position, since the listeners share the list.
    for (SInt32 i = 1; i <= f.server->GetNumConnections(); i++)
        if (f.server->Nth(i)->GetStreamState() == kStreamConnected) session = f.server->Nth(i);
    // Silent: asleep until its idle time comes.
    session->SetIdleTicks(300);
    Turn quiet = WaitOnServer(f.server, false);
    EXPECT_GT(quiet.ticks, 0u);
    // One tick above the idle time leaves room for rounding.
    EXPECT_LE(quiet.ticks, 301u);

    // Its input wakes the loop. One poll delivers ten lines; the five still
    // buffered, which no descriptor shows, are work at once.
    std::string input;
    for (int i = 1; i <= 15; i++) input += "line" + std::to_string(i) + "\r\n";
    // All fifteen lines go out in one send, so the server can have more buffered than it delivers
    // in a single poll.
    ASSERT_EQ(send(c, input.data(), input.size(), 0), ssize_t(input.size()));
    EXPECT_GE(WaitOnServer(f.server).ready, 1);
    f.server->Poll();
    EXPECT_EQ(lines(), 10);
    // Zero ticks: the five remaining lines were already read from the socket, so waiting on the
    // descriptor could sleep through them.
    EXPECT_EQ(WaitOnServer(f.server, false).ticks, 0u);
    f.server->Poll();
    EXPECT_EQ(lines(), 15);
    EXPECT_GT(WaitOnServer(f.server, false).ticks, 0u);

    // Output queued between polls goes at the next turn.
    session->WriteStr("reply\r\n"_p);
    EXPECT_EQ(WaitOnServer(f.server, false).ticks, 0u);
    f.server->Poll();
    char buf[16] = {0};
    // "reply\r\n" is 7 bytes. The buffer starts zeroed and one byte is held back, so the text is
    // terminated for the string comparison.
    EXPECT_EQ(recv(c, buf, sizeof buf - 1, 0), 7);
    EXPECT_STREQ(buf, "reply\r\n");

    // The client closing wakes the loop; the session is removed in that poll.
    close(c);
    EXPECT_GE(WaitOnServer(f.server).ready, 1);
    f.server->Poll();
    EXPECT_TRUE(f.server->Saw("disconnected"));
    EXPECT_EQ(f.server->CountIn(kStreamConnected), 0);
    // With the session gone its idle time no longer limits the wait, and the listeners set no
    // limit of their own.
    EXPECT_EQ(WaitOnServer(f.server, false).ticks, kLongestWait);

    // An outgoing connection wakes it when the connect completes, and its
    // peer's first line after that.
    UInt16 other = 0;
    int listener = tqtest::ListenLoopbackTcp(&other);
    f.server->AddConnection("127.0.0.1"_p, other);
    EXPECT_GE(WaitOnServer(f.server).ready, 1);
    f.server->Poll();
    EXPECT_TRUE(f.server->Saw("connected"));
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_EQ(send(peer, "220 hello\r\n", 11, 0), 11);
    EXPECT_GE(WaitOnServer(f.server).ready, 1);
    f.server->Poll();
    EXPECT_TRUE(f.server->Saw("line:220 hello"));
    close(peer);
    close(listener);
}

TEST(CStreamServer, SetupListenerBroadcastsOnlyChanges) {
    ServerFixture f;
    UInt16 port = tqtest::FreeTcpPort();
    f.server->SetupListener(TRUE, port, nullptr, FALSE);
    EXPECT_TRUE(f.server->IsListening());
    EXPECT_EQ(f.server->itsSettingsBroadcasts, 1);
    // The same values again: the server compares them with what it has and stays silent.
    f.server->SetupListener(TRUE, port, nullptr, FALSE);
    EXPECT_EQ(f.server->itsSettingsBroadcasts, 1);
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->AddPermission(kAllow, "127.*.*.*"_p);
    f.server->SetupListener(TRUE, port, list, FALSE);
    EXPECT_EQ(f.server->itsSettingsBroadcasts, 2);
    // Two entries: the refusal a new list starts with and the one added here.
    EXPECT_EQ(f.server->GetServerAccessList()->GetNumItems(), 2);
    CObject::ForgetCObject(&list);
    // Passing no list leaves the access list as it was; the XML below still holds both entries.
    f.server->SetupListener(FALSE, port, nullptr, FALSE);
    EXPECT_FALSE(f.server->IsListening());
    EXPECT_EQ(f.server->itsSettingsBroadcasts, 3);

    CHandleStream* xml = CHandleStream::OpenOutputStream(nullptr, 256);
    f.server->SaveSettingsXML(xml);
    // The length comes from Size() because the buffer is not taken to end in a zero byte.
    std::string text(*xml->GetBufferHandle(), size_t(xml->Size()));
    EXPECT_EQ(text, "<server kind=\"\" active=\"false\" port=\"" + std::to_string(port) +
                        "\" secure=\"false\" log=\"\" url=\"\"><accesslist>"
                        "<access allow=\"false\" address=\"*.*.*.*\" user=\"\" readwrite=\"false\"/>"
                        "<access allow=\"true\" address=\"127.*.*.*\" user=\"\" readwrite=\"false\"/>"
                        "</accesslist></server>");
    CObject::ForgetCObject(&xml);
}

TEST(CStreamServer, ListenErrorMessages) {
    // A port above 1023 held by someone else.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The zeroed address stands for every local interface and port 0, so the kernel picks a free
    // port that the server then cannot bind.
    bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    listen(holder, 1);
    socklen_t len = sizeof(sa);
    getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len);
    UInt16 port = ntohs(sa.sin_port);
    {
        tqtest::CapturingDebug debug;
        ServerFixture f;
        f.server->SetListenerCount(3);
        f.server->StartListening(port);
        EXPECT_FALSE(f.server->IsListening());
        EXPECT_EQ(f.server->GetListenError(), EADDRINUSE);
        Str255 message;
        f.server->GetListenErrorMessage(message);
        EXPECT_EQ(P(message), "Another process on this computer is already using port " + std::to_string(port) + ".");
        // The retry is visible only in the debug text; GetListenError() gives just the last
        // result.
        EXPECT_NE(debug.itsText.find(" Giving up listening on TCP port " + std::to_string(port) + " after 2 attempts."),
                  std::string::npos);
    }
    close(holder);

    // Port 80 without a helper.
    XSocketUtils::SetAuthDaemonPathName("/nonexistent/topowatcherauthd");
    {
        ServerFixture f;
        f.server->StartListening(80);
        // -1 is not an errno value; it marks the missing helper, and the message is chosen
        // accordingly.
        EXPECT_EQ(f.server->GetListenError(), -1);
        Str255 message;
        f.server->GetListenErrorMessage(message);
        EXPECT_EQ(P(message), "No agent available to open privileged ports.");
    }
    // The helper settings are shared by the whole process, so they are wound up here and not left
    // to a fixture.
    XSocketUtils::StopAuthDaemon();
}

}  // namespace
