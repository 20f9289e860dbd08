/*
 * Checks UPrintf::Format, which takes a format with typed arguments and hands the result piece by
 * piece to an output procedure. Collect is such a procedure and records both the joined text and
 * the single pieces; Fmt wraps it for tests that need only the text. Floating results are compared
 * with the platform's snprintf. The last test uses the class's own AppendToPString, which adds
 * each piece to a Pascal string.
 */
#include "UPrintf.h"

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

struct Output {
    std::string text;
    std::vector<std::string> pieces;
};

void Collect(void* data, const char* bytes, SInt32 len) {
    // An output procedure is not to be called with an empty piece.
    EXPECT_GE(len, 1);
    auto* out = static_cast<Output*>(data);
    out->text.append(bytes, size_t(len));
    out->pieces.emplace_back(bytes, size_t(len));
}

// The arguments pass by reference with their types unchanged, so a Str255 stays an array of
// unsigned char and can be told from a C string.
template <typename... Args>
std::string Fmt(const char* format, const Args&... args) {
    Output out;
    UPrintf::Format(Collect, &out, format, args...);
    return out.text;
}

std::string PlatformDouble(const char* format, double v) {
    char buf[128];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(UPrintf, IntegerAndStringConversions) {
    // The first byte is the length, so exactly the six letters print.
    Str255 pstr = {6, 'a', 'b', 'c', 'd', 'e', 'f'};
    // The expected texts differ from printf in places. The precision of a number counts its sign,
    // so -5 with .3 is "-05". 0x142 prints as B because its low byte is 0x42, and 0x100000005
    // keeps only its lower 32 bits, which are 5. A width of 31 is the largest that passes for a
    // number; the limits test shows 32 refused.
    struct Case {
        std::string got, want;
    } cases[] = {
        {Fmt("%5d", 42), "   42"},
        {Fmt("%-5d|", 42), "42   |"},
        {Fmt("%05d", 42), "   42"},  // no zero flag: 0 is a width digit
        {Fmt("%.3d", -5), "-05"},    // precision counts the sign
        {Fmt("%.3d", 5), "005"},
        {Fmt("%6.3d", -5), "   -05"},
        {Fmt("%x %X", 0xABC, 0xAbC), "abc ABC"},
        {Fmt("%#x", 255), "ff"},
        {Fmt("%o", 8), "10"},
        {Fmt("%lu", -1), "4294967295"},
        {Fmt("%ld", 0x1'0000'0005LL), "5"},  // wider integers are cut to 32 bits
        {Fmt("%d", -2147483647 - 1), "-2147483648"},
        {Fmt("%u", 0), "0"},
        {Fmt("%c%c", 'A', 0x142), "AB"},  // low byte of the word
        {Fmt("%5c|", 'z'), "z|"},         // width ignored for characters
        {Fmt("[%#s]", pstr), "[abcdef]"},
        {Fmt("[%.3s]", "abcdef"), "[abc]"},
        {Fmt("[%8.3s]", "abcdef"), "[abc]"},  // a cutting precision drops the width
        {Fmt("[%8s]", "abc"), "[     abc]"},
        {Fmt("[%-6#s]", pstr + 0), "[abcdef]"},
        {Fmt("[%-8#s][%#-8s]", pstr, pstr), "[abcdef  ][abcdef  ]"},
        {Fmt("[%.9s]", "abc"), "[abc]"},
        {Fmt("%q%d", 7), "%q7"},  // unknown conversion prints itself, takes nothing
        {Fmt("100%%"), "100%"},
        {Fmt("%d and %d", 1), "1 and "},  // a missing argument prints nothing
        {Fmt("%s|%#s|%d", "x"), "x||"},
        {Fmt("tail %"), "tail %"},
        {Fmt("tail %-3."), "tail %-3."},
        {Fmt("%31d", 1), std::string(30, ' ') + "1"},
        // Each string argument prints as the form it is, whichever
        // conversion names it.
        {Fmt("[%s]", pstr), "[abcdef]"},
        {Fmt("[%#s]", "plain"), "[plain]"},
        {Fmt("[%-8s]", pstr), "[abcdef  ]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(UPrintf, FloatingConversionsFollowThePlatformRoutine) {
    // With the precision taken as absent, the usual six decimals appear.
    EXPECT_EQ(Fmt("%.0f", 2.5), "2.500000");  // precision 0 means none
    EXPECT_EQ(Fmt("%5.1f", 2.25), PlatformDouble("%5.1f", 2.25));
    EXPECT_EQ(Fmt("%g", 0.0001234), PlatformDouble("%g", 0.0001234));
    EXPECT_EQ(Fmt("%8f", 3.0), PlatformDouble("%8f", 3.0));
    EXPECT_EQ(Fmt("%-8.2f|", 3.0), PlatformDouble("%8.2f", 3.0) + "|");  // flags ignored
    EXPECT_EQ(Fmt("%f", 7), "7.000000");                                // an integer argument
    // A huge value is cut at the conversion buffer, never overrunning it.
    EXPECT_EQ(Fmt("%f", 1e300).size(), 99u);
}

TEST(UPrintf, WritesLiteralRunsAndPaddingAsSeparatePieces) {
    Output out;
    UPrintf::Format(Collect, &out, "ab%5scd", "xy");
    EXPECT_EQ(out.text, "ab   xycd");
    // The padding is a piece of its own: width 5 less the two letters leaves three blanks.
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"ab", "   ", "xy", "cd"}));
}

TEST(UPrintf, LimitsAreAssertions) {
    EXPECT_ASSERTION(Fmt("%32d", 1), "context->itsWidth < kHalfIntegerStrLen");
    EXPECT_ASSERTION(Fmt("%.32d", 1), "context->itsPrecision < kHalfIntegerStrLen");
    // The number has more digits than 32 bits can hold; the limit must catch it and not a wrapped,
    // smaller value.
    EXPECT_ASSERTION(Fmt("%99999999999d", 1), "context->itsWidth < kHalfIntegerStrLen");
    // Strings are stopped by another limit than numbers, as the different message shows.
    EXPECT_ASSERTION(Fmt("%70s", "a"), "len <= kMaxIntegerStrLen");
    // The cast picks the kind of string, and with it the check that fires: cstr for a C string,
    // str for a Pascal one.
    EXPECT_ASSERTION(Fmt("%s", static_cast<const char*>(nullptr)), "cstr");
    EXPECT_ASSERTION(Fmt("%#s", static_cast<const unsigned char*>(nullptr)), "str");
    EXPECT_ASSERTION(UPrintf::Format(Collect, nullptr, nullptr), "format");
}

TEST(UPrintf, AppendToPStringCutsAt255) {
    // The length byte is where AppendToPString continues, so the string has to start out as a
    // valid empty one.
    Str255 s = {0};
    std::string longText(300, 'q');
    UPrintf::Format(UPrintf::AppendToPString, s, "%s", longText.c_str());
    EXPECT_EQ(s[0], 255);
    // The string is already full, so this adds nothing. A length of 255 + 4 would wrap to 3 in the
    // length byte.
    UPrintf::Format(UPrintf::AppendToPString, s, "more");
    EXPECT_EQ(tqtest::P(s), std::string(255, 'q'));
}

}  // namespace
