// Host-name lookups on worker threads, and the waiting resolver interface.
//
// The test program runs in a mount and network namespace of its own: the
// hosts file, resolv.conf and nsswitch.conf it sees are bind-mounted test
// files, and the only name server is a small fake on 127.0.0.1:53 inside
// the namespace, which either answers NXDOMAIN or holds queries without
// answering (a slow server) until the test lets them go, as the test says.
// The resolver waits 30 s for an answer, so a held lookup stays inside it
// until then. getent(1), run in the same namespaces, is the oracle for what
// the system's resolver finds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CNodeAddr.h"
#include "DNRUtil.h"
#include "ResolverNamespace.h"
#include "TestSupport.h"
#include "UString.h"
#include "XDateTime.h"
#include "XGetAddrInfoIP.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

// The fake name server: answers every query with NXDOMAIN; while holding,
// keeps them for Release to answer.
class FakeNameServer {
public:
    FakeNameServer() {
        itsSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(53);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (itsSocket < 0 || bind(itsSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            ADD_FAILURE() << "fake name server: " << strerror(errno);
        itsThread = std::thread([this] { Serve(); });
    }
    ~FakeNameServer() {
        itsStop = true;
        itsThread.join();
        close(itsSocket);
    }
    void Hold() { itsHold = true; }
    // Answers the held queries and holds no more.
    void Release() { itsHold = false; }
    std::atomic<int> itsQueries{0};

private:
    struct Query {
        std::vector<unsigned char> packet;
        sockaddr_in from;
    };
    void Answer(Query& q) {
        q.packet[2] = 0x81;  // QR, RD
        q.packet[3] = 0x83;  // RA, NXDOMAIN
        sendto(itsSocket, q.packet.data(), q.packet.size(), 0, reinterpret_cast<sockaddr*>(&q.from), sizeof q.from);
    }
    void Serve() {
        std::vector<Query> held;
        while (!itsStop) {
            if (!itsHold) {
                for (Query& q : held) Answer(q);
                held.clear();
            }
            pollfd p{itsSocket, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            Query q{std::vector<unsigned char>(512), {}};
            socklen_t fromLen = sizeof q.from;
            ssize_t n = recvfrom(itsSocket, q.packet.data(), q.packet.size(), 0, reinterpret_cast<sockaddr*>(&q.from),
                                 &fromLen);
            if (n < 12) continue;
            q.packet.resize(size_t(n));
            ++itsQueries;
            if (itsHold)
                held.push_back(std::move(q));
            else
                Answer(q);
        }
    }
    int itsSocket = -1;
    std::atomic<bool> itsHold{false};
    std::atomic<bool> itsStop{false};
    std::thread itsThread;
};

// The namespace with the fake name server on 127.0.0.1.
class ResolverNamespace : public tqtest::ResolverNamespace {
public:
    ResolverNamespace()
        : tqtest::ResolverNamespace("10.20.30.40 alpha.test alpha\n10.20.30.41 beta.test\n",
                                    "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n", "hosts: files dns\n") {}
    void SetUp() override {
        tqtest::ResolverNamespace::SetUp();
        gServer = new FakeNameServer;
    }
    void TearDown() override {
        delete gServer;
        tqtest::ResolverNamespace::TearDown();
    }
    static FakeNameServer* gServer;
};
FakeNameServer* ResolverNamespace::gServer = nullptr;
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ResolverNamespace);

// Polls until done; fails after a few seconds.
void WaitDone(const XGetAddrInfoIP& lookup) {
    for (int i = 0; i < 500 && !lookup.IsDone(); ++i) usleep(10000);
    ASSERT_TRUE(lookup.IsDone());
}

// The workers of the lookups destroyed so far have ended and freed their
// blocks.
void JoinAllWorkers() {
    EXPECT_TRUE(XGetAddrInfoIP::JoinWorkers(60 * 60));
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 0);
}

UInt8 AbortAtOnce() { return 1; }

}  // namespace

TEST(XGetAddrInfoIP, AgreesWithGetentOverTheHostsFile) {
    for (const char* name : {"alpha.test", "alpha", "beta.test"}) {
        std::istringstream oracle(tqtest::OracleLine(std::string("getent hosts ") + name));
        std::string dotted, canonical;
        oracle >> dotted >> canonical;
        XGetAddrInfoIP lookup(MakeP(name).data());
        WaitDone(lookup);
        EXPECT_EQ(lookup.GetError(), 0) << name;
        Str255 text;
        DNR_AddrToString(lookup.GetAddress(), text);
        EXPECT_EQ(P(text), dotted) << name;
        lookup.GetCanonicalName(text);
        EXPECT_EQ(P(text), canonical) << name;
    }
    std::istringstream oracle(tqtest::OracleLine("getent hosts 10.20.30.41"));
    std::string dotted, canonical;
    oracle >> dotted >> canonical;
    XGetAddrInfoIP reverse(0x0A141E29);
    WaitDone(reverse);
    EXPECT_EQ(reverse.GetError(), 0);
    Str255 name;
    reverse.GetCanonicalName(name);
    EXPECT_EQ(P(name), canonical);
    EXPECT_EQ(P(name), "beta.test");
}

TEST(XGetAddrInfoIP, FailuresAreResultsAndAbandonedLookupsFreeThemselves) {
    // Not in the hosts file; the name server says NXDOMAIN.
    {
        XGetAddrInfoIP lookup(MakeP("nosuch.test").data());
        Str255 name;
        lookup.GetCanonicalName(name);
        WaitDone(lookup);
        EXPECT_EQ(lookup.GetError(), 1);  // HOST_NOT_FOUND
        EXPECT_EQ(lookup.GetAddress(), 0u);
        lookup.GetCanonicalName(name);
        EXPECT_EQ(P(name), "");
    }
    JoinAllWorkers();

    // A server that holds the query: the lookup is abandoned while its
    // worker waits in the resolver. The destructor returns at once; the
    // worker frees the block once the resolver has its answer, and only
    // then can it be joined.
    ResolverNamespace::gServer->Hold();
    int before = ResolverNamespace::gServer->itsQueries;
    {
        XGetAddrInfoIP lookup(MakeP("slow.test").data());
        for (int i = 0; i < 3000 && ResolverNamespace::gServer->itsQueries == before; ++i) usleep(10000);
        EXPECT_FALSE(lookup.IsDone());
        EXPECT_EQ(lookup.GetAddress(), 0u);
        EXPECT_EQ(lookup.GetError(), 0);
        EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 1);
    }
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 1);
    EXPECT_FALSE(XGetAddrInfoIP::JoinWorkers(0));
    EXPECT_FALSE(XGetAddrInfoIP::JoinWorkers(6)) << "a tenth of a second, still held";
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 1);
    ResolverNamespace::gServer->Release();
    JoinAllWorkers();
}

TEST(DNRUtil, WaitingLookupsAndTheirResults) {
    Str255 name;
    UInt32 address = 1;
    UString::CopyPString(MakeP("alpha").data(), name);
    EXPECT_EQ(DNR_LookupAddr(name, &address), 0);
    EXPECT_EQ(address, 0x0A141E28u);
    EXPECT_EQ(P(name), "alpha.test");  // replaced by the canonical name
    EXPECT_EQ(DNR_LookupName(0x0A141E28, name), 0);
    EXPECT_EQ(P(name), "alpha.test");

    UString::CopyPString(MakeP("nosuch.test").data(), name);
    EXPECT_EQ(DNR_LookupAddr(name, &address), -23046);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(P(name), "nosuch.test");

    // A dotted quad starts no lookup and keeps its text.
    UString::CopyPString(MakeP("192.168.0.1").data(), name);
    EXPECT_EQ(DNR_LookupAddr(name, &address), 0);
    EXPECT_EQ(address, 0xC0A80001u);
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 0);

    // Stopped by the caller while the server holds the query.
    ResolverNamespace::gServer->Hold();
    DNRAbortFunc previous = DNR_GetAbortFunc();
    DNR_SetAbortFunc(AbortAtOnce);
    UString::CopyPString(MakeP("held.test").data(), name);
    EXPECT_EQ(DNR_LookupAddr(name, &address), -1);
    EXPECT_EQ(DNR_LookupName(0x0A0A0A0A, name), -1);
    DNR_SetAbortFunc(previous);
    EXPECT_EQ(DNR_GetAbortFunc(), previous);
    ResolverNamespace::gServer->Release();
    JoinAllWorkers();

    DNR_AddrToString(0xC0A80001, name);
    EXPECT_EQ(P(name), "192.168.0.1");
    EXPECT_EQ(DNR_OpenResolver(), 0);
    DNR_CloseResolver();
    EXPECT_ASSERTION(DNR_HostInfo(name, name, name), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(DNR_AddrToString(1, nullptr), "addrStr");
    EXPECT_ASSERTION(XGetAddrInfoIP lookup(static_cast<const unsigned char*>(nullptr)), "host");

    struct {
        SInt32 herrno, code;
    } table[] = {{0, 0}, {1, -23046}, {2, -23044}, {3, -23047}, {4, -3162}, {99, -23047}};
    for (auto t : table) EXPECT_EQ(DNRUtilX::TranslateError(t.herrno), t.code) << t.herrno;
}

TEST(DNRUtil, DeviceAddressesLookHostNamesUp) {
    CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    SInt16 error = -1;
    EXPECT_TRUE(addr->SpecifyAddress(MakeP("alpha").data(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(addr->IsIP());
    EXPECT_EQ(addr->GetAddress(), 0x0A141E28u);
    EXPECT_EQ(P(CNodeAddr::GetLastSpecifyName()), "alpha.test");
    EXPECT_FALSE(addr->SpecifyAddress(MakeP("nosuch.test").data(), &error));
    EXPECT_EQ(error, 4);  // -23046, the fourth known lookup error
    EXPECT_EQ(CNodeAddr::GetLastSpecifyError(), -23046);
    CObject::ForgetCObject(&addr);
}
