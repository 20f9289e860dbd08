// Network identifiers: their text forms, containment, host-address walks
// and stored form.
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLinkAddr.h"
#include "CNetworkID.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// An identifier for one test, disposed at its end.
struct NetID {
    // Starts as AppleTalk network 1, so the identifier has a value even when the constructor's
    // text is refused; that failure is not fatal and the test goes on.
    CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
    NetID() = default;
    explicit NetID(const std::string& text) { EXPECT_TRUE(Parse(text)) << text; }
    // The wrapper owns the object, so hand it on as a pointer or reference; a copy would dispose
    // of it a second time. A temporary such as NetID("5") keeps its object to the end of the full
    // expression.
    ~NetID() { CObject::ForgetCObject(&id); }
    bool Parse(const std::string& text) { return id->ParseNetworkID(MakeP(text).data()); }
    std::string Text() const {
        Str255 s;
        id->GetString(s);
        return P(s);
    }
    CNetworkID* operator->() const { return id; }
    operator CNetworkID*() const { return id; }
};

// A scratch device address for one test (the map's own keeper lives a
// layer up).
struct ScratchAddr : SKForgetObject<CNodeAddr> {
    ScratchAddr() : SKForgetObject(New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); })) {}
    operator CNodeAddr*() const { return Get(); }
};

UInt32 NetIP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }
// The network fills the upper 16 bits and the node the next 8, leaving the low byte 0: NetAT(100,
// 5) is 0x00640500.
UInt32 NetAT(UInt32 net, UInt32 node) { return net << 16 | node << 8; }

std::string AddrText(const CNodeAddr* addr) {
    Str255 s;
    addr->GetString(s);
    return P(s);
}

TEST(CNetworkID, ParsesTheThreeTextFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* result;  // GetString after the parse; NULL: refused
        CNetworkID::NetIDType type;
    } cases[] = {
        {"5", "5", CNetworkID::kNetIDAppleTalk},
        {"0", "0", CNetworkID::kNetIDAppleTalk},
        {"65535", "65535", CNetworkID::kNetIDAppleTalk},
        {"  10 - 20  ", "10 - 20", CNetworkID::kNetIDAppleTalk},
        {"10-20", "10 - 20", CNetworkID::kNetIDAppleTalk},
        {"7 - 0", "7", CNetworkID::kNetIDAppleTalk},
        {"7 - 7", "7", CNetworkID::kNetIDAppleTalk},
        {"10.1.2.3/8", "10.0.0.0/8", CNetworkID::kNetIDIP},
        {"192.168.7.9/0", "0.0.0.0/0", CNetworkID::kNetIDIP},
        {"192.168.7.9/32", "192.168.7.9/32", CNetworkID::kNetIDIP},
        {"172.16.5.4/000000000000012", "172.16.0.0/12", CNetworkID::kNetIDIP},
        {"70000", nullptr, {}},
        {"65536", nullptr, {}},
        {"4294967301", nullptr, {}},  // 2^32 + 5 must not wrap to 5
        {"20 - 10", nullptr, {}},     // high below low
        {"1 - 70000", nullptr, {}},
        {"12/8", nullptr, {}},
        {"10.0.0.0/33", nullptr, {}},
        {"10.0.0.0/4294967304", nullptr, {}},  // must not wrap to 8
        {"10.0.0.0", nullptr, {}},
        {"10.0.0/8", nullptr, {}},
        {"10.0.0.256/8", nullptr, {}},
        {"host.example/8", nullptr, {}},
        {"a@b/8", nullptr, {}},
        {"10.0.0.0/8/8", nullptr, {}},
        {"-5", nullptr, {}},
        {"", nullptr, {}},
    };
    for (const Case& c : cases) {
        // No row yields 3 - 4, so finding it after a refusal shows that the parse changed neither
        // bound before it failed.
        NetID id("3 - 4");
        const bool parsed = id.Parse(c.text);
        EXPECT_EQ(parsed, c.result != nullptr) << c.text;
        if (c.result) {
            EXPECT_EQ(id.Text(), c.result) << c.text;
            EXPECT_EQ(id->GetType(), c.type) << c.text;
        } else {
            EXPECT_EQ(id.Text(), "3 - 4") << c.text << " changed the identifier";
        }
    }
}

TEST(CNetworkID, TextFormsOfAddressAndMask) {
    NetID ip("10.1.2.3/8");
    Str255 s;
    ip->GetAddrString(s);
    EXPECT_EQ(P(s), "10.0.0.0");
    ip->GetMaskString(s);
    EXPECT_EQ(P(s), "255.0.0.0");
    EXPECT_EQ(ip->GetLow(), NetIP(10, 0, 0, 0));
    EXPECT_EQ(ip->GetHigh(), 0u);

    // A mask as a device may report it: the leading one bits and a star.
    ip->SetNetworkIP(NetIP(10, 9, 8, 7), NetIP(255, 0, 255, 0));
    EXPECT_EQ(ip.Text(), "10.0.8.0/8*");
    ip->GetMaskString(s);
    EXPECT_EQ(P(s), "255.0.255.0");

    NetID at("100 - 101");
    EXPECT_EQ(at->GetLow(), 100u << 16);
    EXPECT_EQ(at->GetHigh(), 101u << 16);
    EXPECT_EQ(at->GetMask(), 0xFFFF0000u);
    at->GetMaskString(s);
    EXPECT_EQ(P(s), "");
    // Numbers above 65535 keep their low 16 bits; a high of 0 is the low.
    at->SetNetworkAT(0x10005, 0);
    // 0x10005 loses bit 16 and becomes 5, whereas parsing refuses 65536 and above.
    EXPECT_EQ(at.Text(), "5");
}

TEST(CNetworkID, MaskFunctions) {
    // CountBitsInMask stops at the first zero bit: 0xFF00FF00 has 16 one bits but counts 8. The
    // count can't tell 0xFFFFFF01 from 0xFFFFFF00, both 24; IsMaskContiguous can.
    struct Case {
        UInt32 mask;
        SInt32 bits;
        bool contiguous;
    } cases[] = {
        {0, 0, true},
        {0x80000000, 1, true},
        {0xFFFFFF00, 24, true},
        {0xFFFFFFFE, 31, true},
        {0xFFFFFFFF, 32, true},
        {0xFF00FF00, 8, false},
        {0x00FFFFFF, 0, false},
        {0xFFFFFF01, 24, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNetworkID::CountBitsInMask(c.mask), c.bits) << std::hex << c.mask;
        EXPECT_EQ(bool(CNetworkID::IsMaskContiguous(c.mask)), c.contiguous) << std::hex << c.mask;
    }
    for (SInt32 n = 0; n <= 32; ++n) EXPECT_EQ(CNetworkID::CountBitsInMask(CNetworkID::GetContiguousMask(n)), n);
    // The loop can't prove this one, as any mask with a clear top bit also counts 0. Length 0 is
    // an edge case because C++ leaves shifting a 32-bit value by 32 undefined.
    EXPECT_EQ(CNetworkID::GetContiguousMask(0), 0u);
}

TEST(CNetworkID, ContainsAddressesOfItsOwnKindOnly) {
    NetID ip("10.1.0.0/16");
    ScratchAddr a;
    a->SetNodeAddr(kIPTransport, NetIP(10, 1, 255, 255));
    EXPECT_TRUE(ip->ContainsAddr(a));
    a->SetNodeAddr(kIPTransport, NetIP(10, 2, 0, 0));
    EXPECT_FALSE(ip->ContainsAddr(a));
    a->SetNodeAddr(kAppleTalkTransport, NetIP(10, 1, 0, 1));
    EXPECT_FALSE(ip->ContainsAddr(a));

    NetID at("100 - 101");
    a->SetNodeAddr(kAppleTalkTransport, NetAT(101, 254));
    EXPECT_TRUE(at->ContainsAddr(a));
    a->SetNodeAddr(kAppleTalkTransport, NetAT(102, 1));
    EXPECT_FALSE(at->ContainsAddr(a));
    a->SetNodeAddr(kIPTransport, NetAT(100, 1));
    EXPECT_FALSE(at->ContainsAddr(a));

    // Network 0 is "this cable", start-up networks included.
    NetID zero("0");
    // Both ends of the start-up range, 65280 to 65534, are tried; the next loop tries the
    // neighbours just outside, 65279 and 65535.
    for (UInt32 net : {0u, 65280u, 65534u}) {
        a->SetNodeAddr(kAppleTalkTransport, NetAT(net, 7));
        EXPECT_TRUE(zero->ContainsAddr(a)) << net;
    }
    for (UInt32 net : {1u, 65279u, 65535u}) {
        a->SetNodeAddr(kAppleTalkTransport, NetAT(net, 7));
        EXPECT_FALSE(zero->ContainsAddr(a)) << net;
    }
}

TEST(CNetworkID, SpecialCasesAndEqualityIgnoreTheFlags) {
    for (const char* text : {"0.0.0.0/0", "127.0.0.0/8", "127.5.0.0/16", "255.255.255.255/32"})
        EXPECT_TRUE(NetID(text)->IsSpecialCase()) << text;
    for (const char* text : {"10.0.0.0/8", "128.0.0.0/8", "5"}) EXPECT_FALSE(NetID(text)->IsSpecialCase()) << text;

    NetID a("10.0.0.0/8"), b("10.1.2.3/8"), c("10.0.0.0/9");
    b->SetUserEntered(TRUE);
    b->SetMarked(TRUE);
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_FALSE(a->IsEqual(c));
    EXPECT_FALSE(NetID("5")->IsEqual(NetID("5 - 6")));

    // A copy takes the value, never the flags.
    CNetworkID* copy = New<CNetworkID>(
        [](CNetworkID* n, CNetworkID* from) { n->INetworkID(from); }, b.id);
    EXPECT_TRUE(copy->IsEqual(b));
    EXPECT_FALSE(copy->IsUserEntered());
    EXPECT_FALSE(copy->IsMarked());
    CObject::ForgetCObject(&copy);
}

TEST(CNetworkID, TheDefiningInterfaceAddress) {
    // For IP the last argument is the interface's mask; for AppleTalk it packs the cable range,
    // low network in the upper 16 bits and high in the lower: 100 - 101 is 0x00640065.
    auto link = [](NodeAddrType kind, UInt32 value, UInt32 maskOrRange) {
        return New<CLinkAddr>(&CLinkAddr::ILinkAddr, kind, value, maskOrRange);
    };
    NetID ip("10.1.0.0/16"), at("100 - 101");
    struct Case {
        CLinkAddr* addr;
        bool ip, at;
    } cases[] = {
        {link(kIPTransport, NetIP(10, 1, 7, 7), 0xFFFF0000), true, false},
        {link(kIPTransport, NetIP(10, 1, 7, 7), 0xFFFFFF00), false, false},  // another subnet
        {link(kIPTransport, NetIP(10, 2, 7, 7), 0xFFFF0000), false, false},
        {link(kAppleTalkTransport, NetAT(100, 5), 100 << 16 | 101), false, true},
        {link(kAppleTalkTransport, NetAT(100, 5), 100 << 16 | 100), false, false},
        {link(kAppleTalkTransport, NetIP(10, 1, 7, 7), 0xFFFF0000), false, false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(bool(ip->EqualsAddr(c.addr)), c.ip) << AddrText(c.addr);
        EXPECT_EQ(bool(at->EqualsAddr(c.addr)), c.at) << AddrText(c.addr);
        // The loop variable is a reference so that this acts on the table's own pointer. It comes
        // last because the failure messages read the address.
        CObject::ForgetCObject(&c.addr);
    }
}

// Every address a whole walk yields, starting from an invalid address.
std::vector<UInt32> WalkAddresses(CNetworkID* id, size_t limit) {
    ScratchAddr addr;
    std::vector<UInt32> seen;
    // GetNextAddress returns false whenever it goes to the first address, at the start or after
    // the last one. This first false therefore still delivers an address to keep; the next false
    // ends the walk.
    EXPECT_FALSE(id->GetNextAddress(addr));
    seen.push_back(addr->GetAddress());
    while (seen.size() < limit && id->GetNextAddress(addr)) seen.push_back(addr->GetAddress());
    EXPECT_EQ(addr->GetAddress(), seen.front()) << "the walk must end on the first address";
    return seen;
}

TEST(CNetworkID, IPWalkCoversTheHostAddresses) {
    NetID net("192.168.1.77/24");
    // A /24 holds 256 addresses; the network address .0 and the broadcast .255 are left out.
    EXPECT_EQ(net->GetAddressCount(), 254u);
    std::vector<UInt32> seen = WalkAddresses(net, 1000);
    ASSERT_EQ(seen.size(), 254u);
    EXPECT_EQ(seen.front(), NetIP(192, 168, 1, 1));
    EXPECT_EQ(seen.back(), NetIP(192, 168, 1, 254));

    // An address outside, or of the other kind, restarts the walk.
    ScratchAddr addr;
    addr->SetNodeAddr(kIPTransport, NetIP(192, 168, 2, 5));
    EXPECT_FALSE(net->GetNextAddress(addr));
    EXPECT_EQ(addr->GetAddress(), NetIP(192, 168, 1, 1));
    // The number is a valid host of the subnet but the transport is wrong, so the walk must set
    // the transport as well as the address.
    addr->SetNodeAddr(kAppleTalkTransport, NetIP(192, 168, 1, 5));
    EXPECT_FALSE(net->GetNextAddress(addr));
    EXPECT_TRUE(addr->IsIP());
    EXPECT_EQ(addr->GetAddress(), NetIP(192, 168, 1, 1));

    // The widest subnet ends one below its broadcast, never wrapping to 0.
    NetID all("0.0.0.0/0");
    EXPECT_EQ(all->GetAddressCount(), 0xFFFFFFFEu);
    // Starting two below the broadcast reaches the end in one step instead of some four billion.
    addr->SetNodeAddr(kIPTransport, 0xFFFFFFFD);
    EXPECT_TRUE(all->GetNextAddress(addr));
    EXPECT_EQ(addr->GetAddress(), 0xFFFFFFFEu);
    EXPECT_FALSE(all->GetNextAddress(addr));
    EXPECT_EQ(addr->GetAddress(), 1u);
    addr->SetNodeAddr(kIPTransport, 0xFFFFFFFF);
    EXPECT_FALSE(all->GetNextAddress(addr));
    EXPECT_EQ(addr->GetAddress(), 1u);
}

TEST(CNetworkID, SubnetsWithoutHostAddressesCountZeroAndEndAtOnce) {
    // A /31 has two addresses and a /32 has one, so taking off network and broadcast leaves none.
    // Plain subtraction for a /32 would give -1, which an unsigned count turns into 0xFFFFFFFF.
    for (const char* text : {"10.0.0.0/31", "10.0.0.4/32", "0.0.0.0/32", "255.255.255.255/32"}) {
        NetID net(text);
        EXPECT_EQ(net->GetAddressCount(), 0u) << text;
        ScratchAddr addr;
        EXPECT_FALSE(net->GetNextAddress(addr)) << text;
        const UInt32 first = addr->GetAddress();
        EXPECT_FALSE(net->GetNextAddress(addr)) << text;
        EXPECT_EQ(addr->GetAddress(), first) << text;
    }
    EXPECT_EQ(NetID("10.0.0.0/30")->GetAddressCount(), 2u);
}

TEST(CNetworkID, AppleTalkWalkCrossesIntoTheNextNetwork) {
    NetID range("100 - 101");
    // Two networks of 254 nodes each. Index 253 below is the last node of network 100; the step
    // after it sets the node back to 1 and raises the network.
    EXPECT_EQ(range->GetAddressCount(), 508u);
    std::vector<UInt32> seen = WalkAddresses(range, 2000);
    ASSERT_EQ(seen.size(), 508u);
    EXPECT_EQ(seen[0], NetAT(100, 1));
    EXPECT_EQ(seen[253], NetAT(100, 254));
    EXPECT_EQ(seen[254], NetAT(101, 1));
    EXPECT_EQ(seen[507], NetAT(101, 254));

    // Network 0 is walked on its own 254 nodes.
    NetID zero("0");
    EXPECT_EQ(WalkAddresses(zero, 1000).size(), 254u);
    // The last network does not wrap around to network 0.
    NetID top("65534 - 65535");
    ScratchAddr addr;
    addr->SetNodeAddr(kAppleTalkTransport, NetAT(65535, 254));
    EXPECT_FALSE(top->GetNextAddress(addr));
    EXPECT_EQ(addr->GetAddress(), NetAT(65534, 1));
    EXPECT_EQ(NetID("0 - 65535")->GetAddressCount(), 65536u * 254);
}

// The tagged form of four fields and the flag, as a map file holds them.
std::string Stored(SInt16 type, UInt32 low, UInt32 high, UInt32 mask, UInt8 user) {
    std::string s;
    auto put = [&s](UInt32 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) s += char(v >> (8 * i));
    };
    // A tag byte precedes each field: the type in 2 bytes, low, high and mask in 4 each, the flag
    // in 1, highest byte first, 20 bytes in all.
    s += char(0xF5);
    put(UInt16(type), 2);
    for (UInt32 v : {low, high, mask}) {
        s += char(0xF7);
        put(v, 4);
    }
    s += char(0xF9);
    s += char(user);
    return s;
}

std::string SaveToBytes(CNetworkID* id) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    id->Save(out);
    Handle h = out->GetStreamHandle();
    // Copied by size, so zeros inside the data survive, and before the stream that supplied the
    // handle is disposed.
    std::string bytes(*h, XGetHandleSize(h));
    CObject::ForgetCObject(&out);
    return bytes;
}

void LoadFromBytes(CNetworkID* id, const std::string& bytes) {
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    // Load is expected to throw in some tests. Both paths release the stream before the handle it
    // was opened on, and the bare throw passes the same exception on to EXPECT_XTHROW.
    try {
        id->Load(in);
    } catch (...) {
        CObject::ForgetCObject(&in);
        XForgetHandle(&h);
        throw;
    }
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);
}

TEST(CNetworkID, RoundTripsThroughTheTaggedStream) {
    NetID ip("10.1.2.3/8"), at("100 - 101");
    ip->SetUserEntered(TRUE);
    ip->SetMarked(TRUE);
    EXPECT_EQ(SaveToBytes(ip), Stored(2, NetIP(10, 0, 0, 0), 0, 0xFF000000, 1));
    EXPECT_EQ(SaveToBytes(at), Stored(1, 100 << 16, 101 << 16, 0xFFFF0000, 0));

    for (CNetworkID* original : {ip.id, at.id}) {
        // Network 1 equals neither original, so a Load that did nothing would be noticed.
        NetID back("1");
        LoadFromBytes(back, SaveToBytes(original));
        EXPECT_TRUE(back->IsEqual(original));
        EXPECT_EQ(back->IsUserEntered(), original->IsUserEntered());
        EXPECT_FALSE(back->IsMarked()) << "the mark is never stored";
    }
}

TEST(CNetworkID, StoredIdentifiersBreakingTheFormAreReadErrors) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"AppleTalk mask", Stored(1, 5 << 16, 5 << 16, 0xFFFFFF00, 0)},
        {"AppleTalk low above high", Stored(1, 6 << 16, 5 << 16, 0xFFFF0000, 0)},
        {"AppleTalk low bits in low", Stored(1, 5 << 16 | 1, 6 << 16, 0xFFFF0000, 0)},
        {"AppleTalk low bits in high", Stored(1, 5 << 16, 6 << 16 | 0x8000, 0xFFFF0000, 0)},
        {"IP high", Stored(2, NetIP(10, 0, 0, 0), 1, 0xFF000000, 0)},
        {"IP host bits", Stored(2, NetIP(192, 168, 1, 59), 0, 0xFFFFFF00, 0)},
        {"type 0", Stored(0, 0, 0, 0, 0)},
        {"type 3", Stored(3, 0, 0, 0, 0)},
        {"type -1", Stored(-1, 0, 0, 0, 0)},
        {"a wrong tag", std::string(1, char(0xF7)) + Stored(2, 0, 0, 0, 0).substr(1)},
    };
    for (const Case& c : cases) {
        NetID id("7 - 9");
        EXPECT_XTHROW(LoadFromBytes(id, c.bytes), 2052);
        // A refused Load must leave the old value whole, even when the fault is in a field read
        // after others were accepted.
        EXPECT_EQ(id.Text(), "7 - 9") << c.what;
    }
    NetID id("7 - 9");
    // Ten bytes hold the type and low whole, 3 + 5, then the tag and one byte of high, so the data
    // runs out inside a field. That is error 2049, not the 2052 of a bad value.
    EXPECT_XTHROW(LoadFromBytes(id, Stored(2, 0, 0, 0, 0).substr(0, 10)), 2049);
}

}  // namespace
