// Help-text markup read into visible text, style runs and anchors, with
// the fixed-width fake font (size s: ascent s, line height s + s/4 + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAnchorList.h"
#include "TestSupport.h"
#include "UHelpMarkup.h"
#include "UTQMLText.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "support/FixedTextMetrics.h"

namespace {

using tqtest::P;
using tqtest::MakeP;

// One expected style run in flat form. Line height and ascent are left out because the fake font
// derives both from the size.
struct RunCase {
    SInt32 start;
    SInt16 font, size, face;
    UInt16 red, green, blue;
};

// The length comes from the handle, not from a terminator, so zero bytes in a text or a style
// scrap are kept.
std::string TextOf(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

// Everything one pass over the markup yields, copied out so that it outlives the handle and the
// anchor list.
struct Stripped {
    std::string text;
    std::vector<XTextStyleRun> runs;
    std::vector<std::pair<UInt32, SInt32>> anchors;  // key, start
    // Holds only the anchors for which LookupURL succeeds, so it can be shorter than anchors and
    // its indexes don't match theirs.
    std::vector<std::string> urls;
};

// Runs the markup through StripStyleRuns and collects the result. The handle goes in with the
// markup and comes out with the visible text, so the text can be read only after the call. Both
// the handle and the anchor list are created and freed here.
Stripped Strip(const std::string& markup) {
    FixedTextMetrics metrics;
    Handle h = XNewHandle(markup.data(), SInt32(markup.size()));
    CAnchorList* anchors = New<CAnchorList>(&CAnchorList::IAnchorList);
    Stripped out;
    out.runs = UHelpMarkup::StripStyleRuns(h, anchors, &metrics);
    out.text = TextOf(h);
    // Anchor items are numbered from one.
    for (SInt32 i = 1; i <= anchors->GetNumItems(); ++i) {
        CAnchorList::AnchorItem item;
        anchors->GetArrayItem(&item, i);
        out.anchors.push_back({item.key, item.start});
        Str255 url;
        // The URL is looked up by the anchor's position in the visible text, not by its key.
        if (anchors->LookupURL(item.start, url)) out.urls.push_back(P(url));
    }
    anchors->Dispose();
    XDisposeHandle(h);
    return out;
}

}  // namespace

TEST(UHelpMarkup, CommandsBecomeRunsAtTheirOutputOffsets) {
    struct Case {
        const char* name;
        std::string markup;
        std::string text;
        std::vector<RunCase> runs;
    } cases[] = {
        {"none", "plain text", "plain text", {{0, 4, 9, 0, 0, 0, 0}}},
        {"three larger", "\xB2+++\xB3x", "x", {{0, 4, 24, 0, 0, 0, 0}}},
        {"five larger stop at 36", "\xB2+++++\xB3x", "x", {{0, 4, 36, 0, 0, 0, 0}}},
        {"smaller stops at 9", "\xB2-+--\xB3x", "x", {{0, 4, 9, 0, 0, 0, 0}}},
        {"faces, colours, either brackets, either case",
         "a\xC7" "bU1\xC8" "b\xB2P0\xB3" "c\xB2iI2\xB3" "d",
         "abcd",
         {{0, 4, 9, 0, 0, 0, 0},
          {1, 4, 9, bold | underline, 65535, 0, 0},
          {2, 4, 9, 0, 0, 0, 0},
          {3, 4, 9, italic, 0, 0, 65535}}},
        {"grey, light blue, green", "\xB2" "3\xB3" "a\xB2" "4\xB3" "b\xB2" "5\xB3" "c", "abc",
         {{0, 4, 9, 0, 20480, 20480, 20480}, {1, 4, 9, 0, 16384, 16384, 61166}, {2, 4, 9, 0, 4096, 32768, 4096}}},
        {"G and M reset the size", "\xB2++G\xB3" "a\xB2+m\xB3" "b", "ab", {{0, 3, 9, 0, 0, 0, 0}, {1, 4, 9, 0, 0, 0, 0}}},
        {"commands in a row make one run", "\xB2" "B\xB3\xC7I\xC8x", "x", {{0, 4, 9, bold | italic, 0, 0, 0}}},
        {"unknown orders and a closer outside", "\xB2xyz!\xB3" "a\xB3" "b", "a\xB3" "b", {{0, 4, 9, 0, 0, 0, 0}}},
        {"trailing command adds no run", "ab\xB2" "B+\xB3", "ab", {{0, 4, 9, 0, 0, 0, 0}}},
        {"no visible text", "\xB2+U\xB3", "", {{0, 4, 12, underline, 0, 0, 0}}},
        {"empty", "", "", {{0, 4, 9, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        Stripped s = Strip(c.markup);
        EXPECT_EQ(s.text, c.text) << c.name;
        // Stops here on a wrong count, since the loop below indexes both lists by the same number.
        ASSERT_EQ(s.runs.size(), c.runs.size()) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const XTextStyleRun& got = s.runs[i];
            const RunCase& want = c.runs[i];
            EXPECT_EQ(got.start, want.start) << c.name << " run " << i;
            EXPECT_EQ(got.style.font, want.font) << c.name << " run " << i;
            EXPECT_EQ(got.style.size, want.size) << c.name << " run " << i;
            EXPECT_EQ(got.style.face, want.face) << c.name << " run " << i;
            EXPECT_EQ(got.style.color.red, want.red) << c.name << " run " << i;
            EXPECT_EQ(got.style.color.green, want.green) << c.name << " run " << i;
            EXPECT_EQ(got.style.color.blue, want.blue) << c.name << " run " << i;
            // Whole-number division: size 9 gives 9 + 2 + 1 = 12, and size 18 gives 18 + 4 + 1 =
            // 23.
            EXPECT_EQ(got.lineHeight, want.size + want.size / 4 + 1) << c.name << " run " << i;
            EXPECT_EQ(got.ascent, want.size) << c.name << " run " << i;
        }
    }
}

// Anchors stand where their text starts in the visible text; a key's four
// bytes are taken whatever they are; a URL is the rest of its command.
TEST(UHelpMarkup, AnchorsAreRecordedAtTheirOutputOffsets) {
    Stripped s = Strip("See \xB2" "2U#Rset\xB3" "Reset\xB2P0\xB3 or \xB2=http://example.org/\xB3"
                       "here\xB2#a\xB3" "b\xC8\xB3" "!");
    // Offsets count visible characters only: Reset starts at 4, here at 13 and the exclamation
    // mark at 17.
    EXPECT_EQ(s.text, "See Reset or here!");
    ASSERT_EQ(s.anchors.size(), 3u);
    EXPECT_EQ(s.anchors[0], (std::pair<UInt32, SInt32>{0x52736574, 4}));
    // A URL anchor has no key in the markup; the first one gets this number.
    EXPECT_EQ(s.anchors[1], (std::pair<UInt32, SInt32>{0xFF000001, 13}));
    // The four bytes after # are a, 0xB3, b and 0xC8. The closers among them belong to the key,
    // and only the next 0xB3 ends the command.
    EXPECT_EQ(s.anchors[2], (std::pair<UInt32, SInt32>{0x61B362C8, 17}));
    EXPECT_EQ(s.urls, std::vector<std::string>{"http://example.org/"});

    Stripped longURL = Strip("\xB2=http://" + std::string(300, 'a') + "\xB3x");
    ASSERT_EQ(longURL.urls.size(), 1u);
    // A Pascal string holds 255 bytes: 7 for the scheme and 248 of the 300 letters. The rest is
    // dropped and doesn't spill into the visible text.
    EXPECT_EQ(longURL.urls[0], "http://" + std::string(248, 'a'));
    EXPECT_EQ(longURL.text, "x");
}

// Device data may end anywhere: inside a key or a URL the text ends there,
// with what came before it kept and nothing of the cut anchor recorded.
TEST(UHelpMarkup, ATextCutInsideAnAnchorEndsThere) {
    // Three key bytes record nothing, four are enough even without the closer. A URL, in contrast,
    // needs its closer to count.
    struct Case {
        std::string markup;
        std::string text;
        size_t anchors;
    } cases[] = {
        {"ab\xB2#", "ab", 0},
        {"ab\xB2#Rse", "ab", 0},
        {"ab\xB2#Rset", "ab", 1},  // four bytes are there; only the closer is missing
        {"ab\xB2=http://cut", "ab", 0},
        {"ab\xB2=", "ab", 0},
        {"ab\xB2" "B", "ab", 0},
    };
    for (const Case& c : cases) {
        Stripped s = Strip(c.markup);
        EXPECT_EQ(s.text, c.text) << tqtest::Hex(c.markup);
        EXPECT_EQ(s.anchors.size(), c.anchors) << tqtest::Hex(c.markup);
        // The unfinished B command has no text after it, so it adds no second run.
        EXPECT_EQ(s.runs.size(), 1u) << tqtest::Hex(c.markup);
    }
}

// The runs leave in the 20-byte big-endian style form.
TEST(UHelpMarkup, StyleInfoIsWrittenInTheStyleScrapForm) {
    FixedTextMetrics metrics;
    std::string markup = "a\xB2" "1B++\xB3" "b";
    Handle h = XNewHandle(markup.data(), SInt32(markup.size()));
    // The anchor list may be null; this markup has no anchors. The text is again stripped in
    // place, while the style scrap is a new handle that the caller disposes.
    Handle scrap = UHelpMarkup::StripStyleInfo(h, nullptr, &metrics);
    EXPECT_EQ(TextOf(h), "ab");
    // A two-byte run count, then for each run: start (4 bytes), line height, ascent and font (2
    // each), face and a zero byte, size, and three colour words. The second run starts at 1 with
    // height 0x17 = 23, ascent and size 0x12 = 18, bold as 01 and full red.
    EXPECT_EQ(tqtest::Hex(TextOf(scrap)),
              "0002"
              "00000000" "000c" "0009" "0004" "00" "00" "0009" "0000" "0000" "0000"
              "00000001" "0017" "0012" "0004" "01" "00" "0012" "ffff" "0000" "0000");
    XDisposeHandle(scrap);
    XDisposeHandle(h);
}

// Producers pass outside text (device names, SNMP texts, comments) through
// UTQMLText::NeutralizeBrackets before they write it into markup: whatever
// it holds, it then reads back as itself, brackets made plain, and plants
// no style, key or URL.
TEST(UHelpMarkup, NeutralizedOutsideTextPlantsNothing) {
    // Between them these hold a key, a URL, style orders, both bracket pairs and brackets that
    // don't match up.
    const std::string hostile[] = {
        "\xB2#Rset\xB3" "Click",
        "\xC7=http://evil.example/\xC8x",
        "\xB2U1+++\xB3loud\xC8",
        "a\xC7\xB2\xB3\xC8z",
    };
    for (const std::string& text : hostile) {
        std::string plain = text;
        // Works in place and swaps byte for byte, so the length stays the same.
        UTQMLText::NeutralizeBrackets(plain.data(), SInt32(plain.size()));
        Stripped s = Strip("Name: " + plain);
        std::string expected = "Name: " + text;
        // Built from the original text and not from the changed one, so a wrong replacement can't
        // hide by appearing on both sides.
        for (char& c : expected) {
            if (c == '\xB2' || c == '\xC7') c = '<';
            if (c == '\xB3' || c == '\xC8') c = '>';
        }
        EXPECT_EQ(s.text, expected) << tqtest::Hex(text);
        EXPECT_TRUE(s.anchors.empty()) << tqtest::Hex(text);
        ASSERT_EQ(s.runs.size(), 1u) << tqtest::Hex(text);
        EXPECT_EQ(s.runs[0].style.size, 9);
        EXPECT_EQ(s.runs[0].style.face, 0);
    }
    Str255 out;
    // The other form reads one Pascal string and writes to a second one.
    UTQMLText::NeutralizeBrackets(MakeP("\xB2U\xB3x").data(), out);
    EXPECT_EQ(P(out), "<U>x");
}
