#include "RGrep.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "GrepReference.h"
#include "TestSupport.h"

namespace {

// The result of one search: whether it matched, and memory 0.
struct Found {
    bool matched;
    SInt32 start;
    SInt32 len;
};

Found Search(RGrep& grep, const std::string& text, SInt32 start = 0) {
    Found f{bool(grep.FindMatch(text.data(), SInt32(text.size()), start)), -1, -1};
    if (f.matched) grep.GetMemoryPos(0, &f.start, &f.len);
    return f;
}

std::string Memory(const RGrep& grep, SInt32 n) {
    Str255 s;
    grep.GetMemoryString(n, s);
    return tqtest::P(s);
}

struct MatchCase {
    const char* pattern;
    std::string text;
    bool caseSensitive;
    bool matched;
    SInt32 start;  // memory 0 when matched
    SInt32 len;
};

std::string Shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

TEST(RGrep, MatchesTheDialect) {
    const std::string kTab = "\t";
    const MatchCase cases[] = {
        // closures: leftmost, then greedy
        {"b+", "aabbbc", true, true, 2, 3},
        {"b*", "aabbbc", true, true, 0, 0},
        {"a.*b", "a1b2b3", true, true, 0, 5},
        {"#+5", "12345", true, true, 0, 5},
        {"x#*", "x", true, true, 0, 1},
        {"[a-z]+#", "abc def9", true, true, 4, 4},
        {".*", "ab\ncd", true, true, 0, 2},  // ANY stops at a line end
        {".", "\r\n", true, false, 0, 0},
        // option: taken when it can be, never retried
        {"a?b", "ab", true, true, 0, 2},
        {"a?b", "b", true, true, 0, 1},
        {"a?a", "a", true, false, 0, 0},
        {"xa?a", "xaa", true, true, 0, 3},
        // start and end of the data
        {"^abc", "abcx", true, true, 0, 3},
        {"^abc", "x\nabc", true, false, 0, 0},
        {"^", "abc", true, true, 0, 0},
        {"abc$", "abc", true, true, 0, 3},
        {"abc$", "xabc\rq", true, true, 1, 4},
        {"abc$", "abc\nq", true, true, 0, 4},
        {"a$", "a\r\n", true, true, 0, 2},  // one line-end byte only
        {"abc$", "abcd", true, false, 0, 0},
        {"a^", "a^", true, true, 0, 2},  // not first: literal
        {"$a", "$a", true, true, 0, 2},  // not last: literal
        {"$", "abc", true, false, 0, 0},  // the end itself is no start position
        // digits, white space and classes
        {"#", "ab7", true, true, 2, 1},
        {"\\S", kTab, true, true, 0, 1},
        {"\\s", "a b", true, true, 1, 1},
        {"[^0-9]", "12a", true, true, 2, 1},
        {"[-a]", "x-", true, true, 1, 1},
        {"[a-]", "x-", true, true, 1, 1},
        {"[z-a]", "-m", true, true, 1, 1},
        {"[a-c]x", "BX", true, false, 0, 0},
        {"[a-c]x", "BX", false, true, 0, 2},
        {"[\\S]", "a\tb", true, true, 1, 1},
        {"[\\S]", "W", true, false, 0, 0},
        {"[\\]]", "a]", true, true, 1, 1},
        {"[A]", "\xC1", true, true, 0, 1},  // classes look at the low seven bits
        {"[^A]", "\xC1", true, false, 0, 0},
        {"[]", "abc", true, false, 0, 0},
        {"[^]", "abc", true, true, 0, 1},
        {"[ab", "xb", true, true, 1, 1},  // a class may run to the end of the pattern
        // case-insensitive compares ASCII letters only
        {"abc", "xAbC", false, true, 1, 3},
        {"ABC", "abc", true, false, 0, 0},
        {"[^a]", "A", false, false, 0, 0},
        {"\xE9", "\xE9", false, true, 0, 1},
        {"\xE9", "\xC9", false, false, 0, 0},
        // escapes
        {"\\t", kTab, true, true, 0, 1},
        {"\\T", kTab, true, true, 0, 1},
        {"\\x41", "A", true, true, 0, 1},
        {"\\X4a", "J", true, true, 0, 1},
        {"\\0101", "A", true, true, 0, 1},
        {"\\012", "\n", true, true, 0, 1},
        {"\\^A", "\x01", true, true, 0, 1},
        {"\\^[", "\x1B", true, true, 0, 1},
        {"\\b\\e\\f\\n\\r", "\b\x1B\f\n\r", true, true, 0, 5},
        {"\\*", "a*", true, true, 1, 1},
        {"\\.", "ab.", true, true, 2, 1},
        {"\\#", "1#", true, true, 1, 1},
        {"\\(", "(", true, true, 0, 1},
        {"\\\\", "a\\", true, true, 1, 1},
        {"a\\", "a\\", true, true, 0, 2},  // a backslash at the very end
        {"\\q", "q", true, true, 0, 1},
        // bytes that the compiled form uses as operators still match themselves
        {"\xA9", "x\xA9", true, true, 1, 1},
        {"\xA8z", "\xA8z", true, true, 0, 2},
        {"\xDB+", "a\xDB\xDB", true, true, 1, 2},
        {"\\xAE", "a\xAE", true, true, 1, 1},
        {"\\xAE", "ab", true, false, 0, 0},
        {"a\\0b", std::string("xa\0b", 4), true, true, 1, 3},
        // the pattern text ends at a line feed
        {"ab\ncd", "xab", true, true, 1, 2},
    };
    for (const MatchCase& c : cases) {
        RGrep grep(c.pattern, c.caseSensitive);
        Found f = Search(grep, c.text);
        SCOPED_TRACE(Shown(c.pattern) + " on " + Shown(c.text) + (c.caseSensitive ? "" : " (any case)"));
        EXPECT_EQ(f.matched, c.matched);
        if (c.matched && f.matched) {
            EXPECT_EQ(f.start, c.start);
            EXPECT_EQ(f.len, c.len);
        }
    }
}

TEST(RGrep, GroupsAreNumberedByTheirParentheses) {
    RGrep ip("(#+)\\.(#+)", TRUE);
    ASSERT_TRUE(ip.FindMatchInCStr("ip 10.25", 0));
    EXPECT_EQ(ip.GetMemoryCount(), 2);
    EXPECT_EQ(Memory(ip, 0), "10.25");
    EXPECT_EQ(Memory(ip, 1), "10");
    EXPECT_EQ(Memory(ip, 2), "25");

    // The first closing parenthesis ends memory 1, whatever the nesting.
    RGrep nested("(a(b)c)", TRUE);
    ASSERT_TRUE(nested.FindMatchInCStr("xabc", 0));
    SInt32 start, len;
    EXPECT_TRUE(nested.GetMemoryPos(1, &start, &len));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(len, 2);
    EXPECT_TRUE(nested.GetMemoryPos(2, &start, &len));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(len, 2);

    // Greedy closures leave the rest of the pattern what it needs.
    RGrep pair("(.*)=(.*)", TRUE);
    ASSERT_TRUE(pair.FindMatchInCStr("k=v=w\r\n", 0));
    EXPECT_EQ(Memory(pair, 1), "k=v");
    EXPECT_EQ(Memory(pair, 2), "w");

    // Nine groups are allowed; a tenth makes the pattern invalid.
    RGrep nine("(a)(b)(c)(d)(e)(f)(g)(h)(i)", TRUE);
    ASSERT_TRUE(nine.FindMatchInCStr("abcdefghij", 0));
    EXPECT_EQ(Memory(nine, 9), "i");
    size_t reports = tqtest::RecordedBugReports().size();
    RGrep ten("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", TRUE);
    EXPECT_FALSE(ten.FindMatchInCStr("abcdefghij", 0));
    RGrep tenClosing("a)b)c)d)e)f)g)h)i)j)", TRUE);
    EXPECT_FALSE(tenClosing.FindMatchInCStr("abcdefghij", 0));
    // The count of a pattern with too many groups names only memories that
    // exist: reading each of them reports nothing.
    RGrep twelve("((((((((((((a", TRUE);
    EXPECT_FALSE(twelve.FindMatchInCStr("a", 0));
    for (RGrep* grep : {&ten, &twelve}) {
        EXPECT_EQ(grep->GetMemoryCount(), 9);
        for (SInt32 n = 1; n <= grep->GetMemoryCount(); ++n) EXPECT_EQ(Memory(*grep, n), "");
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
}

TEST(RGrep, InvalidPatternsNeverMatch) {
    const char* patterns[] = {"", "+a", "*", "?", "a**", "a*+", "a?*", "^*", "(*", "a)+", "\n"};
    for (const char* p : patterns) {
        RGrep grep(p, TRUE);
        SCOPED_TRACE(Shown(p));
        EXPECT_FALSE(grep.FindMatchInCStr("+a*?()aaa", 0));
        EXPECT_FALSE(grep.FindMatch("", 0, 0));
    }
    // A compiled form of 510 bytes fits, one more does not; a class that
    // no longer fits spoils the pattern too.
    std::string a510(510, 'a');
    RGrep fits(a510.c_str(), TRUE);
    EXPECT_TRUE(Search(fits, a510 + "b").matched);
    std::string a511(511, 'a');
    RGrep tooLong(a511.c_str(), TRUE);
    EXPECT_FALSE(Search(tooLong, a511).matched);
    std::string beforeClass(500, 'a');
    RGrep classTooLong((beforeClass + "[a]").c_str(), TRUE);
    EXPECT_FALSE(Search(classTooLong, beforeClass + "a").matched);
    RGrep closureTooLong((a510 + "*").c_str(), TRUE);
    EXPECT_FALSE(Search(closureTooLong, a510).matched);
}

TEST(RGrep, EmptyDataMatchesOnlyPatternsThatNeedNothing) {
    const std::pair<const char*, bool> cases[] = {
        {"a*", true}, {"^$", true}, {"()", true}, {"a?", true}, {"#*$", true},
        {"a", false}, {"a+", false}, {".", false}, {"^a*b", false},
    };
    for (const auto& [pattern, matched] : cases) {
        RGrep grep(pattern, TRUE);
        SCOPED_TRACE(pattern);
        EXPECT_EQ(bool(grep.FindMatch("x", 0, 0)), matched);
        SInt32 start = -1, len = -1;
        EXPECT_FALSE(grep.GetMemoryPos(0, &start, &len));
        EXPECT_EQ(start, 0);
        EXPECT_EQ(len, 0);
    }
}

TEST(RGrep, StartPositions) {
    RGrep grep("b", TRUE);
    std::vector<unsigned char> text = tqtest::MakeP("abab");
    ASSERT_TRUE(grep.FindMatchInStr(text.data(), 1));
    Found f;
    grep.GetMemoryPos(0, &f.start, &f.len);
    EXPECT_EQ(f.start, 1);  // 0-based into the text
    ASSERT_TRUE(grep.FindMatchInStr(text.data(), 3));
    grep.GetMemoryPos(0, &f.start, &f.len);
    EXPECT_EQ(f.start, 3);
    EXPECT_FALSE(grep.FindMatchInStr(text.data(), 5));
    EXPECT_FALSE(grep.FindMatchInStr(text.data(), 300));
    EXPECT_TRUE(grep.FindMatchInCStr("abab", 3));
    EXPECT_FALSE(grep.FindMatchInCStr("abab", 4));

    // The start of the data is offset 0, not the start position.
    RGrep bol("^ab", TRUE);
    EXPECT_TRUE(bol.FindMatchInCStr("abab", 0));
    EXPECT_FALSE(bol.FindMatchInCStr("abab", 1));
}

TEST(RGrep, MemoryStringsAreCutAndBounded) {
    RGrep grep("x(a+)", TRUE);
    std::string text = "x" + std::string(300, 'a');
    ASSERT_TRUE(Search(grep, text).matched);
    Str255 s;
    EXPECT_TRUE(grep.GetMemoryString(1, s));
    EXPECT_EQ(tqtest::P(s), std::string(255, 'a'));
    SInt32 start, len;
    EXPECT_TRUE(grep.GetMemoryPos(1, &start, &len));
    EXPECT_EQ(len, 300);

    // A memory the pattern never sets is empty.
    EXPECT_FALSE(grep.GetMemoryString(2, s));
    EXPECT_EQ(s[0], 0);

    // After a failed search on shorter data the memory still holds the end
    // of the earlier match, outside the new data: it reads as empty.
    std::vector<char> shortText(4, 'x');
    EXPECT_FALSE(grep.FindMatch(shortText.data(), SInt32(shortText.size()), 0));
    EXPECT_FALSE(grep.GetMemoryString(1, s));
    EXPECT_EQ(s[0], 0);
    EXPECT_FALSE(grep.GetMemoryPos(1, &start, &len));
    EXPECT_EQ(len, 0);

    // Parentheses out of order leave an end before the start.
    RGrep reversed("a)b(c", TRUE);
    ASSERT_TRUE(reversed.FindMatchInCStr("abc", 0));
    EXPECT_FALSE(reversed.GetMemoryPos(1, &start, &len));
    EXPECT_EQ(len, 0);
    EXPECT_FALSE(reversed.GetMemoryString(1, s));
}

TEST(RGrep, ProgrammingErrorsAssert) {
    EXPECT_ASSERTION(RGrep(static_cast<const char*>(NULL), TRUE), "regexp");
    RGrep grep("a", TRUE);
    Str255 s;
    EXPECT_ASSERTION(grep.GetMemoryString(1, s), "mDataPtr");
    EXPECT_ASSERTION(grep.FindMatch(NULL, 1, 0), "inBuf");
    EXPECT_ASSERTION(grep.FindMatch("a", -1, 0), "inBufLen >= 0");
    EXPECT_ASSERTION(grep.FindMatchInCStr("a", -1), "start >= 0");
    EXPECT_ASSERTION(grep.FindMatchInStr("a"_p, 0), "start >= 1");
    SInt32 start, len;
    EXPECT_ASSERTION(grep.GetMemoryPos(RGrep::kMaxMemSlots, &start, &len), "memNum >= 0 && memNum < kMaxMemSlots");
    EXPECT_ASSERTION(grep.GetMemoryString(-1, s), "memNum >= 0 && memNum < kMaxMemSlots");
}

TEST(RGrep, PrintsTheCompiledPattern) {
    tqtest::CapturingDebug debug;
    RGrep grep("^a.#\\S[b]*(x+)y?\\xA9$", TRUE);
    grep.PrintPattern();
    EXPECT_EQ(debug.itsText,
              "BOL a ANY <digit> <white> CLOSE CCL 00000000000000000000000004000000 "
              "BMEM( 1 ) PCLOSE x EMEM(1) OPT y \xA9 EOL \r");
}

std::string RandomPattern(std::mt19937& rng) {
    static const char kConsumers[] = "aab.#";
    static const char kClosures[] = "*+?";
    std::string p = rng() % 4 == 0 ? "^" : "";
    int groups = 0, elements = 1 + rng() % 7;
    for (int n = 0; n < elements; ++n) {
        if (rng() % 5 == 0 && groups < 4) {
            p += rng() % 2 ? '(' : ')';
            ++groups;
            continue;
        }
        p += kConsumers[rng() % 5];
        if (rng() % 2) p += kClosures[rng() % 3];
    }
    if (rng() % 4 == 0) p += '$';
    return p;
}

// The matcher agrees with the plain backtracking form of the dialect
// (tests/support/GrepReference.h) on the result and on every memory either
// parenthesis names, over patterns of a small alphabet.
TEST(RGrep, AgreesWithThePlainBacktrackingRules) {
    std::mt19937 rng(113);
    static const char kData[] = "aaab1\n";
    for (int round = 0; round < 30000; ++round) {
        std::string pattern = RandomPattern(rng);
        std::string data(rng() % (round % 10 == 0 ? 120 : 16), ' ');
        for (char& c : data) c = kData[rng() % 6];
        RGrep grep(pattern.c_str(), TRUE);
        tqtest::GrepReference ref(reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size(), true);
        auto r = ref.Search(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), 0);
        ASSERT_TRUE(r.compared) << pattern << " on " << Shown(data);
        ASSERT_EQ(bool(grep.FindMatch(data.data(), SInt32(data.size()), 0)), r.found) << pattern << " on " << Shown(data);
        if (!r.found) continue;
        for (int n = 0; n <= ref.GroupsNamed(); ++n) {
            SInt32 s, l;
            grep.GetMemoryPos(n, &s, &l);
            int b = r.begin[n], e = r.end[n];
            ASSERT_EQ(s, b) << pattern << " on " << Shown(data) << " memory " << n;
            ASSERT_EQ(l, b <= e ? e - b : 0) << pattern << " on " << Shown(data) << " memory " << n;
        }
    }
}

// Patterns and data from a probe file may be anything: no byte sequence
// may assert, overrun or leave a memory pointing outside the data.
TEST(RGrep, ArbitraryPatternsAndDataAreSafe) {
    std::mt19937 rng(1131);
    static const char kSyntax[] = "^$.#[]()*+?\\-SxX0^aA\n";
    size_t reports = tqtest::RecordedBugReports().size();
    for (int round = 0; round < 20000; ++round) {
        std::string pattern(rng() % 40, ' ');
        for (char& c : pattern) c = rng() % 3 ? kSyntax[rng() % (sizeof(kSyntax) - 1)] : char(rng());
        // Never a NULL buffer, even when empty.
        std::vector<unsigned char> data;
        data.reserve(64);
        data.resize(rng() % 64);
        for (unsigned char& c : data) c = rng() % 2 ? "ab\r\n01 "[rng() % 7] : static_cast<unsigned char>(rng());
        RGrep grep(pattern.c_str(), rng() % 2);
        grep.FindMatch(data.data(), SInt32(data.size()), SInt32(rng() % 8));
        for (SInt32 n = 0; n < RGrep::kMaxMemSlots; ++n) {
            Str255 s;
            SInt32 start, len;
            if (grep.GetMemoryPos(n, &start, &len)) {
                ASSERT_GE(start, 0);
                ASSERT_LE(start + len, SInt32(data.size()));
            }
            grep.GetMemoryString(n, s);
        }
    }
    EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
}

// Patterns whose plain backtracking takes time in a power of the data
// length still give the right answer on a 64 KB reply.
TEST(RGrep, LongDataWithManyClosures) {
    std::string data(65535, 'a');
    RGrep many("a*a*a*a*a*a*a*a*b", TRUE);
    EXPECT_FALSE(Search(many, data).matched);
    Found f = Search(many, data + "b");
    EXPECT_TRUE(f.matched);
    EXPECT_EQ(f.start, 0);
    EXPECT_EQ(f.len, 65536);

    std::string lines;
    while (lines.size() < 65536) lines += "key=value=more; other=thing\r\n";
    RGrep fields("(.*)=(.*)=(.*)=(.*)x", TRUE);
    EXPECT_FALSE(Search(fields, lines).matched);
    RGrep last("(.*)=(.*)$", TRUE);
    f = Search(last, lines);
    EXPECT_TRUE(f.matched);
    EXPECT_EQ(Memory(last, 1), "key=value=more; other");
    EXPECT_EQ(Memory(last, 2), "thing");
}

}  // namespace
