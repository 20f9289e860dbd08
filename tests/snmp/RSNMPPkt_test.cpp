/*
 * Checks the SNMP packet codec against byte strings written out by hand. Packets are filled,
 * encoded and compared with the expected hex, or raw messages are put together from nested
 * tag-length-value helpers and decoded; several tests also feed the encoder's output back to the
 * decoder. Binding positions count from 1, and a length passed to the encoder is the buffer's room
 * going in and the message size coming out. The default community and the tick clock outlive a
 * single test, so the tests that change them put the old value back at the end.
 */
#include "RSNMPPkt.h"

#include <cstring>
#include <string>

#include "RIPv4Address.h"
#include "SNMPTestHelpers.h"
#include "TestSupport.h"
#include "XDateTime.h"

using namespace snmptest;

namespace {

// 40 bytes in all: 30 26 announces 38, which are 3 for the version, 8 for the community and 27 for
// the PDU. The PDU's 25 content bytes are three integers of 3 bytes and a binding list of 16.
const char kGetRequestHex[] =
    "30 26 02 01 00 04 06 74 61 6E 73 65 6C A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 03 "
    "00 05 00";

// An encoding failure gives an empty string, so a comparison with expected hex fails too; a caller
// that wants the reason passes code, which is set on success as well.
std::string EncodeHex(RSNMPPkt& pkt, SInt32* code = nullptr) {
    unsigned char buffer[4000];
    SInt32 length = sizeof buffer;
    SInt32 result = pkt.Encode(buffer, length);
    if (code) *code = result;
    return result == 0 ? ToHex(buffer, size_t(length)) : "";
}

// A message of the given PDU around the given binding list contents.
Bytes Message(const Bytes& pduHeader, const Bytes& bindings, UInt8 pduTag = 0xA2, const Bytes& community = Str("public")) {
    // TLV works out each enclosing length from its contents, so a malformed header or binding list
    // still sits in a well-formed message and the decoder gets as far as the damaged part.
    return TLV(0x30, Cat({FromHex("02 01 00"), TLV(0x04, community),
                          TLV(pduTag, Cat({pduHeader, TLV(0x30, bindings)}))}));
}

// Request id 7, error status 0 and error index 0, each a one-byte INTEGER.
const Bytes kResponseHeader = FromHex("02 01 07 02 01 00 02 01 00");

// The two arguments differ in form: nameHex is the identifier's content only and gets its 06 tag
// and length here, while valueHex must bring its own tag and length, so that tests can give a
// value a wrong one.
Bytes Binding(const std::string& nameHex, const std::string& valueHex) {
    return TLV(0x30, Cat({TLV(0x06, FromHex(nameHex)), FromHex(valueHex)}));
}

// The buffer has one byte more than maxlen for the terminating zero. maxlen must be at least 31,
// or GetValueAsString asserts.
std::string ValueText(const RSNMPVar& var, SInt32 maxlen = 255) {
    std::vector<char> text(size_t(maxlen) + 1);
    var.GetValueAsString(text.data(), maxlen);
    return text.data();
}

std::string NameText(const RSNMPVar& var) {
    char text[256];
    var.GetName().GetValueAsString(text, 255);
    return text;
}

TEST(SNMPPktTest, GetRequestBytes) {
    RSNMPPkt pkt(RSNMPPkt::kGetRequest);
    pkt.SetRequestID(1);
    pkt.AddVariable("1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(EncodeHex(pkt), ToHex(FromHex(kGetRequestHex)));

    // The caller's buffer bounds the message: its exact size is enough.
    unsigned char buffer[40];
    // 40 is the exact size of the expected message, so this fails if the encoder asks for any
    // spare room; 39 below is one byte short.
    SInt32 length = 40;
    EXPECT_EQ(pkt.Encode(buffer, length), 0);
    EXPECT_EQ(length, 40);
    length = 39;
    EXPECT_EQ(pkt.Encode(buffer, length), kBERErrNoRoom);

    Bytes b = FromHex(kGetRequestHex);
    // The tag given here is a placeholder: Decode replaces it with the one in the message, 0xA0
    // below.
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(b.data(), SInt32(b.size())), 0);
    EXPECT_EQ(in.GetVersion(), 0);
    EXPECT_EQ(in.GetPDUTag(), 0xA0);
    EXPECT_EQ(in.GetRequestID(), 1);
    unsigned char community[256];
    in.GetCommunity(community);
    EXPECT_EQ(tqtest::P(community), "tansel");
    ASSERT_EQ(in.GetVarCount(), 1);
    EXPECT_EQ(NameText(*in.NthVar(1)), "1.3.6.1.2.1.1.3.0");
    EXPECT_TRUE(in.NthVar(1)->IsType(kASN_Null));
}

TEST(SNMPPktTest, LongBindingListUsesTheLongerLengthForms) {
    // Bindings of 35 bytes each (a name of 29 content bytes and NULL): 3
    // make a list of 105 bytes, 4 one of 140 (81 form), 8 one of 280 (82
    // form); the outer lengths follow in one pass.
    for (SInt32 count : {3, 4, 8}) {
        RSNMPPkt pkt(RSNMPPkt::kGetNextRequest);
        pkt.SetRequestID(0x1234);
        // The index i becomes the last arc of the name. 1.3 packs into one byte and 2021 takes
        // two, which gives 28 content bytes, and i adds one. With 2 bytes of header for the name,
        // 2 for NULL and 2 for the binding, that is 35.
        for (SInt32 i = 0; i < count; ++i) pkt.AddVariable(RSNMPObjectID("1.3.6.1.4.1.2021.10.1.3.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18"), UInt32(i));
        unsigned char buffer[1000];
        SInt32 length = sizeof buffer;
        ASSERT_EQ(pkt.Encode(buffer, length), 0);
        // The sizes are worked out from the inside to the outside, since each header grows with
        // what it encloses. For 3 bindings the list is 105 and 107 with its header, the PDU 117
        // and 119, the body 130, the total 133: the list keeps the short form while the message
        // already needs the 81 form.
        SInt32 list = count * 35;
        SInt32 listTLV = list + (list <= 127 ? 2 : list <= 255 ? 3 : 4);
        SInt32 pdu = 10 + listTLV;  // request id 2 bytes, status, index
        SInt32 pduTLV = pdu + (pdu <= 127 ? 2 : pdu <= 255 ? 3 : 4);
        // 3 bytes of version and 8 of community, the latter holding only while the default
        // community has six characters.
        SInt32 body = 3 + 8 + pduTLV;
        SInt32 total = body + (body <= 127 ? 2 : body <= 255 ? 3 : 4);
        EXPECT_EQ(length, total) << count;
        // The list's length bytes stand just before its first binding.
        const unsigned char* listStart = buffer + total - listTLV;
        EXPECT_EQ(listStart[0], 0x30);
        // 140 gives 81 8C and 280, which is 0x118, gives 82 01 18; the cast to UInt8 keeps the low
        // byte.
        Bytes lengthBytes = list > 255 ? Bytes{0x82, UInt8(list >> 8), UInt8(list)}
                            : list > 127 ? Bytes{0x81, UInt8(list)} : Bytes{UInt8(list)};
        EXPECT_EQ(ToHex(listStart + 1, lengthBytes.size()), ToHex(lengthBytes)) << count;
        RSNMPPkt in(0);
        ASSERT_EQ(in.Decode(buffer, length), 0);
        ASSERT_EQ(in.GetVarCount(), count);
        EXPECT_EQ(in.GetRequestID(), 0x1234);
        // The last binding was named with count - 1, so this shows that the order and the names
        // survived, not only the count.
        EXPECT_EQ(in.NthVar(count)->GetName().GetLastSubid(), UInt32(count - 1));
    }
}

TEST(SNMPPktTest, ValuesOfEveryTypeBothWays) {
    // Static storage lets the lambdas below use the text without capturing it.
    static const unsigned char kText[] = "hello";
    RSNMPPkt pkt(RSNMPPkt::kSetRequest);
    // A negative request id shows that the sign survives the round trip.
    pkt.SetRequestID(-2);
    pkt.SetVersion(1);
    RSNMPObjectID base("1.3.6.1.4.1.9999");
    struct Case {
        // Each case gives a setter, the value's complete encoding and the text it reads as.
        // Counter64 text is the high and the low 32 bits in decimal with a dot between them, so
        // 0x0000000100000002 reads as 1.2.
        std::function<void(RSNMPVar&)> set;
        const char* valueHex;
        const char* text;
    } cases[] = {
        {[](RSNMPVar& v) { v.SetIntegerVal(-5); }, "02 01 FB", "-5"},
        {[](RSNMPVar& v) { v.SetIntegerVal(INT32_MIN); }, "02 04 80 00 00 00", "-2147483648"},
        {[](RSNMPVar& v) { v.SetBytesVal(kText, 5); }, "04 05 68 65 6C 6C 6F", "hello"},
        {[](RSNMPVar& v) { v.SetNullVal(); }, "05 00", "NULL"},
        {[](RSNMPVar& v) { v.SetOIDVal(RSNMPObjectID("1.3.6.1.6.3.1.1.5.3")); }, "06 09 2B 06 01 06 03 01 01 05 03",
         "1.3.6.1.6.3.1.1.5.3"},
        {[](RSNMPVar& v) { v.SetAddressVal(RIPv4Address::FromLong(0x0A000102)); }, "40 04 0A 00 01 02", "10.0.1.2"},
        // Counter, Gauge and TimeTicks with their top bit set: a leading 00.
        {[](RSNMPVar& v) { v.SetIntegerVal(-1, kASN_Counter); }, "41 05 00 FF FF FF FF", "4294967295"},
        {[](RSNMPVar& v) { v.SetIntegerVal(255, kASN_Gauge); }, "42 02 00 FF", "255"},
        {[](RSNMPVar& v) { v.SetIntegerVal(INT32_MIN, kASN_TimeTicks); }, "43 05 00 80 00 00 00", "2147483648"},
        {[](RSNMPVar& v) { v.SetCounter64Val(0x0000000100000002ULL); }, "46 05 01 00 00 00 02", "1.2"},
        {[](RSNMPVar& v) { v.SetCounter64Val(~0ULL); }, "46 09 00 FF FF FF FF FF FF FF FF", "4294967295.4294967295"},
        {[](RSNMPVar& v) { v.SetBytesVal(kText, 2, kASN_Opaque); }, "44 02 68 65", "unknown type"},
        {[](RSNMPVar& v) { v.SetBytesVal(nullptr, 0, kASN_NoSuchObject); }, "80 00", "unknown type"},
        {[](RSNMPVar& v) { v.SetBytesVal(nullptr, 0, kASN_EndOfMibView); }, "82 00", "unknown type"},
    };
    SInt32 i = 0;
    for (const Case& c : cases) {
        // The counter is raised first, so the first case is named base.1 and sits at position 1;
        // name, position and case number stay in step for the second loop.
        pkt.AddVariable(base, UInt32(++i));
        c.set(*pkt.NthVar(i));
    }
    unsigned char buffer[2000];
    SInt32 length = sizeof buffer;
    ASSERT_EQ(pkt.Encode(buffer, length), 0);
    std::string hex = ToHex(buffer, size_t(length));
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(buffer, length), 0);
    EXPECT_EQ(in.GetVersion(), 1);
    EXPECT_EQ(in.GetRequestID(), -2);
    ASSERT_EQ(in.GetVarCount(), i);
    i = 0;
    for (const Case& c : cases) {
        ++i;
        // 9999 is 78 * 128 + 15, hence CE 0F. The case number fits the single last byte because it
        // stays below 128, and it makes each searched binding unique within the message.
        std::string expected = ToHex(Binding("2B 06 01 04 01 CE 0F " + ToHex(Bytes{UInt8(i)}), c.valueHex));
        EXPECT_NE(hex.find(expected), std::string::npos) << c.valueHex;
        const RSNMPVar& v = *in.NthVar(i);
        // The first byte of the expected encoding is the type tag.
        EXPECT_EQ(v.GetType(), FromHex(c.valueHex)[0]);
        EXPECT_EQ(ValueText(v), c.text) << c.valueHex;
        // The text must be the same before sending and after decoding, so the sending packet is
        // asked too.
        EXPECT_EQ(ValueText(*pkt.NthVar(i)), c.text) << c.valueHex;
    }
    // noSuchObject has no value and is not NULL.
    EXPECT_FALSE(in.NthVar(13)->IsType(kASN_Null));
    EXPECT_EQ(in.NthVar(13)->GetBytesLen(), 0);
    EXPECT_EQ(in.NthVar(10)->GetCounter64Val(), 0x0000000100000002ULL);
}

// A version 1 trap has its own header with no request id: enterprise, agent address, generic and
// specific trap number, then the time stamp. In the expected bytes 8072 is 63 * 128 + 8, hence BF
// 08, and the time stamp gets a leading 00 because its top bit is set.
TEST(SNMPPktTest, TrapV1BothWays) {
    RSNMPPkt pkt(RSNMPPkt::kTrapV1);
    pkt.SetEnterprise(RSNMPObjectID("1.3.6.1.4.1.8072.2.3"));
    pkt.SetAgentIPAddress(0x7F000001);
    pkt.SetGenericTrap(6);
    pkt.SetSpecificTrap(17);
    pkt.SetTimeStamp(0xFFFFFFFF);
    pkt.AddVariable("1.3.6.1.2.1.1.5.0");
    static const unsigned char kName[] = "router";
    pkt.NthVar(1)->SetBytesVal(kName, 6);
    EXPECT_EQ(EncodeHex(pkt), ToHex(TLV(0x30, Cat({FromHex("02 01 00 04 06 74 61 6E 73 65 6C"),
                                                   TLV(0xA4, Cat({FromHex("06 09 2B 06 01 04 01 BF 08 02 03"),
                                                                  FromHex("40 04 7F 00 00 01 02 01 06 02 01 11"),
                                                                  FromHex("43 05 00 FF FF FF FF"),
                                                                  TLV(0x30, Binding("2B 06 01 02 01 01 05 00",
                                                                                    "04 06 72 6F 75 74 65 72"))}))}))));
    unsigned char buffer[200];
    SInt32 length = sizeof buffer;
    ASSERT_EQ(pkt.Encode(buffer, length), 0);
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(buffer, length), 0);
    RSNMPObjectID enterprise;
    in.GetEnterprise(enterprise);
    EXPECT_TRUE(enterprise == RSNMPObjectID("1.3.6.1.4.1.8072.2.3"));
    EXPECT_EQ(in.GetAgentIPAddress(), 0x7F000001u);
    EXPECT_EQ(in.GetGenericTrap(), 6);
    EXPECT_EQ(in.GetSpecificTrap(), 17);
    EXPECT_EQ(in.GetTimeStamp(), 0xFFFFFFFFu);
    unsigned char value[256];
    in.NthVar(1)->GetPStringVal(value, 255);
    EXPECT_EQ(tqtest::P(value), "router");

    // An agent address of another tag or length reads as 0.
    Bytes odd = TLV(0x30, Cat({FromHex("02 01 00 04 01 70"),
                               TLV(0xA4, Cat({FromHex("06 01 2B 41 04 7F 00 00 01 02 01 00 02 01 00 43 01 00"),
                                              TLV(0x30, {})}))}));
    // The same packet is decoded into again, so the count of 0 below also shows that the binding
    // of the previous message is gone.
    ASSERT_EQ(in.Decode(odd.data(), SInt32(odd.size())), 0);
    // The tag found in the message is kept even though the address itself is not taken, which lets
    // a caller tell this from a real 0.0.0.0.
    EXPECT_EQ(in.GetAgentAddressTag(), 0x41);
    EXPECT_EQ(in.GetAgentIPAddress(), 0u);
    EXPECT_EQ(in.GetVarCount(), 0);
}

TEST(SNMPPktTest, FiftyBindings) {
    RSNMPPkt pkt(RSNMPPkt::kGetRequest);
    RSNMPObjectID ifInOctets("1.3.6.1.2.1.2.2.1.10");
    for (UInt32 i = 1; i <= 50; ++i) pkt.AddVariable(ifInOctets, i);
    // The limit holds for the overload with an appended arc and for the plain text name alike, and
    // a refused call leaves the count at 50.
    EXPECT_EQ(CodeOf([&] { pkt.AddVariable(ifInOctets, 51); }), kBERErrTooManyVars);
    EXPECT_EQ(CodeOf([&] { pkt.AddVariable("1.3"); }), kBERErrTooManyVars);
    EXPECT_EQ(pkt.GetVarCount(), 50);
    EXPECT_EQ(pkt.NthVar(50)->GetName().GetLastSubid(), 50u);
    // Positions outside 1 to the count give a null pointer, at both ends.
    EXPECT_EQ(pkt.NthVar(51), nullptr);
    EXPECT_EQ(pkt.NthVar(0), nullptr);
    pkt.RemoveAllVars();
    EXPECT_EQ(pkt.NthVar(1), nullptr);

    // 51 received bindings: the first 50, and success.
    Bytes list;
    // The name is 1.3.6.1.2.1.2.2.1.10.i and the value a Counter of 5. i stays below 128, so one
    // byte holds the last arc.
    for (int i = 1; i <= 51; ++i) list = Cat({list, Binding("2B 06 01 02 01 02 02 01 0A " + ToHex(Bytes{UInt8(i)}), "41 01 05")});
    Bytes msg = Message(kResponseHeader, list);
    tqtest::CapturingDebug debug;
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(msg.data(), SInt32(msg.size())), 0);
    // Sending and receiving treat the limit differently: AddVariable refuses the 51st binding,
    // while Decode drops it, reports success and leaves a line in the log.
    EXPECT_EQ(in.GetVarCount(), 50);
    EXPECT_EQ(in.NthVar(50)->GetName().GetLastSubid(), 50u);
    EXPECT_NE(debug.itsText.find("more than 50 bindings"), std::string::npos);
}

TEST(SNMPPktTest, AddVariableNames) {
    RSNMPPkt pkt(RSNMPPkt::kGetRequest);
    RSNMPObjectID base("1.3.6.1.2.1.4.22.1.2");
    // The overloads append nothing, one arc, two arcs, an arc and the four bytes of an address, or
    // an arc and one arc for each byte given. The MAC bytes 00 1B FF thus end the name as
    // 0.27.255.
    pkt.AddVariable(base);
    pkt.AddVariable(base, 3);
    pkt.AddVariable(base, 3, 4000);
    pkt.AddVariable(base, 7, RIPv4Address::FromLong(0xC0A80001));
    static const unsigned char mac[] = {0x00, 0x1B, 0xFF};
    pkt.AddVariable(base, 9, mac, 3);
    ASSERT_EQ(pkt.GetVarCount(), 5);
    EXPECT_EQ(NameText(*pkt.NthVar(1)), "1.3.6.1.2.1.4.22.1.2");
    EXPECT_EQ(NameText(*pkt.NthVar(2)), "1.3.6.1.2.1.4.22.1.2.3");
    EXPECT_EQ(NameText(*pkt.NthVar(3)), "1.3.6.1.2.1.4.22.1.2.3.4000");
    EXPECT_EQ(NameText(*pkt.NthVar(4)), "1.3.6.1.2.1.4.22.1.2.7.192.168.0.1");
    EXPECT_EQ(NameText(*pkt.NthVar(5)), "1.3.6.1.2.1.4.22.1.2.9.0.27.255");
    // A binding whose value is not set goes out as NULL, which is what a request needs.
    for (SInt32 i = 1; i <= 5; ++i) EXPECT_TRUE(pkt.NthVar(i)->IsType(kASN_Null));

    // Isa asks whether the name begins with the given arcs, so base.3.4000 is a base.3. Arcs count
    // whole: 4000 does not match 400, and a missing arc does not match 0.
    EXPECT_TRUE(pkt.NthVar(3)->Isa(base, 3));
    EXPECT_TRUE(pkt.NthVar(3)->Isa(base, 3, 4000));
    EXPECT_FALSE(pkt.NthVar(3)->Isa(base, 3, 400));
    EXPECT_FALSE(pkt.NthVar(2)->Isa(base, 3, 0));
    EXPECT_FALSE(pkt.NthVar(1)->Isa(base, 3));
    EXPECT_TRUE(pkt.NthVar(4)->Isa(base, 7, RIPv4Address::FromLong(0xC0A80001)));
    EXPECT_FALSE(pkt.NthVar(4)->Isa(base, 7, RIPv4Address::FromLong(0xC0A80002)));
    EXPECT_TRUE(pkt.NthVar(4)->Isa("1.3.6.1.2.1.4.22"));
    EXPECT_FALSE(pkt.NthVar(4)->Isa("1.3.6.1.2.1.4.23"));

    // A name that would pass 128 content bytes adds nothing.
    std::vector<unsigned char> many(125, 1);
    EXPECT_EQ(CodeOf([&] { pkt.AddVariable(base, 1, many.data(), SInt32(many.size())); }), kBERErrOIDTooLong);
    EXPECT_EQ(pkt.GetVarCount(), 5);
}

TEST(SNMPPktTest, ValueReadsThatDoNotFit) {
    Bytes msg = Message(kResponseHeader, Cat({Binding("2B 06", "02 01 05"), Binding("2B 07", "04 03 61 62 63")}));
    RSNMPPkt in(0);
    ASSERT_EQ(in.Decode(msg.data(), SInt32(msg.size())), 0);
    // The length byte starts at 9, so a read that left the buffer alone would show up as a string
    // that is not empty.
    unsigned char p[256] = {9, 'x'};
    // An INTEGER does not read as a string: the result is the empty Pascal string, not the old
    // contents.
    in.NthVar(1)->GetPStringVal(p, 255);
    EXPECT_EQ(p[0], 0);
    in.NthVar(2)->GetPStringVal(p, 2);
    EXPECT_EQ(tqtest::P(p), "ab");
    // A negative maximum gives an empty string too, and is not taken as a large unsigned length.
    in.NthVar(2)->GetPStringVal(p, -4);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(ValueText(*in.NthVar(2), 31), "abc");
    in.NthVar(2)->GetValueAsPString(p);
    EXPECT_EQ(tqtest::P(p), "abc");
    char text[40];
    // 31 is the smallest maximum accepted, whatever the value's actual length: abc would fit in
    // 30.
    EXPECT_ASSERTION(in.NthVar(2)->GetValueAsString(text, 30), "maxlen >= 31");

    // Strings are cut to maxlen; an identifier to its last whole group.
    static unsigned char longText[300];
    memset(longText, 'z', sizeof longText);
    RSNMPVar v;
    v.SetBytesVal(longText, 300);
    EXPECT_EQ(ValueText(v, 40), std::string(40, 'z'));
    v.SetOIDVal(RSNMPObjectID("1.3.6.1.4.1.2021.4294967295.1.23"));  // 32 characters
    // The first 31 characters would end in .2, which names another object, so the whole last group
    // is left out.
    EXPECT_EQ(ValueText(v, 31), "1.3.6.1.4.1.2021.4294967295.1");
    EXPECT_EQ(ValueText(v, 32), "1.3.6.1.4.1.2021.4294967295.1.23");
}

TEST(SNMPPktTest, EncodingLimits) {
    // The variables refer to this array until the packet is encoded; static storage also lets the
    // lambdas use it without a capture.
    static unsigned char big[2100];
    struct Case {
        // The binding limit counts the contents without the binding's own header: 3 bytes of name,
        // 4 of value header and 493 of value make exactly 500, and one byte more is refused. Five
        // values of 400 make bindings of 411 bytes each, together 2055, which passes the 2000
        // allowed for the list although each binding alone fits.
        const char* what;
        std::function<void(RSNMPPkt&)> fill;
        SInt32 code;
    } cases[] = {
        {"binding of 500 bytes", [](RSNMPPkt& p) { p.AddVariable("1.3"); p.NthVar(1)->SetBytesVal(big, 493); }, 0},
        {"binding over 500 bytes", [](RSNMPPkt& p) { p.AddVariable("1.3"); p.NthVar(1)->SetBytesVal(big, 494); }, kBERErrNoRoom},
        {"bindings over 2000 bytes",
         [](RSNMPPkt& p) {
             for (int i = 0; i < 5; ++i) {
                 p.AddVariable("1.3");
                 p.NthVar(i + 1)->SetBytesVal(big, 400);
             }
         },
         kBERErrNoRoom},
        {"community over 500 bytes",
         [](RSNMPPkt& p) {
             p.SetCommunity(big, 600);
             p.AddVariable("1.3");
         },
         kBERErrNoRoom},
    };
    for (const Case& c : cases) {
        RSNMPPkt pkt(RSNMPPkt::kSetRequest);
        c.fill(pkt);
        // It needs no starting value because EncodeHex sets it on failure as well as on success.
        SInt32 code;
        EncodeHex(pkt, &code);
        EXPECT_EQ(code, c.code) << c.what;
    }
    // A message always has a binding.
    RSNMPPkt empty(RSNMPPkt::kGetRequest);
    SInt32 code;
    // Earlier tests may have left reports of their own, so only the increase is checked.
    size_t reports = tqtest::RecordedBugReports().size();
    EncodeHex(empty, &code);
    // The failed assertion comes back from Encode as a code and is also recorded as a bug report.
    EXPECT_EQ(code, kErrAssertion);
    ASSERT_EQ(tqtest::RecordedBugReports().size(), reports + 1);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()), "itsVarCount > 0");
}

TEST(SNMPPktTest, DefaultCommunityIsASetting) {
    RSNMPPkt pkt(RSNMPPkt::kGetRequest);
    unsigned char c[256];
    RSNMPPkt::GetDefaultCommunity(c);
    EXPECT_EQ(tqtest::P(c), "tansel");
    RSNMPPkt::SetDefaultCommunity(tqtest::MakeP("s3cret").data());
    // The packet was made before the default changed, and Reset is what takes over the new one.
    pkt.Reset();
    pkt.GetCommunity(c);
    EXPECT_EQ(tqtest::P(c), "s3cret");
    pkt.AddVariable("1.3.6.1.2.1.1.3.0");
    EXPECT_NE(EncodeHex(pkt).find(ToHex(Str("s3cret"))), std::string::npos);
    // Other tests compare whole messages that contain the original default, so it must be put
    // back. The checks above are EXPECTs, which carry on after a failure and so do not skip this
    // line.
    RSNMPPkt::SetDefaultCommunity(tqtest::MakeP("tansel").data());
    pkt.Reset();
    EXPECT_EQ(pkt.GetVarCount(), 0);
    pkt.AddVariable("1.3.6.1.2.1.1.3.0");
    // Reset dropped the binding, so name and request id are set again; the PDU type given to the
    // constructor stays, as the A0 in the expected bytes shows.
    pkt.SetRequestID(1);
    EXPECT_EQ(EncodeHex(pkt), ToHex(FromHex(kGetRequestHex)));
}

// The known classes of hostile SNMP input: each comes back as a code, with
// no assertion, no exception line and nothing from the sanitizers.
TEST(SNMPPktTest, HostileMessages) {
    const Bytes okList = Binding("2B 06 01 02 01 01 03 00", "05 00");
    // The last three bytes are the time stamp, which one case below cuts off by ending the copy 3
    // bytes early.
    const Bytes trapHeader = FromHex("06 03 2B 06 01 40 04 7F 00 00 01 02 01 06 02 01 01 43 01 00");
    // 40 bytes with a one-byte outer length, so skipping 2 bytes removes the outer header and lets
    // a case put another in its place.
    const Bytes valid = Message(kResponseHeader, okList);
    std::string longCommunity(1000, 'c');
    struct Case {
        // Each case breaks one thing, so the code names the check that must catch it. In the case
        // of the list past its PDU, 30 1C announces 28 bytes, exactly the two bindings of 14 that
        // follow, but the PDU ends right after that header. In the community case 82 FF F0
        // announces 65520 bytes and the datagram does hold that many; only the end of the
        // enclosing message shows the error.
        const char* what;
        Bytes msg;
        SInt32 code;
    } cases[] = {
        {"empty datagram", {}, kBERErrPastEnd},
        {"one byte", FromHex("30"), kBERErrPastEnd},
        {"not a sequence", Cat({FromHex("31"), Bytes(valid.begin() + 1, valid.end())}), kBERErrUnexpectedTag},
        {"indefinite length", Cat({FromHex("30 80"), Bytes(valid.begin() + 2, valid.end()), FromHex("00 00")}), kBERErrNoRoom},
        {"four length bytes", Cat({FromHex("30 84 00 00 00"), Bytes(valid.begin() + 1, valid.end())}), kBERErrNoRoom},
        {"outer length past the datagram", Cat({FromHex("30 7F"), Bytes(valid.begin() + 2, valid.end())}), kBERErrPastEnd},
        {"outer 82 FF FF on a short datagram", Cat({FromHex("30 82 FF FF"), Bytes(valid.begin() + 2, valid.end())}),
         kBERErrPastEnd},
        // The length wrap: an inner length larger than its enclosing
        // element, though the datagram goes on behind it.
        {"community past its message", Cat({TLV(0x30, FromHex("02 01 00 04 82 FF F0 61")), Bytes(65600, 0x41)}),
         kBERErrPastEnd},
        {"PDU past its message", Cat({TLV(0x30, FromHex("02 01 00 04 01 61 A2 40 02 01 01")), Bytes(100, 0x02)}),
         kBERErrPastEnd},
        {"list past its PDU",
         TLV(0x30, Cat({FromHex("02 01 00 04 01 61"), TLV(0xA2, Cat({kResponseHeader, FromHex("30 1C")})), okList, okList})),
         kBERErrPastEnd},
        {"binding past its list", Message(kResponseHeader, Cat({FromHex("30 0E"), Bytes(okList.begin() + 2, okList.end() - 1)})),
         kBERErrPastEnd},
        {"binding reading past its own length", Message(kResponseHeader, FromHex("30 03 06 02 2B 06 05 00")), kBERErrPastEnd},
        {"version of no bytes", Cat({TLV(0x30, FromHex("02 00 04 01 61"))}), kBERErrIntegerLength},
        {"version not an integer", TLV(0x30, FromHex("04 01 00 04 01 61")), kBERErrUnexpectedTag},
        {"huge request id", Message(Cat({TLV(0x02, Bytes(127, 0xFF)), FromHex("02 01 00 02 01 00")}), okList), kBERErrIntegerLength},
        {"huge error index", Message(Cat({FromHex("02 01 01 02 01 00"), TLV(0x02, Bytes(300, 0x7F))}), okList),
         kBERErrIntegerLength},
        {"huge value", Message(kResponseHeader, Binding("2B 06", "02 06 01 02 03 04 05 06")), kBERErrIntegerLength},
        {"huge counter64", Message(kResponseHeader, Binding("2B 06", "46 0A 00 01 02 03 04 05 06 07 08 09")),
         kBERErrIntegerLength},
        {"integer of no bytes", Message(kResponseHeader, Binding("2B 06", "41 00")), kBERErrIntegerLength},
        {"address of five bytes", Message(kResponseHeader, Binding("2B 06", "40 05 01 02 03 04 05")), kBERErrAddressLength},
        {"name not an identifier", Message(kResponseHeader, TLV(0x30, FromHex("04 02 2B 06 05 00"))), kBERErrUnexpectedTag},
        {"name ending inside a group", Message(kResponseHeader, Binding("2B 06 81", "05 00")), kBERErrBadSubid},
        {"name group of six bytes", Message(kResponseHeader, Binding("2B 81 82 83 84 85 06", "05 00")), kBERErrBadSubid},
        {"name of 129 bytes", Message(kResponseHeader, Binding(ToHex(Bytes(129, 0x01)), "05 00")), kBERErrOIDTooLong},
        {"value identifier ending inside a group", Message(kResponseHeader, Binding("2B 06", "06 02 2B 8F")), kBERErrBadSubid},
        {"header type missing", Message(FromHex("02 01 01 02 01 00"), okList), kBERErrUnexpectedTag},
        {"v1 trap ending after the binding list's tag",
         TLV(0x30, Cat({FromHex("02 01 00 04 01 61"), TLV(0xA4, Cat({trapHeader, FromHex("30")}))})), kBERErrPastEnd},
        {"v1 trap without time stamp", TLV(0x30, Cat({FromHex("02 01 00 04 01 61"), TLV(0xA4, Bytes(trapHeader.begin(), trapHeader.end() - 3))})),
         kBERErrPastEnd},
        {"10,000 empty bindings", Message(kResponseHeader, Repeat(FromHex("30 00"), 10000)), kBERErrPastEnd},
        // Decodes: these carry nothing wrong for the decoder to refuse.
        {"10,000 tiny bindings", Message(kResponseHeader, Repeat(FromHex("30 04 06 00 05 00"), 10000)), 0},
        {"long community", Message(kResponseHeader, okList, 0xA2, Str(longCommunity)), 0},
        {"format strings", Message(kResponseHeader, Binding("2B 06", "04 08 25 73 25 6E 25 78 25 6E"), 0xA2, Str("%s%n%x%n")),
         0},
        {"unknown PDU tag", Message(kResponseHeader, okList, 0xBF), 0},
        {"bytes after the message", Cat({valid, FromHex("FF FF FF")}), 0},
    };
    tqtest::CapturingDebug debug;
    // Reports and exceptions are compared with their counts before the loop, because earlier tests
    // may have raised them on purpose.
    size_t reports = tqtest::RecordedBugReports().size();
    UInt32 exceptions = XPlatform::gExceptionCount;
    // One packet takes the whole table, so the cases that must decode also show that a failed
    // message before them leaves nothing behind that disturbs them.
    RSNMPPkt pkt(0);
    for (const Case& c : cases) {
        Bytes copy = c.msg;
        EXPECT_EQ(pkt.Decode(copy.data(), SInt32(copy.size())), c.code) << c.what;
    }
    // Every truncation of a valid message fails.
    for (size_t n = 0; n < valid.size(); ++n) {
        Bytes cut(valid.begin(), valid.begin() + SInt32(n));
        EXPECT_NE(pkt.Decode(cut.data(), SInt32(n)), 0) << n;
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    EXPECT_EQ(XPlatform::gExceptionCount.load(), exceptions);
    // No community reaches the log.
    EXPECT_EQ(debug.itsText.find("%s%n"), std::string::npos);
    EXPECT_EQ(debug.itsText.find("ccccc"), std::string::npos);
}

UInt64 sFakeNanoseconds = 0;
// The clock function takes no arguments, so the time it gives is held outside it and the test
// moves it by hand.
UInt64 FakeClock() { return sFakeNanoseconds; }

TEST(SNMPPktTest, FailureLinesAtMostOnceAMinutePerKind) {
    // The clock is shared by the whole process; the previous one is kept here and put back on the
    // last line.
    XTickClock previous = XSetTickClock(FakeClock);
    // Far from whatever the real clock left behind.
    sFakeNanoseconds = 3600ULL * 1000000000ULL;
    XTickCount();
    sFakeNanoseconds += 3600ULL * 1000000000ULL;
    tqtest::CapturingDebug debug;
    RSNMPPkt pkt(0);
    // Two bytes with a wrong tag, and below two bytes that announce 5 more and end there, give two
    // different failure codes.
    Bytes notSequence = FromHex("31 00");
    Bytes shortOne = FromHex("30 05");
    auto lines = [&](const std::string& what) {
        size_t n = 0;
        // Counts the lines that contain the text by searching on from one character behind each
        // hit.
        for (size_t at = debug.itsText.find(what); at != std::string::npos; at = debug.itsText.find(what, at + 1)) ++n;
        return n;
    };
    // The two failures alternate, so this also shows that each code has a minute of its own and
    // that one kind does not open the gate for the other.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(pkt.Decode(notSequence.data(), 2), kBERErrUnexpectedTag);
        EXPECT_EQ(pkt.Decode(shortOne.data(), 2), kBERErrPastEnd);
    }
    EXPECT_EQ(lines("Decode failed: code=-7"), 1u);
    EXPECT_EQ(lines("Decode failed: code=-3"), 1u);
    // At 59 seconds the line is still held back. 2 seconds later it appears, so the minute runs
    // from the last line written and the failure in between does not start it anew.
    sFakeNanoseconds += 59ULL * 1000000000ULL;
    EXPECT_EQ(pkt.Decode(notSequence.data(), 2), kBERErrUnexpectedTag);
    EXPECT_EQ(lines("Decode failed: code=-7"), 1u);
    sFakeNanoseconds += 2ULL * 1000000000ULL;
    EXPECT_EQ(pkt.Decode(notSequence.data(), 2), kBERErrUnexpectedTag);
    EXPECT_EQ(lines("Decode failed: code=-7"), 2u);
    // Encoding failures are a kind of their own.
    RSNMPPkt out(RSNMPPkt::kGetRequest);
    out.AddVariable("1.3");
    unsigned char buffer[4];
    for (int i = 0; i < 3; ++i) {
        // Encode changes the length it is given, so the room is set again for each try.
        SInt32 length = sizeof buffer;
        EXPECT_EQ(out.Encode(buffer, length), kBERErrNoRoom);
    }
    // The clock has not moved since the last decoding line, yet the encoding failure gets its line
    // at once.
    EXPECT_EQ(lines("Encode failed: code=-2"), 1u);
    EXPECT_EQ(debug.itsText.find("XPlatform_ThrowException"), std::string::npos);
    XSetTickClock(previous);
}

}  // namespace
