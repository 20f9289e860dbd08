// Replies and traps routed by the node list, with real datagrams that
// socat sends from 127.0.0.2, 127.0.0.3 and an AppleTalk node of the DDP
// stand-in to our sockets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "CDDPSocket.h"
#include "CUDPSocket.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketDDP.h"
#include "support/NodeListFixture.h"

namespace {

using tqtest::FakeDevice;

// Routes each datagram while its socket still holds it.
class Router : public CCollaborator {
public:
    // ICollaborator runs before the route is stored, so the object is set up as a collaborator
    // before any socket can notify it.
    void IRouter(std::function<void(CSocket*)> route) {
        ICollaborator();
        itsRoute = std::move(route);
    }
    // The socket calls this while Poll hands over a datagram, with itself as info. Other reasons
    // are ignored, because the cast to CSocket is only made for data that has arrived. The count
    // goes up before the route runs, so Deliver also sees datagrams that no device accepted.
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason == CSocket::kSocketDataReceived) {
            itsSeen += 1;
            itsRoute(static_cast<CSocket*>(info));
        }
    }
    std::function<void(CSocket*)> itsRoute;
    int itsSeen = 0;

protected:
    ~Router() override = default;
};

class CNodeListPeer : public tqtest::NodeListFixture {
protected:
    void SetUp() override {
        NodeListFixture::SetUp();
        // mkstemp replaces the X's in place and creates the file, so parallel runs don't share a
        // payload. Only the name is needed afterwards, hence the immediate close.
        char path[] = "/tmp/tq-nodelist-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        itsFile = path;
    }
    void TearDown() override {
        std::remove(itsFile.c_str());
        NodeListFixture::TearDown();
    }
    // socat sends `bytes` as one datagram from `from` (an address, or an
    // address and port) to our port on 127.0.0.1.
    void SendFrom(const std::string& from, UInt16 port, const std::string& bytes) {
        // Mode "wb" empties the file first, so a short payload never drags along the tail of a
        // longer one sent before.
        FILE* f = std::fopen(itsFile.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the bytes; socat opens the file by name and would otherwise find it
        // empty.
        std::fclose(f);
        std::string out;
        // With -u socat copies one way only, from the file to the socket, and exits at the end of
        // the file. bind sets the sender address that the node list will look up.
        ASSERT_EQ(tqtest::RunProgram({"socat", "-u", "OPEN:" + itsFile + ",rdonly",
                                      "UDP4-SENDTO:127.0.0.1:" + std::to_string(port) + ",bind=" + from},
                                     &out),
                  0)
            << out;
    }
    // Polls the socket until `count` datagrams were routed.
    static void Deliver(CSocket* s, Router* r, int count) {
        // The count is the router's running total, not the number of new datagrams, so successive
        // calls pass 1, 2, 3. With a millisecond between polls it waits about two seconds at least
        // before giving up.
        for (int i = 0; i < 2000 && r->itsSeen < count; i++) {
            s->Poll();
            if (r->itsSeen < count) usleep(1000);
        }
        ASSERT_EQ(r->itsSeen, count);
    }
    // Big-endian bytes, read back by GetBE32 in the identifier route: 0x1234 travels as 00 00 12
    // 34.
    static std::string ID(UInt32 id) {
        unsigned char b[4];
        PutBE32(b, id);
        return std::string(reinterpret_cast<char*>(b), 4);
    }
    std::string itsFile;
};

TEST_F(CNodeListPeer, RoutesBySenderAndByIdentifier) {
    TQ_REQUIRE_TOOL("socat");
    CUDPSocketX* s = New<CUDPSocketX>(&CUDPSocketX::IUDPSocket, UInt16(0), SInt16(1500));
    UInt16 port = s->GetSocketPortNum();
    // Two devices share one address, so a single datagram can count twice in the result of
    // ReceivePktByAddress.
    FakeDevice* a = Make(0x7F000002);
    FakeDevice* b = Make(0x7F000002);
    FakeDevice* other = Make(0x7F000003);
    TurnAt(0);
    for (FakeDevice* d : {a, b, other}) {
        d->itsAcceptAny = TRUE;
        d->Take();
    }

    std::vector<SInt32> results;
    Router* byAddress = New<Router>(&Router::IRouter, [&](CSocket* sock) {
        results.push_back(itsList->ReceivePktByAddress(sock));
    });
    byAddress->DependUpon(s);
    SendFrom("127.0.0.2", port, "reply");
    Deliver(s, byAddress, 1);
    b->itsAcceptAny = FALSE;
    SendFrom("127.0.0.2", port, "reply");
    Deliver(s, byAddress, 2);
    SendFrom("127.0.0.4", port, "stranger");
    Deliver(s, byAddress, 3);
    EXPECT_EQ(results, (std::vector<SInt32>{2, 1, 0}));
    EXPECT_EQ(a->Take(), "parse ok;known up;update;cycle finished;parse ok;update;cycle finished;");
    EXPECT_EQ(b->Take(), "parse ok;known up;update;cycle finished;parse refused;");
    EXPECT_EQ(other->Take(), "") << "a device of another address is not touched";
    // The socket lives on for the second half, so this router is detached before it is released
    // and takes no part in the identifier routing.
    byAddress->CancelDependency(s);
    CObject::ForgetCObject(&byAddress);

    // By identifier: the reply comes from 127.0.0.3, which says nothing
    // about the device; both devices claim the identifier it carries.
    a->ForceImmediateAndCompletePoll();
    TurnAt(1);
    // The replies above ended a's cycle, and the forced poll made the turn at 1 start another.
    // This is therefore the identifier of a request that is still outstanding.
    UInt32 id = a->itsHistory.GetCurrentID();
    b->itsHistory.SetIdentifier(id);
    b->ClaimPacketID(id, FakeDevice::kIDMask);
    // From here a reply has to carry a fitting identifier; the sender's address and arbitrary
    // bytes no longer suffice.
    a->itsAcceptAny = b->itsAcceptAny = FALSE;
    a->Take();
    b->Take();
    results.clear();
    Router* byID = New<Router>(&Router::IRouter, [&](CSocket* sock) {
        results.push_back(itsList->ReceivePktByID(sock, SInt32(GetBE32(sock->GetPkt()))));
    });
    byID->DependUpon(s);
    // The first claimant refuses the reply: nobody else gets it.
    a->itsRefuseParse = TRUE;
    SendFrom("127.0.0.3", port, ID(id));
    Deliver(s, byID, 1);
    a->itsRefuseParse = FALSE;
    // id + 1 is not the number a sent, yet it must reach a and parse: a claim covers a group of
    // identifiers, not one exact value.
    SendFrom("127.0.0.3", port, ID(id + 1));
    Deliver(s, byID, 2);
    EXPECT_EQ(results, (std::vector<SInt32>{0, 1}));
    EXPECT_EQ(a->Take(), "parse refused;parse ok;update;cycle finished;");
    EXPECT_EQ(b->itsAsked, 0u);
    EXPECT_EQ(b->Take(), "") << "only the first claimant is offered the reply";
    EXPECT_EQ(other->Take(), "");
    byID->CancelDependency(s);
    CObject::ForgetCObject(&byID);
    CObject::ForgetCObject(&s);
}

TEST_F(CNodeListPeer, TrapsByIndexOrByInterfaceAddress) {
    TQ_REQUIRE_TOOL("socat");
    CUDPSocketX* s = New<CUDPSocketX>(&CUDPSocketX::IUDPSocket, UInt16(0), SInt16(1500));
    FakeDevice* d = Make(0x0A000001);
    // The datagram's sender is one of the device's interfaces, not its own address 10.0.0.1.
    // ReceiveTrap therefore finds nobody and returns 0, while ReceiveTrapByAddress finds the
    // device, which logs a single trap.
    d->SetInterface(0x7F000003);
    std::vector<SInt32> results;
    Router* traps = New<Router>(&Router::IRouter, [&](CSocket* sock) {
        SKNodeAddr from(sock);
        results.push_back(itsList->ReceiveTrap(from, sock));
        results.push_back(itsList->ReceiveTrapByAddress(from, sock));
    });
    traps->DependUpon(s);
    SendFrom("127.0.0.3", s->GetSocketPortNum(), "trap");
    Deliver(s, traps, 1);
    EXPECT_EQ(results, (std::vector<SInt32>{0, 1}));
    EXPECT_EQ(d->Take(), "trap;");
    traps->CancelDependency(s);
    CObject::ForgetCObject(&traps);
    CObject::ForgetCObject(&s);
}

TEST_F(CNodeListPeer, DDPType124MakesItsSenderACampusDevice) {
    TQ_REQUIRE_TOOL("socat");
    // The base lies between 20000 and 59980 in steps of 20, which keeps most concurrent runs
    // apart. Process 4321 gets 20000 + 321 * 20 = 26420.
    UInt16 base = UInt16(20000 + (getpid() % 2000) * 20);
    // This has to come before the socket is made, so that it opens over UDP at this base. The
    // setting is static, so the end of the test turns it off again for whatever runs next.
    ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
    CDDPSocketX* s = New<CDDPSocketX>(&CDDPSocketX::IDDPSocket, SInt16(0), SInt16(586));
    UInt16 mine = s->GetSocketPortNum();
    // Network 0xFFF0 reads as -16; a device at the unsigned number is
    // another device.
    FakeDevice* campus = Make(0xFFFFFFF0, kCampusTransport);
    FakeDevice* unsignedNet = Make(0x0000FFF0, kCampusTransport);
    // Both devices would accept any content, so only the address lookup decides who gets the
    // datagram. The 16-bit network widened with its sign is 0xFFFFFFF0, which is campus.
    campus->itsAcceptAny = unsignedNet->itsAcceptAny = TRUE;
    TurnAt(0);
    campus->Take();
    unsignedNet->Take();
    std::vector<SInt32> results;
    Router* r = New<Router>(&Router::IRouter, [&](CSocket* sock) {
        results.push_back(itsList->ReceivePktByAddress(sock));
    });
    r->DependUpon(s);
    // Node 0xFFF0.5, DDP socket 4, is 127.255.240.5 at base + 4.
    unsigned char header[13];
    XSocketDDP::BuildHeader(header, 0x00000100 | mine, 124, 5);
    // The network's two bytes, 0xFF and 0xF0, give the 255 and 240 of the address. The header is
    // turned into a string with an explicit length because it may contain zero bytes.
    SendFrom("127.255.240.5:" + std::to_string(base + 4), UInt16(base + mine),
             std::string(reinterpret_cast<char*>(header), 13) + "hello");
    Deliver(s, r, 1);
    EXPECT_EQ(results, (std::vector<SInt32>{1}));
    EXPECT_EQ(campus->Take(), "parse ok;known up;update;cycle finished;");
    EXPECT_EQ(unsignedNet->Take(), "");
    r->CancelDependency(s);
    CObject::ForgetCObject(&r);
    CObject::ForgetCObject(&s);
    XSocketDDP::SetOverUDP(0);
}

}  // namespace
