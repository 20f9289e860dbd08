/*
 * Covers a cursor's two forms: Compile turns text into 68 stored bytes, Decode reads those into a
 * Cursor, and Encode must give the same bytes back. Malformed text must fail with a reason, and
 * stored data that is null, of the wrong length or with its hot spot outside the image must be
 * refused.
 */
#include "UCursorResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts first on row 1 and rest on the other 15. The comment, the blank line and the mixed line
// ends must not disturb Compile: only 16 rows and the hot spot count, 17 lines.
std::string Rows(const std::string& first, const std::string& rest, const std::string& hotspot) {
    std::string text = "# a comment\n" + first + "\n";
    for (int i = 1; i < 16; ++i) text += rest + "\r\n";
    return text + "\n" + hotspot + "\n";
}

TEST(CursorResource, TheTextFormCompilesToTheStoredFormWhichDecodesBack) {
    std::string stored, why;
    ASSERT_TRUE(UCursorResource::Compile(Rows("Xo..............", "...............X", "hotspot 3 15"), &stored, &why))
        << why;
    // The image takes 16 rows of 2 bytes, the mask as many and the hot spot 4: 32 + 32 + 4.
    ASSERT_EQ(stored.size(), 68u);
    // Row 1: image 1000..., mask 1100...; row 2: only the last pixel, black.
    EXPECT_EQ(stored.substr(0, 4), std::string("\x80\x00\x00\x01", 4));
    EXPECT_EQ(stored.substr(32, 4), std::string("\xC0\x00\x00\x01", 4));
    // The vertical part comes first, 3 and then 15, each as two bytes with the high one first.
    EXPECT_EQ(stored.substr(64), std::string("\x00\x03\x00\x0F", 4));
    UCursorResource::Cursor cursor;
    ASSERT_TRUE(UCursorResource::Decode(stored.data(), SInt32(stored.size()), &cursor));
    EXPECT_EQ(cursor.image[0], 0x8000);
    EXPECT_EQ(cursor.mask[0], 0xC000);
    EXPECT_EQ(cursor.image[15], 0x0001);
    EXPECT_EQ(cursor.hotV, 3);
    EXPECT_EQ(cursor.hotH, 15);
    EXPECT_EQ(UCursorResource::Encode(cursor), stored);
}

TEST(CursorResource, AMalformedCursorIsRefusedWithItsReason) {
    const std::string row = "................";
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {Rows(row, row, "hotspot 16 0"), "hotspot"},
        {Rows(row, row, "hotspot -1 0"), "hotspot"},
        {Rows(row, row, "hotspot 1"), "hotspot"},
        {Rows(row, row, "hotspot 1 1 1"), "hotspot"},
        {Rows(row, row, "hot 1 1"), "hotspot"},
        {Rows(row + ".", row, "hotspot 0 0"), "16 pixels"},
        {Rows("..............x.", row, "hotspot 0 0"), "other than"},
        {Rows(row, row, "hotspot 0 0") + row + "\n", "not 18 lines"},
        {row + "\nhotspot 0 0\n", "not 2 lines"},
    };
    for (const Case& c : cases) {
        std::string stored, why;
        EXPECT_FALSE(UCursorResource::Compile(c.text, &stored, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The stored form: exactly 68 bytes with the hot spot inside.
    std::string good(68, '\0');
    UCursorResource::Cursor cursor;
    EXPECT_TRUE(UCursorResource::Decode(good.data(), 68, &cursor));
    EXPECT_FALSE(UCursorResource::Decode(good.data(), 67, &cursor));
    EXPECT_FALSE(UCursorResource::Decode(nullptr, 68, &cursor));
    std::string far = good;
    // This is the low byte of the horizontal hot spot; 16 is one past the last column, 15.
    far[67] = 16;
    EXPECT_FALSE(UCursorResource::Decode(far.data(), 68, &cursor));
}

}  // namespace
