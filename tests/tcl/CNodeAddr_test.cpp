/*
 * Checks how AppleTalk, IP and campus node addresses are parsed from text, looked up, compared,
 * classified, printed and streamed, largely by walking tables of cases. Text goes through Specify,
 * which runs SpecifyAddress on a new address and copies the outcome out; host names can end in
 * FakeLookup, whose static fields script the answer and log the question. The lookup hook and the
 * record of the last specify call belong to the class and not to an object, so the fixture removes
 * the hook before a test and puts the earlier one back afterwards. A test that wants names
 * resolved installs FakeLookup itself.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The network fills the upper 16 bits and the node bits 8 to 15, leaving the low byte zero: 12/34
// becomes 0x000C2200. Tests that need something in the low byte OR it in.
constexpr UInt32 AppleTalkAddress(UInt32 network, UInt32 node) { return network << 16 | node << 8; }
constexpr UInt32 Address4(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

// The lambda picks the INodeAddr that takes no argument. The caller owns the result and must
// Dispose it or hand it to an SKForgetObject.
CNodeAddr* NewAddr(NodeAddrType transport = kNoTransport, UInt32 value = 0) {
    CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    addr->SetNodeAddr(transport, value);
    return addr;
}

std::string Text(CNodeAddr* addr) {
    Str255 out;
    addr->GetString(out);
    return P(out);
}

// A host-name lookup with a scripted answer that records what it was asked.
struct FakeLookup {
    static inline std::vector<std::string> names;
    static inline SInt32 code = 0;
    static inline UInt32 address = 0;
    static inline std::string canonical;
    // The name buffer is input and output at once. The address is written even when the code
    // reports a failure, which the table of failures below relies on.
    static SInt32 Lookup(unsigned char* name, UInt32* out) {
        // Logged before the buffer is overwritten, so the log holds the name asked for and not the
        // canonical one.
        names.push_back(P(name));
        *out = address;
        if (!canonical.empty()) std::copy_n(MakeP(canonical).data(), canonical.size() + 1, name);
        return code;
    }
};

class NodeAddrTest : public testing::Test {
protected:
    void SetUp() override {
        // With nullptr no resolver is installed. The setter hands back the hook it replaces, which
        // TearDown needs.
        itsPrevious = CNodeAddr::SetHostLookup(nullptr);
        FakeLookup::names.clear();
        FakeLookup::code = 0;
        FakeLookup::address = 0;
        FakeLookup::canonical.clear();
    }
    void TearDown() override { CNodeAddr::SetHostLookup(itsPrevious); }

    struct Result {
        Boolean ok;
        SInt16 error;
        NodeAddrType transport;
        UInt32 value;
    };
    Result Specify(const std::string& text) {
        SKForgetObject<CNodeAddr> addr(NewAddr(kNoTransport, 0));
        // No case expects -99, so a call that left the error unwritten would show up in the
        // comparison.
        SInt16 error = -99;
        Boolean ok = addr->SpecifyAddress(MakeP(text).data(), &error);
        // The fields are read here, while addr still holds the object; it is released when the
        // function returns.
        return {ok, error, addr->GetTransport(), addr->GetAddress()};
    }

    CNodeAddr::HostLookupFunc itsPrevious = nullptr;
};

TEST_F(NodeAddrTest, SpecifiesLiteralAddresses) {
    // Error 10 marks a number pair with a part out of range, 11 digits and slashes that form no
    // pair, 14 a campus number outside 1 to 255. Campus digits count in base 8, though 8 and 9 are
    // accepted: "19" gives 1 * 8 + 9 = 17, which prints as octal 21. Other characters among them
    // are skipped, so "1x7" reads as 17. The longest campus case equals 2 to the 32nd plus 1,
    // which would wrap to 1.
    struct Case {
        const char* text;
        Boolean ok;
        SInt16 error;
        NodeAddrType transport;
        UInt32 value;
        const char* printed;  // NULL: not checked
    } cases[] = {
        {"12/34", TRUE, 0, kAppleTalkTransport, AppleTalkAddress(12, 34), "12/34"},
        {"65535/255", TRUE, 0, kAppleTalkTransport, AppleTalkAddress(65535, 255), "65535/255"},
        {"70000/1", FALSE, 10, kAppleTalkTransport, 0, nullptr},
        {"5/256", FALSE, 10, kAppleTalkTransport, 0, nullptr},
        {"99999999999/1", FALSE, 10, kAppleTalkTransport, 0, nullptr},
        // Digits and slashes only, but no number pair and no at sign.
        {"12/34/56", FALSE, 11, kAppleTalkTransport, 0, nullptr},
        {"/5", FALSE, 11, kAppleTalkTransport, 0, nullptr},
        // An NBP name: no lookup exists here, so it fails with no code.
        {"Printer:LaserWriter@Zone", FALSE, 0, kAppleTalkTransport, 0, nullptr},
        {"node 17", TRUE, 0, kCampusTransport, 15, "Node 17"},
        {"NODE 19", TRUE, 0, kCampusTransport, 17, "Node 21"},
        {"Node 1x7", TRUE, 0, kCampusTransport, 15, "Node 17"},
        {"Node 377", TRUE, 0, kCampusTransport, 255, "Node 377"},
        {"Node 0", FALSE, 14, kCampusTransport, 0, nullptr},
        {"Node 400", FALSE, 14, kCampusTransport, 0, nullptr},
        {"Node ", FALSE, 14, kCampusTransport, 0, nullptr},
        // Would wrap back into range if the digits were not capped.
        {"Node 40000000001", FALSE, 14, kCampusTransport, 0, nullptr},
        {"10.1.2.3", TRUE, 0, kIPTransport, Address4(10, 1, 2, 3), "10.1.2.3"},
        {"255.255.255.255", TRUE, 0, kIPTransport, 0xFFFFFFFF, "255.255.255.255"},
    };
    for (const Case& c : cases) {
        Result r = Specify(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.transport, c.transport) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        // The name is recorded as it was given, also when the call fails.
        EXPECT_EQ(P(CNodeAddr::GetLastSpecifyName()), c.text);
        if (c.printed) {
            // Printing starts from the bare transport and value, so the text shows what was
            // understood and not what was typed.
            SKForgetObject<CNodeAddr> addr(NewAddr(r.transport, r.value));
            EXPECT_EQ(Text(addr.Get()), c.printed) << c.text;
        }
    }
    EXPECT_TRUE(FakeLookup::names.empty());
}

TEST_F(NodeAddrTest, HostNamesGoToTheLookup) {
    // No lookup installed: every name fails as with no resolver.
    for (const char* text : {"a/1", "host.example", "10.1.2.300", "1.2.3.4junk", "4294967306.1.2.3"}) {
        // These look numeric at most in part, or hold a number above 255, so they count as host
        // names. 4294967306 is 2 to the 32nd plus 10 and would pass as 10 if the sum wrapped.
        Result r = Specify(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, 9) << text;
        EXPECT_EQ(r.transport, kIPTransport) << text;
        EXPECT_EQ(CNodeAddr::GetLastSpecifyError(), kErrMemFull);
    }

    CNodeAddr::SetHostLookup(&FakeLookup::Lookup);
    FakeLookup::address = Address4(192, 168, 1, 9);
    FakeLookup::canonical = "www.example.org";
    Result r = Specify("www");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.value, Address4(192, 168, 1, 9));
    // The canonical name the lookup wrote into its buffer replaces "www" as the last specified
    // name.
    EXPECT_EQ(P(CNodeAddr::GetLastSpecifyName()), "www.example.org");
    EXPECT_EQ(CNodeAddr::GetLastSpecifyError(), 0);

    // "1.2.3.4junk" is no literal address: it is looked up as a name.
    FakeLookup::canonical.clear();
    // The log still holds "www" from the call above and must be emptied before the comparison
    // below.
    FakeLookup::names.clear();
    Specify("1.2.3.4junk");
    Specify("10.1.2.3");
    // Only the first text reached the lookup; the second was read as a literal address.
    EXPECT_EQ(FakeLookup::names, std::vector<std::string>{"1.2.3.4junk"});

    // Failures: the code's position in the table, else 9; the value is
    // what the lookup gave back.
    struct Case {
        // The caller gets a small number while the raw code stays available from
        // GetLastSpecifyError. A code without a place in the table, such as -23042, becomes 9, and
        // so does -1, the one code here that also counts as an abort.
        SInt32 code;
        SInt16 error;
        Boolean aborted;
    } cases[] = {{-23041, 1, FALSE}, {-23044, 2, FALSE}, {-23045, 3, FALSE}, {-23046, 4, FALSE},
                 {-23047, 5, FALSE}, {-3162, 6, FALSE},  {-23048, 7, FALSE}, {-3221, 8, FALSE},
                 {-1, 9, TRUE},      {-23042, 9, FALSE}, {-108, 9, FALSE}};
    // A value other than zero shows that the address comes from the lookup even though the call
    // fails.
    FakeLookup::address = 77;
    for (const Case& c : cases) {
        FakeLookup::code = c.code;
        r = Specify("nowhere.example");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error) << c.code;
        EXPECT_EQ(r.value, 77u);
        EXPECT_EQ(CNodeAddr::GetLastSpecifyError(), c.code);
        EXPECT_EQ(CNodeAddr::WasLastSpecifyAborted(), c.aborted);
    }
}

TEST_F(NodeAddrTest, NumericTextTests) {
    // IP parts are decimal even with leading zeros, so "010" is 10 and not 8. AppleTalk parts may
    // carry a prefix, "$" for hexadecimal or "o" for octal: "o17/3" is network 15, while "o18/3"
    // fails because 8 is no octal digit. Both parsers want the whole text to match, so a leading
    // blank or trailing junk is refused.
    struct Case {
        const char* text;
        Boolean ip;
        UInt32 ipValue;
        Boolean at;
        UInt32 atValue;
    } cases[] = {
        {"10.1.2.3", TRUE, Address4(10, 1, 2, 3), FALSE, 0},
        {"0.0.0.0", TRUE, 0, FALSE, 0},
        {"010.001.2.3", TRUE, Address4(10, 1, 2, 3), FALSE, 0},
        {"10.1.2.300", FALSE, 0, FALSE, 0},
        {"1.2.3", FALSE, 0, FALSE, 0},
        {"1.2.3.4.", FALSE, 0, FALSE, 0},
        {"1..2.3", FALSE, 0, FALSE, 0},
        {" 1.2.3.4", FALSE, 0, FALSE, 0},
        {"1.2.3.4 ", FALSE, 0, FALSE, 0},
        {"1.2.3.4junk", FALSE, 0, FALSE, 0},
        {"-1.2.3.4", FALSE, 0, FALSE, 0},
        {"4294967297.1.1.1", FALSE, 0, FALSE, 0},
        {"", FALSE, 0, FALSE, 0},
        {"12/34", FALSE, 0, TRUE, AppleTalkAddress(12, 34)},
        {"$FF00/80", FALSE, 0, TRUE, AppleTalkAddress(0xFF00, 0x80)},
        {"$ff00/8a", FALSE, 0, TRUE, AppleTalkAddress(0xFF00, 0x8A)},
        {"o17/3", FALSE, 0, TRUE, AppleTalkAddress(15, 3)},
        {"o18/3", FALSE, 0, FALSE, 0},
        {"65535/255", FALSE, 0, TRUE, AppleTalkAddress(65535, 255)},
        {"65536/1", FALSE, 0, FALSE, 0},
        {"1/256", FALSE, 0, FALSE, 0},
        {"$10000/1", FALSE, 0, FALSE, 0},
        {"-1/5", FALSE, 0, FALSE, 0},
        {"12/34x", FALSE, 0, FALSE, 0},
        {"12/", FALSE, 0, FALSE, 0},
    };
    for (const Case& c : cases) {
        // The marker has to survive a refusal: the output is written only when the text is
        // accepted. It is set again before each parser, so that one call cannot hide what the next
        // one does.
        UInt32 value = 0xDEADBEEF;
        EXPECT_EQ(CNodeAddr::IsIPAddress(c.text, &value), c.ip) << c.text;
        EXPECT_EQ(value, c.ip ? c.ipValue : 0xDEADBEEF) << c.text;
        value = 0xDEADBEEF;
        EXPECT_EQ(CNodeAddr::IsIPAddressStr(MakeP(c.text).data(), &value), c.ip) << c.text;
        EXPECT_EQ(value, c.ip ? c.ipValue : 0xDEADBEEF) << c.text;
        value = 0xDEADBEEF;
        EXPECT_EQ(CNodeAddr::IsATAddress(c.text, &value), c.at) << c.text;
        EXPECT_EQ(value, c.at ? c.atValue : 0xDEADBEEF) << c.text;
        // A fixed address is one that either numeric parser accepts.
        EXPECT_EQ(CNodeAddr::IsFixedAddress(MakeP(c.text).data()), c.ip || c.at) << c.text;
    }
    // The output pointer may be null when only the answer is wanted.
    EXPECT_TRUE(CNodeAddr::IsIPAddress("1.2.3.4", nullptr));
    EXPECT_TRUE(CNodeAddr::IsATAddress("1/2", nullptr));
    // A NUL inside a length-prefixed text does not end it.
    EXPECT_FALSE(CNodeAddr::IsIPAddressStr(MakeP(std::string("1.2.3.4\0x", 9)).data(), nullptr));
    // The explicit length 5 keeps the NUL and the "x" after it; a std::string made from the bare
    // literal would stop at "1/2".
    EXPECT_FALSE(CNodeAddr::IsFixedAddress(MakeP(std::string("1/2\0x", 5)).data()));
    EXPECT_ASSERTION(CNodeAddr::IsIPAddress(nullptr, nullptr), "token != NULL");
    EXPECT_ASSERTION(CNodeAddr::IsATAddress(nullptr, nullptr), "token != NULL");
}

TEST_F(NodeAddrTest, TransportByText) {
    // An at sign decides for AppleTalk even after "node ", and so do decimal digits with a slash.
    // "Node" needs its blank but no particular case. What is left, the empty text included, goes
    // to IP, even "$FF00/80", which IsATAddress accepts as a pair.
    struct Case {
        const char* text;
        NodeAddrType transport;
    } cases[] = {
        {"12/34", kAppleTalkTransport}, {"1/2/3", kAppleTalkTransport}, {"a@b", kAppleTalkTransport},
        {"node 5@zone", kAppleTalkTransport}, {"$FF00/80", kIPTransport}, {"o17/3", kIPTransport},
        {"a/1", kIPTransport}, {"12", kIPTransport}, {"", kIPTransport}, {"Node 17", kCampusTransport},
        {"nOdE 1", kCampusTransport}, {"Node17", kIPTransport}, {"Nod", kIPTransport},
    };
    for (const Case& c : cases) EXPECT_EQ(CNodeAddr::DetermineTransport(MakeP(c.text).data()), c.transport) << c.text;
}

TEST_F(NodeAddrTest, EqualityAndOrder) {
    auto equal = [](NodeAddrType ta, UInt32 a, NodeAddrType tb, UInt32 b) {
        SKForgetObject<CNodeAddr> x(NewAddr(ta, a)), y(NewAddr(tb, b));
        // Equality has to hold both ways round, which matters for node 255 because it matches
        // other nodes.
        Boolean forward = x->IsEqual(y.Get()), backward = y->IsEqual(x.Get());
        EXPECT_EQ(forward, backward);
        return forward;
    };
    // Node 255 matches any node, but only within its own network, as the third check shows. The
    // low byte takes no part in the comparison.
    EXPECT_TRUE(equal(kAppleTalkTransport, AppleTalkAddress(5, 255), kAppleTalkTransport, AppleTalkAddress(5, 7)));
    EXPECT_FALSE(equal(kAppleTalkTransport, AppleTalkAddress(5, 7), kAppleTalkTransport, AppleTalkAddress(5, 8)));
    EXPECT_FALSE(equal(kAppleTalkTransport, AppleTalkAddress(5, 7), kAppleTalkTransport, AppleTalkAddress(6, 255)));
    EXPECT_TRUE(equal(kAppleTalkTransport, AppleTalkAddress(5, 7) | 0x42, kAppleTalkTransport, AppleTalkAddress(5, 7)));
    EXPECT_TRUE(equal(kIPTransport, Address4(10, 0, 0, 1), kIPTransport, Address4(10, 0, 0, 1)));
    EXPECT_FALSE(equal(kIPTransport, Address4(10, 0, 0, 1), kIPTransport, Address4(10, 0, 0, 2)));
    // The same number under another transport is another address.
    EXPECT_FALSE(equal(kIPTransport, 15, kCampusTransport, 15));
    EXPECT_TRUE(equal(kCampusTransport, 15, kCampusTransport, 15));

    std::vector<CNodeAddr*> addrs = {NewAddr(kIPTransport, Address4(200, 0, 0, 1)), NewAddr(kCampusTransport, 3),
                                     NewAddr(kIPTransport, Address4(10, 0, 0, 1)), NewAddr(kAppleTalkTransport, AppleTalkAddress(65000, 1)),
                                     NewAddr(kAppleTalkTransport, AppleTalkAddress(2, 1))};
    // Only the pointers are copied. The objects stay owned through addrs, whose order the index
    // checks below depend on, and are disposed once through it.
    std::vector<CNodeAddr*> sorted = addrs;
    std::sort(sorted.begin(), sorted.end(), [](CNodeAddr* a, CNodeAddr* b) { return CNodeAddr::CompareAddress(a, b) < 0; });
    std::vector<std::string> texts;
    for (CNodeAddr* a : sorted) texts.push_back(Text(a));
    EXPECT_EQ(texts, (std::vector<std::string>{"2/1", "65000/1", "10.0.0.1", "200.0.0.1", "Node 3"}));
    EXPECT_EQ(CNodeAddr::CompareAddress(addrs[0], addrs[0]), 0);
    EXPECT_GT(CNodeAddr::CompareAddress(addrs[0], addrs[2]), 0);
    for (CNodeAddr* a : addrs) a->Dispose();
}

TEST_F(NodeAddrTest, Classification) {
    // The cases sit on both sides of each limit: zero, all ones and 127.x.x.x are special, and 224
    // to 239 in the first byte is multicast.
    struct Case {
        UInt32 value;
        Boolean special;
        Boolean multicast;
    } cases[] = {{0, TRUE, FALSE},
                 {0xFFFFFFFF, TRUE, FALSE},
                 {Address4(127, 0, 0, 1), TRUE, FALSE},
                 {Address4(127, 255, 255, 255), TRUE, FALSE},
                 {Address4(126, 255, 255, 255), FALSE, FALSE},
                 {Address4(128, 0, 0, 0), FALSE, FALSE},
                 {Address4(255, 255, 255, 254), FALSE, FALSE},
                 {Address4(223, 255, 255, 255), FALSE, FALSE},
                 {Address4(224, 0, 0, 0), FALSE, TRUE},
                 {Address4(239, 255, 255, 255), FALSE, TRUE},
                 {Address4(240, 0, 0, 0), FALSE, FALSE}};
    for (const Case& c : cases) {
        EXPECT_EQ(CNodeAddr::SpecialIPAddress(c.value), c.special) << std::hex << c.value;
        EXPECT_EQ(CNodeAddr::MulticastIPAddress(c.value), c.multicast) << std::hex << c.value;
    }

    struct NameCase {
        const char* name;
        Boolean valid;
    } names[] = {{"host.example", TRUE}, {"Printer:LaserWriter@*", TRUE}, {"@", TRUE}, {"10.1.2.3", FALSE},
                 {"10.1.2.300", TRUE}, {"1.2.3.4junk", TRUE}, {"plainhost", FALSE}, {"", FALSE}};
    for (const NameCase& c : names) EXPECT_EQ(CNodeAddr::IsValidDNSNBPName(MakeP(c.name).data()), c.valid) << c.name;
    EXPECT_ASSERTION(CNodeAddr::IsValidDNSNBPName(nullptr), "name");
}

TEST_F(NodeAddrTest, TextForms) {
    // The low byte of an AppleTalk value does not print, and campus numbers print in octal, so 8
    // becomes "Node 10". GetString answers "Unknown" for transport 3, while GetTransportName
    // asserts on it.
    struct Case {
        NodeAddrType transport;
        UInt32 value;
        const char* text;
    } cases[] = {{kAppleTalkTransport, AppleTalkAddress(12, 34) | 0x80, "12/34"}, {kAppleTalkTransport, 0, "0/0"},
                 {kIPTransport, Address4(192, 168, 0, 255), "192.168.0.255"}, {kIPTransport, 0, "0.0.0.0"},
                 {kCampusTransport, 8, "Node 10"}, {kNoTransport, 5, "Unknown"}, {NodeAddrType(3), 5, "Unknown"}};
    for (const Case& c : cases) {
        SKForgetObject<CNodeAddr> addr(NewAddr(c.transport, c.value));
        EXPECT_EQ(Text(addr.Get()), c.text);
    }
    Str255 out;
    // AT2String puts a dot between network and node where GetString puts a slash.
    CNodeAddr::AT2String(AppleTalkAddress(12, 34) | 5, out);
    EXPECT_EQ(P(out), "12.34");
    CNodeAddr::IP2String(Address4(1, 22, 133, 244), out);
    EXPECT_EQ(P(out), "1.22.133.244");
    const std::pair<NodeAddrType, const char*> names[] = {
        {kAppleTalkTransport, "AppleTalk"}, {kIPTransport, "IP"}, {kCampusTransport, "Campus"}, {kNoTransport, "Unknown"}};
    for (const auto& [transport, name] : names) {
        CNodeAddr::GetTransportName(transport, out);
        EXPECT_EQ(P(out), name);
    }
    // No stored address can carry 3 (Load refuses it), so only code can.
    EXPECT_ASSERTION(CNodeAddr::GetTransportName(NodeAddrType(3), out), "_IMPOSSIBLE_");
}

TEST_F(NodeAddrTest, CopyAndInvalid) {
    SKForgetObject<CNodeAddr> source(NewAddr(kIPTransport, Address4(10, 0, 0, 9)));
    CNodeAddr* copy = New<CNodeAddr>([](CNodeAddr* a, CNodeAddr* from) { a->INodeAddr(from); }, source.Get());
    EXPECT_TRUE(copy->IsEqual(source.Get()));
    EXPECT_TRUE(copy->IsIP() && copy->IsValid());
    // Invalidating the copy leaves its transport alone, so IsIP still holds afterwards.
    copy->SetInvalid();
    EXPECT_FALSE(copy->IsValid());
    EXPECT_TRUE(copy->IsIP());
    copy->Dispose();
    EXPECT_ASSERTION(New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(nullptr); }), "addr");
}

TEST_F(NodeAddrTest, SaveAndLoad) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    SKForgetObject<CHandleStream> keepOut(out);
    struct Case {
        // The AppleTalk value carries 0x04 in its low byte, which text and equality ignore but the
        // stream has to keep.
        NodeAddrType transport;
        UInt32 value;
    } cases[] = {{kIPTransport, Address4(200, 1, 2, 3)}, {kAppleTalkTransport, AppleTalkAddress(65280, 12) | 0x04},
                 {kCampusTransport, 255}, {kNoTransport, 0}};
    for (const Case& c : cases) {
        SKForgetObject<CNodeAddr> addr(NewAddr(c.transport, c.value));
        addr->Save(out);
    }
    Handle data = out->GetStreamHandle();
    // Each record takes 8 bytes: a tag and two bytes of transport, a tag and four bytes of value,
    // high byte first.
    ASSERT_EQ(XGetHandleSize(data), 4 * 8);
    // The tagged 16-bit transport, then the tagged 32-bit value.
    const unsigned char first[8] = {0xF5, 0x00, 0x02, 0xF7, 200, 1, 2, 3};
    EXPECT_TRUE(XMemEquals(*data, first, 8));

    // Declared after keepOut, so the reader is released first, while the handle it reads from
    // still belongs to a live stream.
    SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(data, 64));
    for (const Case& c : cases) {
        // No saved value is 99, so a Load that stored nothing would be noticed.
        SKForgetObject<CNodeAddr> addr(NewAddr(kIPTransport, 99));
        addr->Load(in.Get());
        EXPECT_EQ(addr->GetTransport(), c.transport);
        EXPECT_EQ(addr->GetAddress(), c.value);
    }
}

// Whatever Load accepts has every text form: a stored address never set
// (transport 0) once ended the program when its transport was named.
TEST_F(NodeAddrTest, LoadedAddressesHaveEveryText) {
    const unsigned char unset[8] = {0xF5, 0x00, 0x00, 0xF7, 0x00, 0x00, 0x00, 0x00};
    Handle h = XNewHandle(unset, 8);
    {
        SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(h, 64));
        SKForgetObject<CNodeAddr> addr(NewAddr(kIPTransport, 99));
        addr->Load(in.Get());
        Str255 out;
        CNodeAddr::GetTransportName(addr->GetTransport(), out);
        EXPECT_EQ(P(out), "Unknown");
        EXPECT_EQ(Text(addr.Get()), "Unknown");
    }
    // The input stream does not own the handle. The inner scope ends the stream first, and the
    // block is freed here.
    XDisposeHandle(h);
}

TEST_F(NodeAddrTest, LoadRefusesBadData) {
    struct Case {
        std::vector<unsigned char> bytes;
        SInt32 error;
    } cases[] = {
        {{0xF5, 0x00, 0x03, 0xF7, 0, 0, 0, 1}, kStreamErrBadData},  // no such transport
        {{0xF5, 0xFF, 0xFF, 0xF7, 0, 0, 0, 1}, kStreamErrBadData},
        {{0xF7, 0x00, 0x02, 0xF7, 0, 0, 0, 1}, kStreamErrBadData},  // wrong tag
        {{0xF5, 0x00, 0x02, 0xF5, 0, 0, 0, 1}, kStreamErrBadData},
        {{0xF5, 0x00, 0x02, 0xF7, 0}, kStreamErrDataEnded},
    };
    for (const Case& c : cases) {
        Handle h = XNewHandle(c.bytes.data(), SInt32(c.bytes.size()));
        {
            SKForgetObject<CHandleStream> in(CHandleStream::OpenInputStream(h, 64));
            // Campus and 7 differ from whatever the bad records hold. The last record has a valid
            // transport but a cut value, so it would expose a Load that stored the transport
            // before reading the rest.
            SKForgetObject<CNodeAddr> addr(NewAddr(kCampusTransport, 7));
            EXPECT_XTHROW(addr->Load(in.Get()), c.error);
            // Nothing half-loaded.
            EXPECT_EQ(addr->GetTransport(), kCampusTransport);
            EXPECT_EQ(addr->GetAddress(), 7u);
        }
        XDisposeHandle(h);
    }
}

Boolean NoIP() { return FALSE; }
Boolean HasIP() { return TRUE; }

TEST_F(NodeAddrTest, WithoutIPNetworkingIPAddressesFailWithError13) {
    // The lookup is installed so that the empty log below proves that the missing network stopped
    // the call before it.
    CNodeAddr::SetHostLookup(&FakeLookup::Lookup);
    CNodeAddr::IPAvailableFunc previous = CNodeAddr::SetIPAvailableCheck(&NoIP);
    for (const char* text : {"10.1.2.3", "host.example"}) {
        Result r = Specify(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, kSpecifyNoIP) << text;
        EXPECT_EQ(r.transport, kIPTransport) << text;
        EXPECT_EQ(r.value, 0u) << text;
    }
    EXPECT_TRUE(FakeLookup::names.empty());  // nothing was looked up
    // The other transports do not need Address4.
    EXPECT_TRUE(Specify("12/34").ok);
    EXPECT_TRUE(Specify("Node 17").ok);

    // The setter returns the check it replaces. TearDown restores only the lookup, so the test has
    // to put the earlier check back itself.
    EXPECT_EQ(CNodeAddr::SetIPAvailableCheck(&HasIP), &NoIP);
    EXPECT_TRUE(Specify("10.1.2.3").ok);
    CNodeAddr::SetIPAvailableCheck(previous);
}

}  // namespace
