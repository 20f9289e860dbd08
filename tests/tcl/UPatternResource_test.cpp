/*
 * Checks that text drawings of 8 by 8 patterns compile to a counted list, that one pattern can be
 * decoded out of it by number, and that malformed drawings are refused with a reason. A pattern
 * takes eight bytes, one for each row, after a two-byte count.
 */
#include "UPatternResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes eight rows from one special row and seven equal ones. The first ends in a newline and the
// others in a carriage return and newline, so both endings are covered.
std::string Pattern8(const std::string& first, const std::string& rest) {
    std::string text = first + "\n";
    for (int i = 1; i < 8; ++i) text += rest + "\r\n";
    return text;
}

TEST(PatternResource, TheTextFormCompilesToAListWhosePatternsDecodeByIndex) {
    std::string stored, why;
    const std::string text = "# two patterns\n\n" + Pattern8("X.......", "........") + "\n# 2\n" +
                             Pattern8("XXXXXXXX", ".......X");
    ASSERT_TRUE(UPatternResource::Compile(text, &stored, &why)) << why;
    ASSERT_EQ(stored.size(), 2u + 16u);
    // The leftmost pixel is the highest bit, so X....... is 0x80. The explicit length keeps the
    // zero bytes.
    EXPECT_EQ(stored.substr(0, 4), std::string("\x00\x02\x80\x00", 4));
    Pattern p = {};
    // Patterns are numbered from one.
    ASSERT_TRUE(UPatternResource::Decode(stored.data(), SInt32(stored.size()), 2, &p));
    EXPECT_EQ(p.pat[0], 0xFF);
    EXPECT_EQ(p.pat[7], 0x01);
    // Outside the list or its bytes: FALSE, the pattern untouched.
    for (SInt16 index : {SInt16(0), SInt16(3), SInt16(-1)})
        EXPECT_FALSE(UPatternResource::Decode(stored.data(), SInt32(stored.size()), index, &p)) << index;
    // Pattern 2 takes bytes 10 to 17, so a list one byte short no longer holds it.
    EXPECT_FALSE(UPatternResource::Decode(stored.data(), SInt32(stored.size()) - 1, 2, &p));
    EXPECT_FALSE(UPatternResource::Decode(stored.data(), 1, 1, &p));
    EXPECT_FALSE(UPatternResource::Decode(nullptr, 18, 1, &p));
    EXPECT_EQ(p.pat[0], 0xFF);
}

// Rows must come in whole groups of eight, at least one group. A capital X and a dot are the
// pixels used; a small x is refused.
TEST(PatternResource, AMalformedListIsRefusedWithItsReason) {
    const std::string row = "........";
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "not 0 rows"},
        {Pattern8(row, row) + row + "\n", "not 9 rows"},
        {Pattern8(row + ".", row), "8 pixels"},
        {Pattern8(row, "...x...."), "other than"},
    };
    for (const Case& c : cases) {
        std::string stored, why;
        EXPECT_FALSE(UPatternResource::Compile(c.text, &stored, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
