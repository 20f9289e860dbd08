// Reading a web request's parameters (the query after "?") and the web
// dispatcher's status picture names.
#include "CWebStream.h"

#include <gtest/gtest.h>

#include <string>

#include "UWebURL.h"
#include "TestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The two flags of a row are the unescape argument and the expected result. With unescaping, "+"
// becomes a space and "%41" an "A", while "%00" and incomplete or non-hexadecimal escapes stay as
// they were written. The first of two equal names wins, and the value runs from the first "=" to
// the next "&".
TEST(CWebStreamTest, ParametersAreFoundByTheirWholeNameInAnyCase) {
    struct Case {
        const char* query;
        const char* name;
        bool unescape;
        bool found;
        std::string value;
    } cases[] = {
        {"xwidth=5&width=7", "width", false, true, "7"},  // xwidth does not begin with width
        {"widthx=5&width=7", "width", false, true, "7"},
        {"a=1+2%41", "a", true, true, "1 2A"},
        {"a=1+2%41", "a", false, true, "1+2%41"},
        {"A=x&a=y", "a", false, true, "x"},
        {"message", "MESSAGE", true, true, ""},
        {"message=", "message", true, true, ""},
        {"m=a=b", "m", false, true, "a=b"},
        {"m=%2B%2b+", "m", true, true, "++ "},
        {"m=%00%4%zz%", "m", true, true, "%00%4%zz%"},
        {"m=%e9", "m", true, true, "\xE9"},
        {"&&m=1&", "m", false, true, "1"},
        {"", "m", true, false, ""},
        {"mm=1&m2=2", "m", true, false, ""},
        {"x=1", "", false, false, ""},
        {"=1", "", false, true, "1"},
    };
    for (const Case& c : cases) {
        Str255 value;
        // A stale length of 9 shows that a name that is not found still leaves an empty string in
        // the buffer.
        value[0] = 9;
        const bool found = CWebStream::FindParamValue(c.query, MakeP(c.name).data(), value, c.unescape);
        EXPECT_EQ(found, c.found) << c.query << " " << c.name;
        EXPECT_EQ(P(value), c.value) << c.query << " " << c.name;
    }
}

TEST(CWebStreamTest, NamesAreComparedPastANul) {
    Str255 value;
    // The explicit length of 11 keeps both NULs in the query. A comparison that stopped at the NUL
    // would take the first pair and give "1".
    const std::string query("a\0b=1&a\0c=2", 11);
    const unsigned char name[] = {3, 'A', 0, 'C'};
    EXPECT_TRUE(CWebStream::FindParamValue(query, name, value, FALSE));
    EXPECT_EQ(P(value), "2");
}

TEST(CWebStreamTest, LongValuesAreCutAfterDecoding) {
    std::string query = "m=";
    // 300 escapes make 900 characters. Cutting at 255 before decoding would leave only 85 letters.
    for (int i = 0; i < 300; ++i) query += "%41";
    Str255 value;
    ASSERT_TRUE(CWebStream::FindParamValue(query, "m"_p, value, TRUE));
    EXPECT_EQ(P(value), std::string(255, 'A'));
}

TEST(CWebStreamTest, EachStatusLevelHasItsPicture) {
    const char* names[] = {"",
                           "!status_unknown.gif",
                           "!status_okay.gif",
                           "!status_warning_ack.gif",
                           "!status_warning.gif",
                           "!status_alarm_ack.gif",
                           "!status_alarm.gif",
                           "!status_down_ack.gif",
                           "!status_down.gif",
                           ""};
    // The level is the index into the table, so 0 and 9 check the empty names on both sides of
    // levels 1 to 8.
    for (SInt16 level = 0; level <= 9; ++level) {
        Str255 name;
        UWebURL::LookupStatusGifName(level, name);
        EXPECT_EQ(P(name), names[level]) << level;
    }
    // A level of -1 has no place in the table and is checked on its own.
    Str255 name;
    UWebURL::LookupStatusGifName(-1, name);
    EXPECT_EQ(P(name), "");
}

}  // namespace
