/*
 * Checks the byte form of text style runs both ways. Runs are written to bytes, compared with a
 * hand-laid element and read back, and the handle form must hold the same bytes. Damaged copies of
 * a good block must then be refused with the caller's runs left as they were.
 */
#include "XTextStyleScrap.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "XMemory.h"

namespace {

XTextStyleRun RunAt(SInt32 start, SInt16 size, SInt16 face = 0) {
    XTextStyleRun r;
    r.start = start;
    r.lineHeight = SInt16(size + 4);
    r.ascent = size;
    r.style.font = 2;
    r.style.face = face;
    r.style.size = size;
    r.style.color = RGBColor{0x1234, 0xABCD, 0xFFFF};
    return r;
}

TEST(XTextStyleScrap, WritesBigEndianElementsAndReadsThemBack) {
    // The second start needs more than 16 bits, so a start cut to a short would show up.
    std::vector<XTextStyleRun> runs = {RunAt(0, 12), RunAt(0x10005, 24, bold | italic)};
    std::vector<UInt8> bytes = XTextStyleScrap::Write(runs);
    // One 20-byte element: start (4), line height, ascent, font (2 each), face, a zero byte, size
    // (2), then three 2-byte colours.
    const std::vector<UInt8> second = {0x00, 0x01, 0x00, 0x05, 0x00, 28, 0x00, 24, 0x00, 0x02,
                                       0x03, 0x00, 0x00, 24,   0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF};
    // A 2-byte count and two elements: 2 + 2 * 20 = 42, so the second element begins at 22.
    ASSERT_EQ(bytes.size(), 42u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 22, bytes.end()), second);

    std::vector<XTextStyleRun> back;
    ASSERT_TRUE(XTextStyleScrap::Read(bytes.data(), SInt32(bytes.size()), 0x10006, &back));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].start, runs[i].start);
        EXPECT_EQ(back[i].lineHeight, runs[i].lineHeight);
        EXPECT_EQ(back[i].ascent, runs[i].ascent);
        EXPECT_EQ(back[i].style, runs[i].style);
    }

    Handle h = XTextStyleScrap::WriteHandle(runs);
    EXPECT_EQ(XGetHandleSize(h), 42);
    EXPECT_EQ(std::vector<UInt8>(*h, *h + 42), bytes);
    XDisposeHandle(h);
}

TEST(XTextStyleScrap, RefusesDataThatDoesNotHoldTogether) {
    std::vector<UInt8> good = XTextStyleScrap::Write({RunAt(0, 12), RunAt(3, 9)});
    // Changes one byte in a copy, so the cases stay independent. In the second element, 22 to 25
    // hold the start and 34 to 35 the size.
    auto with = [&](size_t at, UInt8 byte) {
        std::vector<UInt8> b = good;
        b[at] = byte;
        return b;
    };
    std::vector<UInt8> longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<UInt8> bytes;
        SInt32 textLength;
    };
    const Case cases[] = {
        {"empty", {}, 10},
        {"one byte", {0}, 10},
        {"count 0", {0, 0}, 10},
        {"count above the bytes", with(1, 3), 10},
        {"count below the bytes", with(1, 1), 10},
        {"cut short", std::vector<UInt8>(good.begin(), good.end() - 1), 10},
        {"trailing byte", longer, 10},
        {"first start not 0", with(5, 1), 10},
        {"starts not rising", with(25, 0), 10},
        {"start past the text", good, 3},
        {"start with its high bit", with(22, 0x80), 10},
        {"size 0", with(35, 0), 10},
        {"negative size", with(34, 0x80), 10},
        {"count 65535, no elements", {0xFF, 0xFF}, 10},
    };
    for (const Case& c : cases) {
        // A marker run: it must survive each refused read.
        std::vector<XTextStyleRun> runs = {RunAt(0, 40)};
        EXPECT_FALSE(XTextStyleScrap::Read(c.bytes.data(), SInt32(c.bytes.size()), c.textLength, &runs)) << c.what;
        ASSERT_EQ(runs.size(), 1u) << c.what;
        EXPECT_EQ(runs[0].style.size, 40) << c.what;
    }
    std::vector<XTextStyleRun> runs;
    // The last start is 3, so 4 is the shortest text length accepted; 3 is refused above.
    EXPECT_TRUE(XTextStyleScrap::Read(good.data(), SInt32(good.size()), 4, &runs));
    EXPECT_FALSE(XTextStyleScrap::Read(nullptr, 22, 4, &runs));
}

}  // namespace
