#include "UStringGUI.h"

#include <gtest/gtest.h>

#include "TCLSystem.h"
#include "TestSupport.h"

namespace {

// A fixed-width font: 6 pixels a character, 10 for the ellipsis.
SInt16 FixedWidth(const unsigned char* text, SInt16 count) {
    SInt16 width = 0;
    for (SInt16 i = 0; i < count; ++i) width = SInt16(width + (text[i] == UStringGUI::kEllipsis ? 10 : 6));
    return width;
}

TEST(ChopStringToFit, KeepsWhatFitsAndEndsTheRestWithTheEllipsis) {
    struct Case {
        const char* text;
        SInt16 maxWidth;
        const char* expected;
    } cases[] = {
        {"Router", 36, "Router"},       // exactly as wide: unchanged
        {"Router", 35, "Rout\xC9"},     // one pixel less: 4 * 6 + 10 <= 35
        {"Router", 16, "R\xC9"},        // one character and the ellipsis
        {"Router", 15, "\xC9"},         // nothing but the ellipsis fits
        {"Router", 9, ""},              // not even the ellipsis
        {"Router", -1, ""},             // a negative width
        {"", 100, ""},
        {"ab", 12, "ab"},
        {"abc", 16, "a\xC9"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> text = tqtest::MakeP(c.text);
        text.resize(256);
        UStringGUI::ChopStringToFit(text.data(), c.maxWidth, FixedWidth);
        EXPECT_EQ(tqtest::P(text.data()), c.expected) << c.text << " in " << c.maxWidth;
    }
}

TEST(TCLSystem, GestaltVersionsReadAsTheirText) {
    struct Case {
        UInt32 version;
        const char* text;
    } cases[] = {
        {0x1039, "10.3.9"},
        {0x1040, "10.4"},
        {0x1049, "10.4.9"},
        {0x01008000, "1.0"},
        {0x02106010, "2.1b16"},
        {0x03002005, "3.0d5"},
        {0x03004000, "3.0"},  // a stage without a number is not shown
        {0x0310A001, "3.1?1"},
    };
    for (const Case& c : cases) {
        Str255 text;
        TCLSystem::GestaltVersionToString(c.version, text);
        EXPECT_EQ(tqtest::P(text), c.text) << std::hex << c.version;
    }
    EXPECT_FALSE(TCLSystem::HasApplicationMenu());
    EXPECT_GE(TCLSystem::GetSystemVersion(), 0x1000u);
    Str255 kernel;
    TCLSystem::GetSystemVersionStr(kernel);
    EXPECT_GT(kernel[0], 0);
}

}  // namespace
