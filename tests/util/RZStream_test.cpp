/*
 * Feeds data to the RZStream compressor through its flush callback and checks the output with an
 * independent decoder, Python's zlib. Collect is the callback and a Collected its refCon, so the
 * pieces of one stream join in arrival order while their lengths stay visible. The pool tests swap
 * the class-wide allocator for LimitedPool, which notes each requested size and refuses those
 * above gLargestGiven. That allocator is shared by all streams, so the fixture installs it before
 * each of its tests and takes it away afterwards.
 */
#include "RZStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XMemory.h"

namespace {

struct Collected {
    std::vector<unsigned char> bytes;
    std::vector<SInt32> pieces;
};

void Collect(const unsigned char* bytes, SInt32 length, void* refCon) {
    Collected* c = static_cast<Collected*>(refCon);
    c->bytes.insert(c->bytes.end(), bytes, bytes + length);
    c->pieces.push_back(length);
}

// Text that compresses, but not to nothing.
std::vector<unsigned char> SampleData(size_t n) {
    std::vector<unsigned char> data(n);
    UInt32 x = 12345;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 2^32, so each run gives the same text. The index comes from
        // the upper 16 bits because the low bits of such a generator repeat after short periods;
        // 18 is the number of characters in the literal without its terminator.
        x = x * 1103515245 + 12345;
        data[i] = (unsigned char)("abcdefghij klmnop\r"[(x >> 16) % 18]);
    }
    return data;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary);
    // The stream closes when the function returns, so the file is complete before another process
    // opens it.
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Python's zlib decompresses the stream back to the original.
void ExpectInflatesTo(const std::vector<unsigned char>& compressed, const std::vector<unsigned char>& original) {
    // The directory must live until RunOracle has returned, because the script reads both files
    // from it. For three matching bytes the script prints "3 True".
    tqtest::TempDir dir;
    WriteFile(dir.File("z"), compressed);
    WriteFile(dir.File("raw"), original);
    std::string out = tqtest::RunOracle("/usr/bin/python3 -c \"import zlib,sys; d=zlib.decompress(open(sys.argv[1],'rb').read()); "
                                        "print(len(d), d == open(sys.argv[2],'rb').read())\" " +
                                        dir.File("z") + " " + dir.File("raw"));
    EXPECT_EQ(out, std::to_string(original.size()) + " True\n");
}

// Computes the checksum that ends a zlib stream. The sum a starts at 1, so empty data gives 1; the
// single byte 'a' (97) makes both sums 98 and the result 0x00620062.
UInt32 Adler32(const std::vector<unsigned char>& data) {
    UInt32 a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

TEST(RZStream, CompressedPiecesInflateBackWithPython) {
    std::vector<unsigned char> data = SampleData(300000);
    Collected out;
    {
        RZStream z(Collect, &out);
        // These add up to 171000 bytes, which leaves 129000 for the finishing call. The zero in
        // the middle checks that an empty call does not disturb a running stream.
        size_t chunks[] = {1, 999, 70000, 0, 100000};
        size_t at = 0;
        for (size_t n : chunks) {
            z.Deflate(data.data() + at, SInt32(n), false);
            at += n;
        }
        // Output is handed on while data still comes.
        EXPECT_FALSE(out.pieces.empty());
        z.Deflate(data.data() + at, SInt32(data.size() - at), true);
    }
    for (SInt32 n : out.pieces) {
        EXPECT_GT(n, 0);
        EXPECT_LE(n, 8192);
    }
    // Two header bytes and four checksum bytes are the least a stream can have, and the indexing
    // below relies on them.
    ASSERT_GE(out.bytes.size(), 6u);
    EXPECT_EQ(out.bytes[0], 0x78);  // a zlib header
    // The first two bytes, read as a big-endian number, must be a multiple of 31: 78 9C is 30876,
    // or 31 x 996.
    EXPECT_EQ((out.bytes[0] * 256 + out.bytes[1]) % 31, 0);
    UInt32 adler = Adler32(data);
    size_t n = out.bytes.size();
    // The checksum covers the uncompressed data and is stored with its highest byte first.
    EXPECT_EQ(out.bytes[n - 4], (adler >> 24) & 0xFF);
    EXPECT_EQ(out.bytes[n - 3], (adler >> 16) & 0xFF);
    EXPECT_EQ(out.bytes[n - 2], (adler >> 8) & 0xFF);
    EXPECT_EQ(out.bytes[n - 1], adler & 0xFF);
    ExpectInflatesTo(out.bytes, data);
}

TEST(RZStream, NothingIsWrittenBeforeThereIsData) {
    Collected out;
    RZStream z(Collect, &out);
    // An empty call must not even emit the zlib header, whether its pointer is null or not.
    z.Deflate(nullptr, 0, false);
    z.Deflate("", 0, false);
    EXPECT_TRUE(out.bytes.empty());
    std::vector<unsigned char> data = {'a', 'b', 'c'};
    z.Deflate(data.data(), 3, true);
    ExpectInflatesTo(out.bytes, data);

    // Finished: nothing more is accepted until a reset.
    EXPECT_ASSERTION(z.Deflate(data.data(), 3, false), "itsZStream.avail_out > 0");
    Collected again;
    // The new target is set before the stream restarts, so the first stream's bytes in out stay as
    // they were. They are 11: two of header, five of compressed "abc" and four of checksum.
    z.SetFlushProc(Collect, &again);
    z.Reset();
    // Finishing without data still has to give a complete stream, one that inflates to zero bytes.
    z.Deflate(nullptr, 0, true);
    ExpectInflatesTo(again.bytes, {});
    EXPECT_EQ(out.bytes.size(), 11u);

    z.Reset();
    z.SetFlushProc(nullptr, nullptr);
    EXPECT_ASSERTION(z.Deflate(data.data(), 3, false), "itsFlushProc != NULL");
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_ASSERTION((RZStream{nullptr, nullptr}), "func");
}

TEST(RZStream, CompressorsAliveAtTheSameTimeKeepApart) {
    std::vector<unsigned char> a = SampleData(50000), b(40000, 'x');
    Collected outA, outB;
    RZStream za(Collect, &outA);
    RZStream zb(Collect, &outB);
    // The calls alternate and the two inputs differ, so any state shared between the streams would
    // spoil at least one result.
    for (size_t i = 0; i < 10; ++i) {
        za.Deflate(a.data() + i * 5000, 5000, false);
        zb.Deflate(b.data() + i * 4000, 4000, false);
    }
    za.Deflate(nullptr, 0, true);
    zb.Deflate(nullptr, 0, true);
    ExpectInflatesTo(outA.bytes, a);
    ExpectInflatesTo(outB.bytes, b);
    EXPECT_FALSE(std::string(RZStream::GetZLibVersion()).empty());
}

std::vector<SInt32> gAsked;
SInt32 gLargestGiven = 0;

Ptr LimitedPool(SInt32 size) {
    // The size is noted before the decision, so refused requests show up in gAsked too.
    gAsked.push_back(size);
    return size <= gLargestGiven ? XNewPtr(size) : nullptr;
}

class RZStreamPool : public ::testing::Test {
protected:
    void SetUp() override {
        gAsked.clear();
        RZStream::SetPoolAllocator(LimitedPool);
    }
    void TearDown() override { RZStream::SetPoolAllocator(nullptr); }
};

TEST_F(RZStreamPool, SmallerPoolStillCompresses) {
    // Exactly the second size asked for: the request for 307200 is refused and the one for 87040
    // granted.
    gLargestGiven = 87040;
    std::vector<unsigned char> data = SampleData(120000);
    Collected out;
    {
        RZStream z(Collect, &out);
        z.Deflate(data.data(), SInt32(data.size()), true);
    }
    EXPECT_EQ(gAsked, (std::vector<SInt32>{307200, 87040}));
    // The smaller window shows in the zlib header: 2^13 bytes.
    ASSERT_FALSE(out.bytes.empty());
    // The upper four bits hold the window exponent less 8, so 0x58 means 5 + 8 = 13, where the
    // 0x78 of the full pool means 15.
    EXPECT_EQ(out.bytes[0], 0x58);
    ExpectInflatesTo(out.bytes, data);
}

TEST_F(RZStreamPool, NoPoolIsOutOfMemory) {
    // Too little for either size, so the constructor has to try both before it throws.
    gLargestGiven = 1000;
    Collected out;
    EXPECT_XTHROW((RZStream{Collect, &out}), -108);
    EXPECT_EQ(gAsked, (std::vector<SInt32>{307200, 87040}));
}

}  // namespace
