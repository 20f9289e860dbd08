// The stream server's caps against plain loopback clients from addresses of
// 127/8: how many clients it holds in all, from one address and from one
// network, the places kept for addresses that logged in before, what
// becomes of one beyond them (closed unheard, one event line a minute, or
// in the place of a silent client), and a listening port that runs out of
// descriptors (a pause, not a spin, and one line an episode).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CLoginFailures.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "RStreamPlaces.h"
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
    // A client from 127.0.n.1, an address of a network of its own,
    // connected (the kernel completes it).
    int ConnectFrom(int n) { return ConnectFromAddress(0x7F000001u + (UInt32(n) << 8)); }
    int ConnectFromAddress(UInt32 address) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(address);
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
bool OfferFrom(CapFixture& f, UInt32 address) {
    SInt32 before = f.server->CountClients();
    SInt32 accepted = f.server->itsAccepted;
    int fd = f.ConnectFromAddress(address);
    EXPECT_TRUE(f.PollUntil([&] { return f.server->itsAccepted > accepted || ClosedByServer(fd); }));
    return f.server->itsAccepted > accepted && f.server->CountClients() >= before;
}
bool Offer(CapFixture& f, int source) { return OfferFrom(f, 0x7F000001u + (UInt32(source) << 8)); }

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
        {"both", 4, 2, {2, 2, 2, 3, 4, 3}, {true, true, false, true, true, false}},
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
                                           " refused 1 client(s): too many connections (the last from 127.0." +
                                           std::to_string(firstRefused) + ".1)."})
            << c.name;
        ticks.Set(CStreamServer::kRefusalLineTicks + 1);
        f.server->Poll();
        std::vector<std::string> told = f.LinesWith("refused");
        ASSERT_EQ(told.size(), 2u) << c.name;
        EXPECT_EQ(told[1], "****|The tcp server on port " + port + " refused " + std::to_string(refused - 1) +
                               " client(s): too many connections (the last from 127.0." +
                               std::to_string(lastRefused) + ".1).")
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
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients(0x7F000201) == 0; }));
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
    const RStreamPlaces places(CStreamServer::kDefaultMostClients, CStreamServer::kDefaultMostClientsPerAddress);
    SInt32 kept = 0;
    for (int source = 2; source <= 11; source++)
        for (int i = 0; i <= CStreamServer::kDefaultMostClientsPerAddress; i++) kept += Offer(f, source) ? 1 : 0;
    // Five addresses (of networks of their own) fill the strangers' places
    // up to the reserve; the five after them get one of it each, as
    // newcomers.
    EXPECT_EQ(kept, places.GetMost() - places.GetKept() - places.GetReserve() + 5);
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

// Forty addresses of one /24, each asking for its four places, used to
// take all 32 of remote access's and telnet's: now their network holds
// half at most, without a place taken from another, and a client of
// another network is kept.
TEST(StreamServerCaps, ACrowdOfOneNetworkHoldsHalfThePlacesAndAnotherNetworkIsServed) {
    CapFixture f(CStreamServer::kMostWaiting, CStreamServer::kMostWaitingPerAddress);
    SInt32 kept = 0;
    for (int turn = 0; turn < 2; turn++)
        for (UInt32 host = 1; host <= 40; host++) kept += OfferFrom(f, 0x7F000100u + host) ? 1 : 0;
    EXPECT_EQ(kept, CStreamServer::kMostWaiting / 2);
    EXPECT_TRUE(OfferFrom(f, 0x7F000201u));
    EXPECT_TRUE(OfferFrom(f, 0x7F000202u));
    EXPECT_EQ(f.server->CountClients(), CStreamServer::kMostWaiting / 2 + 2);
    EXPECT_EQ(f.server->itsDisconnected, 0);
}

// Places full: a client of a network that holds none takes the place of
// the oldest silent client of the network that holds the most, which the
// server closes; one that has spoken keeps its place. An address that
// logged in rightly before has the places kept for it.
TEST(StreamServerCaps, ANewcomerTakesThePlaceOfTheOldestSilentClientAndKnownAddressesHaveTheirOwn) {
    tqtest::FakeTicks ticks(100);
    CLoginFailures::MakeGlobal();
    struct Forget {
        ~Forget() { CLoginFailures::DisposeGlobal(); }
    } forget;
    // Eight places, four an address and a network, one kept, the last two
    // of the strangers' seven for networks that hold none.
    CapFixture f(8, 4);
    std::vector<int> crowd;
    for (int i = 0; i < 4; i++) {
        crowd.push_back(f.ConnectFromAddress(0x7F000101u));
        ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients() == i + 1; }));
        ticks.Set(UInt64(10 * (i + 1)));
    }
    EXPECT_TRUE(Offer(f, 2));
    EXPECT_TRUE(Offer(f, 3));
    EXPECT_TRUE(Offer(f, 4));
    EXPECT_EQ(f.server->CountClients(), 7);
    // The oldest has spoken: not a silent client.
    SessionConnection* oldest = f.ServerSide(crowd[0]);
    ASSERT_NE(oldest, nullptr);
    EXPECT_TRUE(oldest->SentNothingYet());
    ASSERT_EQ(send(crowd[0], "x", 1, 0), 1);
    ASSERT_TRUE(f.PollUntil([&] { return !oldest->SentNothingYet(); }));

    EXPECT_TRUE(Offer(f, 5));
    ASSERT_TRUE(f.PollUntil([&] { return ClosedByServer(crowd[1]); }));
    EXPECT_FALSE(ClosedByServer(crowd[0]));
    EXPECT_FALSE(ClosedByServer(crowd[2]));
    ASSERT_TRUE(f.PollUntil([&] { return f.server->itsDisconnected == 1; }));
    EXPECT_EQ(f.server->CountClients(), 7);
    EXPECT_EQ(f.LinesWith("silent client"),
              std::vector<std::string>{"****|The tcp server on port " + std::to_string(f.port) +
                                       " let 1 silent client(s) go to make room for others (the last from "
                                       "127.0.1.1)."});

    // The kept place: a stranger cannot have it, an address that logged
    // in before can.
    gLoginFailures->NoteSuccess(0x7F000601u, "u"_p);
    EXPECT_TRUE(Offer(f, 6));
    EXPECT_EQ(f.server->CountClients(), 8);
    EXPECT_EQ(f.server->itsDisconnected, 1);
    // Full: network 1 holds three, of which the oldest silent one goes.
    EXPECT_TRUE(Offer(f, 7));
    ASSERT_TRUE(f.PollUntil([&] { return ClosedByServer(crowd[2]); }));
    EXPECT_FALSE(ClosedByServer(crowd[0]));
    EXPECT_TRUE(Offer(f, 8));
    ASSERT_TRUE(f.PollUntil([&] { return ClosedByServer(crowd[3]); }));
    // Every network holds one place now: none is taken from another.
    EXPECT_FALSE(Offer(f, 9));
    EXPECT_FALSE(ClosedByServer(crowd[0]));
    EXPECT_EQ(f.server->CountClients(), 8);
}

// Places full with one client a network, none of which has spoken: a
// newcomer of another network takes the place of the client quiet longest
// past the grace, and that client's network then takes free places only,
// as does the network of a silent client that went itself after holding
// its place; the quiet client is asked afresh, so one whose bytes came
// since its last poll keeps its place. Such a crowd used to keep every
// newcomer out.
TEST(StreamServerCaps, WithOneClientANetworkTheClientQuietLongestMakesRoomOnce) {
    tqtest::FakeTicks ticks(100);
    CapFixture f(8, 4);
    // Seven networks' silent clients (the strangers' places, the last two
    // in the reserve), a tick apart, the first the oldest.
    std::vector<int> crowd;
    for (int i = 0; i < 7; i++) {
        ticks.Set(UInt64(i));
        crowd.push_back(f.ConnectFrom(10 + i));
        ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients() == i + 1; }));
    }
    // Within the grace nobody is let go.
    ticks.Set(RStreamPlaces::kGraceTicks - 1);
    EXPECT_FALSE(Offer(f, 30));
    ticks.Set(RStreamPlaces::kGraceTicks + 10);
    EXPECT_TRUE(Offer(f, 31));
    const int newcomerFd = f.clients.back();
    ASSERT_TRUE(f.PollUntil([&] { return ClosedByServer(crowd[0]); }));
    for (size_t i = 1; i < crowd.size(); i++) EXPECT_FALSE(ClosedByServer(crowd[i])) << i;
    // Its network, and the one it let go, take no place from another.
    EXPECT_FALSE(OfferFrom(f, 0x7F000A09u));
    EXPECT_FALSE(ClosedByServer(crowd[1]));

    // The next quiet longest has sent a byte the server has not read yet:
    // asked afresh, it keeps its place, and the one after it makes room
    // for the newcomer (here its server side, with a place fewer, so that
    // the others fill them).
    ASSERT_EQ(send(crowd[1], "x", 1, 0), 1);
    SessionConnection* newcomer = f.ServerSide(newcomerFd);
    ASSERT_NE(newcomer, nullptr);
    f.server->SetMostClients(6);
    CStreamConnection* replaced = nullptr;
    EXPECT_TRUE(f.server->HasRoomFor(newcomer, &replaced));
    EXPECT_EQ(replaced, f.ServerSide(crowd[2]));
    f.server->SetMostClients(8);

    // A silent client that goes by itself after holding its place: its
    // network takes the free place, and no other.
    close(crowd[3]);
    f.clients.erase(std::find(f.clients.begin(), f.clients.end(), crowd[3]));
    ASSERT_TRUE(f.PollUntil([&] { return f.server->CountClients() == 6; }));
    EXPECT_TRUE(OfferFrom(f, 0x7F000D09u));
    EXPECT_FALSE(OfferFrom(f, 0x7F000D0Au));
    EXPECT_TRUE(Offer(f, 33));
    ASSERT_TRUE(f.PollUntil([&] { return ClosedByServer(crowd[2]); }));
    EXPECT_EQ(f.server->CountClients(), 7);
}

// The address a server's URL names (what Server Settings shows and links),
// the server listening on every address of the machine: the machine's own
// when the access list lets it in, else 127.0.0.1 when the list lets that
// in, else the machine's own, and 127.0.0.1 on a machine with no other.
TEST(StreamServerURL, NamesAnAddressTheAccessListLetsIn) {
    constexpr UInt32 kLan = 0xC0A80105 /* 192.168.1.5 */, kLoopback = 0x7F000001;
    const struct {
        const char* name;
        UInt32 machine;
        std::vector<const char*> allowed;
        UInt32 shown;
    } rows[] = {
        {"this machine alone let in", kLan, {"127.0.0.1"}, kLoopback},
        {"everyone let in", kLan, {"*.*.*.*"}, kLan},
        {"the machine's network let in", kLan, {"192.168.1.*"}, kLan},
        {"others alone let in", kLan, {"10.*.*.*"}, kLan},
        {"nobody let in", kLan, {}, kLan},
        {"no other address, this machine let in", 0, {"127.0.0.1"}, kLoopback},
        {"no other address, others alone let in", 0, {"10.*.*.*"}, kLoopback},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        for (const char* pattern : row.allowed) ASSERT_TRUE(list->AddPermission(kAllow, tqtest::MakeP(pattern).data()));
        EXPECT_EQ(CStreamServer::ReachableAddress(row.machine, list), row.shown);
        CObject::ForgetCObject(&list);
    }

    // A live server on every address of the machine, for 127.0.0.1 alone.
    tqtest::DispatcherInstalled lines;
    CStreamServer* server = New<CStreamServer>(&CStreamServer::IStreamServer);
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->EmptyContents();
    ASSERT_TRUE(list->AddPermission(kAllow, "127.0.0.1"_p));
    server->GetServerAccessList()->CopyAccessList(list);
    CObject::ForgetCObject(&list);
    const UInt16 port = tqtest::FreeTcpPort();
    server->StartListening(port);
    ASSERT_TRUE(server->IsListening());
    Str255 url;
    server->GetURL(url);
    EXPECT_EQ(tqtest::P(url), "telnet://127.0.0.1:" + std::to_string(port));
    server->Dispose();
}
