// Device addresses taken from received datagrams, and the scratch-address
// keeper.
#include "CSocket.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"

namespace {

using tqtest::P;

// A socket holding one received datagram's sender, as Receive leaves it.
class HeldSocket : public CSocket {
public:
    void IHeldSocket(SocketType type, UInt32 source) {
        ISocket(16, type);
        itsSource = source;
    }

protected:
    ~HeldSocket() override = default;
};

HeldSocket* MakeSocket(CSocket::SocketType type, UInt32 source) {
    return New<HeldSocket>(&HeldSocket::IHeldSocket, type, source);
}

std::string Text(const CNodeAddr* addr) {
    Str255 s;
    addr->GetString(s);
    return P(s);
}

TEST(CNodeAddr, SenderOfADatagramByTheSocketsKindOfAddress) {
    struct Case {
        CSocket::SocketType type;
        UInt32 source;
        NodeAddrType transport;
        const char* packetText;  // GetPktAddressStr
        const char* storedText;  // GetString of the address taken
    } cases[] = {
        // AppleTalk network 12, node 34, DDP socket 4: a point for the
        // sender, a slash for the stored form; the socket byte is kept.
        {CSocket::kATDDPSocket, 12u << 16 | 34u << 8 | 4u, kAppleTalkTransport, "12.34", "12/34"},
        {CSocket::kIPUDPSocket, 0x0A010203, kIPTransport, "10.1.2.3", "10.1.2.3"},
        {CSocket::kIPICMPSocket, 0x7F000001, kIPTransport, "127.0.0.1", "127.0.0.1"},
        {CSocket::kNoSocketType, 0x0A010203, kNoTransport, "UNKNOWN", "Unknown"},
    };
    for (const Case& c : cases) {
        HeldSocket* sock = MakeSocket(c.type, c.source);
        Str255 text;
        CNodeAddr::GetPktAddressStr(sock, text);
        EXPECT_EQ(P(text), c.packetText);
        SKNodeAddr sender(sock);
        EXPECT_EQ(sender->GetTransport(), c.transport);
        EXPECT_EQ(sender->GetAddress(), c.source);
        EXPECT_EQ(Text(sender), c.storedText);
        CObject::ForgetCObject(&sock);
    }
    Str255 text;
    EXPECT_ASSERTION(CNodeAddr::GetPktAddressStr(nullptr, text), "sock");
    SKNodeAddr addr;
    EXPECT_ASSERTION(addr->SetPktAddress(nullptr), "sock");
}

TEST(SKNodeAddr, MakesTheAddressAndDisposesItAlsoWhenAnExceptionPasses) {
    SKNodeAddr empty;
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(empty->GetTransport(), kNoTransport);

    SKNodeAddr original;
    original->SetNodeAddr(kCampusTransport, 15);
    SKNodeAddr copy(original.Get());
    EXPECT_NE(copy.Get(), original.Get());
    EXPECT_TRUE(copy->IsEqual(original));
    EXPECT_EQ(Text(copy), "Node 17");

    HeldSocket* sock = MakeSocket(CSocket::kIPUDPSocket, 0x0A000001);
    SInt32 caught = 0;
    try {
        SKNodeAddr sender(sock);
        EXPECT_TRUE(sender->IsIP());
        XThrow(-50);
    } catch (const XPlatform_Exception& e) {
        caught = e.code;
    }
    EXPECT_EQ(caught, -50);
    // A keeper whose socket is missing makes nothing to leak.
    EXPECT_ASSERTION(SKNodeAddr none(static_cast<CSocket*>(nullptr)), "sock");
    CObject::ForgetCObject(&sock);
    // An address a keeper failed to dispose of, on either path, is a leak
    // that LeakSanitizer reports when the program ends, failing it.
}

}  // namespace
