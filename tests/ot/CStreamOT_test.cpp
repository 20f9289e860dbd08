// The Open Transport TCP stream over the stand-in, against plain kernel
// sockets on loopback: connecting by address and by name, refusal, the
// listener pool handing calls to waiting streams, buffered output and
// the bound on it, orderly release, and the name look-ups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "CStreamOT.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using tqtest::CapturingDebug;

// Runs the check until it holds or three seconds pass.
bool Eventually(const std::function<bool()>& check) {
    // The check runs up to 3000 times with a millisecond between, and once more at the end. Many
    // checks also give the stream its turn to work, so they must stand being called repeatedly.
    for (int i = 0; i < 3000; ++i) {
        if (check()) return true;
        usleep(1000);
    }
    return check();
}

// Gives -1 when no connection comes within three seconds, so a failure ends the test instead of
// blocking it in accept.
int AcceptSoon(int listener) {
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, 3000) <= 0) return -1;
    return accept(listener, nullptr, nullptr);
}

// Returns what has arrived once there is enough of it, or on end of file, an error or three
// seconds of silence. The result can be shorter or longer than asked for, and is empty if no byte
// came.
std::string ReadSome(int fd, size_t want) {
    std::string got;
    while (got.size() < want) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) break;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

std::string ReadStream(CStreamOT* s, size_t want) {
    std::string got;
    Eventually([&] {
        char buf[256];
        // The length goes in as the room in the buffer and comes back as the bytes read, so it is
        // set again on each turn. Finding nothing to read is not an error; the length is then 0.
        SInt32 len = sizeof(buf);
        EXPECT_EQ(s->Read(buf, &len), 0);
        got.append(buf, size_t(len));
        return got.size() >= want;
    });
    return got;
}

// Owns one stream and gives it up in the destructor, also when an ASSERT leaves the test early. It
// must not be copied: both copies would hold the same pointer and dispose of it twice.
struct Stream {
    CStreamOT* s = static_cast<CStreamOT*>(New<CStreamOT>([](CStreamOT* o) { o->Init(); }));
    ~Stream() { CObject::ForgetCObject(&s); }
};

TEST(CStreamOT, ConnectsOutAndExchangesData) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        UInt16 port = 0;
        int listener = tqtest::ListenLoopbackTcp(&port);
        ASSERT_GE(listener, 0);
        {
            Stream out;
            // A result of 0 only means that the attempt has started; whether it succeeds shows
            // later in Connected or Disconnected. TRUE connects out, while the listening tests
            // pass FALSE and an empty host.
            ASSERT_EQ(out.s->Connect(host, port, TRUE, 0), 0);
            // The kernel completes the connection before the accept.
            ASSERT_TRUE(Eventually([&] { return out.s->Connected(); }));
            int peer = AcceptSoon(listener);
            ASSERT_GE(peer, 0);
            EXPECT_TRUE(out.s->OnceConnected());
            EXPECT_FALSE(out.s->Disconnected());
            EXPECT_EQ(out.s->RemoteAddr(), 0x7F000001u);
            EXPECT_EQ(out.s->RemotePort(), port);
            EXPECT_EQ(out.s->LocalAddr(), 0x7F000001u);
            EXPECT_NE(out.s->LocalPort(), 0);
            unsigned char state[256];
            out.s->GetTCPState(state);
            EXPECT_EQ(tqtest::P(state), "T_DATAXFER");

            ASSERT_EQ(out.s->Write("hello", 5, TRUE), 0);
            EXPECT_EQ(ReadSome(peer, 5), "hello");
            ASSERT_EQ(write(peer, "world", 5), 5);
            EXPECT_EQ(ReadStream(out.s, 5), "world");

            // The peer's orderly release ends the stream after its data.
            ASSERT_EQ(write(peer, "bye", 3), 3);
            // Closes only the peer's sending side. The peer can still read, which the check for
            // our own release further down needs.
            shutdown(peer, SHUT_WR);
            EXPECT_EQ(ReadStream(out.s, 3), "bye");
            EXPECT_TRUE(Eventually([&] { return out.s->Disconnected(); }));
            EXPECT_FALSE(out.s->Connected());
            // OnceConnected stays true after the end, and a Result of 0 marks an orderly release.
            // Together they tell it from a connection that never came about.
            EXPECT_TRUE(out.s->OnceConnected());
            EXPECT_EQ(out.s->Result(), 0);
            // Our side of the release reaches the peer.
            EXPECT_EQ(ReadSome(peer, 1), "");
            close(peer);
        }
        close(listener);
    }
    // Both streams were disposed at the end of their inner blocks, so a provider still open here
    // would be a leak.
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

TEST(CStreamOT, RefusedAndUnknownHostsEndDisconnected) {
    Stream refused;
    ASSERT_EQ(refused.s->Connect("127.0.0.1", tqtest::FreeTcpPort(), TRUE, 0), 0);
    EXPECT_TRUE(Eventually([&] { return refused.s->Disconnected(); }));
    EXPECT_FALSE(refused.s->Connected());
    EXPECT_FALSE(refused.s->OnceConnected());
    // A refusal shows the system's error number negated, while a failed name look-up below gives
    // an Open Transport code.
    EXPECT_EQ(refused.s->Result(), -ECONNREFUSED);

    Stream unknown;
    // The .invalid domain is reserved and never resolves, so the look-up has to fail on a working
    // network too.
    ASSERT_EQ(unknown.s->Connect("no-such-host.invalid", 80, TRUE, 0), 0);
    EXPECT_TRUE(Eventually([&] { return unknown.s->Disconnected(); }));
    EXPECT_EQ(unknown.s->Result(), kOTBadNameErr);
}

// The first stream to listen on a port becomes its listener and takes no call for itself. Streams
// that join later on the same port wait in its pool and are handed the calls.
TEST(CStreamOT, ListenerHandsCallsToWaitingStreams) {
    const UInt16 port = tqtest::FreeTcpPort();
    Stream listener, first, second;
    ASSERT_EQ(listener.s->Connect("", port, FALSE, 0), 0);
    ASSERT_EQ(first.s->Connect("", port, FALSE, 0), 0);
    ASSERT_EQ(second.s->Connect("", port, FALSE, 0), 0);
    EXPECT_TRUE(listener.s->IsListener());
    EXPECT_FALSE(first.s->IsListener());
    EXPECT_FALSE(CStreamOT::MyIsNewListenStream(port));

    int a = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(Eventually([&] { return first.s->Connected() || second.s->Connected(); }));
    // Which of the two waiting streams gets the first call is left open, so the roles are assigned
    // by looking at who is connected.
    CStreamOT* served = first.s->Connected() ? first.s : second.s;
    CStreamOT* waiting = served == first.s ? second.s : first.s;
    EXPECT_FALSE(waiting->Connected());
    ASSERT_EQ(write(a, "ping", 4), 4);
    EXPECT_EQ(ReadStream(served, 4), "ping");
    ASSERT_EQ(served->Write("pong", 4, TRUE), 0);
    EXPECT_EQ(ReadSome(a, 4), "pong");

    int b = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(Eventually([&] { return waiting->Connected(); }));
    EXPECT_EQ(served->RemoteAddr(), 0x7F000001u);
    EXPECT_EQ(waiting->LocalPort(), port);

    // Nobody waits any more: the third call is refused, not left hanging.
    int c = tqtest::ConnectLoopbackTcp(port);
    ASSERT_GE(c, 0);
    // Asking the listener for its state gives it the chance to deal with the third call; the
    // answer itself is not used. The loop ends when the socket turns readable, which a close or a
    // reset also causes.
    Eventually([&] {
        listener.s->Disconnected();
        pollfd p = {c, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    });
    char byte;
    // Either 0 for a close or -1 for a reset will do, but no data may come.
    EXPECT_LE(read(c, &byte, 1), 0);
    // Refusing a call leaves the listener listening, so it is neither connected nor disconnected.
    EXPECT_FALSE(listener.s->Connected());
    EXPECT_FALSE(listener.s->Disconnected());

    // A stream that disconnects says goodbye in order.
    served->Disconnect();
    EXPECT_EQ(ReadSome(a, 1), "");
    EXPECT_TRUE(served->Disconnected());
    close(a);
    close(b);
    close(c);
}

TEST(CStreamOT, ListenerPoolHoldsTwentyStreams) {
    const UInt16 port = tqtest::FreeTcpPort();
    // The vector gets its full size at once, so no stream is ever moved to new storage, which
    // would copy it.
    std::vector<Stream> streams(CStreamOT::kListenPoolSize);
    for (Stream& st : streams) ASSERT_EQ(st.s->Connect("", port, FALSE, 0), 0);
    Stream extra;
    EXPECT_EQ(extra.s->Connect("", port, FALSE, 0), kOTBadQLenErr);
    EXPECT_TRUE(extra.s->Disconnected());
    // Frees a place held by a waiting stream. The first one is the listener, so the port keeps it,
    // and the stream that takes the place only joins the pool.
    CObject::ForgetCObject(&streams[3].s);
    Stream again;
    EXPECT_EQ(again.s->Connect("", port, FALSE, 0), 0);
    EXPECT_FALSE(again.s->IsListener());
}

TEST(CStreamOT, OutputThePeerDoesNotTakeWaitsAndIsBounded) {
    UInt16 port = 0;
    int listener = tqtest::ListenLoopbackTcp(&port, 4096);
    ASSERT_GE(listener, 0);
    Stream out;
    ASSERT_EQ(out.s->Connect("127.0.0.1", port, TRUE, 0), 0);
    ASSERT_TRUE(Eventually([&] { return out.s->Connected(); }));
    int peer = AcceptSoon(listener);
    ASSERT_GE(peer, 0);
    // Write until the kernel takes no more and the stream holds the rest.
    std::string sent;
    // The limit of 4000000 bytes ends the loop if the kernel keeps taking everything; the check
    // after it then fails. The letter changes with each chunk, so lost or swapped chunks would
    // show in the comparison.
    for (int i = 0; sent.size() < 4000000 && !out.s->IsWriting(); ++i) {
        std::string chunk(1000, char('a' + i % 26));
        ASSERT_EQ(out.s->Write(chunk.data(), SInt32(chunk.size()), TRUE), 0);
        sent += chunk;
    }
    ASSERT_TRUE(out.s->IsWriting());
    EXPECT_FALSE(out.s->CanWrite());
    // Read on the peer while the stream keeps sending what it holds.
    std::string got;
    Eventually([&] {
        // Called for its effect, with the answer dropped: it gives the stream its turn to pass on
        // held output.
        out.s->IsWriting();
        char buf[8192];
        ssize_t n = recv(peer, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) got.append(buf, size_t(n));
        return got.size() >= sent.size();
    });
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
    EXPECT_FALSE(out.s->IsWriting());
    EXPECT_TRUE(out.s->CanWrite());

    // A peer that never reads: past 65534 bytes held the connection goes.
    CapturingDebug debug;
    SInt16 result = 0;
    for (int i = 0; i < 5000 && result == 0; ++i) {
        std::string chunk(4000, 'z');
        result = out.s->Write(chunk.data(), SInt32(chunk.size()), TRUE);
    }
    // The Write that goes over the bound reports the error itself, and Result still holds it after
    // the stream has disconnected.
    EXPECT_EQ(result, kOTFlowErr);
    EXPECT_TRUE(out.s->Disconnected());
    EXPECT_EQ(out.s->Result(), kOTFlowErr);
    EXPECT_NE(debug.itsText.find("peer not reading"), std::string::npos);
    close(peer);
    close(listener);
}

TEST(CStreamOT, ResolvesNamesBothWays) {
    Stream st;
    UInt32 address = 0;
    EXPECT_EQ(st.s->Resolve("localhost", &address), 0);
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(st.s->Resolve("10.1.2.3", &address), 0);
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(st.s->Resolve("no-such-host.invalid", &address), kOTBadNameErr);
    char name[256];
    EXPECT_EQ(st.s->CanonicalName(0x7F000001, name), 0);
    EXPECT_EQ(std::string(name), "localhost");
    // The stream is still alive here, so the look-ups must have closed whatever they opened.
    EXPECT_EQ(OTCountOpenProviders(), 0);
}

}  // namespace
