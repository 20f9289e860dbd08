/*
 * Compresses 8-bit pixel maps into a memory stream and checks the resulting PNG both as a list of
 * chunks and as decoded pixels. TestPixMap supplies the map and colour table, and Compress runs
 * the encoder and hands back the stream's bytes along with the result code. A code of 0 has to be
 * confirmed before the bytes are parsed, because the failure cases return through the same path.
 * Those cases then look at the most recent recorded bug report to see which assertion fired.
 */
#include "PNGCompressImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "PngRead.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

// A pixel map over bytes the test owns, with a colour table of its own.
struct TestPixMap {
    // One byte per pixel and no row padding, so rowBytes is also the width of the bounds. The
    // pixels start out as index 0.
    TestPixMap(SInt16 top, SInt16 left, SInt16 height, SInt16 rowBytes, const std::vector<RGBColor>& colours)
        : pixels(size_t(height) * rowBytes) {
        // The table is a header followed by its entries, so the size is the offset of ctTable plus
        // one ColorSpec per colour. ctSize holds the last index, not the count: two colours give
        // 1.
        SInt32 tableSize = SInt32(offsetof(ColorTable, ctTable) + sizeof(ColorSpec) * colours.size());
        table = reinterpret_cast<CTabHandle>(XNewHandle(tableSize));
        (*table)->ctSeed = 0;
        (*table)->ctFlags = 0;
        (*table)->ctSize = SInt16(colours.size() - 1);
        ColorSpec* entries = (*table)->ctTable;
        for (size_t i = 0; i < colours.size(); ++i) entries[i] = ColorSpec{SInt16(i), colours[i]};
        pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        // The top bits are flags, not part of the row length.
        pm.rowBytes = SInt16(0x8000 | rowBytes);
        pm.bounds = Rect{top, left, SInt16(top + height), SInt16(left + rowBytes)};
        pm.pixelSize = 8;
        pm.pmTable = table;
        pmPtr = &pm;
    }
    // The table is freed through its own member and not through pm.pmTable, so a test can clear
    // pmTable without losing the handle. The object must not be copied, as both copies would
    // dispose the same table.
    ~TestPixMap() { XDisposeHandle(reinterpret_cast<Handle>(table)); }
    // The handle is the address of the pmPtr member, so it is valid only as long as this object
    // lives.
    PixMapHandle GetHandle() { return &pmPtr; }

    std::vector<unsigned char> pixels;
    CTabHandle table;
    PixMap pm;
    PixMapPtr pmPtr;
};

struct Chunk {
    std::string type;
    UInt32 length;
    // Position of the chunk's data, just past its length and type fields.
    size_t offset;
};

// Reads a big-endian 32-bit value; the caller must make sure that four bytes exist at this
// position.
UInt32 BE32(const std::vector<unsigned char>& b, size_t at) {
    return UInt32(b[at]) << 24 | UInt32(b[at + 1]) << 16 | UInt32(b[at + 2]) << 8 | b[at + 3];
}

// The chunks in order; fails when a length runs past the end.
std::vector<Chunk> Chunks(const std::vector<unsigned char>& png) {
    std::vector<Chunk> chunks;
    // Skips the eight-byte signature.
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, four each. A 13-byte
    // IHDR at 8 therefore puts the next chunk at 33. A length that is too large pushes the
    // position past the end, which stops the loop and fails the check below.
    while (at + 12 <= png.size()) {
        Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8), BE32(png, at), at + 8};
        chunks.push_back(c);
        at += 12 + c.length;
    }
    EXPECT_EQ(at, png.size()) << "the stream ends right after the last chunk";
    return chunks;
}

std::vector<unsigned char> Compress(TestPixMap& map, Rect bounds, bool transparent, PNGRowFilter filter,
                                    SInt32* result) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1000);
    *result = PNGCompressImage(map.GetHandle(), &bounds, transparent, filter, out);
    Handle h = out->GetStreamHandle();
    // The bytes are copied out before the stream is let go, so the result does not depend on the
    // stream's handle.
    std::vector<unsigned char> bytes(*h, *h + XGetHandleSize(h));
    CObject::ForgetCObject(&out);
    return bytes;
}

TEST(PNGCompressImage, OnePixelTwoColours) {
    TestPixMap map(0, 0, 1, 1, {{65535, 0, 0}, {0, 0x80FF, 0xFF00}});
    map.pixels[0] = 1;
    SInt32 err;
    std::vector<unsigned char> png = Compress(map, Rect{0, 0, 1, 1}, false, nullptr, &err);
    ASSERT_EQ(err, 0);
    const unsigned char signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(memcmp(png.data(), signature, 8), 0);
    std::vector<Chunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].length, 13u);
    // Width 1, height 1, 8 bits per sample, colour type 3 for a palette, then zero for
    // compression, filter and interlace.
    const unsigned char ihdr[] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0};
    EXPECT_EQ(memcmp(png.data() + chunks[0].offset, ihdr, 13), 0);
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].length, 6u);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_EQ(chunks[3].length, 0u);

    tqtest::PngIndexed img = tqtest::ReadIndexedPng(png);
    ASSERT_TRUE(img.ok) << img.error;
    // Each 16-bit component is cut to its high byte, not rescaled: 0xFF00 gives 0xFF, where
    // dividing by 257 would give 0xFE.
    EXPECT_EQ(img.palette, (std::vector<unsigned>{0xFF0000, 0x0080FF}));
    EXPECT_TRUE(img.alpha.empty());
    EXPECT_EQ(img.pixels, std::vector<unsigned char>{1});
}

// Flipping the lowest bit changes each pixel yet keeps it inside a 200-colour table: 198 and 199
// swap, so no index reaches 200.
void Scramble(unsigned char* row, SInt32 width) {
    for (SInt32 i = 0; i < width; ++i) row[i] = (unsigned char)(row[i] ^ 1);
}

TEST(PNGCompressImage, RectangleOfALargerMapDecodesToTheSamePixels) {
    std::vector<RGBColor> colours;
    for (int i = 0; i < 200; ++i) colours.push_back(RGBColor{UInt16(i * 300), UInt16(65535 - i * 300), UInt16(i * 77)});
    // A map at (top 10, left 20), 300 rows of 420 bytes.
    TestPixMap map(10, 20, 300, 420, colours);
    // A fixed seed keeps the pixels the same from run to run. Noise also compresses poorly, which
    // keeps the data well above the 8192 bytes checked below.
    UInt32 x = 99;
    for (unsigned char& p : map.pixels) {
        x = x * 1664525 + 1013904223;
        p = (unsigned char)((x >> 24) % 200);
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The filter changes the map itself, so the expected pixels must be saved before
        // compressing.
        std::vector<unsigned char> before = map.pixels;
        // Rows 5 to 284 and columns 7 to 406 of the map.
        Rect r{15, 27, 295, 427};
        SInt32 err;
        std::vector<unsigned char> png = Compress(map, r, true, pass ? Scramble : nullptr, &err);
        ASSERT_EQ(err, 0);
        std::vector<Chunk> chunks = Chunks(png);
        int idats = 0;
        for (const Chunk& c : chunks) idats += c.type == "IDAT";
        EXPECT_EQ(idats, 1);
        // The chunks expected here are IHDR, PLTE, tRNS, IDAT and IEND. Asserting the count first
        // keeps the indexing below in range.
        ASSERT_GE(chunks.size(), 5u);
        EXPECT_EQ(chunks[2].type, "tRNS");
        // The placeholder was overwritten with the length of the data.
        EXPECT_GT(chunks[3].length, 8192u);

        tqtest::PngIndexed img = tqtest::ReadIndexedPng(png);
        ASSERT_TRUE(img.ok) << img.error;
        ASSERT_EQ(img.width, 400u);
        ASSERT_EQ(img.height, 280u);
        EXPECT_EQ(img.bitDepth, 8);
        ASSERT_EQ(img.palette.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(img.palette[i], unsigned((colours[i].red >> 8) << 16 | (colours[i].green >> 8) << 8 |
                                               (colours[i].blue >> 8)));
        // A single alpha of 0 makes index 0 transparent; in PNG, palette entries without an alpha
        // value are opaque.
        EXPECT_EQ(img.alpha, std::vector<unsigned char>{0});
        int wrong = 0;
        for (unsigned y = 0; y < 280; ++y)
            for (unsigned x = 0; x < 400; ++x) {
                // Maps a decoded pixel back to the source: the rectangle starts at row 15 - 10 = 5
                // and column 27 - 20 = 7, so pixel 0,0 comes from byte 5 * 420 + 7 = 2107.
                unsigned char want = before[(y + 5) * 420 + x + 7];
                if (pass) want ^= 1;
                wrong += img.At(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        // The filter rewrote the map's rows in place; only the rectangle's.
        if (pass) {
            EXPECT_EQ(map.pixels[5 * 420 + 7], before[5 * 420 + 7] ^ 1);
            EXPECT_EQ(map.pixels[5 * 420 + 6], before[5 * 420 + 6]);
        }
    }
}

TEST(PNGCompressImage, FailuresAreReturned) {
    TestPixMap map(0, 0, 4, 4, {{0, 0, 0}, {65535, 65535, 65535}});
    SInt32 err;
    // Outside the pixel map: an assertion, returned as 1.
    Compress(map, Rect{0, 0, 5, 4}, false, nullptr, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()),
              "r.right <= pm.bounds.right - pm.bounds.left && r.bottom <= pm.bounds.bottom - pm.bounds.top");
    // Right equals left here, and in the next case bottom equals top: a rectangle without area is
    // refused, not written as an empty image.
    Compress(map, Rect{0, 0, 4, 0}, false, nullptr, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()), "bounds->right > bounds->left");
    Compress(map, Rect{3, 0, 3, 4}, false, nullptr, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()), "bounds->bottom > bounds->top");
    // No colour table.
    map.pm.pmTable = nullptr;
    Compress(map, Rect{0, 0, 4, 4}, false, nullptr, &err);
    // A missing colour table gives an error code of its own, distinct from the 1 of an assertion.
    EXPECT_EQ(err, -50);
    map.pm.pmTable = map.table;
}

}  // namespace
