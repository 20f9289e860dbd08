// The capture file's bytes: records, padding, alignment, header and time
// stamps (tshark reads the files in CEtherPeekPacketStreamPeer_test).
#include <gtest/gtest.h>

#include <string>

#include "CEtherPeekPacketStream.h"
#include "CHandleStream.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XDateTime.h"

namespace {

// An in-memory capture, new for each test. Members are initialised in order of declaration, so the
// output stream exists before the packet stream is built on it; the destructor releases them the
// other way round.
struct Capture {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 512);
    CEtherPeekPacketStream* peek =
        New<CEtherPeekPacketStream>(&CEtherPeekPacketStream::IEtherPeekPacketStream, static_cast<CStream*>(out));
    ~Capture() {
        CObject::ForgetCObject(&peek);
        CObject::ForgetCObject(&out);
    }
    std::string Bytes() const { return std::string(*out->GetBufferHandle(), size_t(out->Size())); }
    // Points into the stream's own buffer, which may move when it grows. Fetch the pointer again
    // after a write, or use the copy from Bytes().
    const unsigned char* At(SInt32 pos) const { return reinterpret_cast<unsigned char*>(*out->GetBufferHandle()) + pos; }
};

TEST(CEtherPeekPacketStream, RecordOfTenBytesIsPaddedToTheMinimumFrame) {
    Capture c;
    c.peek->PutUDPPkt(0x0A000001, 0x7F000002, 1234, 161, "0123456789", 10);
    const std::string b = c.Bytes();
    // 16 bytes of record header, 14 Ethernet, 20 IP, 8 UDP, 10 data, 8 padding and 4 check
    // sequence. The frame length 0x40 leaves out the record header.
    ASSERT_EQ(b.size(), 80u);
    // Everything but the time stamp (bytes 8 to 15).
    const std::string expected = std::string("\x00\x00\x00\x40\x00\x00\x00\x00", 8) + std::string(8, '?') +
                                 "PHONY!PHONY?" + std::string("\x08\x00\x45\x00\x00\x26\x00\x00\x00\x00\x01\x11\x00\x00", 14) +
                                 std::string("\x0a\x00\x00\x01\x7f\x00\x00\x02\x04\xd2\x00\xa1\x00\x12\x00\x00", 16) +
                                 "0123456789" + std::string(8 + 4, '\0');
    // The literals contain zero bytes, so their lengths are given by hand; this catches a miscount
    // before the bytes are compared.
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(tqtest::Hex(b.substr(0, 8)), tqtest::Hex(expected.substr(0, 8)));
    EXPECT_EQ(tqtest::Hex(b.substr(16)), tqtest::Hex(expected.substr(16)));
}

TEST(CEtherPeekPacketStream, FramesAndRecordsHaveTheirLengthsAndStartEven) {
    struct Case {
        SInt32 len;
        UInt16 frameLength;
        size_t recordBytes;  // with the alignment byte, from an even start
    };
    // Padding ends at 18 data bytes; 19 gives an odd record and one zero
    // byte behind it.
    for (const Case& k : {Case{0, 64, 80}, Case{10, 64, 80}, Case{11, 64, 80}, Case{17, 64, 80}, Case{18, 64, 80},
                          Case{19, 65, 82}, Case{20, 66, 82}, Case{1472, 1518, 1534}}) {
        // Each case needs an empty stream, because the offsets below count from a record at
        // position 0.
        Capture c;
        const std::string data(size_t(k.len), '\x5A');
        c.peek->PutUDPPkt(1, 2, 3, 4, data.data(), k.len);
        const std::string b = c.Bytes();
        // With 19 data bytes the record is 16 + 65 = 81 bytes and one more makes it even, 82. With
        // 1472 it is 16 + 1518 = 1534 and needs none.
        ASSERT_EQ(b.size(), k.recordBytes) << k.len;
        EXPECT_EQ(GetBE16(c.At(2)), k.frameLength) << k.len;
        // The IP total length lies at 16 + 14 + 2 and the UDP length at 16 + 14 + 20 + 4. Neither
        // counts the padding.
        EXPECT_EQ(GetBE16(c.At(32)), UInt16(k.len + 28)) << k.len;
        EXPECT_EQ(GetBE16(c.At(54)), UInt16(k.len + 8)) << k.len;
        EXPECT_EQ(b.substr(58, size_t(k.len)), data) << k.len;
        // Padding, check sequence and alignment byte are zeros.
        EXPECT_EQ(b.substr(58 + size_t(k.len)), std::string(b.size() - 58 - size_t(k.len), '\0')) << k.len;
    }
    // From an odd position an odd record ends even: no extra byte.
    Capture c;
    // One byte moves the start to 1, and 1 + 81 = 82 is already even.
    c.out->PutChar('x');
    c.peek->PutUDPPkt(1, 2, 3, 4, "abcdefghijklmnopqrs", 19);
    EXPECT_EQ(c.out->Size(), 1 + 81);
}

TEST(CEtherPeekPacketStream, HeaderCountsPacketsAndKeepsThePosition) {
    Capture c;
    // The added seconds turn Unix time into time since 1904, the base of the header's times.
    const UInt32 before = XDateTime::GetUnixDateTime() + 2082844800u;
    c.peek->PutFileHeader();
    ASSERT_EQ(c.out->Size(), 50);
    const std::string empty = c.Bytes();
    EXPECT_EQ(c.At(0)[0], 7);
    EXPECT_EQ(c.At(1)[0], 0);
    EXPECT_EQ(GetBE32(c.At(2)), 0u);   // the stream was empty
    EXPECT_EQ(GetBE32(c.At(6)), 0u);   // no packets
    EXPECT_EQ(GetBE32(c.At(14)), 0u);  // no first packet
    EXPECT_EQ(GetBE32(c.At(18)), 0u);  // no last packet
    EXPECT_EQ(empty.substr(22), std::string(28, '\0'));

    for (int i = 0; i < 3; ++i) c.peek->PutUDPPkt(1, 2, 3, 4, "abcdefghijklmnopqrs", 19);
    const SInt32 end = c.out->Position();
    ASSERT_EQ(end, 50 + 3 * 82);
    // Rewriting the header has to return to the end of the stream, otherwise the next packet would
    // overwrite records.
    c.peek->UpdateFileHeader();
    const UInt32 after = XDateTime::GetUnixDateTime() + 2082844800u;
    EXPECT_EQ(c.out->Position(), end);
    EXPECT_EQ(c.out->Size(), end);
    EXPECT_EQ(GetBE32(c.At(2)), UInt32(end));
    EXPECT_EQ(GetBE32(c.At(6)), 3u);
    for (SInt32 at : {10, 14, 18}) {
        EXPECT_GE(GetBE32(c.At(at)), before) << at;
        EXPECT_LE(GetBE32(c.At(at)), after) << at;
    }
    EXPECT_EQ(c.peek->GetPacketCount(), 3u);
    EXPECT_EQ(GetBE32(c.At(14)), c.peek->GetFirstPacketTime());
    EXPECT_EQ(GetBE32(c.At(18)), c.peek->GetLastPacketTime());
    // The records behind the header are untouched.
    EXPECT_EQ(GetBE16(c.At(50 + 2)), 65);
}

TEST(CEtherPeekPacketStream, StampsAreWallClockMicrosecondsSince1904) {
    Capture c;
    // Widened before the multiplication, since the microseconds do not fit in 32 bits.
    const UInt64 before = UInt64(XDateTime::GetUnixDateTime() + 2082844800u) * 1000000u;
    SInt32 starts[3] = {};
    for (SInt32& s : starts) {
        s = c.out->Position();
        c.peek->PutUDPPkt(1, 2, 3, 4, "x", 1);
        MyMicroSleep(2000);
    }
    const UInt64 after = UInt64(XDateTime::GetUnixDateTime() + 2082844800u) * 1000000u;
    // The stamp is a 64-bit count stored as two big-endian words, the high one at byte 8 of the
    // record and the low one at byte 12.
    auto stamp = [&](SInt32 s) { return (UInt64(GetBE32(c.At(s + 8))) << 32) | GetBE32(c.At(s + 12)); };
    // The first stamp has a resolution of a second; the later ones add the
    // microseconds counted since.
    EXPECT_EQ(stamp(starts[0]) % 1000000u, 0u);
    EXPECT_GE(stamp(starts[0]), before);
    EXPECT_LE(stamp(starts[0]), after);
    EXPECT_GE(stamp(starts[1]) - stamp(starts[0]), 2000u);
    EXPECT_GE(stamp(starts[2]) - stamp(starts[1]), 2000u);
    // Loose enough for a slow machine, yet a later stamp on a different base or unit would exceed
    // it.
    EXPECT_LT(stamp(starts[2]) - stamp(starts[0]), 10000000u);
}

TEST(CEtherPeekPacketStream, ImpossibleDatagramsAreRefused) {
    Capture c;
    EXPECT_XTHROW(c.peek->PutUDPPkt(1, 2, 3, 4, "x", -1), -50);
    EXPECT_XTHROW(c.peek->PutUDPPkt(1, 2, 3, 4, nullptr, 5), -50);
    // The frame length is a 16-bit field. 65490 data bytes and 46 of headers and check sequence
    // make 65536, one too many; 65489 make exactly 65535.
    std::string big(65490, 'b');
    EXPECT_XTHROW(c.peek->PutUDPPkt(1, 2, 3, 4, big.data(), 65490), -50);
    // The arguments are checked before anything is written, so a refused datagram leaves neither
    // bytes nor a count behind.
    EXPECT_EQ(c.out->Size(), 0);
    EXPECT_EQ(c.peek->GetPacketCount(), 0u);
    c.peek->PutUDPPkt(1, 2, 3, 4, big.data(), 65489);
    EXPECT_EQ(GetBE16(c.At(2)), 65535);
    EXPECT_EQ(GetBE16(c.At(32)), 65489 + 28);
    EXPECT_ASSERTION(New<CEtherPeekPacketStream>(&CEtherPeekPacketStream::IEtherPeekPacketStream,
                                                 static_cast<CStream*>(nullptr)),
                     "stream");
}

}  // namespace
