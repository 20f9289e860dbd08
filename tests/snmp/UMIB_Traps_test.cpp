// Trap texts: datagrams built byte by byte here (not by our encoder), read
// by SpecifyTrap and printed as the event log gets them; and the system's
// own trap, encoded and read back.
#include "UMIB_Traps.h"

#include <string>
#include <vector>

#include "SNMPAnswer.h"
#include "TestSupport.h"
#include "UMIB_Topowatcher.h"
#include "USNMPWriter.h"

using namespace snmptest;

namespace {

// Emits the shortest two's-complement form, high byte first. The loop ends when v holds nothing
// but sign bits and the top bit of b[0] agrees with that sign. So 128 gives 80, then needs a
// leading 00, while -1 stops after a single FF. The shift must keep the sign of v, or negative
// values would not end this way.
Bytes Integer(SInt64 v) {
    Bytes b;
    do {
        b.insert(b.begin(), UInt8(v & 0xFF));
        v >>= 8;
    } while (!((v == 0 && !(b[0] & 0x80)) || (v == -1 && (b[0] & 0x80))));
    return TLV(0x02, b);
}

// Packs dotted text into the BER form of an object identifier. The first two arcs share one byte,
// so 1.3 becomes 1 * 40 + 3 = 43; text with fewer than two arcs would read outside the vector.
Bytes OidBody(const std::string& text) {
    std::vector<UInt32> arcs;
    for (size_t p = 0; p < text.size();) {
        size_t q = text.find('.', p);
        if (q == std::string::npos) q = text.size();
        arcs.push_back(UInt32(std::stoul(text.substr(p, q - p))));
        p = q + 1;
    }
    Bytes b{UInt8(arcs[0] * 40 + arcs[1])};
    for (size_t i = 2; i < arcs.size(); ++i) {
        Bytes groups;
        UInt32 v = arcs[i];
        // Base-128 groups are built from the low end, so the first one pushed ends up last and is
        // the one without the continuation bit. Arc 318 gives 3E, then 82 in front of it: 82 3E.
        // The do-while makes arc 0 still yield its one byte.
        do {
            groups.insert(groups.begin(), UInt8((v & 0x7F) | (groups.empty() ? 0 : 0x80)));
            v >>= 7;
        } while (v);
        b.insert(b.end(), groups.begin(), groups.end());
    }
    return b;
}
Bytes Oid(const std::string& text) { return TLV(0x06, OidBody(text)); }
Bytes Address(UInt32 a) { return TLV(0x40, {UInt8(a >> 24), UInt8(a >> 16), UInt8(a >> 8), UInt8(a)}); }
// The value comes in already encoded with its own tag, which lets a case bind any type to any
// name, a NULL under ifIndex for instance.
Bytes Binding(const std::string& name, const Bytes& value) { return TLV(0x30, Cat({Oid(name), value})); }
Bytes OctetString(const std::string& s) { return TLV(0x04, Str(s)); }

// An SNMPv1 trap (or another PDU of the same shape), community "public".
Bytes V1Trap(const std::string& enterprise, UInt32 agent, SInt32 generic, SInt32 specific,
             const std::vector<Bytes>& bindings, UInt8 tag = 0xA4) {
    Bytes list;
    for (const Bytes& b : bindings) list = Cat({list, b});
    // The field order is fixed by the SNMPv1 Trap-PDU: enterprise, agent address, generic,
    // specific, time stamp, bindings. The time stamp is a constant 256 hundredths, and the length
    // bytes are computed from the inside out by the nested TLV calls.
    Bytes pdu = TLV(tag, Cat({Oid(enterprise), Address(agent), Integer(generic), Integer(specific),
                              TLV(0x43, {0x01, 0x00}), TLV(0x30, list)}));
    return TLV(0x30, Cat({Integer(0), OctetString("public"), pdu}));
}

const UInt32 kAgent = 0x0A000001;  // 10.0.0.1
const std::string kIfIndex = "1.3.6.1.2.1.2.2.1.1.";

// PrintTrapToString gets no packet argument: it prints the trap last handed to SharedPacket::Trap,
// so a call to that must come first.
std::string Text() {
    Str255 text;
    UMIB_Traps::PrintTrapToString(text);
    return tqtest::P(text);
}

}  // namespace

TEST(TrapTextTest, GenericEnterpriseAndUnknownTraps) {
    SharedPacket shared;
    std::vector<Bytes> many;
    std::string listed;
    // The trap carries 25 bindings, but the expected text lists the first 20, which pins the limit
    // on printed values. Integers are expected in quotes, like strings.
    for (int i = 1; i <= 25; ++i) {
        many.push_back(Binding("1.3.6.1.2.1.1." + std::to_string(i) + ".0", Integer(i)));
        if (i <= 20) listed += std::string(i > 1 ? ", " : "") + "\"" + std::to_string(i) + "\"";
    }
    // The from address is the sender of the datagram and is separate from the agent address inside
    // the trap. When they differ, as in the forwarded coldStart, the text gains the "via" note.
    // For the link traps the index printed comes from the end of the binding's name: name .3 with
    // value 4 prints 3 and logs the mismatch.
    struct Case {
        const char* what;
        Bytes trap;
        UInt32 from;
        std::string text;
        std::string debug;  // a line the debug output must hold, or ""
    } cases[] = {
        {"coldStart", V1Trap("1.3.6.1.4.1.9", kAgent, 0, 0, {}), kAgent, "coldStart", ""},
        {"forwarded", V1Trap("1.3.6.1.4.1.9", kAgent, 0, 0, {}), 0x0A000009, "coldStart (via 10.0.0.9)", ""},
        {"warmStart", V1Trap("1.3.6.1.4.1.9", kAgent, 1, 0, {}), kAgent, "warmStart", ""},
        {"linkDown", V1Trap("1.3.6.1.4.1.9", kAgent, 2, 0, {Binding(kIfIndex + "3", Integer(3))}), kAgent,
         "linkDown, ifIndex = 3", ""},
        {"linkDown, value differs", V1Trap("1.3.6.1.4.1.9", kAgent, 2, 0, {Binding(kIfIndex + "3", Integer(4))}),
         kAgent, "linkDown, ifIndex = 3", " trap: ifIndex oid suffix doesn't match payload\r"},
        {"linkUp without ifIndex", V1Trap("1.3.6.1.4.1.9", kAgent, 3, 0, {Binding("1.3.6.1.2.1.1.5.0", Integer(3))}),
         kAgent, "linkUp, ifIndex = 0", " trap : no ifIndex variable in trap!\r"},
        {"linkDown, no bindings", V1Trap("1.3.6.1.4.1.9", kAgent, 2, 0, {}), kAgent, "linkDown, ifIndex = 0",
         " trap : no ifIndex variable in trap!\r"},
        // A NULL value carries no index, whatever its name ends in.
        {"linkDown, ifIndex NULL", V1Trap("1.3.6.1.4.1.9", kAgent, 2, 0, {Binding(kIfIndex + "3", TLV(0x05, {}))}),
         kAgent, "linkDown, ifIndex = 0", " trap : no ifIndex variable in trap!\r"},
        {"authenticationFailure", V1Trap("1.3.6.1.4.1.9", kAgent, 4, 0, {}), kAgent, "authenticationFailure", ""},
        {"authenticationFailure with bindings",
         V1Trap("1.3.6.1.4.1.9", kAgent, 4, 0,
                {Binding("1.3.6.1.2.1.1.2.0", Oid("1.3.6.1")), Binding("1.3.6.1.2.1.1.5.0", OctetString("abc"))}),
         kAgent, "authenticationFailure { 1.3.6.1, \"abc\" }", ""},
        {"egpNeighborLoss", V1Trap("1.3.6.1.4.1.9", kAgent, 5, 0, {Binding("1.3.6.1.2.1.8.5.1.2.10.1.1.1", Address(0x0A010101))}),
         kAgent, "egpNeighborLoss, egpNeighAddr = 10.1.1.1", ""},
        {"egpNeighborLoss, wrong binding", V1Trap("1.3.6.1.4.1.9", kAgent, 5, 0, {Binding("1.3.6.1.2.1.1.5.0", Address(1))}),
         kAgent, "egpNeighborLoss, egpNeighAddr = ", ""},
        {"enterprise", V1Trap("1.3.6.1.4.1.9.1", kAgent, 6, 3, {}), kAgent,
         "1.3.6.1.4.1.9.1 (3)  { <no variables> }", ""},
        {"generic 7", V1Trap("1.3.6.1.4.1.9.1", kAgent, 7, 12, {Binding("1.3.6.1.2.1.1.5.0", OctetString("x"))}),
         kAgent, "1.3.6.1.4.1.9.1, generic=7, specific=12  { \"x\" }", ""},
        {"25 bindings", V1Trap("1.3.6.1.4.1.9", kAgent, 6, 1, many), kAgent,
         "1.3.6.1.4.1.9 (1)  { " + listed + " }", ""},
        {"another PDU", V1Trap("1.3.6.1.4.1.9", kAgent, 0, 0, {}, 0xA5), kAgent, "Unrecognized Trap PDU.", ""},
        {"line breaks", V1Trap("1.3.6.1.4.1.9", kAgent, 4, 0, {Binding("1.3.6.1.2.1.1.5.0", OctetString("a\r\nb\tc\x7f"))}),
         kAgent, "authenticationFailure { \"a  b c \" }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture has to exist before the trap is handed over, so that messages from both the
        // reading and the printing land in it. It is made anew for each case, which keeps one
        // case's messages out of the next.
        tqtest::CapturingDebug debug;
        shared.Trap(c.from, c.trap);
        EXPECT_EQ(Text(), c.text);
        // An empty debug field is itself a check: the captured output may not contain the word
        // "trap" at all, so an unexpected complaint fails the case.
        if (c.debug.empty())
            EXPECT_EQ(debug.itsText.find("trap"), std::string::npos) << debug.itsText;
        else
            EXPECT_NE(debug.itsText.find(c.debug), std::string::npos) << debug.itsText;
    }
}

TEST(TrapTextTest, LongValuesAreCutAt255Bytes) {
    SharedPacket shared;
    const std::string big(300, 'v');
    std::vector<Bytes> bindings(20, Binding("1.3.6.1.2.1.1.5.0", OctetString(big)));
    // The three generic codes go through different text layouts: a named trap, the
    // enterprise-specific one and an unknown number. In all of them the 300-byte value must stop
    // at 255, the most a Str255 length byte can state.
    for (SInt32 generic : {4, 6, 9}) {
        SCOPED_TRACE(generic);
        ASSERT_EQ(shared.Trap(0x0A000009, V1Trap("1.3.6.1.4.1.9", kAgent, generic, 1, bindings)), 0);
        std::string text = Text();
        EXPECT_EQ(text.size(), 255u);
        // The first value fills the text; the rest of the list is gone.
        EXPECT_EQ(text.substr(text.size() - 50), std::string(50, 'v'));
    }
}

TEST(TrapTextTest, BindingsPastTheCountAreMissingNotAnAssertion) {
    SharedPacket shared;
    ASSERT_EQ(shared.Trap(kAgent, V1Trap("1.3.6.1.4.1.9", kAgent, 2, 0, {Binding(kIfIndex + "7", Integer(7))})), 0);
    tqtest::CapturingDebug debug;
    // Binding numbers start at 1. The trap has one binding, so 2 is just past the end and 300 far
    // past it; both must give 0.
    EXPECT_EQ(UMIB_Traps::GetIfIndex(1), 7);
    EXPECT_EQ(UMIB_Traps::GetIfIndex(2), 0);
    EXPECT_EQ(UMIB_Traps::GetIfIndex(300), 0);
    // The string starts out as "xyz" with length 3, so a length of 0 afterwards proves that the
    // call emptied it and did not merely leave it alone.
    Str255 addr = {3, 'x', 'y', 'z'};
    UMIB_Traps::GetEgpNeighAddr(9, addr);
    EXPECT_EQ(addr[0], 0);
}

TEST(OwnTrapTest, EncodedAndReadBack) {
    SharedPacket shared;
    USNMPWriter::SetCommunity("public"_p);
    unsigned char buffer[USNMPWriter::kPktBufferSize];
    // Length goes in as the room in the buffer and comes back as the size of the encoded message,
    // which the Decode call and the final Trap call rely on.
    SInt32 length = sizeof buffer;
    {
        TrapAtTick60 stamp(0x7F000001);
        ASSERT_EQ(UMIB_Topowatcher::EncodeNotifyTrap(buffer, &length, "Device down"_p, "router1"_p,
                                                     "12/01/25 10:00:00"_p, "Down"_p),
                  0);
    }

    // A separate packet checks the encoded bytes field by field, apart from the shared one that
    // the trap printing reads.
    RSNMPPkt pkt(0);
    ASSERT_EQ(pkt.Decode(buffer, length), 0);
    EXPECT_EQ(pkt.GetVersion(), 0);
    EXPECT_EQ(pkt.GetPDUTag(), RSNMPPkt::kTrapV1);
    RSNMPObjectID enterprise;
    pkt.GetEnterprise(enterprise);
    EXPECT_EQ(OidText(enterprise), "1.3.6.1.4.1.7319.2.1");
    EXPECT_EQ(pkt.GetGenericTrap(), 6);
    EXPECT_EQ(pkt.GetSpecificTrap(), 1);
    EXPECT_EQ(pkt.GetAgentIPAddress(), 0x7F000001u);
    EXPECT_EQ(pkt.GetTimeStamp(), 100u);
    ASSERT_EQ(pkt.GetVarCount(), 4);
    const char* names[] = {"1.3.6.1.4.1.7319.2.1.1.0", "1.3.6.1.4.1.7319.2.1.2.0", "1.3.6.1.4.1.7319.2.1.3.0",
                           "1.3.6.1.4.1.7319.2.1.4.0"};
    // The bindings are not in argument order: the time is the third string passed to
    // EncodeNotifyTrap but goes out as variable 1, followed by event, device and state. The
    // printed text depends on this order too.
    const char* values[] = {"12/01/25 10:00:00", "Device down", "router1", "Down"};
    for (SInt32 i = 1; i <= 4; ++i) {
        EXPECT_EQ(OidText(pkt.NthVar(i)->GetName()), names[i - 1]);
        EXPECT_TRUE(pkt.NthVar(i)->IsType(kASN_OctetString));
        char text[256];
        pkt.NthVar(i)->GetValueAsString(text, 255);
        EXPECT_STREQ(text, values[i - 1]);
    }

    ASSERT_EQ(shared.Trap(0x7F000001, Bytes(buffer, buffer + length)), 0);
    EXPECT_EQ(Text(), "[Topowatcher] 12/01/25 10:00:00 Device down: router1:: Down");
    // Another installation's trap with bindings missing still reads.
    ASSERT_EQ(shared.Trap(kAgent, V1Trap("1.3.6.1.4.1.7319.2.1", kAgent, 6, 1,
                                         {Binding("1.3.6.1.4.1.7319.2.1.1.0", OctetString("t"))})),
              0);
    // The three absent bindings print as empty strings while the separators stay, so the time "t"
    // is followed by bare punctuation.
    EXPECT_EQ(Text(), "[Topowatcher] t : :: ");
}
