#include "UScanf.h"

#include <cstring>
#include <limits>

#include "TestSupport.h"

namespace {

SInt32 ScanText(const char* text, const char* format, auto... args) {
    return UScanf::Scan(text, SInt32(strlen(text)), format, args...);
}

TEST(UScanf, Table) {
    SInt32 a = -1, b = -1;
    UInt32 u[4] = {9, 9, 9, 9};
    double d = 0;
    float f = 0;

    EXPECT_EQ(ScanText("12 34", "%ld %ld", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);

    a = b = -1;
    EXPECT_EQ(ScanText("12 34", "%ld,%ld", &a, &b), 1);  // the comma does not match the blank
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -1);

    EXPECT_EQ(ScanText("1.2.3.x", "%lu.%lu.%lu.%lu", &u[0], &u[1], &u[2], &u[3]), 3);
    EXPECT_EQ(u[2], 3u);
    EXPECT_EQ(u[3], 9u);

    EXPECT_EQ(ScanText("0x1F", "%lx", &u[0]), 1);  // the x ends the digits
    EXPECT_EQ(u[0], 0u);
    EXPECT_EQ(ScanText("  1fA", "%x", &u[0]), 1);
    EXPECT_EQ(u[0], 0x1FAu);
    EXPECT_EQ(ScanText("778", "%o", &u[0]), 1);
    EXPECT_EQ(u[0], 077u);

    u[0] = 5;
    EXPECT_EQ(ScanText("-7", "%lu", &u[0]), 0);
    EXPECT_EQ(u[0], 5u);
    EXPECT_EQ(ScanText("-7", "%ld", &a), 1);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(ScanText("+8", "%d", &a), 1);
    EXPECT_EQ(a, 8);

    EXPECT_EQ(ScanText("4294967297", "%lu", &u[0]), 1);  // wraps modulo 2^32
    EXPECT_EQ(u[0], 1u);

    EXPECT_EQ(ScanText("  3.5e2xyz", "%lf", &d), 1);
    EXPECT_EQ(d, 350.0);
    EXPECT_EQ(ScanText("0.1", "%f", &f), 1);  // without l: a float
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(ScanText("-1e300", "%f", &f), 1);  // beyond a float: an infinity
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ScanText("1.", "%lf", &d), 1);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(ScanText("-", "%lf", &d), 0);  // a lone sign is no number
    EXPECT_EQ(ScanText(".", "%lf", &d), 0);
    EXPECT_EQ(ScanText("   ", "%lf", &d), 0);

    EXPECT_EQ(ScanText("Ab 5", "ab %d", &a), 0);  // case matters in literals
    EXPECT_EQ(ScanText("50%", "%d%%", &a), 1);
    EXPECT_EQ(ScanText("5 %", "%d%%", &a), 1);  // no white space skipped before %%
    EXPECT_EQ(ScanText("ab", "abc%d", &a), 0);  // input too short for the literal
    EXPECT_EQ(ScanText("7 8", "%#-5.2d %d", &a, &b), 2);  // flags and widths are ignored
}

TEST(UScanf, StopsAtTheGivenLengthAndMissingDestinations) {
    SInt32 a = 0;
    EXPECT_EQ(UScanf::Scan("123456", 3, "%d", &a), 1);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(ScanText("1 2", "%d %d", &a), 1);  // no destination for the second value
    EXPECT_EQ(a, 1);                               // which lands nowhere, not in the first
}

TEST(UScanf, UnsupportedConversionIsAnAssertion) {
    SInt32 a;
    EXPECT_ASSERTION(ScanText("x", "%s", &a), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(UScanf::Scan(nullptr, 0, "%d", &a), "data");
}

TEST(UScanf, ConvertDoubleRefusesOverlongAndPartialText) {
    double v = 0;
    Str255 s;
    s[0] = 251;
    memset(s + 1, '1', 251);
    EXPECT_FALSE(ConvertDouble(s, &v));
    const unsigned char* partial = "1e"_p;
    EXPECT_FALSE(ConvertDouble(partial, &v));
    EXPECT_TRUE(ConvertDouble("2.5e1"_p, &v));
    EXPECT_EQ(v, 25.0);
}

}  // namespace
