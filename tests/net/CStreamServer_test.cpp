// The stream server's caps against plain loopback clients from addresses of
// 127/8: how many clients it holds in all and from one address, what
// becomes of one beyond them (closed unheard, one event line a minute),
// and a listening port that runs out of descriptors (a pause, not a spin,
// and one line an episode).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "XDateTime.h"
#include "XWaitSet.h"
#include "support/FakeTicks.h"
#include "support/SocketTestSupport.h"
#include "support/StreamServerPolling.h"

namespace {

// A connection the test logs in as a user of its choice.
class SessionConnection : public CStreamConnection {
public:
    std::string itsUser;  // empty: not logged in
    Boolean IsSession() override { return !itsUser.empty(); }
    void GetSessionUser(unsigned char* user) override { UString::CopyCStringToP(itsUser.c_str(), user, 255); }

protected:
    ~SessionConnection() override = default;
};

// Counts what its hooks hear.
class CapServer : public CStreamServer {
public:
    SInt32 itsAccepted = 0;
    SInt32 itsDisconnected = 0;
    void ConnectionAccepted(CStreamConnection*) override { itsAccepted++; }
    void ConnectionDisconnected(CStreamConnection*) override { itsDisconnected++; }
    CStreamConnection* AllocStreamConnection() override { return new (std::nothrow) SessionConnection; }

protected:
    ~CapServer() override = default;
};

struct CapFixture {
    tqtest::DispatcherInstalled lines;
    CapServer* server = New<CapServer>(&CapServer::IStreamServer);
    UInt16 port = tqtest::FreeTcpPort();
    std::vector<int> clients;

    CapFixture(SInt32 most, SInt32 perAddress) {
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        list->AddPermission(kAllow, "*.*.*.*"_p);
        server->GetServerAccessList()->CopyAccessList(list);
        CObject::ForgetCObject(&list);
        server->SetListenerCount(3);
        server->SetMostClients(most);
        server->SetMostClientsPerAddress(perAddress);
        server->StartListening(port);
    }
    ~CapFixture() {
        for (int fd : clients) close(fd);
        server->Dispose();
    }
    // A client from 127.0.0.n, connected (the kernel completes it).
    int ConnectFrom(int n) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u + UInt32(n));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        clients.push_back(fd);
        return fd;
    }
    bool PollUntil(const std::function<bool()>& done) { return tqtest::PollServerUntil(server, done, 10000); }
    // The server's side of a client.
    SessionConnection* ServerSide(int fd) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len), 0);
        UInt16 port = ntohs(local.sin_port);
        return static_cast<SessionConnection*>(server->FindConnection1(
            [](CObject* o, void* data) -> Boolean {
                auto* c = static_cast<CStreamConnection*>(o);
                return c->WasAccepted() && c->GetRemotePort() == *static_cast<UInt16*>(data);
            },
            &port));
    }
    std::vector<std::string> LinesWith(const std::string& part) {
        std::vector<std::string> found;
        for (const std::string& line : lines.Lines())
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
};

// The server closed the client's connection (end of file or a reset).
bool ClosedByServer(int fd) {
    char byte;
    ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A client connects and the server takes or refuses it; true when kept.
bool Offer(CapFixture& f, int source) {
    SInt32 before = f.server->CountClients();
    int fd = f.ConnectFrom(source);
    EXPECT_TRUE(f.PollUntil([&] { return f.server->CountClients() > before || ClosedByServer(fd); }));
    return f.server->CountClients() > before;
}

}  // namespace

TEST(StreamServerCaps, ClientsBeyondTheCapsAreClosedUnheard) {
    struct Case {
        const char* name;
        SInt32 most, perAddress;
        std::vector<int> sources;
        std::vector<bool> kept;
    } cases[] = {
        {"from one address", 10, 2, {2, 2, 2, 3, 3, 2}, {true, true, false, true, true, false}},
        {"in all", 3, 3, {2, 3, 4, 5, 2}, {true, true, true, false, false}},
        {"both", 4, 2, {2, 2, 2, 3, 4, 5}, {true, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        tqtest::FakeTicks ticks(500);
        CapFixture f(c.most, c.perAddress);
        SInt32 kept = 0, refused = 0;
        int firstRefused = 0, lastRefused = 0;
        for (size_t i = 0; i < c.sources.size(); i++) {
            EXPECT_EQ(Offer(f, c.sources[i]), c.kept[i]) << c.name << ", client " << i + 1;
            if (c.kept[i]) {
                kept++;
            } else {
                if (refused++ == 0) firstRefused = c.sources[i];
                lastRefused = c.sources[i];
            }
        }
        // Refused clients reach no hook; the kept ones are held.
        EXPECT_EQ(f.server->itsAccepted, kept) << c.name;
        EXPECT_EQ(f.server->itsDisconnected, 0) << c.name;
        EXPECT_EQ(f.server->CountClients(), kept) << c.name;
        // One line for the first refusal; the rest are told a minute on.
        std::string port = std::to_string(f.port);
        EXPECT_EQ(f.LinesWith("refused"),
                  std::vector<std::string>{"****|The tcp server on port " + port +
                                           " refused 1 client(s): too many connections (the last from 127.0.0." +
                                           std::to_string(firstRefused) + ")."})
            << c.name;
        ticks.Set(CStreamServer::kRefusalLineTicks + 1);
        f.server->Poll();
        std::vector<std::string> told = f.LinesWith("refused");
        ASSERT_EQ(told.size(), 2u) << c.name;
        EXPECT_EQ(told[1], "****|The tcp server on port " + port + " refused " + std::to_string(refused - 1) +
                               " client(s): too many connections (the last from 127.0.0." +
                               std::to_string(lastRefused) + ").")
            << c.name;
    }
}

TEST(StreamServerCaps, AClientGonePassesItsPlaceOn) {
    CapFixture f(10, 1);
    int first = f.ConnectFrom(2);
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients() == 1; }));
    EXPECT_FALSE(Offer(f, 2));
    EXPECT_TRUE(Offer(f, 3));
    close(first);
    f.clients.erase(f.clients.begin());
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients(0x7F000002) == 0; }));
    EXPECT_TRUE(Offer(f, 2));
}

TEST(StreamServerCaps, AListenerOutOfDescriptorsPausesAndLogsOnceAnEpisode) {
    tqtest::FakeTicks ticks(1000);
    CapFixture f(CStreamServer::kDefaultMostClients, CStreamServer::kDefaultMostClientsPerAddress);
    const std::string line = "ERR!|The tcp server on port " + std::to_string(f.port) +
                             " cannot accept clients (Too many open files); it tries again every second.";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    auto fill = [&] {
        for (int fd; (fd = fcntl(2, F_DUPFD_CLOEXEC, 0)) >= 0;) filler.push_back(fd);
        EXPECT_EQ(errno, EMFILE);
    };
    auto drain = [&] {
        for (int fd : filler) close(fd);
        filler.clear();
    };

    // The client waits in the kernel's queue; the server has no descriptor
    // to take it with.
    int client = f.ConnectFrom(1);
    fill();
    for (int i = 0; i < 50; i++) f.server->Poll();
    EXPECT_EQ(f.LinesWith("cannot accept"), std::vector<std::string>{line});
    EXPECT_TRUE(f.server->IsAcceptPaused());
    // The loop sleeps through the pause: the listener's descriptor, readable
    // all along, is not waited on.
    XWaitSet wait(XTickCount(), 600);
    f.server->AddWaits(wait);
    EXPECT_GT(wait.GetWaitTicks(), 0u);
    EXPECT_LE(wait.GetWaitTicks(), CStreamServer::kAcceptPauseTicks + 1);
    EXPECT_EQ(wait.GetDescriptorCount(), 0);
    XWaitSet::PollFunction real = XWaitSet::SetPollFunction(
        [](pollfd* fds, nfds_t count, int) { return poll(fds, count, 0); });
    EXPECT_EQ(wait.Wait(), 0);
    XWaitSet::SetPollFunction(real);

    // A second on and still none: the same episode, no new line.
    ticks.Set(CStreamServer::kAcceptPauseTicks + 1);
    for (int i = 0; i < 10; i++) f.server->Poll();
    EXPECT_TRUE(f.server->IsAcceptPaused());
    EXPECT_EQ(f.LinesWith("cannot accept").size(), 1u);

    // Descriptors again: the client is taken at the next try.
    drain();
    ticks.Set(2 * CStreamServer::kAcceptPauseTicks + 2);
    EXPECT_TRUE(f.PollUntil([&] { return f.server->CountClients() == 1; }));
    EXPECT_FALSE(f.server->IsAcceptPaused());
    EXPECT_FALSE(ClosedByServer(client));

    // Another shortage is another episode.
    f.ConnectFrom(1);
    fill();
    for (int i = 0; i < 10; i++) f.server->Poll();
    drain();
    EXPECT_EQ(f.LinesWith("cannot accept").size(), 2u);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
}

// Eight addresses holding 32 clients each used to fill all 256 places:
// now ten that each ask for more than their share leave room for an
// eleventh, and the refused ones are closed unheard as before.
TEST(StreamServerCaps, TenAddressesHoldingTheirShareLeaveAnEleventhAPlace) {
    CapFixture f(CStreamServer::kDefaultMostClients, CStreamServer::kDefaultMostClientsPerAddress);
    SInt32 kept = 0;
    for (int source = 2; source <= 11; source++)
        for (int i = 0; i <= CStreamServer::kDefaultMostClientsPerAddress; i++) kept += Offer(f, source) ? 1 : 0;
    // Six addresses fill three quarters of the places; the four after
    // them get one of the reserve each, as newcomers.
    EXPECT_EQ(kept, CStreamServer::kDefaultMostClients * 3 / 4 + 4);
    EXPECT_EQ(f.server->itsAccepted, kept);
    EXPECT_TRUE(Offer(f, 12));
    EXPECT_TRUE(Offer(f, 13));
    EXPECT_FALSE(Offer(f, 12));
}

// A session is counted by its user (any case) and its address against the
// most connections, no longer among the places of clients not logged in.
TEST(StreamServerCaps, SessionsAreCountedByUserAndAddressApartFromTheClientsNotLoggedIn) {
    CapFixture f(CStreamServer::kDefaultMostClients, 2);
    f.server->SetMaxConnections(4);
    struct Step {
        int source;
        const char* user;
        bool administrator, admitted;
    } steps[] = {
        {2, "reader", false, true},
        {2, "Reader", false, true},
        {3, "READER", false, false},  // the user's share: half of four
        {3, "viewer", false, true},
        {4, "other", false, false},   // the last place is an administrator's
        {2, "ann", true, true},       // from an address that holds its share
        {5, "bob", true, false},      // full
    };
    for (const Step& s : steps) {
        int fd = f.ConnectFrom(s.source);
        ASSERT_TRUE(f.PollUntil([&] { return f.ServerSide(fd) != nullptr; })) << s.user;
        SessionConnection* c = f.ServerSide(fd);
        EXPECT_EQ(f.server->HasRoomForSession(c, tqtest::MakeP(s.user).data(), s.administrator), s.admitted)
            << s.user << " from 127.0.0." << s.source;
        if (s.admitted) c->itsUser = s.user;
    }
    // The three sessions from 127.0.0.2 take none of its two places.
    EXPECT_TRUE(Offer(f, 2));
    EXPECT_TRUE(Offer(f, 2));
    EXPECT_FALSE(Offer(f, 2));
}

// A crowd queued at the port is taken in by the dozen in one poll, not a
// client for each listener (two here), so a newcomer behind it is not kept
// waiting a turn for every two of it; the poll stops at its bound.
TEST(StreamServerCaps, APollTakesAQueuedCrowdInUpToItsBound) {
    CapFixture f(CStreamServer::kDefaultMostClients, 1);
    const int crowd = CStreamServer::kMostAcceptsPerTurn + 16;
    for (int i = 0; i < crowd; i++) f.ConnectFrom(2);
    f.server->Poll();
    auto closed = [&] {
        int n = 0;
        for (int fd : f.clients) n += ClosedByServer(fd) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(f.server->CountClients(), 1);
    EXPECT_EQ(closed(), CStreamServer::kMostAcceptsPerTurn - 1);
    f.server->Poll();
    EXPECT_EQ(closed(), crowd - 1);
    EXPECT_EQ(f.server->CountClients(), 1);
}
