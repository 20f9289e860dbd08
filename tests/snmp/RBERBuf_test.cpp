/*
 * Pins the byte format of BER elements by comparing written bytes with literal hex and by reading
 * hex back. The LV calls handle a length and its contents, while the tag has calls of its own, so
 * most tables begin with a length byte. Reads and writes both move a position through one block of
 * memory, so a test that reads back lays a second buffer over the bytes already written. CodeOf
 * reduces a call to a number, 0 for success or the error code, which lets one table hold good and
 * bad input.
 */
#include "RBERBuf.h"

#include <climits>
#include <functional>
#include <random>

#include "RIPv4Address.h"
#include "RSNMPObjectID.h"
#include "SNMPTestHelpers.h"
#include "TestSupport.h"

using namespace snmptest;

namespace {

// Contents are the shortest two's complement form. 128 takes two bytes, 00 80, because 80 alone
// reads as -128; -129 takes FF 7F because one byte ends at -128.
TEST(BERBufTest, IntegersEncodeMinimallyAndReadBack) {
    // One signed 64-bit value serves all four encoders; the casts in the loop choose the overload.
    // So -1 in the wide unsigned form stands for 2^64-1 and needs nine content bytes, the first of
    // them 00.
    struct Case {
        SInt64 value;
        bool isUnsigned;  // the Counter/Gauge/TimeTicks form
        bool wide;        // the 64-bit forms
        const char* hex;
    } cases[] = {
        {0, false, false, "01 00"},
        {127, false, false, "01 7F"},
        {128, false, false, "02 00 80"},
        {255, false, false, "02 00 FF"},
        {256, false, false, "02 01 00"},
        {-1, false, false, "01 FF"},
        {-128, false, false, "01 80"},
        {-129, false, false, "02 FF 7F"},
        {0x7FFFFFFF, false, false, "04 7F FF FF FF"},
        {INT32_MIN, false, false, "04 80 00 00 00"},
        // The unsigned types keep their top bit clear with a leading 00.
        {0, true, false, "01 00"},
        {0x7F, true, false, "01 7F"},
        {0x80, true, false, "02 00 80"},
        {0x7FFFFFFF, true, false, "04 7F FF FF FF"},
        {0x80000000, true, false, "05 00 80 00 00 00"},
        {0xFFFFFFFF, true, false, "05 00 FF FF FF FF"},
        {-1, false, true, "01 FF"},
        {INT64_MAX, false, true, "08 7F FF FF FF FF FF FF FF"},
        {INT64_MIN, false, true, "08 80 00 00 00 00 00 00 00"},
        {0x100000000LL, true, true, "05 01 00 00 00 00"},
        {-1, true, true, "09 00 FF FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        // The longest element here is ten bytes, a length byte and nine of contents.
        unsigned char bytes[16];
        RBERBuf out(bytes, sizeof bytes);
        if (c.wide)
            c.isUnsigned ? out.EncodeUnsignedLV(UInt64(c.value)) : out.EncodeLV(SInt64(c.value));
        else
            c.isUnsigned ? out.EncodeUnsignedLV(UInt32(c.value)) : out.EncodeLV(SInt32(c.value));
        EXPECT_EQ(Written(out), c.hex) << c.value;

        // Both forms read back to the same bits.
        RBERBuf in(bytes, out.GetWritten());
        if (c.wide) {
            SInt64 v;
            in.DecodeLV(v);
            EXPECT_EQ(UInt64(v), UInt64(c.value)) << c.hex;
        } else {
            // The signed reader also gets the unsigned forms: 05 00 FF FF FF FF comes back as -1,
            // so the comparison is made on the unsigned bits.
            SInt32 s;
            in.DecodeLV(s);
            EXPECT_EQ(UInt32(s), UInt32(c.value)) << c.hex;
            // The first read has used up its buffer, so the unsigned reader needs a new one over
            // the same bytes.
            RBERBuf again(bytes, out.GetWritten());
            UInt32 u;
            again.DecodeLV(u);
            EXPECT_EQ(u, UInt32(c.value)) << c.hex;
        }
        EXPECT_EQ(in.GetRemaining(), 0) << c.hex;
    }
}

// The narrow reader takes five content bytes and refuses six, the wide one takes nine and refuses
// ten. The extra byte leaves room for the leading 00 of an unsigned value with its top bit set.
// Empty contents are an error for both.
TEST(BERBufTest, IntegerLengthsOnInput) {
    struct Case {
        const char* hex;
        bool wide;
        SInt32 code;
        UInt64 value;
    } cases[] = {
        {"00", false, kBERErrIntegerLength, 0},
        {"06 00 00 00 00 00 01", false, kBERErrIntegerLength, 0},
        // Five bytes: the first is skipped unexamined.
        {"05 01 00 00 00 2A", false, 0, 42},
        {"05 00 FF FF FF FF", false, 0, 0xFFFFFFFF},
        {"09 00 80 00 00 00 00 00 00 01", true, 0, 0x8000000000000001ULL},
        {"0A 00 00 00 00 00 00 00 00 00 01", true, kBERErrIntegerLength, 0},
        {"00", true, kBERErrIntegerLength, 0},
        // The contents claim more than there is.
        {"04 01 02", false, kBERErrPastEnd, 0},
        {"", false, kBERErrPastEnd, 0},
    };
    for (const Case& c : cases) {
        Bytes b = FromHex(c.hex);
        RBERBuf in(b.data(), SInt32(b.size()));
        // Stays 0 when the decoder throws, so it is compared with the table only after a success.
        UInt64 got = 0;
        SInt32 code = CodeOf([&] {
            if (c.wide) {
                SInt64 v;
                in.DecodeLV(v);
                got = UInt64(v);
            } else {
                UInt32 v;
                in.DecodeLV(v);
                got = v;
            }
        });
        EXPECT_EQ(code, c.code) << c.hex;
        if (code == 0) {
            EXPECT_EQ(got, c.value) << c.hex;
        }
    }
}

// Up to 127 the length is a single byte. Above that, 81 announces one length byte and 82 announces
// two, so 128 is 81 80 and 256 is 82 01 00.
TEST(BERBufTest, LengthForms) {
    struct Case {
        SInt32 len;
        const char* hex;
    } cases[] = {{0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"}, {256, "82 01 00"}, {65535, "82 FF FF"}};
    // Larger than the longest length plus its three-byte header, so the checked decode of 65535
    // below still finds enough bytes remaining.
    std::vector<unsigned char> space(70000);
    for (const Case& c : cases) {
        RBERBuf out(space.data(), SInt32(space.size()));
        out.EncodeLength(c.len);
        EXPECT_EQ(Written(out), c.hex);
        RBERBuf in(space.data(), SInt32(space.size()));
        // Starts at a value no case expects, so a decoder that left it untouched would show up,
        // even for length 0.
        SInt32 len = -1;
        in.DecodeLength(len, TRUE);
        EXPECT_EQ(len, c.len);
    }
    RBERBuf out(space.data(), SInt32(space.size()));
    // 65536 would need a third length byte. It gets the no-room code although 70000 bytes are
    // free, and the position does not move.
    EXPECT_EQ(CodeOf([&] { out.EncodeLength(65536); }), kBERErrNoRoom);
    EXPECT_EQ(out.GetWritten(), 0);

    // Input: only the three forms; a length past the end only with check.
    struct InCase {
        const char* hex;
        // Whether the decoded length is held against the bytes that remain: 03 with two bytes
        // after it passes without the check and fails with it.
        Boolean check;
        SInt32 code;
    } inCases[] = {
        {"80", FALSE, kBERErrNoRoom},     {"83 00 00 01", FALSE, kBERErrNoRoom}, {"84 00 00 00 01", FALSE, kBERErrNoRoom},
        {"FF", FALSE, kBERErrNoRoom},     {"81", FALSE, kBERErrPastEnd},         {"82 01", FALSE, kBERErrPastEnd},
        {"", FALSE, kBERErrPastEnd},      {"03 AA AA", TRUE, kBERErrPastEnd},    {"03 AA AA", FALSE, 0},
        {"82 FF FF 00", TRUE, kBERErrPastEnd}, {"02 AA AA", TRUE, 0},
    };
    for (const InCase& c : inCases) {
        Bytes b = FromHex(c.hex);
        RBERBuf in(b.data(), SInt32(b.size()));
        SInt32 len;
        EXPECT_EQ(CodeOf([&] { in.DecodeLength(len, c.check); }), c.code) << c.hex;
    }
}

// The result is the size of a whole element: tag, length field and contents. For 128 that is 1 + 2
// + 128 = 131, for 256 it is 1 + 3 + 256 = 260.
TEST(BERBufTest, LengthTLV) {
    unsigned char bytes[400];
    RBERBuf b(bytes, sizeof bytes);
    EXPECT_EQ(b.LengthTLV(0), 2);
    EXPECT_EQ(b.LengthTLV(127), 129);
    EXPECT_EQ(b.LengthTLV(128), 131);
    EXPECT_EQ(b.LengthTLV(255), 258);
    EXPECT_EQ(b.LengthTLV(256), 260);
    static const unsigned char hundred[100] = {};
    b.EncodeLV(hundred, 100);  // 101 written
    // Bytes already written count as contents too: 101 + 27 = 128, which needs the two-byte length
    // field and gives 131 again.
    EXPECT_EQ(b.LengthTLV(27), 131);
}

TEST(BERBufTest, WritingNeedsRoomForAll) {
    // A buffer of exactly the size accepts the element; one byte less
    // refuses it before writing anything.
    const unsigned char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* what;
        // The exact number of bytes the write produces, for example 1 + 1 + 10 for the tag and
        // string, or 2 + 128 for the long string, whose length takes two bytes. Both buffers below
        // are sized from it, so a wrong figure fails the case.
        SInt32 size;
        std::function<void(RBERBuf&)> write;
    } cases[] = {
        {"tag and string", 12,
         [&](RBERBuf& b) {
             b.EncodeTag(kASN_OctetString);
             b.EncodeLV(data, 10);
         }},
        {"integer", 5, [](RBERBuf& b) { b.EncodeLV(SInt32(INT32_MIN)); }},
        {"unsigned", 6, [](RBERBuf& b) { b.EncodeUnsignedLV(UInt32(0xFFFFFFFF)); }},
        {"counter64", 10, [](RBERBuf& b) { b.EncodeUnsignedLV(UInt64(~0ULL)); }},
        {"address", 5, [](RBERBuf& b) { b.EncodeLV(RIPv4Address::FromLong(0x7F000001)); }},
        {"identifier", 9, [](RBERBuf& b) { b.EncodeLV(RSNMPObjectID("1.3.6.1.2.1.1.3.0")); }},
        {"long string", 130, [&](RBERBuf& b) {
             static unsigned char big[128];
             b.EncodeLV(big, 128);
         }},
    };
    for (const Case& c : cases) {
        // One byte beyond the buffer's stated size holds EE as a guard; it must still be there
        // after the exact fit.
        std::vector<unsigned char> space(size_t(c.size) + 1, 0xEE);
        RBERBuf exact(space.data(), c.size);
        EXPECT_EQ(CodeOf([&] { c.write(exact); }), 0) << c.what;
        EXPECT_EQ(exact.GetWritten(), c.size) << c.what;
        EXPECT_EQ(space[size_t(c.size)], 0xEE) << c.what;
        RBERBuf tight(space.data(), c.size - 1);
        // In the first case the tag still fits in the 11 bytes; the string then needs 11 and finds
        // 10.
        EXPECT_EQ(CodeOf([&] { c.write(tight); }), kBERErrNoRoom) << c.what;
    }
    // A tag needs a byte after it for its length.
    unsigned char one[1];
    RBERBuf b(one, 1);
    EXPECT_EQ(CodeOf([&] { b.EncodeTag(0x30); }), kBERErrNoRoom);
}

TEST(BERBufTest, ConcatChecksRoom) {
    RBERBuf source(20);
    const unsigned char text[] = "abcdef";
    source.EncodeLV(text, 6);  // 7 bytes
    unsigned char space[8];
    memset(space, 0xEE, sizeof space);
    RBERBuf small(space, 6);
    EXPECT_EQ(CodeOf([&] { small.Concat(source); }), kBERErrNoRoom);
    // The byte just after the six the buffer was given is unchanged, so the refused append did not
    // run over its end.
    EXPECT_EQ(space[6], 0xEE);
    RBERBuf fits(space, 7);
    // Seven bytes of room are enough although the source was made with 20: what is appended is the
    // part written so far.
    fits.Concat(source);
    EXPECT_EQ(Written(fits), "06 61 62 63 64 65 66");
}

// One message is read from front to back, each call starting where the last one stopped, so the
// order of the calls must match the order of the bytes.
TEST(BERBufTest, ReadingTagsAndValues) {
    Bytes b = FromHex("30 04 61 62 63 64 06 03 2B 06 01 40 04 7F 00 00 01 02");
    RBERBuf in(b.data(), SInt32(b.size()));
    in.ExpectTag(0x30);
    unsigned char* s;
    SInt32 n;
    in.DecodeLV(s, n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s), size_t(n)), "abcd");
    EXPECT_EQ(s, b.data() + 2);  // in place
    UInt8 tag;
    in.DecodeTag(tag);
    EXPECT_EQ(tag, 0x06);
    RSNMPObjectID oid;
    in.DecodeLV(oid);
    char text[64];
    oid.GetValueAsString(text, 63);
    EXPECT_STREQ(text, "1.3.6.1");
    // The tag 40 is passed over even though it does not match, which is why the address can be
    // decoded next, starting at its length byte.
    EXPECT_EQ(CodeOf([&] { in.ExpectTag(0x41); }), kBERErrUnexpectedTag);  // consumed anyway
    RIPv4Address a;
    in.DecodeLV(a);
    EXPECT_EQ(a.ToLong(), 0x7F000001u);
    in.DecodeTag(tag);
    // The message ends with a lone tag 02, so the second read finds nothing left.
    EXPECT_EQ(CodeOf([&] { in.DecodeTag(tag); }), kBERErrPastEnd);

    // Addresses are exactly four bytes; strings may not claim more than
    // remains; raw reads are bounded the same way.
    struct Case {
        const char* hex;
        SInt32 code;
    } cases[] = {{"05 01 02 03 04 05", kBERErrAddressLength}, {"03 01 02 03", kBERErrAddressLength},
                 {"04 01 02 03", kBERErrPastEnd}};
    // A complete element of five or three bytes fails on its length; a proper length of four with
    // three bytes behind it fails on the bounds.
    for (const Case& c : cases) {
        Bytes x = FromHex(c.hex);
        RBERBuf ain(x.data(), SInt32(x.size()));
        EXPECT_EQ(CodeOf([&] { ain.DecodeLV(a); }), c.code) << c.hex;
    }
    Bytes x = FromHex("05 41 42");
    RBERBuf sin(x.data(), SInt32(x.size()));
    EXPECT_EQ(CodeOf([&] { sin.DecodeLV(s, n); }), kBERErrPastEnd);
    RBERBuf rin(x.data(), SInt32(x.size()));
    EXPECT_EQ(CodeOf([&] { rin.DecodeRaw(4); }), kBERErrPastEnd);
    EXPECT_EQ(CodeOf([&] { rin.DecodeRaw(-1); }), kBERErrPastEnd);
    // The two refused reads left the position alone, so all three bytes can still be had from the
    // start.
    EXPECT_EQ(rin.DecodeRaw(3), x.data());
}

TEST(BERBufTest, OwnedBuffer) {
    RBERBuf b(3);
    EXPECT_EQ(b.GetSize(), 3);
    b.EncodeLV(SInt32(5));
    // The integer took two of the three bytes. Going back to the start makes the full size
    // available again.
    b.Rewind();
    EXPECT_EQ(b.GetWritten(), 0);
    EXPECT_EQ(b.GetRemaining(), 3);
}

}  // namespace
