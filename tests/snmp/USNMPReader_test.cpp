// The shared reader and writer: replies and traps in, typed reads out,
// requests and traps built and encoded.
#include "USNMPReader.h"

#include <cstring>

#include "SNMPAnswer.h"
#include "TestSupport.h"
#include "USNMPWriter.h"
#include "XDateTime.h"

using namespace snmptest;

namespace {

// These tests drive one message through static state: a reader that holds the current decoded
// packet and a writer that builds the next one. A packet is specified first, as a reply or a trap,
// and later reads pick a binding by its position from 1 and check its name and type. On the writer
// side a Begin call comes first, then bindings and values, then encoding into the writer's own
// buffer. The trap test joins the halves by decoding what the writer encoded. The last test covers
// counter differences and telling SNMP datagrams from others.
const RSNMPObjectID kIfEntry("1.3.6.1.2.1.2.2.1");
const RSNMPObjectID kSystem("1.3.6.1.2.1.1");

TEST(SNMPReaderTest, SpecifyReplyTakesOnlyGetResponses) {
    SharedPacket shared;
    Answer reply(RSNMPPkt::kGetResponse, 2, 1);
    reply.Int("1.3.6.1.2.1.1.7.0", 6);
    Bytes bytes = reply.Encode();
    SInt32 id = -1, status = -1, index = -1;
    EXPECT_EQ(USNMPReader::SpecifyReply(bytes.data(), SInt32(bytes.size()), &id, &status, &index), 0);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(index, 1);

    // The list leaves out 0xA2, the GetResponse tag, which is the one SpecifyReply accepts.
    for (UInt8 tag : {0xA0, 0xA1, 0xA3, 0xA4, 0xA7, 0xA5}) {
        Answer other(tag, 2, 1);
        other.Int("1.3.6.1.2.1.1.7.0", 6);
        Bytes b = other.Encode();
        // Starting from -1 makes the zeros checked below prove that a refusal writes all three
        // outputs.
        id = status = index = -1;
        EXPECT_EQ(USNMPReader::SpecifyReply(b.data(), SInt32(b.size()), &id, &status, &index), kBERErrNotResponse)
            << int(tag);
        // The OR is zero just when all three are zero, although the refused message carried status
        // 2 and index 1.
        EXPECT_EQ(id | status | index, 0);
        // Nothing of a refused message is read.
        EXPECT_EQ(USNMPReader::GetVariableCount(), 0);
        EXPECT_EQ(USNMPReader::ReadInteger(1, kSystem, 7), 0);
    }
    // A datagram that does not decode.
    Bytes junk = FromHex("30 03 02 01");
    // The sequence header promises three bytes of content and two follow.
    EXPECT_NE(USNMPReader::SpecifyReply(junk.data(), SInt32(junk.size()), &id, &status, &index), 0);
    EXPECT_EQ(USNMPReader::GetVariableCount(), 0);
}

TEST(SNMPReaderTest, TypedReadsMatchNameAndType) {
    SharedPacket shared;
    Answer a;
    // A binding's position is the order in which it was added, so the numbers at the right are the
    // indexes used in the reads below.
    a.Gauge("1.3.6.1.2.1.2.2.1.5.3", 4000000000u)   // 1
        .Int("1.3.6.1.2.1.2.2.1.5.4", -5)           // 2
        .Counter("1.3.6.1.2.1.2.2.1.10.3", 123)     // 3
        .Str("1.3.6.1.2.1.2.2.1.6.3", "abcde")      // 4
        .Hex("1.3.6.1.2.1.2.2.1.6.4", "00 00 12 34") // 5
        .Str("1.3.6.1.2.1.1.1.0", std::string(100, 'x'))  // 6
        .Addr("1.3.6.1.2.1.4.20.1.1.10.0.0.1", 0x0A000001)  // 7
        .Oid("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.318.1.3.5")   // 8
        .Ticks("1.3.6.1.2.1.1.3.0", 4242)            // 9
        .C64("1.3.6.1.2.1.31.1.1.1.6.3", 0x123456789ull)  // 10
        .Null("1.3.6.1.2.1.1.5.0")                   // 11
        .Exception("1.3.6.1.2.1.1.6.0", kASN_NoSuchObject);  // 12
    ASSERT_EQ(shared.Reply(a), 0);
    ASSERT_EQ(USNMPReader::GetVariableCount(), 12);

    // Gauge takes INTEGER too; Counter refuses Gauge; the name must match.
    EXPECT_EQ(USNMPReader::ReadGauge(1, kIfEntry, 5), 4000000000u);
    // The INTEGER's bits are kept, so -5 reads as 4294967291.
    EXPECT_EQ(USNMPReader::ReadGauge(2, kIfEntry, 5), UInt32(-5));
    // The name matches here, so it is the type alone that turns the read into 0.
    EXPECT_EQ(USNMPReader::ReadCounter(1, kIfEntry, 5), 0u);
    EXPECT_EQ(USNMPReader::ReadCounter(3, kIfEntry, 10), 123u);
    EXPECT_EQ(USNMPReader::ReadCounter(3, kIfEntry, 16), 0u);
    // The optional last argument also pins the instance: binding 3 ends in .10.3.
    EXPECT_EQ(USNMPReader::ReadCounter(3, kIfEntry, 10, 3), 123u);
    EXPECT_EQ(USNMPReader::ReadInteger(2, kIfEntry, 5, 4), -5);
    EXPECT_EQ(USNMPReader::ReadInteger(1, kIfEntry, 5), 0);
    UInt32 u = 99;
    // This form returns whether the binding matched, which lets a caller tell a miss from a
    // counter that really is 0. The output is still cleared on a miss.
    EXPECT_FALSE(USNMPReader::ReadCounter(1, kIfEntry, 5, &u));
    EXPECT_EQ(u, 0u);
    SInt32 s = 99;
    // With no column given, a name anywhere below the prefix is enough.
    EXPECT_TRUE(USNMPReader::ReadInteger(2, kIfEntry, &s));
    EXPECT_EQ(s, -5);
    UInt64 c64 = 1;
    EXPECT_TRUE(USNMPReader::ReadCounter64(10, RSNMPObjectID("1.3.6.1.2.1.31.1.1.1"), 6, &c64));
    EXPECT_EQ(c64, 0x123456789ull);
    EXPECT_FALSE(USNMPReader::ReadCounter64(3, kIfEntry, &c64));
    EXPECT_EQ(c64, 0u);
    EXPECT_EQ(USNMPReader::ReadTimeTicks(9, kSystem, 3), 4242u);
    EXPECT_EQ(USNMPReader::ReadTimeTicks(3, kIfEntry, 10), 0u);

    // Byte strings: exact length only; two of two or four; cut to max.
    unsigned char six[6];
    // The filler shows that a failed read clears the buffer instead of leaving old bytes in it.
    memset(six, 0xEE, 6);
    EXPECT_FALSE(USNMPReader::ReadBytes(4, kIfEntry, 6, six, 6));
    EXPECT_EQ(ToHex(six, 6), "00 00 00 00 00 00");
    unsigned char five[5];
    EXPECT_TRUE(USNMPReader::ReadBytes(4, kIfEntry, 6, five, 5));
    EXPECT_EQ(std::string(five, five + 5), "abcde");
    unsigned char two[2] = {9, 9};
    // A four-byte value gives its last two bytes, so 00 00 12 34 becomes 12 34.
    EXPECT_TRUE(USNMPReader::Read2Bytes(5, kIfEntry, 6, two));
    EXPECT_EQ(ToHex(two, 2), "12 34");
    // Five bytes are neither two nor four, so the read fails and zeros replace the 12 34 left by
    // the read before.
    EXPECT_FALSE(USNMPReader::Read2Bytes(4, kIfEntry, 6, two));
    EXPECT_EQ(ToHex(two, 2), "00 00");
    Str255 text;
    // The text is a Pascal string with its length in byte 0. The 100 characters are cut to 63 and
    // the read still succeeds.
    EXPECT_TRUE(USNMPReader::ReadString(6, kSystem, 1, text, 63));
    EXPECT_EQ(PText(text), std::string(63, 'x'));
    EXPECT_FALSE(USNMPReader::ReadString(7, kSystem, text, 63));
    EXPECT_EQ(text[0], 0);

    EXPECT_EQ(USNMPReader::ReadAddressAsLong(7, RSNMPObjectID("1.3.6.1.2.1.4.20.1"), 1), 0x0A000001u);
    // Comparing addresses, not values, shows that a mismatch returns a reference to the shared
    // zero constant, which outlives the call.
    EXPECT_EQ(&USNMPReader::ReadAddress(6, kSystem, 1), &USNMPReader::cZeroIPv4Address);
    // The number comes from the binding's value, not its name: 318 is the arc after 1.3.6.1.4.1.
    EXPECT_EQ(USNMPReader::ReadEnterpriseSubid(8, kSystem, 2), 318u);
    EXPECT_EQ(USNMPReader::ReadObjectIdentifier(7, kSystem), nullptr);

    // Existence: NULL does not count, an exception does; outside is false.
    EXPECT_FALSE(USNMPReader::VariableExists(11, kSystem, 5));
    EXPECT_TRUE(USNMPReader::VariableExists(12, kSystem, 6));
    EXPECT_FALSE(USNMPReader::VariableExists(12, kSystem, 5));
    EXPECT_FALSE(USNMPReader::VariableExists(0, kSystem));
    EXPECT_FALSE(USNMPReader::VariableExists(13, kSystem));
    EXPECT_TRUE(USNMPReader::CheckGroup(kIfEntry, 5, 2));
    EXPECT_FALSE(USNMPReader::CheckGroup(kIfEntry, 6, 2));
    EXPECT_EQ(USNMPReader::GetOidSuffix(7), 1u);
    EXPECT_EQ(USNMPReader::GetOidSuffix(13), 0u);

    // An index past the peer's count is a no-match, never an assertion.
    for (SInt32 i : {0, -1, 13, 51, 1000}) {
        EXPECT_EQ(USNMPReader::ReadGauge(i, kIfEntry, 5), 0u);
        EXPECT_EQ(USNMPReader::GetVariableType(i), 0);
        EXPECT_TRUE(USNMPReader::GetVariableName(i).IsEmpty());
        USNMPReader::GetVariableValueAsString(i, text);
        EXPECT_EQ(text[0], 0);
    }
    // A 64-bit value prints as its high word, a dot and its low word: 0x123456789 is 1 and
    // 0x23456789, which is 591751049.
    USNMPReader::GetVariableValueAsString(10, text);
    EXPECT_EQ(PText(text), "1.591751049");
    varTypeToString(USNMPReader::GetVariableType(10), text);
    EXPECT_EQ(PText(text), "Counter64");
}

TEST(SNMPReaderTest, EndOfTable) {
    // Status 2 ends the table just when it blames the first binding; a complaint about a later one
    // leaves the walk going. Statuses 1 and 5 end it in the cases here, 5 whatever the index.
    struct Case {
        SInt32 status, index;
        bool end;
    } cases[] = {{0, 0, false}, {2, 1, true}, {2, 2, false}, {2, 3, false}, {5, 0, true}, {5, 3, true}, {1, 0, true}};
    SharedPacket shared;
    for (const Case& c : cases) {
        Answer a(RSNMPPkt::kGetResponse, c.status, c.index);
        a.Null("1.3.6.1.2.1.1.1.0");
        ASSERT_EQ(shared.Reply(a), 0);
        EXPECT_EQ(bool(USNMPReader::IsEndOfTable()), c.end) << c.status << "/" << c.index;
    }
}

TEST(SNMPReaderTest, EnterpriseNumbers) {
    // A number needs the whole 1.3.6.1.4.1 prefix and one more arc. The bare prefix and the
    // neighbouring 1.3.6.1.4.2 give 0, and the largest 32-bit arc comes back unchanged.
    struct Case {
        const char* oid;
        UInt32 number;
    } cases[] = {{"1.3.6.1.4.1.318.1.3.5", 318},
                 {"1.3.6.1.2.1.1", 0},
                 {"1.3.6.1.4.1", 0},
                 {"1.3.6.1.4.1.4294967295", 4294967295u},
                 {"1.3.6.1.4.2.9.1", 0},
                 {"1.3.6.1.4.1.9", 9}};
    for (const Case& c : cases) {
        RSNMPObjectID oid(c.oid);
        EXPECT_EQ(USNMPReader::ExtractEnterpriseSubid(&oid), c.number) << c.oid;
    }
}

TEST(SNMPWriterTest, SubtractOne) {
    // The bytes are one big-endian number. In 01 00 00 00 the borrow turns each zero into FF until
    // it reaches the 01, which becomes 00. The result is the length, or 0 when the number was all
    // zeros and wrapped to all FF.
    struct Case {
        const char* in;
        const char* out;
        SInt32 result;
    } cases[] = {{"00 11 22 33 44 00", "00 11 22 33 43 FF", 6},
                 {"00 00 00 00 00 00", "FF FF FF FF FF FF", 0},
                 {"0A 00 01 00", "0A 00 00 FF", 4},
                 {"01 00 00 00", "00 FF FF FF", 4},
                 {"05", "04", 1}};
    for (const Case& c : cases) {
        Bytes b = FromHex(c.in);
        EXPECT_EQ(USNMPWriter::SubtractOne(b.data(), SInt32(b.size())), c.result) << c.in;
        EXPECT_EQ(ToHex(b), c.out);
    }
}

UInt64 sNanoseconds;
UInt64 TestClock() { return sNanoseconds; }
UInt32 TestAddress() { return 0xC0A80105; }

TEST(SNMPWriterTest, TrapGoesThroughTheReader) {
    SharedPacket shared;
    sNanoseconds = 5000000000ull;
    XSetTickClock(TestClock);
    // This call has to come after the clock is installed and before the time moves, because it
    // fixes tick 0. The 60 ticks that follow are one second, which the trap carries as 100
    // hundredths.
    XTickCount();                      // tick 0
    sNanoseconds += 1000000000ull;     // one second: 60 ticks
    USNMPWriter::LocalAddressSource old = USNMPWriter::SetLocalAddressSource(TestAddress);
    // The first byte is the Pascal length. The hex escape ends at the t, which is not a hex digit.
    USNMPWriter::SetCommunity(reinterpret_cast<const unsigned char*>("\x04trap"));
    RSNMPObjectID enterprise("1.3.6.1.4.1.7319.2.1");
    USNMPWriter::BeginTrapMessage(enterprise, 6, 17);
    USNMPWriter::AddVariable(RSNMPObjectID("1.3.6.1.4.1.7319.2.1.1"), 0);
    Str255 value = {5, 'h', 'e', 'l', 'l', 'o'};
    USNMPWriter::SetVariableValue(1, value);
    // The length goes in as the room in the buffer and comes back as the size of the encoded
    // message.
    SInt32 length = USNMPWriter::kPktBufferSize;
    ASSERT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), 0);
    // The clock and address source are put back as soon as encoding is done, so that later tests
    // do not run on the fixed values.
    XSetTickClock(nullptr);
    USNMPWriter::SetLocalAddressSource(old);

    Bytes datagram(USNMPWriter::GetPacketBuffer(), USNMPWriter::GetPacketBuffer() + length);
    ASSERT_EQ(shared.Trap(0x7F000002, datagram), 0);
    EXPECT_EQ(USNMPReader::GetPDUTag(), 0xA4);
    EXPECT_EQ(USNMPReader::GetTrapTimeStamp(), 100u);
    EXPECT_EQ(USNMPReader::GetTrapAgentIPAddress(), 0xC0A80105u);
    // The forwarder is the sender address handed in with the datagram, while the agent address
    // above is read from inside the message.
    EXPECT_EQ(USNMPReader::GetTrapForwarderIPAddress(), 0x7F000002u);
    EXPECT_EQ(USNMPReader::GetGenericTrap(), 6);
    EXPECT_EQ(USNMPReader::GetSpecificTrap(), 17);
    RSNMPObjectID trapOID;
    USNMPReader::GetTrapOID(&trapOID);
    EXPECT_EQ(OidText(trapOID), "1.3.6.1.4.1.7319.2.1");
    Str255 text;
    USNMPReader::GetCommunity(text);
    EXPECT_EQ(PText(text), "trap");
    EXPECT_TRUE(USNMPReader::ReadString(1, enterprise, 1, text, 255));
    EXPECT_EQ(PText(text), "hello");

    // An SNMPv2 trap and a GetResponse are not v1 traps.
    Answer v2(RSNMPPkt::kTrapV2);
    v2.Version(1).Ticks("1.3.6.1.2.1.1.3.0", 5).Oid("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.6.3.1.1.5.1");
    EXPECT_EQ(shared.Trap(1, v2.Encode()), kBERErrNotTrap);
    EXPECT_EQ(USNMPReader::GetVariableCount(), 0);
    Answer reply;
    reply.Null("1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(shared.Trap(1, reply.Encode()), kBERErrNotTrap);
    EXPECT_EQ(shared.Trap(1, FromHex("30 02 02")), kBERErrPastEnd);

    // A reply after a trap whose bytes are gone: no address is read from
    // them (ASan sees any such read).
    {
        // The copy lives just for this block, so the reader's last trap points at freed bytes when
        // the next reply arrives.
        std::vector<unsigned char> trap = datagram;
        ASSERT_EQ(USNMPReader::SpecifyTrap(1, trap.data(), SInt32(trap.size())), 0);
    }
    Answer after;
    after.Int("1.3.6.1.2.1.1.7.0", 6);
    ASSERT_EQ(shared.Reply(after), 0);
    EXPECT_EQ(USNMPReader::GetTrapAgentIPAddress(), 0u);
    EXPECT_EQ(USNMPReader::GetPacket()->GetAgentIPAddress(), 0u);
    EXPECT_EQ(USNMPReader::GetSpecificTrap(), 0);
}

TEST(SNMPWriterTest, RequestsAndTheirFailures) {
    SharedPacket shared;
    Str255 community;
    USNMPWriter::GetCommunity(community);
    Str255 expected;
    RSNMPPkt::GetDefaultCommunity(expected);
    EXPECT_EQ(PText(community), PText(expected));

    // The exact example request, through the writer.
    USNMPWriter::BeginGetRequest(1, 0);
    EXPECT_EQ(USNMPWriter::AddVariable(RSNMPObjectID("1.3.6.1.2.1.1"), 3, 0), 0);
    SInt32 length = USNMPWriter::kPktBufferSize;
    ASSERT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), 0);
    // The lengths nest: 0x0C is a 10-byte name and a 2-byte NULL, 0x19 is three 3-byte integers
    // and the 16-byte list, and 0x26 is 3 for the version, 8 for the community and 27 for the PDU.
    // The name's first byte 2B is 1 * 40 + 3.
    EXPECT_EQ(ToHex(USNMPWriter::GetPacketBuffer(), size_t(length)),
              "30 26 02 01 00 04 06 74 61 6E 73 65 6C A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 "
              "02 01 01 03 00 05 00");

    // A 51st binding, or a name past 128 bytes, is refused and the message
    // is not encoded; the next request starts clean.
    USNMPWriter::BeginSetRequest(2, 1);
    // The same name is added fifty times, so duplicates count as separate bindings and are not
    // refused.
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(USNMPWriter::AddVariable(kSystem, 1, 0), 0);
    EXPECT_EQ(USNMPWriter::AddVariable(kSystem, 1, 0), kBERErrTooManyVars);
    EXPECT_EQ(USNMPWriter::GetVariableCount(), 50);
    length = USNMPWriter::kPktBufferSize;
    // The refusal sticks to the message: encoding reports it even though the fifty accepted
    // bindings are intact. A new Begin call clears it.
    EXPECT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), kBERErrTooManyVars);
    USNMPWriter::BeginGetNextRequest(3, 0);
    std::string longName = "1.3";
    // Arc 300 takes two bytes in base 128, so the name needs 1 + 70 * 2 = 141 bytes.
    for (int i = 0; i < 70; ++i) longName += ".300";
    EXPECT_EQ(USNMPWriter::AddVariable(longName.c_str()), kBERErrOIDTooLong);
    // A good binding is still accepted after the refused one, but it does not clear the error that
    // encoding returns next.
    EXPECT_EQ(USNMPWriter::AddVariable(kSystem), 0);
    EXPECT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), kBERErrOIDTooLong);
    USNMPWriter::BeginGetNextRequest(4, 0);
    EXPECT_EQ(USNMPWriter::AddVariable(kSystem), 0);
    length = USNMPWriter::kPktBufferSize;
    EXPECT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), 0);
    // A buffer too small for the message.
    length = 10;
    EXPECT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), kBERErrNoRoom);
}

TEST(SNMPMIBTest, CountersAndDatagramKinds) {
    // The newer reading comes first. Unsigned subtraction carries across the wrap: from 0xFFFFFFFF
    // to 0 to 1 is two steps.
    EXPECT_EQ(UMIB::DiffCounters(1, 0xFFFFFFFF), 2u);
    EXPECT_TRUE(UMIB::IsCounterWrapped(1, 0xFFFFFFFF));
    EXPECT_FALSE(UMIB::IsCounterWrapped(5, 5));
    EXPECT_TRUE(UMIB::IsCounter64Wrapped(1, 2));
    EXPECT_EQ(UMIB::DiffCounters64(1, ~0ull), 2u);
    const unsigned char seq[3] = {0x30, 0, 0};
    const unsigned char other[3] = {0x31, 0, 0};
    // Port 161 settles the matter by itself, so neither the first byte nor a null pointer matters
    // there. On another port the data must start with 0x30 and, as the next cases show, two bytes
    // are too few.
    EXPECT_TRUE(UMIB::IsSNMPType(161, other, 0));
    EXPECT_TRUE(UMIB::IsSNMPType(161, nullptr, 0));
    EXPECT_TRUE(UMIB::IsSNMPType(4000, seq, 3));
    EXPECT_FALSE(UMIB::IsSNMPType(4000, seq, 2));
    EXPECT_FALSE(UMIB::IsSNMPType(4000, other, 3));
    EXPECT_TRUE(UMIB::IsSNMPDDPType(8));
    EXPECT_FALSE(UMIB::IsSNMPDDPType(2));
}

}  // namespace
