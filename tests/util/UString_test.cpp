/*
 * Checks UString, a set of operations on length-prefixed strings, C strings, handles and raw byte
 * ranges, against fixed expected results. Most tests walk a table: a row's text goes into a PS,
 * whose conversion operator passes the buffer to the function, and str() reads the result back for
 * comparison. Handle results go through Bytes, and ExpectUnlocked then shows that a call released
 * its lock. The character set tests take their expected values from a data file with one row per
 * byte. Within a test, many checks build on the string or handle left by the check before, so
 * their order matters.
 */
#include "UString.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::P;

// A length-prefixed string in a full 256-byte buffer, made from text.
struct PS {
    // Byte 0 holds the length and the text starts at byte 1, so 255 characters is the most that
    // fits. Tests read s[0] directly where only the length matters.
    Str255 s;
    // Longer text is cut to 255 characters, because the length must fit in one byte. A row with
    // longer input would therefore be shortened here, before the function under test sees it.
    PS(const std::string& text = "") {
        memset(s, 0xEE, sizeof s);  // garbage behind the text shows up in faults
        size_t n = text.size() > 255 ? 255 : text.size();
        s[0] = static_cast<unsigned char>(n);
        memcpy(s + 1, text.data(), n);
    }
    // Lets a PS stand wherever a function takes a length-prefixed string. A temporary such as
    // PS(c.repl) works too, since it lives until the end of the full expression that contains the
    // call.
    operator unsigned char*() { return s; }
    std::string str() const { return P(s); }
};

// The size comes from the handle, so zero bytes in the block are kept. A NULL handle yields
// "<NULL>", which keeps it distinct from a handle of size zero in a failed comparison.
std::string Bytes(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string("<NULL>"); }

// The handle is not left locked: a locked handle refuses to resize.
void ExpectUnlocked(Handle h) {
    // Grows the block by one byte and shrinks it back, so the size is the same for the checks that
    // follow.
    SInt32 size = XGetHandleSize(h);
    EXPECT_EQ(XResizeHandle(h, size + 1), 0);
    EXPECT_EQ(XResizeHandle(h, size), 0);
}

TEST(UString, CopyAndConvertBetweenForms) {
    const std::string s300(300, 'x');
    PS dest;

    // 300 characters do not fit behind one length byte, so the copy stops at 255. The same dest is
    // reused below, which also shows that each call rewrites the length byte.
    UString::CtoPcopy(s300.c_str(), dest);
    EXPECT_EQ(dest.str(), std::string(255, 'x'));
    UString::CtoPcopy("abcdef", 3, dest);
    EXPECT_EQ(dest.str(), "abc");
    UString::CtoPcopy("ab", 10, dest);  // the source's end comes first
    EXPECT_EQ(dest.str(), "ab");
    // An explicit length does not lift the limit: 280 characters are available and asked for, yet
    // the length byte ends at 255.
    UString::CtoPcopy(s300.c_str(), 280, dest);
    EXPECT_EQ(dest.s[0], 255);

    UString::CopyCStringToP("abcdef", dest, 4);
    EXPECT_EQ(dest.str(), "abcd");
    UString::CopyFromVoidPtr(s300.data(), 300, dest);
    EXPECT_EQ(dest.s[0], 255);
    // A null source is accepted here together with length 0 and gives an empty string.
    UString::CopyFromVoidPtr(nullptr, 0, dest);
    EXPECT_EQ(dest.str(), "");

    PS src("hello");
    UString::CopyPString(src, dest, 3);
    EXPECT_EQ(dest.str(), "hel");
    // A maxlen of 0 means no characters, not "no limit". Leaving the argument out, as below,
    // copies the whole string.
    UString::CopyPString(src, dest, 0);
    EXPECT_EQ(dest.str(), "");
    UString::CopyPString(src, dest);
    EXPECT_EQ(dest.str(), "hello");

    // The bounded C copy always ends the destination at maxlen.
    char c[8];
    // The '#' fill shows how far the copy writes. With maxlen 3 it touches four bytes, "abc" and
    // the terminator in c[3], and c[4] is still '#'.
    memset(c, '#', sizeof c);
    UString::CopyCString("abcdef", c, 3);
    EXPECT_EQ(std::string(c, 5), std::string("abc\0#", 5));
    memset(c, '#', sizeof c);
    // The source ends early, yet c[4] becomes 0 as well. A destination thus needs maxlen + 1 bytes
    // even when the source is short.
    UString::CopyCString("ab", c, 4);
    EXPECT_STREQ(c, "ab");
    EXPECT_EQ(c[4], 0);
    EXPECT_EQ(c[5], '#');

    char buf[300];
    UString::CopyPStringToC(src, buf);
    EXPECT_STREQ(buf, "hello");
    memset(buf, '#', sizeof buf);
    UString::CopyToVoidPtr(src, buf, 3);  // no length byte, no terminator
    EXPECT_EQ(std::string(buf, 4), "hel#");

    strcpy(buf, "in place");
    // The length byte takes the room that the terminator gives up, so a text of n characters needs
    // n + 1 bytes in either form. The returned pointer p is what the conversion back works on.
    unsigned char* p = UString::ConvertCtoP(buf);
    EXPECT_EQ(P(p), "in place");
    EXPECT_STREQ(UString::ConvertPtoC(p), "in place");
    memset(buf, 'y', 280);
    // The fill above wiped out the old terminator, so a new one goes behind the 280 characters
    // before the buffer is read as a C string.
    buf[280] = 0;
    EXPECT_EQ(UString::ConvertCtoP(buf)[0], 255);

    // Beside each failing call stands the text of the condition it must trip. The limits are a
    // maxlen from 0 to 255 for a length-prefixed destination, and nonnull pointers.
    EXPECT_ASSERTION(UString::CopyPString(nullptr, dest), "src");
    EXPECT_ASSERTION(UString::CopyPString(src, nullptr), "dest");
    EXPECT_ASSERTION(UString::CopyPString(src, dest, -1), "maxlen >= 0");
    EXPECT_ASSERTION(UString::CopyCString("a", nullptr), "dest");
    EXPECT_ASSERTION(UString::CopyCString("a", c, -1), "maxlen >= 0");
    EXPECT_ASSERTION(UString::CopyCStringToP("a", dest, 256), "maxlen <= 255");
    EXPECT_ASSERTION(UString::CtoPcopy("a", -1, dest), "len >= 0");
    // Reports name the string functions' home in the platform layer.
    EXPECT_NE(tqtest::RecordedBugReports().back().find("#source/xplatform/UString#"), std::string::npos);
}

TEST(UString, ConcatenationCutsSilentlyAt255) {
    PS s(std::string(250, 'a'));
    // 250 characters leave room for 5, so of the ten digits "01234" go in and the rest are dropped
    // without an error.
    UString::ConcatPStrings(s, "0123456789", 10);
    EXPECT_EQ(s.str(), std::string(250, 'a') + "01234");
    // The string is full at 255, so the 'z' is dropped and the last byte is still the '4' from the
    // call before.
    UString::ConcatPChar(s, 'z');
    EXPECT_EQ(s.s[0], 255);
    EXPECT_EQ(s.s[255], '4');

    PS t("ab");
    // Source and destination share one length byte. The source length has to be settled before
    // that byte is updated, or the copy would run on into the text it has just appended.
    UString::ConcatPStrings(t, t);  // appending a string to itself
    EXPECT_EQ(t.str(), "abab");
    UString::ConcatPChar(t, 0xC9);
    EXPECT_EQ(t.str(), "abab\xC9");

    // maxlen limits the whole result, not the part being added: "ab" + "cdef" with 4 takes two
    // characters and gives "abcd".
    struct {
        const char* first;
        const char* second;
        SInt32 maxlen;
        const char* want;
    } cases[] = {
        {"ab", "cdef", 4, "abcd"}, {"ab", "cd", 10, "abcd"}, {"abcd", "ef", 4, "abcd"},
        {"abcde", "f", 3, "abcde"},  // already past maxlen: untouched
        {"", "xyz", 2, "xy"},
    };
    for (const auto& c : cases) {
        char buf[16];
        // Without a terminator from the call, the '#' fill behind the text would become part of
        // the string and fail the comparison.
        memset(buf, '#', sizeof buf);
        strcpy(buf, c.first);
        UString::ConcatCStrings(buf, c.second, c.maxlen);
        EXPECT_STREQ(buf, c.want) << c.first << " + " << c.second;
    }
    char buf[16] = "ab";
    UString::ConcatCStrings(buf, "cde");
    EXPECT_STREQ(buf, "abcde");
}

TEST(UString, StringHandles) {
    Handle h = nullptr;
    // Starting from a NULL handle, the call makes a new one. The block holds the length byte and
    // the text with no terminator, four bytes for "xyz".
    UString::CopyToStringHandle("xyz"_p, &h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), std::string("\x03xyz"));
    UString::CopyToStringHandle("q"_p, &h);  // an existing handle is resized
    EXPECT_EQ(Bytes(h), std::string("\x01q"));
    // The comparison ignores case: 'Q' matches the stored 'q'.
    EXPECT_TRUE(UString::EqualsStringHandle("Q"_p, h));
    EXPECT_FALSE(UString::EqualsStringHandle(""_p, h));

    // The "junk" content makes sure that an output which is not written at all fails the check.
    PS out("junk");
    UString::CopyFromStringHandle(h, out);
    EXPECT_EQ(out.str(), "q");
    ExpectUnlocked(h);

    // After this h is NULL, so the test has nothing left to dispose of for it. Storing an empty
    // string again into the NULL handle is accepted as well.
    UString::CopyToStringHandle(""_p, &h);  // empty disposes
    EXPECT_EQ(h, nullptr);
    UString::CopyToStringHandle(""_p, &h);
    EXPECT_EQ(h, nullptr);
    UString::CopyFromStringHandle(nullptr, out);
    EXPECT_EQ(out.str(), "");
    // A NULL handle counts as the empty string, which matches how the copy functions store one.
    EXPECT_TRUE(UString::EqualsStringHandle(""_p, nullptr));
    EXPECT_FALSE(UString::EqualsStringHandle("a"_p, nullptr));

    // A handle read from a file whose length byte claims more than it holds.
    Handle lying = XNewHandle("\xF0" "abc", 4);
    // The length byte 0xF0 claims 240 characters, but the block has 4 bytes. The copy is limited
    // to the 3 that follow the length byte.
    UString::CopyFromStringHandle(lying, out);
    EXPECT_EQ(out.str(), "abc");
    XDisposeHandle(lying);

    EXPECT_ASSERTION(UString::CopyFromStringHandle(nullptr, nullptr), "dest != NULL");
}

TEST(UString, TextHandles) {
    Handle h = nullptr;
    // A text handle carries no length byte: the size of the block is the length of the text. That
    // is why it can hold more than 255 characters, as the 300-byte copy below does.
    UString::CopyToTextHandle("hello"_p, &h);
    EXPECT_EQ(Bytes(h), "hello");
    UString::CopyToTextHandle("abc", 2, &h);
    EXPECT_EQ(Bytes(h), "ab");

    Handle big = XNewHandle(std::string(300, 'k').data(), 300);
    UString::CopyToTextHandle(big, &h);
    EXPECT_EQ(Bytes(h), std::string(300, 'k'));
    ExpectUnlocked(big);
    PS out;
    // On the way back into a length-prefixed string the 300 bytes are cut to 255.
    UString::CopyFromTextHandle(h, out);
    EXPECT_EQ(out.str(), std::string(255, 'k'));
    ExpectUnlocked(h);

    // No room: a new handle quietly stays NULL, an existing one throws.
    const SInt32 kTooBig = 0x7FFFFFFF;
    // The length is far larger than the buffer out.s, so the request must fail before any byte is
    // read. The old 300 bytes are still in h afterwards.
    EXPECT_XTHROW(UString::CopyToTextHandle(out.s, kTooBig, &h), kErrMemFull);
    EXPECT_EQ(Bytes(h), std::string(300, 'k'));
    Handle none = nullptr;
    UString::CopyToTextHandle(out.s, kTooBig, &none);
    EXPECT_EQ(none, nullptr);

    // The cast selects the overload that takes a handle. Copying from a NULL handle leaves the
    // destination NULL rather than empty.
    UString::CopyToTextHandle(Handle(nullptr), &h);
    EXPECT_EQ(h, nullptr);
    UString::CopyFromTextHandle(nullptr, out);
    EXPECT_EQ(out.str(), "");
    XDisposeHandle(big);

    // An indexed string list: count 3, then "one", "", "three".
    const std::string list("\x00\x03\x03one\x00\x05three", 2 + 4 + 1 + 6);
    // The list is a two-byte count, high byte first, followed by length-prefixed strings back to
    // back. With 2 + 4 + 1 + 6 it takes 13 bytes, and the explicit sizes keep the zero bytes in it
    // from ending the text.
    Handle lh = XNewHandle(list.data(), SInt32(list.size()));
    // The index is 1-based. 0, -1 and 4 lie outside the count of 3 and give an empty string, the
    // same result as index 2, whose entry is empty.
    struct {
        SInt32 index;
        const char* want;
    } cases[] = {{0, ""}, {1, "one"}, {2, ""}, {3, "three"}, {4, ""}, {-1, ""}};
    for (const auto& c : cases) {
        PS s("junk");
        UString::CopyIndStringFromHandle(lh, c.index, s);
        EXPECT_EQ(s.str(), c.want) << c.index;
    }
    ExpectUnlocked(lh);
    // Cut short: the third string would run past the end.
    XResizeHandle(lh, SInt32(list.size()) - 1);
    PS s("junk");
    // Twelve bytes are left. The third string has its length byte at offset 7 and would need
    // offsets 8 to 12, but the last one is 11, so the result is empty and not a shortened "thre".
    UString::CopyIndStringFromHandle(lh, 3, s);
    EXPECT_EQ(s.str(), "");
    // A count larger than the strings present.
    (*lh)[1] = 9;
    // The count now reads 9, so index 7 passes a check against it. The walk over the strings has
    // to notice by itself that the block ends after the second one.
    UString::CopyIndStringFromHandle(lh, 7, s);
    EXPECT_EQ(s.str(), "");
    UString::CopyIndStringFromHandle(nullptr, 1, s);
    EXPECT_EQ(s.str(), "");
    XDisposeHandle(lh);
}

// Functions that rewrite a length-prefixed string in place.
TEST(UString, CaseAndCleanUp) {
    using Fn = std::function<void(unsigned char*)>;
    // Each row wraps one function in a lambda that fixes its extra arguments, so one loop can run
    // them all. A length of -1 in the case conversions means the whole string, while 2 changes the
    // first two characters. The "copy" rows pass a fresh PS as source, because s is the
    // destination.
    struct {
        const char* name;
        Fn fn;
        // In the tab-delimited row a tab becomes a blank, CR and LF become 0x0B, and other control
        // characters become '~'. An 0x0B in the input also turns into '~', so in the output it
        // stands for a line end. In the ellipsis rows 0xC9 is added where text was cut off; "abc"
        // stays as it is.
        std::string in, want;
    } cases[] = {
        {"upper", [](unsigned char* s) { UString::ConvertToUpperCase(s, -1); }, "ab\x8E\xE9z{", "AB\x8E\xE9Z{"},
        {"upper 2", [](unsigned char* s) { UString::ConvertToUpperCase(s, 2); }, "abcd", "ABcd"},
        {"lower", [](unsigned char* s) { UString::ConvertToLowerCase(s, -1); }, "AZ@[\x83", "az@[\x83"},
        {"copy upper", [](unsigned char* s) { UString::CopyToUpperCase(PS(P(s)), s); }, "mIx", "MIX"},
        {"copy lower", [](unsigned char* s) { UString::CopyToLowerCase(PS(P(s)), s); }, "mIx", "mix"},
        {"white", [](unsigned char* s) { UString::RemoveWhiteSpace(s); }, " a\tb\r\n c\x0B\x0C\xCA", "abc\xCA"},
        {"leading", [](unsigned char* s) { UString::RemovePrecedingWhiteSpace(s); }, " \t a b ", "a b "},
        {"leading all", [](unsigned char* s) { UString::RemovePrecedingWhiteSpace(s); }, " \t\r ", ""},
        {"trailing", [](unsigned char* s) { UString::RemoveTrailingWhiteSpace(s); }, " a b \r\n", " a b"},
        {"control", [](unsigned char* s) { UString::RemoveControlCharacters(s); },
         std::string("a\0b\x1F\x7F\x80 c", 8), "ab\x80 c"},
        {"quotes", [](unsigned char* s) { UString::ConvertCurlyQuotes(s); }, "\xD2x\xD3\xD4y\xD5\xC7", "\"x\"'y'\xC7"},
        {"tabbed", [](unsigned char* s) { UString::ConvertToTabDelimited(s); }, "a\tb\rc\nd\x01\x0B\x7F\xC9",
         "a b\x0B" "c\x0B" "d~~~\xC9"},
        {"line", [](unsigned char* s) { UString::ChopStringOneLine(s, FALSE); }, "ab\rcd", "ab"},
        {"line ellipsis", [](unsigned char* s) { UString::ChopStringOneLine(s, TRUE); }, "ab\rcd", "ab\xC9"},
        {"line lf", [](unsigned char* s) { UString::ChopStringOneLine(s, TRUE); }, "\nx", "\xC9"},
        {"one line", [](unsigned char* s) { UString::ChopStringOneLine(s, TRUE); }, "abc", "abc"},
        {"word", [](unsigned char* s) { UString::ChopStringOneWord(s); }, "ab\tcd ef", "ab"},
        {"word none", [](unsigned char* s) { UString::ChopStringOneWord(s); }, "abc", "abc"},
        {"pad", [](unsigned char* s) { UString::PadStringWithChar(s, 5, '.'); }, "ab", "ab..."},
        {"pad longer", [](unsigned char* s) { UString::PadStringWithChar(s, 1, '.'); }, "ab", "ab"},
        {"replace char", [](unsigned char* s) { UString::ReplacePStringChar(s, 0xD0, '-'); }, "a\xD0" "b\xD0",
         "a-b-"},
    };
    for (const auto& c : cases) {
        PS s(c.in);
        c.fn(s);
        EXPECT_EQ(s.str(), c.want) << c.name;
    }
    PS s("x");
    // 256 is one more than the length byte can express, so the request is refused rather than cut.
    EXPECT_ASSERTION(UString::PadStringWithChar(s, 256, '.'), "newStringLen <= 255");

    // Byte-range forms return the new length.
    char r1[] = " a b ";
    // The length 5 leaves out the array's terminator. After the call just the returned number of
    // bytes counts, which is why the comparison below takes two.
    EXPECT_EQ(UString::RemoveWhiteSpace(r1, 5), 2);
    EXPECT_EQ(std::string(r1, 2), "ab");
    char r2[] = "  ab ";
    EXPECT_EQ(UString::RemovePrecedingWhiteSpace(r2, 5), 3);
    EXPECT_EQ(std::string(r2, 3), "ab ");
    // Continues on r2 with the length 3 that the call before returned: "ab " loses its last blank
    // and 2 is left.
    EXPECT_EQ(UString::RemoveTrailingWhiteSpace(r2, 3), 2);
}

// A spreadsheet cell: text that a spreadsheet would start a formula with
// (or a leading tab or CR) is led by an apostrophe; anything else, a
// formula character later in the text included, only loses its tabs and
// line ends.
TEST(UString, SpreadsheetCellsNeverBeginAFormula) {
    // The first byte is judged before tabs and line ends are replaced: "\t=1" becomes "' =1",
    // while " =1", which already begins with a blank, stays unchanged. The apostrophe counts
    // toward the 255 limit, so a full string of 255 loses its last character to make room.
    struct {
        std::string in, want;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\t=1", "' =1"},
        {"\r=1", "'\x0B=1"},
        {"\n=1", "\x0B=1"},
        {" =1", " =1"},
        {"a=b\t+c", "a=b +c"},
        {"'=1", "'=1"},
        {"", ""},
        {"=", "'="},
        {"=" + std::string(254, 'x'), "'=" + std::string(253, 'x')},
        {std::string(255, '-'), "'" + std::string(254, '-')},
    };
    for (const auto& c : cases) {
        PS s(c.in);
        UString::ConvertToSpreadsheetCell(s);
        EXPECT_EQ(s.str(), c.want) << c.in;
    }
}

TEST(UString, ReplacingInStrings) {
    // start is 1-based: from "abcdef", 2 and 3 take out "bcd". A length of 0 inserts before start.
    // In the last row 249 characters stay in front, 6 of the 10 new ones fit, and the old tail
    // "12345" falls off the end.
    struct {
        std::string in;
        SInt32 start, len;
        std::string repl, want;
    } ranges[] = {
        {"abcdef", 2, 3, "XY", "aXYef"},
        {"abcdef", 1, 0, "<", "<abcdef"},
        {"abcdef", 6, 1, "", "abcde"},
        {"abc", 2, 99, "!", "a!"},  // a range past the end stops at the end
        {std::string(250, 'a') + "12345", 250, 1, "0123456789", std::string(249, 'a') + "012345"},
    };
    for (const auto& c : ranges) {
        PS s(c.in);
        UString::ReplacePStringRange(s, c.start, c.len, PS(c.repl));
        EXPECT_EQ(s.str(), c.want) << c.in;
    }
    PS s("abc");
    // The valid starts run from 1 to the length. Even a zero-length range behind the last
    // character is refused, so appending cannot be done through this function.
    EXPECT_ASSERTION(UString::ReplacePStringRange(s, 0, 1, ""_p), "txtStart > 0");
    EXPECT_ASSERTION(UString::ReplacePStringRange(s, 4, 0, ""_p), "txtStart <= str[0]");
    EXPECT_ASSERTION(UString::ReplacePStringRange(s, 1, -1, ""_p), "txtLen >= 0");

    // The exact match passes over "One" and changes the second word. The case-insensitive one
    // further down takes the first word. One call replaces a single occurrence, and the return
    // value tells whether there was one.
    PS t("One one ONE");
    EXPECT_TRUE(UString::ReplacePStringExactMatchOnce(t, "one"_p, "1"_p));
    EXPECT_EQ(t.str(), "One 1 ONE");
    EXPECT_FALSE(UString::ReplacePStringExactMatchOnce(t, "two"_p, "2"_p));
    EXPECT_EQ(t.str(), "One 1 ONE");
    EXPECT_TRUE(UString::ReplacePStringCaseInsensOnce(t, "ONE"_p, "i"_p));
    EXPECT_EQ(t.str(), "i 1 ONE");
    PS e("");
    EXPECT_TRUE(UString::ReplacePStringExactMatchOnce(e, ""_p, "x"_p));  // an empty pattern is found at the start
    EXPECT_EQ(e.str(), "x");
}

TEST(UString, ReplacingInHandles) {
    Handle h = XNewHandle("hello world", 11);
    // Handle ranges are 0-based, unlike the ranges in length-prefixed strings. The block grows or
    // shrinks with the replacement, here from 11 to 13 bytes.
    UString::ReplaceHandleRange(h, 0, 5, "goodbye", 7);
    EXPECT_EQ(Bytes(h), "goodbye world");
    UString::ReplaceHandleRange(h, 7, 6, "!", 1);
    EXPECT_EQ(Bytes(h), "goodbye!");
    // A start equal to the size with length 0 is valid and appends.
    UString::ReplaceHandleRange(h, 8, 0, "?", 1);
    EXPECT_EQ(Bytes(h), "goodbye!?");
    // The text is 9 bytes long here, and 5 + 5 reaches past it.
    EXPECT_ASSERTION(UString::ReplaceHandleRange(h, 5, 5, "", 0), "start + len <= size");
    // The two huge lengths fail in different ways. 0x7FFFFFF0 plus the 9 bytes present still fits
    // in a signed 32-bit number but asks for too much memory; 0x7FFFFFFF plus 9 no longer fits.
    // Both must end in the same error and leave the text as it was.
    EXPECT_XTHROW(UString::ReplaceHandleRange(h, 0, 0, "x", 0x7FFFFFF0), kErrMemFull);
    EXPECT_XTHROW(UString::ReplaceHandleRange(h, 0, 0, "x", 0x7FFFFFFF), kErrMemFull);
    EXPECT_EQ(Bytes(h), "goodbye!?");

    UString::CopyToTextHandle("a-A-b-aa", 8, &h);
    // The search goes on behind each replacement, so a replacement holding
    // the pattern is not replaced again.
    EXPECT_EQ(UString::ReplaceHandleCaseInsensAll(h, "a"_p, "<a>"_p), 4);
    EXPECT_EQ(Bytes(h), "<a>-<a>-b-<a><a>");
    // The pattern matches "<a>" in spite of its case, and an empty replacement deletes each of the
    // four matches.
    EXPECT_EQ(UString::ReplaceHandleCaseInsensAll(h, "<A>"_p, ""_p), 4);
    EXPECT_EQ(Bytes(h), "--b-");
    EXPECT_EQ(UString::ReplaceHandleCaseInsensAll(h, "z"_p, "y"_p), 0);
    ExpectUnlocked(h);
    XDisposeHandle(h);
    EXPECT_EQ(UString::ReplaceHandleCaseInsensAll(nullptr, "z"_p, "y"_p), 0);
}

// Collects the tokens of a length-prefixed string until GetToken returns false. The position lives
// in index, which the call moves forward, so the loop passes the same variable each time.
std::vector<std::string> Tokens(const std::string& text, SInt8 sep) {
    std::vector<std::string> out;
    PS s(text);
    PS token;
    SInt32 index = 1;
    while (UString::GetToken(s, sep, token, &index)) out.push_back(token.str());
    return out;
}

// The counterpart of Tokens for handles, with an index that starts at 0. Empty text becomes a NULL
// handle, so the empty row of the table also shows that NULL yields no tokens.
std::vector<std::string> HandleTokens(const std::string& text, SInt8 sep) {
    std::vector<std::string> out;
    Handle h = text.empty() ? nullptr : XNewHandle(text.data(), SInt32(text.size()));
    PS token;
    SInt32 index = 0;
    while (UString::GetToken(h, sep, token, &index)) out.push_back(token.str());
    if (h) {
        ExpectUnlocked(h);
        XDisposeHandle(h);
    }
    return out;
}

TEST(UString, Tokens) {
    using V = std::vector<std::string>;
    // A separator at the start gives an empty first token, but one at the very end gives no empty
    // last token: ",a" has two tokens and "a,b," also has two. Both helpers run on the same rows,
    // so the two forms must agree.
    struct {
        std::string text;
        SInt8 sep;
        V want;
    } cases[] = {
        {"a,,b", ',', {"a", "", "b"}},
        {"a,b,", ',', {"a", "b"}},
        {",a", ',', {"", "a"}},
        {"", ',', {}},
        {"abc", ',', {"abc"}},
        {"a  b\tc", ' ', {"a", "", "b\tc"}},
        {"a  b\tc", -1, {"a", "", "b", "c"}},  // -1: any white space, never collapsed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokens(c.text, c.sep), c.want) << c.text;
        EXPECT_EQ(HandleTokens(c.text, c.sep), c.want) << c.text;
    }
    // A long handle token is cut at 255.
    EXPECT_EQ(HandleTokens(std::string(300, 'x') + ",y", ','), V({std::string(255, 'x'), "y"}));

    // The index moves behind the separator: 1-based for strings, 0-based
    // for handles.
    PS s("ab:cd");
    PS token;
    SInt32 index = 1;
    EXPECT_TRUE(UString::GetToken(s, ':', token, &index));
    // In "ab:cd" the separator is character 3 counted from 1, so the next token starts at 4. The
    // handle form below counts from 0 and arrives at 3.
    EXPECT_EQ(index, 4);
    Handle h = XNewHandle("ab:cd", 5);
    index = 0;
    EXPECT_TRUE(UString::GetToken(h, ':', token, &index));
    EXPECT_EQ(index, 3);
    // An index equal to the size is the normal end of the text: it returns false and is not an
    // error.
    index = 5;
    EXPECT_FALSE(UString::GetToken(h, ':', token, &index));
    XDisposeHandle(h);
    index = 0;
    EXPECT_ASSERTION(UString::GetToken(s, ':', token, &index), "*index >= 1");
    index = -1;
    // The index is checked even when the handle is NULL. The cast selects the handle overload.
    EXPECT_ASSERTION(UString::GetToken(Handle(nullptr), ':', token, &index), "*index >= 0");

    // start is where to look from, and end receives the position of the separator. Position 2 is
    // the blank itself, so the token is empty and end is 2. With no separator left, end is the
    // text length, 5.
    SInt32 start = 2, end = -1;
    EXPECT_TRUE(UString::GetTokenPtr("ab cd", 5, ' ', &start, &end));
    EXPECT_EQ(end, 2);
    start = 3;
    EXPECT_TRUE(UString::GetTokenPtrWhiteSpace("ab cd", 5, &start, &end));
    EXPECT_EQ(end, 5);
    start = 5;
    EXPECT_FALSE(UString::GetTokenPtr("ab cd", 5, ' ', &start, &end));

    // The array holds a zero byte, so the length 7 is passed explicitly. Any character of "=;"
    // ends a token: the '=' is at 1, the ';' at 3 and the zero byte at 5.
    const char text[] = "k=v;w\0x";
    start = 0;
    EXPECT_TRUE(UString::FindToken(text, 7, "=;", &start, &end));
    EXPECT_EQ(end, 1);
    start = 2;
    EXPECT_TRUE(UString::FindToken(text, 7, "=;", &start, &end));
    EXPECT_EQ(end, 3);
    start = 4;
    EXPECT_TRUE(UString::FindToken(text, 7, "=;", &start, &end));
    EXPECT_EQ(end, 5);  // NUL always delimits
}

TEST(UString, Splitting) {
    // last selects the split at the last separator instead of the first. The separator itself goes
    // into neither part, and if it is not found both separate outputs become empty.
    struct {
        bool last;
        std::string text;
        SInt8 c;
        bool found;
        std::string before, after;
    } cases[] = {
        {false, "a:b:c", ':', true, "a", "b:c"},
        {true, "a:b:c", ':', true, "a:b", "c"},
        {false, ":x", ':', true, "", "x"},
        {true, "x:", ':', true, "x", ""},
        {false, "name", ':', false, "", ""},
        {false, "ab cd\tef", -1, true, "ab", "cd\tef"},
        {true, "ab cd\tef", -1, true, "ab cd", "ef"},
        {false, "a\xFF" "b", SInt8(0xFF), false, "", ""},  // 0xFF is -1: white space, not the byte
    };
    for (const auto& c : cases) {
        // Both outputs start with "junk", so the rows without a match show that they are cleared
        // and not merely left alone.
        PS before("junk"), after("junk");
        Boolean found = c.last ? UString::SplitAtLastChar(PS(c.text), c.c, before, after)
                               : UString::SplitAtFirstChar(PS(c.text), c.c, before, after);
        EXPECT_EQ(bool(found), c.found) << c.text;
        EXPECT_EQ(before.str(), c.before) << c.text;
        EXPECT_EQ(after.str(), c.after) << c.text;
    }
    // Outputs may be NULL or the source itself.
    PS s("name");
    PS after("junk");
    // The source doubles as the first output. Without a match it keeps its text, although the
    // separate output is emptied.
    EXPECT_FALSE(UString::SplitAtFirstChar(s, ':', s, after));
    EXPECT_EQ(s.str(), "name");
    EXPECT_EQ(after.str(), "");
    PS kv("key=value");
    // A NULL output drops that part. The other part is written over the source, so the text is
    // moved to the front of the buffer it comes from.
    EXPECT_TRUE(UString::SplitAtFirstChar(kv, '=', nullptr, kv));
    EXPECT_EQ(kv.str(), "value");
    PS w("one two three");
    // The two calls work in turn on w: the first leaves "one two", the second keeps what follows
    // the first blank, "two".
    EXPECT_TRUE(UString::SplitAtLastWhiteSpace(w, w, nullptr));
    EXPECT_EQ(w.str(), "one two");
    EXPECT_TRUE(UString::SplitAtFirstWhiteSpace(w, nullptr, w));
    EXPECT_EQ(w.str(), "two");
}

TEST(UString, FormattingFrontEnds) {
    PS s("old");
    // %#s takes a length-prefixed string and %s a C string. The old content "old" is replaced,
    // while Concatf below adds to what is there.
    UString::Printf(s, "%ld-%#s-%s", -5, "pq"_p, "c");
    EXPECT_EQ(s.str(), "-5-pq-c");
    UString::Concatf(s, "+%lu", 7u);
    EXPECT_EQ(s.str(), "-5-pq-c+7");
    const std::string long300(300, 'z');
    // The 300 characters alone exceed the limit, so the '!' is lost together with the last 45 of
    // them.
    UString::Printf(s, "%s!", long300.c_str());
    EXPECT_EQ(s.str(), std::string(255, 'z'));
    UString::Concatf(s, "more");
    EXPECT_EQ(s.s[0], 255);
    UString::Print(s, long300.c_str());  // no formatting: the % stays
    EXPECT_EQ(s.s[0], 255);
    UString::Print(s, "100%d");
    EXPECT_EQ(s.str(), "100%d");

    char c[400];
    // The caller has to supply enough room: 300 characters, "|42" and the terminator need 304 of
    // the 400 bytes.
    UString::PrintfC(c, "%s|%d", long300.c_str(), 42);  // no limit
    EXPECT_EQ(std::string(c), long300 + "|42");
    UString::PrintC(c, "a%sb");
    EXPECT_STREQ(c, "a%sb");

    SInt32 a = 0;
    UInt32 b = 0;
    // The return value is the number of values stored. %lx reads hexadecimal, so "ff" gives 255.
    EXPECT_EQ(UString::Scanf("12 ff"_p, "%ld %lx", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0xFFu);
    PS bounded("12 345");
    // With length 4 the scan sees "12 3". Both values go to a, and the second one, 3 and not 345,
    // remains.
    bounded.s[0] = 4;  // the length byte bounds the text
    EXPECT_EQ(UString::Scanf(bounded, "%ld %ld", &a, &a), 2);
    EXPECT_EQ(a, 3);
    // The leading f of the format matches the f of the text, so the hexadecimal number starts
    // behind it with "1a2".
    EXPECT_EQ(UString::Scanf("f1a2"_p, "f%lx", &b), 1);
    EXPECT_EQ(b, 0x1A2u);
    EXPECT_EQ(UString::ScanfC("7.8", "%ld.%ld", &a, &a), 2);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(UString::ScanfC("x", "%ld", &a), 0);

    EXPECT_ASSERTION(UString::Printf(nullptr, "x"), "str");
}

TEST(UString, Comparison) {
    // The results are exactly -1, 0 or 1. "abc" against "ABCD" shows the difference between the
    // columns: the exact compare decides at the first letter, 0x61 above 0x41, while the folded
    // texts are equal up to the end of the shorter one, which orders first.
    struct {
        std::string a, b;
        SInt32 exact, caseInsens, exactC, caseInsensC;
    } cases[] = {
        {"abc", "abc", 0, 0, 0, 0},
        {"abc", "ABC", 1, 0, 1, 0},
        {"abc", "ABCD", 1, -1, 1, -1},
        {"ab", "abc", -1, -1, -1, -1},
        {"", "a", -1, -1, -1, -1},
        {"\xE9", "A", -1, -1, 1, -1},  // signed bytes order 0x80-0xFF first, except the exact C compare
        {"x\x80", "x\x7F", -1, -1, 1, -1},
        {"x", "x\xE9", -1, -1, -1, -1},  // the end of a string orders first, even before high bytes
        {"\x8E", "\x83", 1, 1, 1, 1},    // Mac Roman letters do not fold
        {"[", "a", -1, 1, -1, 1},        // folding goes to upper case: 'a' is 'A', below '['
    };
    for (const auto& c : cases) {
        PS a(c.a), b(c.b);
        EXPECT_EQ(UString::CompareExactMatch(a, b), c.exact) << c.a << " : " << c.b;
        EXPECT_EQ(UString::CompareCaseInsens(a, b), c.caseInsens) << c.a << " : " << c.b;
        EXPECT_EQ(UString::CompareExactMatchC(c.a.c_str(), c.b.c_str()), c.exactC) << c.a << " : " << c.b;
        EXPECT_EQ(UString::CompareCaseInsensC(c.a.c_str(), c.b.c_str()), c.caseInsensC) << c.a << " : " << c.b;
        // Swapping the arguments must flip the sign. The equality functions that follow must be
        // true in just those rows where the matching compare gives 0.
        EXPECT_EQ(UString::CompareExactMatch(b, a), -c.exact);
        EXPECT_EQ(bool(UString::EqualsExactMatch(a, b)), c.exact == 0);
        EXPECT_EQ(bool(UString::EqualsCaseInsens(a, b)), c.caseInsens == 0);
        EXPECT_EQ(bool(UString::EqualsExactMatchC(c.a.c_str(), c.b.c_str())), c.exactC == 0);
        EXPECT_EQ(bool(UString::EqualsCaseInsensC(c.a.c_str(), c.b.c_str())), c.caseInsensC == 0);
    }

    // An empty prefix or suffix fits any string in the table, the empty one included. One that is
    // longer than the string does not fit, even if the string is its beginning.
    struct {
        std::string s, fix;
        bool prefixExact, prefixCase, suffixExact, suffixCase;
    } fixes[] = {
        {"Hello", "He", true, true, false, false},   {"Hello", "hE", false, true, false, false},
        {"Hello", "LO", false, false, false, true},  {"Hello", "", true, true, true, true},
        {"He", "Hello", false, false, false, false}, {"", "", true, true, true, true},
    };
    for (const auto& c : fixes) {
        PS s(c.s), f(c.fix);
        EXPECT_EQ(bool(UString::HasPrefixExactMatch(s, f)), c.prefixExact) << c.s << " " << c.fix;
        EXPECT_EQ(bool(UString::HasPrefixCaseInsens(s, f)), c.prefixCase) << c.s << " " << c.fix;
        EXPECT_EQ(bool(UString::HasPrefixExactMatchC(c.s.c_str(), c.fix.c_str())), c.prefixExact);
        EXPECT_EQ(bool(UString::HasPrefixCaseInsensC(c.s.c_str(), c.fix.c_str())), c.prefixCase);
        EXPECT_EQ(bool(UString::HasSuffixExactMatch(s, f)), c.suffixExact) << c.s << " " << c.fix;
        EXPECT_EQ(bool(UString::HasSuffixCaseInsens(s, f)), c.suffixCase) << c.s << " " << c.fix;
    }
}

TEST(UString, Searching) {
    // Each row is run through all the search forms. An empty pattern is found at the start
    // position itself as long as that is not beyond the end: in "abc" a start of 3 gives 3, and 4
    // gives -1. In "aaaaaaab" the pattern "aaab" fits first at 4, after four tries that fail on
    // their last character.
    struct {
        std::string s, sub;
        SInt32 start;  // 0-based
        SInt32 exact, caseInsens;
    } cases[] = {
        {"abcabc", "bc", 0, 1, 1},  {"abcabc", "bc", 2, 4, 4},   {"abcabc", "BC", 0, -1, 1},
        {"abcabc", "", 3, 3, 3},    {"abc", "", 3, 3, 3},        {"abc", "", 4, -1, -1},
        {"abc", "abcd", 0, -1, -1}, {"aaab", "aab", 0, 1, 1},    {"ab", "b", 5, -1, -1},
        {"\x8E" "x", "\x83", 0, -1, -1},
        // At the very end, from the last place it fits, and one past it.
        {"xyzabcab", "cab", 0, 5, 5}, {"abab", "aB", 2, -1, 2},     {"abab", "ab", 3, -1, -1},
        {"zzz", "z", 2, 2, 2},
        // Repeated prefixes: the first try fails late, the match starts
        // inside it.
        {"aaaaaaab", "aaab", 0, 4, 4}, {"aAaAaAb", "AAAB", 0, -1, 3}, {"abcabcabd", "abcabd", 1, 3, 3},
        {"x\x8E\x8E" "A", "\x8E" "a", 0, -1, 2},
    };
    for (const auto& c : cases) {
        PS s(c.s), sub(c.sub);
        // The length-prefixed forms count from 1, both in the start passed and in the result. The
        // table counts from 0, so a hit is moved up by one while -1 for "not found" stays.
        auto oneBased = [](SInt32 p) { return p < 0 ? -1 : p + 1; };
        EXPECT_EQ(UString::FindSubstringExactMatch(s, sub, c.start + 1), oneBased(c.exact)) << c.s << "/" << c.sub;
        EXPECT_EQ(UString::FindSubstringCaseInsens(s, sub, c.start + 1), oneBased(c.caseInsens)) << c.s;
        EXPECT_EQ(UString::FindSubstringExactMatchC(c.s.c_str(), c.sub.c_str(), c.start), c.exact) << c.s;
        EXPECT_EQ(UString::FindSubstringCaseInsensC(c.s.c_str(), c.sub.c_str(), c.start), c.caseInsens) << c.s;
        EXPECT_EQ(UString::FindSubstringCaseInsens(c.s.data(), SInt32(c.s.size()), sub, c.start), c.caseInsens);
        EXPECT_EQ(UString::FindSubTextExactMatch(c.s.data(), SInt32(c.s.size()), c.sub.data(), SInt32(c.sub.size()),
                                                 c.start),
                  c.exact);
        Handle h = XNewHandle(c.s.data(), SInt32(c.s.size()));
        EXPECT_EQ(UString::FindSubstringCaseInsens(h, sub, c.start), c.caseInsens) << c.s;
        ExpectUnlocked(h);
        XDisposeHandle(h);
    }
    // Searching a NULL handle finds nothing and is no error.
    EXPECT_EQ(UString::FindSubstringCaseInsens(Handle(nullptr), "a"_p, 0), -1);
    // 0 is a valid start for the forms that count from 0, but not for these two.
    EXPECT_ASSERTION(UString::FindSubstringExactMatch("a"_p, "a"_p, 0), "start >= 1");
    EXPECT_ASSERTION(UString::FindSubstringCaseInsens("a"_p, "a"_p, 0), "start >= 1");
    EXPECT_ASSERTION(UString::FindSubstringCaseInsens("a", 1, "a"_p, -1), "start >= 0");

    // The last argument bounds the comparison. The texts differ at index 3 by case alone, so the
    // exact form returns 3 and the other one 4; with a bound of 2 the result is 2.
    EXPECT_EQ(UString::LongestCommonPrefixExactMatch("abcX", "abcx", 4), 3);
    EXPECT_EQ(UString::LongestCommonPrefixCaseInsens("abcX", "ABCx", 4), 4);
    EXPECT_EQ(UString::LongestCommonPrefixCaseInsens("abcX", "ABCx", 2), 2);

    // The positions are blank 0, tab 1, 'a' 2, 'b' 3, blank 4, 'c' 5 and CR 6, with length 7.
    // Results are positions from the start of the text, not from the place where the search began.
    const char text[] = " \tab c\r";
    EXPECT_EQ(UString::FindNonWhiteSpace(text, 7, 0), 2);
    EXPECT_EQ(UString::FindNonWhiteSpace(text, 7, 6), -1);
    EXPECT_EQ(UString::FindWhiteSpace(text, 7, 2), 4);
    // The length 4 ends the search before the blank at 4, which the call above found.
    EXPECT_EQ(UString::FindWhiteSpace(text, 4, 2), -1);
    EXPECT_EQ(UString::FindCharacter(text, 7, 'c', 0), 5);
    EXPECT_EQ(UString::FindCharacter(text, 7, 'a', 3), -1);
    EXPECT_EQ(UString::FindNonWhiteSpaceBackwards(text, 7, 6), 5);
    EXPECT_EQ(UString::FindNonWhiteSpaceBackwards(text, 7, 1), -1);
    // The backward search examines the byte at start itself, so start has to be a position inside
    // the text, and the length 7 is already outside.
    EXPECT_ASSERTION(UString::FindNonWhiteSpaceBackwards(text, 7, 7), "start < ptrLen");
    EXPECT_ASSERTION(UString::FindNonWhiteSpaceBackwards(text, 7, -1), "start >= 0");
}

TEST(UString, Hexadecimal) {
    char out[16];
    memset(out, '#', sizeof out);
    SInt32 len = -1;
    // Three characters are written for each byte, the blank behind the last one included, but the
    // reported length leaves that blank out: 2 * 3 - 1 = 5. The buffer therefore needs three times
    // the byte count.
    UString::PtrToHex("\x0A\xFF", 2, out, &len);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(std::string(out, 7), "0A FF #");
    UString::PtrToHex("", 0, out, &len);
    EXPECT_EQ(len, 0);

    // The number of bytes shown is maxLen / 3. Three bytes would print as 8 characters, but 8 / 3
    // allows two, and a maxLen of 2 allows none.
    struct {
        std::string bytes;
        SInt32 maxLen;
        std::string want;
    } strings[] = {
        {"\x01\xAB\x10", 255, "01 AB 10"}, {"\x01\xAB\x10", 8, "01 AB"},  // 8 / 3: two bytes
        {"\x01\xAB\x10", 2, ""},           {std::string(100, '\x5A'), 1000, ""},
    };
    // A length-prefixed result has room for 255 / 3 = 85 bytes, which print as 254 characters. The
    // loop writes "5A" over two of every three blanks. The index 3 ties this to the position of
    // the last row.
    strings[3].want = std::string(85 * 3 - 1, ' ');
    for (size_t i = 0; i < strings[3].want.size(); i += 3) strings[3].want.replace(i, 2, "5A");
    for (const auto& c : strings) {
        PS dest;
        UString::PtrToHexString(c.bytes.data(), SInt32(c.bytes.size()), dest, c.maxLen);
        EXPECT_EQ(dest.str(), c.want) << c.maxLen;
    }
    PS src(std::string(100, '\x5A'));
    // Source and destination are the same buffer. The text grows to about three times its length,
    // so the source bytes must not be overwritten before they are read.
    UString::PtrToHexString(src, src);  // at most 85 bytes
    EXPECT_EQ(src.str(), strings[3].want);

    // Characters that are no hex digits are skipped, even between the two digits of a byte: "d e"
    // gives 0xDE. A single digit left at the end becomes the high half, so "1" gives 0x10.
    struct {
        std::string text;
        SInt32 room;
        std::string want;
    } reads[] = {
        {"0a:ff:1", 10, "\x0A\xFF\x10"}, {"DEADbeef", 10, "\xDE\xAD\xBE\xEF"}, {"d e", 10, "\xDE"},
        {"zz", 10, ""},                  {"11223344", 2, "\x11\x22"},  // never more than the room given
        {"", 10, ""},
    };
    for (const auto& c : reads) {
        unsigned char buf[16];
        memset(buf, 0xEE, sizeof buf);
        // count goes in as the room in the buffer and comes back as the number of bytes written.
        // The 0xEE fill shows that the byte behind them was not touched.
        SInt32 count = c.room;
        UString::HexToPtr(c.text.data(), SInt32(c.text.size()), buf, &count);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(count)), c.want) << c.text;
        EXPECT_EQ(buf[count], 0xEE) << c.text;
    }
    PS h("41 42 4");
    // Works in place. The odd last digit gives 0x40, the '@' behind "AB".
    UString::HexToPtrString(h, h);
    EXPECT_EQ(h.str(), "AB@");

    struct {
        std::string text;
        SInt32 count;
        bool bad;
    } counts[] = {{"0A ff", 4, false}, {"0a:ff", 4, true}, {"", 0, false}, {"g", 0, true}, {"\t1", 1, true}};
    for (const auto& c : counts) {
        // Starts as the opposite of the expected value, so a call that does not set it fails. In
        // the rows, a blank is accepted between digits, while a colon, a tab or a letter beyond f
        // sets the flag without being counted.
        Boolean bad = !c.bad;
        EXPECT_EQ(UString::CountHexDigits(c.text.data(), SInt32(c.text.size()), &bad), c.count) << c.text;
        EXPECT_EQ(bool(bad), c.bad) << c.text;
    }
}

TEST(UString, HexValueOfEveryByte) {
    const std::string digits = "0123456789abcdef";
    for (int c = 0; c < 256; ++c) {
        // Folds A to F to lower case and takes the place in the digit list as the value: 'B'
        // becomes 'b', found at 11. A byte that is not in the list must give -1.
        const size_t lower = digits.find(char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
        const SInt32 want = c != 0 && lower != std::string::npos ? SInt32(lower) : -1;
        EXPECT_EQ(UString::HexValue(static_cast<unsigned char>(c)), want) << c;
    }
}

TEST(UString, Numbers) {
    // One text is read in three ways. "-42" is a number for the signed form and 0 for the other
    // two. 4294967295 wraps to -1 as signed. Read as hex, its ten digits keep the last eight,
    // 0x94967295.
    struct {
        std::string text;
        SInt32 number;
        UInt32 unsignedValue, hex;
    } cases[] = {
        {"", 0, 0, 0},
        {"x1", 0, 0, 0},
        {"  -42", -42, 0, 0},
        {"12abc", 12, 12, 0x12ABC},
        {"4294967295", -1, 4294967295u, 0x94967295},  // the hex digits wrap at 32 bits
        {"ff", 0, 0, 0xFF},
    };
    for (const auto& c : cases) {
        PS s(c.text);
        EXPECT_EQ(UString::ParseNumber(s), c.number) << c.text;
        EXPECT_EQ(UString::ParseUnsigned(s), c.unsignedValue) << c.text;
        EXPECT_EQ(UString::ParseHexNumber(s), c.hex) << c.text;
    }
    PS s;
    // The smallest 32-bit value is written as a subtraction, because 2147483648 by itself does not
    // fit in an int.
    UString::NumToString(-2147483647 - 1, s);
    EXPECT_EQ(s.str(), "-2147483648");
    UString::NumToString(0, s);
    EXPECT_EQ(s.str(), "0");
}

// One line per byte, generated from Python's codecs by data/make_charsets.py.
struct CharsetRow {
    unsigned byte;
    // The Unicode values of this byte when read as Mac Roman and as Windows code page 1252.
    UInt16 macRoman, cp1252;
    // The bytes that MacRomanToUTF8 and MacRomanToLatin1 must produce for this byte.
    std::string utf8, latin1;
    bool cp1252InMacRoman;
    // Holds a Mac Roman byte if cp1252InMacRoman is true; otherwise it is 0 and has no meaning.
    unsigned cp1252AsMacRoman;
    bool letterOrDigit;
};

// Turns pairs of hex digits into bytes, "c3a9" into C3 A9. A single digit left at the end is
// ignored, and a pair that does not start with a hex digit makes stoi throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Reads the table into one row per line, skipping blank lines and those that start with '#'. If
// the file cannot be opened the result is empty, which the size check in the test catches.
std::vector<CharsetRow> LoadCharsets() {
    std::ifstream in(TQ_TEST_DATA_DIR "/charsets.txt");
    std::vector<CharsetRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string b, mac, win, utf8, latin1, back, upper, alnum;
        // The columns are separated by white space and read by position, so their order here must
        // match the file. A missing column leaves an empty string, and stoul throws on that.
        f >> b >> mac >> win >> utf8 >> latin1 >> back >> upper >> alnum;
        CharsetRow r;
        r.byte = unsigned(std::stoul(b, nullptr, 16));
        r.macRoman = UInt16(std::stoul(mac, nullptr, 16));
        r.cp1252 = UInt16(std::stoul(win, nullptr, 16));
        r.utf8 = Unhex(utf8);
        r.latin1 = Unhex(latin1);
        // A "-" in this column marks a code page 1252 character that Mac Roman does not have.
        r.cp1252InMacRoman = back != "-";
        r.cp1252AsMacRoman = r.cp1252InMacRoman ? unsigned(std::stoul(back, nullptr, 16)) : 0;
        r.letterOrDigit = alnum == "1";
        rows.push_back(r);
    }
    return rows;
}

TEST(UString, CharacterSetsAgreeWithPythonCodecs) {
    std::vector<CharsetRow> rows = LoadCharsets();
    // Stops the test if a row is missing, since the loop would otherwise pass without having
    // covered all byte values.
    ASSERT_EQ(rows.size(), 256u);
    for (const auto& r : rows) {
        unsigned char b = static_cast<unsigned char>(r.byte);
        EXPECT_EQ(UString::MacRomanToUnicode(b), r.macRoman) << std::hex << r.byte;
        // Together with the line above this is a round trip: each byte goes to its Unicode value
        // and must come back as the same byte.
        EXPECT_EQ(UString::UnicodeToMacRoman(r.macRoman), b) << std::hex << r.byte;
        EXPECT_EQ(UString::WindowsLatin1ToUnicode(b), r.cp1252) << std::hex << r.byte;
        EXPECT_EQ(bool(UString::IsLetterOrDigit(b)), r.letterOrDigit) << std::hex << r.byte;
        // Characters without a Mac Roman form come back as 0xA5, the bullet.
        EXPECT_EQ(UString::UnicodeToMacRoman(r.cp1252), r.cp1252InMacRoman ? r.cp1252AsMacRoman : 0xA5u)
            << std::hex << r.byte;

        PS u(std::string(1, char(b)));
        UString::MacRomanToUTF8(u);
        EXPECT_EQ(u.str(), r.utf8) << std::hex << r.byte;
        PS l(std::string(1, char(b)));
        UString::MacRomanToLatin1(l);
        EXPECT_EQ(l.str(), r.latin1) << std::hex << r.byte;
        Str255 back;
        // The UTF-8 form of a Mac Roman byte must convert back without loss, so the call has to
        // return true as well as give the byte.
        EXPECT_TRUE(UString::UTF8ToMacRoman(r.utf8.data(), SInt32(r.utf8.size()), back)) << std::hex << r.byte;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), std::string(1, char(b))) << std::hex << r.byte;
        PS whole(std::string(1, char(b)));
        char utf8[UString::kMaxUTF8OfPString];
        // The form with a separate buffer returns the number of bytes written, and the comparison
        // uses that number rather than a terminator.
        EXPECT_EQ(std::string(utf8, size_t(UString::MacRomanToUTF8(whole, utf8))), r.utf8) << std::hex << r.byte;
    }
    // The bullet stands both for itself and for characters that have no Mac Roman form, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(UString::UnicodeToMacRoman(0x263A), 0xA5);
    EXPECT_EQ(UString::UnicodeToMacRoman(0x2022), 0xA5);  // the bullet itself
}

TEST(UString, CharacterSetConversionsCutWholeCharacters) {
    // Whole strings go through in one piece.
    PS s("a\x8E\xDB");
    // The accented letter takes two bytes in UTF-8 and the euro sign three, so the string grows
    // from 3 to 6 bytes in its own buffer.
    UString::MacRomanToUTF8(s);
    EXPECT_EQ(s.str(), "a\xC3\xA9\xE2\x82\xAC");
    PS l("\xDB" "a");
    // The euro sign has no Latin-1 byte and is written as its Unicode value in hex between '&' and
    // ';', six characters for one.
    UString::MacRomanToLatin1(l);
    EXPECT_EQ(l.str(), "&20ac;a");

    // At the 255 cut a character that no longer fits is dropped whole.
    PS u(std::string(253, 'a') + "\xDB" "b");
    // 253 + 3 would be 256. The conversion stops there: the 'b' behind the euro sign would still
    // fit but is left out too.
    UString::MacRomanToUTF8(u);
    EXPECT_EQ(u.str(), std::string(253, 'a'));
    PS t(std::string(252, 'a') + "\xDB" "b");
    // Here 252 + 3 is exactly 255, so the euro sign stays and just the 'b' is dropped.
    UString::MacRomanToUTF8(t);
    EXPECT_EQ(t.str(), std::string(252, 'a') + "\xE2\x82\xAC");
    PS r(std::string(250, 'a') + "\xDB");
    // The six-character form is not split either: 250 + 6 is 256, so none of it is written.
    UString::MacRomanToLatin1(r);
    EXPECT_EQ(r.str(), std::string(250, 'a'));
    PS full(std::string(100, '\xDB'));
    // 85 euro signs of three bytes fill the 255 bytes exactly, and the other 15 are dropped.
    UString::MacRomanToUTF8(full);
    EXPECT_EQ(full.s[0], 255);
    // Into a buffer the UTF-8 form is whole.
    PS euros(std::string(255, '\xDB'));
    char utf8[UString::kMaxUTF8OfPString];
    // The longest string, 255 characters of three bytes each, gives 765 bytes. The check has to
    // stop the test on failure, because the next line reads the last three of them.
    ASSERT_EQ(UString::MacRomanToUTF8(euros, utf8), 765);
    EXPECT_EQ(std::string(utf8 + 762, 3), "\xE2\x82\xAC");
}

TEST(UString, UTF8ToMacRomanMarksWhatItCannotCarry) {
    struct Case {
        std::string utf8;
        std::string macRoman;
        // True if each character was carried over. A bullet in the result does not make it false
        // when the text itself contained a bullet, as in the first row.
        bool exact;
    };
    // A well-formed character without a Mac Roman form gives one bullet, whatever its number of
    // bytes; a malformed sequence gives one for each byte. The four-byte character in the second
    // row thus becomes a single bullet, while the four bytes above 0x10FFFF become four.
    const Case cases[] = {
        {"Z\xC3\xBCrich \xE2\x82\xAC \xE2\x80\xA2", "Z\x9F" "rich \xDB \xA5", true},
        // No Mac Roman form: a CJK character, one beyond 16 bits, a C1 control.
        {"\xE6\x9D\xB1x\xF0\x9F\x98\x80y\xC2\x85", "\xA5x\xA5y\xA5", false},
        // Malformed: each byte that begins no sequence is one bullet.
        {"a\x80" "b", "a\xA5" "b", false},                      // stray continuation
        {"\xC0\xAF", "\xA5\xA5", false},                         // overlong "/"
        {"\xE0\x80\xAF", "\xA5\xA5\xA5", false},                  // overlong, three bytes
        {"\xED\xA0\x80", "\xA5\xA5\xA5", false},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xA5\xA5\xA5\xA5", false},           // above 0x10FFFF
        {"\xE2\x82", "\xA5\xA5", false},                         // cut off at the end
        {"\xE2\x82" "a", "\xA5\xA5" "a", false},                 // cut off by a letter
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        Str255 out;
        // The length is passed explicitly, so the zero byte in one of the rows is converted like
        // any other character.
        EXPECT_EQ(bool(UString::UTF8ToMacRoman(c.utf8.data(), SInt32(c.utf8.size()), out)), c.exact) << c.utf8;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.macRoman) << c.utf8;
    }
    // Cut after 255 characters, however many bytes they took.
    std::string long8;
    for (int i = 0; i < 300; i++) long8 += "\xC3\xA9";
    Str255 out;
    // The 600 bytes hold 300 characters and 255 of them fit. All of these are correct, but the
    // lost rest makes the result false.
    EXPECT_FALSE(UString::UTF8ToMacRoman(long8.data(), SInt32(long8.size()), out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), std::string(255, '\x8E'));
    // A text that fills the string exactly is not cut, so the result is true.
    std::string exactly(255, 'x');
    EXPECT_TRUE(UString::UTF8ToMacRoman(exactly.data(), SInt32(exactly.size()), out));
    EXPECT_EQ(out[0], 255);
}

}  // namespace
