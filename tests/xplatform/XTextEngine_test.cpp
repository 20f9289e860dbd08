#include "XTextEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TestSupport.h"
#include "XGraphics.h"
#include "XPaletteImage.h"
#include "support/FixedTextMetrics.h"

namespace {

// Every character is 7 pixels wide; size 12 lines are 16 high, ascent 12.
constexpr SInt32 kW = FixedTextMetrics::kCharWidth;

struct Engine {
    FixedTextMetrics metrics;
    XTextEngine e;
    Engine(const std::string& text, SInt32 width, Boolean multi = FALSE, SInt16 size = 12)
        : e(&metrics, Rect(width), Rect(width), Style(size), multi) {
        e.SetText(text.data(), SInt32(text.size()));
    }
    static const LongRect* Rect(SInt32 width) {
        static LongRect r;
        r = LongRect{0, 0, 400, width};
        return &r;
    }
    static const XTextStyle* Style(SInt16 size) {
        static XTextStyle s;
        s = XTextStyle();
        s.size = size;
        return &s;
    }
    std::string Text() const { return std::string(*e.GetTextHandle(), size_t(e.GetLength())); }
    std::vector<SInt32> Starts() const {
        std::vector<SInt32> s;
        for (SInt32 i = 0; i < e.GetLineCount(); ++i) s.push_back(e.GetLineStart(i));
        return s;
    }
    void Type(const std::string& keys) {
        for (char c : keys) e.Key(UInt8(c));
    }
    std::pair<SInt32, SInt32> Sel() const {
        SInt32 s, t;
        e.GetSelection(&s, &t);
        return {s, t};
    }
};

XTextStyle StyleOf(SInt16 size, SInt16 face = 0, SInt16 font = 0) {
    XTextStyle s;
    s.size = size;
    s.face = face;
    s.font = font;
    return s;
}

// ---------------------------------------------------------------- Lines

TEST(XTextEngine, BreaksLinesAtCRSpacesAndLongWords) {
    struct Case {
        const char* text;
        SInt32 width;
        std::vector<SInt32> starts;
    };
    const Case cases[] = {
        {"a\rbb\r", 1000, {0, 2}},
        {"", 1000, {0}},
        {"\r", 1000, {0}},
        {"\r\r", 1000, {0, 1}},
        // "aaa bbb " is 56 wide with its hanging space; "c" does not fit.
        {"aaa bbb ccc", 8 * kW, {0, 8}},
        // A word longer than the line breaks after the last character that fits.
        {"abcdefghij", 4 * kW, {0, 4, 8}},
        {"ab abcdefghij", 4 * kW, {0, 3, 7, 11}},
        // Spaces hang past the edge rather than start a line.
        {"ab      cd", 2 * kW, {0, 8}},
        // One character wider than the line still makes a line.
        {"ab", 3, {0, 1}},
        // A huge destination does not wrap.
        {"aaaa bbbb cccc dddd", 20000, {0}},
    };
    for (const Case& c : cases) {
        Engine t(c.text, c.width);
        EXPECT_EQ(t.Starts(), c.starts) << '"' << c.text << "\" at " << c.width;
    }
}

TEST(XTextEngine, FinalCRLeavesAnUncountedLineThatTheEndOffsetLiesOn) {
    Engine t("a\rbb\r", 1000);
    EXPECT_EQ(t.e.GetLineCount(), 2);
    EXPECT_EQ(t.e.FindLine(0), 0);
    EXPECT_EQ(t.e.FindLine(1), 0);  // before the CR
    EXPECT_EQ(t.e.FindLine(2), 1);
    EXPECT_EQ(t.e.FindLine(5), 2);  // the line after the final CR
    LongPt p;
    t.e.GetPoint(5, &p);
    EXPECT_EQ(p.h, 0);
    EXPECT_EQ(p.v, 2 * 16 + 12);
    // A click below the text reaches that line.
    LongPt below = {200, 200};
    EXPECT_EQ(t.e.GetOffset(&below), 5);

    Engine u("a\rbb", 1000);
    EXPECT_EQ(u.e.FindLine(4), 1);
    EXPECT_EQ(u.e.GetOffset(&below), 4);
}

TEST(XTextEngine, HeightsCountLinesFromOne) {
    Engine t("a\rbb\rccc", 1000);
    struct Case {
        SInt32 start, end, height;
    };
    const Case cases[] = {
        {0, 1, 16}, {1, 1, 16}, {0, 2, 32}, {2, 3, 32}, {0, 32767, 48}, {3, 3, 16}, {0, 0, 0}, {3, 2, 0}, {4, 9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(t.e.GetHeight(c.start, c.end), c.height) << c.start << ".." << c.end;

    // Spacing: the pane raises every line.
    t.e.SetLineHeight(24, 20);
    EXPECT_EQ(t.e.GetHeight(0, 32767), 72);
    LongPt p;
    t.e.GetPoint(2, &p);
    EXPECT_EQ(p.v, 24 + 20);
    // A change of size gives the font's own height back.
    XTextStyle big = StyleOf(24);
    t.e.SetStyle(XTextEngine::kModeSize, &big);
    EXPECT_EQ(t.e.GetHeight(1, 1), 31);
}

TEST(XTextEngine, MultiStyleLinesAreAsHighAsTheirTallestRun) {
    Engine t("ab\rcd\ref", 1000, TRUE);
    t.e.SetSelection(4, 5);  // the "d"
    XTextStyle big = StyleOf(24);
    t.e.SetStyle(XTextEngine::kModeSize, &big);
    EXPECT_EQ(t.e.GetLineHeight(0), 16);
    EXPECT_EQ(t.e.GetLineHeight(1), 31);
    EXPECT_EQ(t.e.GetLineAscent(1), 24);
    EXPECT_EQ(t.e.GetLineHeight(2), 16);
    EXPECT_EQ(t.e.GetHeight(0, 32767), 63);
    LongPt p;
    t.e.GetPoint(7, &p);
    EXPECT_EQ(p.v, 16 + 31 + 12);
}

// Editing re-breaks only near the change; the result must equal a fresh
// layout of the same text and styles, whatever the edits.
TEST(XTextEngine, EditedLayoutEqualsAFreshLayout) {
    std::mt19937 rng(95);
    for (Boolean multi : {FALSE, TRUE}) {
        std::string base;
        for (int i = 0; i < 60; ++i) base += (i % 9 == 8) ? "longerwordthanaline\r" : "word an ";
        Engine t(base, 10 * kW, multi);
        for (int step = 0; step < 400; ++step) {
            SInt32 len = t.e.GetLength();
            SInt32 a = SInt32(rng() % UInt32(len + 1));
            SInt32 b = std::min(len, a + SInt32(rng() % 4));
            t.e.SetSelection(a, b);
            switch (rng() % 6) {
                case 0: t.e.Key(' '); break;
                case 1: t.e.Key(13); break;
                case 2: t.e.Key(8); break;
                case 3: t.e.Key(127); break;
                case 4:
                    if (multi) {
                        XTextStyle s = StyleOf(SInt16(8 + rng() % 20));
                        t.e.SetStyle(XTextEngine::kModeSize, &s);
                    }
                    break;
                default: t.e.Key(UInt8('a' + rng() % 3)); break;
            }
            Engine fresh(t.Text(), 10 * kW, multi);
            fresh.e.SetStyleRuns(0, fresh.e.GetLength(), t.e.GetStyleRuns(0, t.e.GetLength()));
            ASSERT_EQ(t.Starts(), fresh.Starts()) << "multi " << int(multi) << " step " << step;
            for (SInt32 l = 0; l <= t.e.GetLineCount(); ++l)
                ASSERT_EQ(t.e.GetHeight(0, l), fresh.e.GetHeight(0, l)) << "line " << l << " step " << step;
        }
    }
}

TEST(XTextEngine, AKeystrokeRedrawsOnlyTheLinesItChanged) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "some words on a line\r";
    Engine t(text, 1000);
    LongRect r;
    t.e.TakeChangedArea(&r);
    t.e.SetSelection(0, 0);
    t.e.TakeChangedArea(&r);
    t.e.Key('x');
    t.e.TakeChangedArea(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_LE(r.bottom, 32);  // the typed line (and the one after, at most)
    // A CR moves every line below.
    t.e.Key(13);
    t.e.TakeChangedArea(&r);
    EXPECT_GE(r.bottom, 400);
    t.e.TakeChangedArea(&r);
    EXPECT_GE(r.top, r.bottom);
}

// ---------------------------------------------------------------- Points

TEST(XTextEngine, PointsAndOffsetsRoundTripInEveryJustification) {
    const std::string text = "one two three four five\rsix\r\rseven eight nine";
    for (SInt16 just : {XTextEngine::kJustLeft, XTextEngine::kJustCentre, XTextEngine::kJustRight})
    for (Boolean multi : {FALSE, TRUE}) {
        Engine t(text, 12 * kW, multi);
        t.e.SetJustification(just);
        if (multi) {
            // Lines of different heights: "three" large, "six" small.
            XTextStyle big = StyleOf(30), small = StyleOf(6);
            t.e.SetSelection(8, 13);
            t.e.SetStyle(XTextEngine::kModeSize, &big);
            t.e.SetSelection(24, 27);
            t.e.SetStyle(XTextEngine::kModeSize, &small);
        }
        for (SInt32 o = 0; o <= t.e.GetLength(); ++o) {
            LongPt p;
            t.e.GetPoint(o, &p);
            EXPECT_EQ(t.e.GetOffset(&p), o) << "offset " << o << " just " << just << " multi " << int(multi);
        }
    }
}

TEST(XTextEngine, JustificationPlacesTheLineInItsWidth) {
    struct Case {
        SInt16 just;
        SInt32 left;
    };
    // "ab " + CR in 10 characters' width: 2 characters show.
    for (const Case& c : {Case{XTextEngine::kJustLeft, 0}, Case{XTextEngine::kJustCentre, 4 * kW},
                          Case{XTextEngine::kJustRight, 8 * kW}}) {
        Engine t("ab \rx", 10 * kW);
        t.e.SetJustification(c.just);
        LongPt p;
        t.e.GetPoint(0, &p);
        EXPECT_EQ(p.h, c.left) << c.just;
        t.e.GetPoint(1, &p);
        EXPECT_EQ(p.h, c.left + kW) << c.just;
    }
}

TEST(XTextEngine, ClicksPastALineEndStopBeforeItsBreak) {
    Engine t("abc\rdef ghi", 5 * kW);  // lines "abc\r", "def ", "ghi"
    ASSERT_EQ(t.Starts(), (std::vector<SInt32>{0, 4, 8}));
    struct Case {
        SInt32 h, v, offset;
    };
    const Case cases[] = {
        {-50, 5, 0},    // left of the text
        {kW / 2 + 1, 5, 1},
        {900, 5, 3},    // before the CR
        {900, 20, 7},   // before the hanging space
        {900, 40, 11},  // the text's end
        {10, -30, 1},   // above the text: the first line
        {10, 900, 9},   // below: the last line
        {-2147483647 - 1, -2147483647 - 1, 0},
        {2147483647, 2147483647, 11},
    };
    for (const Case& c : cases) {
        LongPt p = {c.v, c.h};
        EXPECT_EQ(t.e.GetOffset(&p), c.offset) << c.h << "," << c.v;
    }
    // The destination moves with scrolling; offsets move with it.
    t.e.Scroll(-7, -16);
    LongPt p = {5, 0};
    EXPECT_EQ(t.e.GetOffset(&p), 5);
}

// ---------------------------------------------------------------- Keys

TEST(XTextEngine, KeysEditAroundTheSelection) {
    struct Case {
        const char* text;
        SInt32 selStart, selEnd;
        std::string keys;
        const char* result;
        SInt32 caret;
    };
    const Case cases[] = {
        {"abc", 3, 3, "de", "abcde", 5},
        {"abc", 1, 2, "X", "aXc", 2},
        {"abc", 0, 3, "\r", "\r", 1},
        {"abc", 1, 1, "\t", "a\tbc", 2},
        {"abc", 0, 0, "\x08", "abc", 0},    // backspace at 0 does nothing
        {"abc", 2, 2, "\x08", "ac", 1},
        {"abc", 0, 2, "\x08", "c", 0},
        {"abc", 3, 3, "\x7F", "abc", 3},    // forward delete at the end does nothing
        {"abc", 1, 1, "\x7F", "ac", 1},
        {"abc", 1, 3, "\x7F", "a", 1},
        {"abc", 1, 1, "\x1C\x1C\x1C", "abc", 0},  // left stops at 0
        {"abc", 1, 1, "\x1D\x1D\x1D", "abc", 3},  // right stops at the end
        {"abc", 1, 2, "\x1C", "abc", 1},  // left from a selection: its start
        {"abc", 1, 2, "\x1D", "abc", 2},  // right: its end
        {"abc", 1, 1, "\x01\x1B\x03", "abc", 1},  // other control characters do nothing
        {"abc", 3, 3, "\x8E", "abc\x8E", 4},      // Mac Roman bytes type as themselves
    };
    for (const Case& c : cases) {
        Engine t(c.text, 1000);
        t.e.SetSelection(c.selStart, c.selEnd);
        t.Type(c.keys);
        EXPECT_EQ(t.Text(), c.result) << c.text << " keys " << c.keys.size();
        EXPECT_EQ(t.Sel(), std::make_pair(c.caret, c.caret)) << c.text;
    }
}

TEST(XTextEngine, UpAndDownKeepTheColumn) {
    Engine t("abcdef\rab\rabcdef", 1000);
    t.e.SetSelection(5, 5);
    t.e.Key(XTextEngine::kKeyDown);  // line "ab" is shorter: its end
    EXPECT_EQ(t.Sel().first, 9);
    t.e.Key(XTextEngine::kKeyDown);  // the column comes back
    EXPECT_EQ(t.Sel().first, 15);
    t.e.Key(XTextEngine::kKeyDown);  // from the last line: the end
    EXPECT_EQ(t.Sel().first, 16);
    t.e.Key(XTextEngine::kKeyUp);
    EXPECT_EQ(t.Sel().first, 9);
    t.e.Key(XTextEngine::kKeyUp);
    t.e.Key(XTextEngine::kKeyUp);  // from the first line: the start
    EXPECT_EQ(t.Sel().first, 0);
}

TEST(XTextEngine, RefusesTextPastItsLimitUnchanged) {
    std::string full(XTextEngine::kMaxLength, 'x');
    Engine t(full, 1000);
    EXPECT_XTHROW(t.e.Key('y'), -50);
    EXPECT_EQ(t.e.GetLength(), XTextEngine::kMaxLength);
    EXPECT_EQ(t.Sel().first, XTextEngine::kMaxLength);
    t.e.SetSelection(0, 2);
    XTextEngine::SetScrap("abc", 3, nullptr);
    EXPECT_XTHROW(t.e.Paste(), -50);
    EXPECT_EQ(t.Text(), full);
    // Replacing a selection at least as long goes in.
    t.e.SetSelection(0, 3);
    t.e.Paste();
    EXPECT_EQ(t.Text().substr(0, 4), "abcx");
    t.e.Key(8);
    EXPECT_EQ(t.e.GetLength(), XTextEngine::kMaxLength - 1);
    std::string over(XTextEngine::kMaxLength + 1, 'x');
    EXPECT_XTHROW(t.e.SetText(over.data(), SInt32(over.size())), -50);
}

TEST(XTextEngine, ScrapCarriesTextAndRunsBetweenEngines) {
    Engine from("plain BOLD plain", 1000, TRUE);
    from.e.SetSelection(6, 10);
    XTextStyle heavy = StyleOf(12, bold);
    from.e.SetStyle(XTextEngine::kModeFace, &heavy);
    from.e.SetSelection(5, 12);
    from.e.Copy();
    EXPECT_EQ(std::string(XTextEngine::GetScrapText().begin(), XTextEngine::GetScrapText().end()), " BOLD p");
    ASSERT_EQ(XTextEngine::GetScrapRuns().size(), 3u);
    EXPECT_EQ(XTextEngine::GetScrapRuns()[1].start, 1);
    EXPECT_EQ(XTextEngine::GetScrapRuns()[2].start, 5);

    from.e.Cut();
    EXPECT_EQ(from.Text(), "plainlain");
    Engine to("[]", 1000, TRUE);
    to.e.SetSelection(1, 1);
    to.e.Paste();
    EXPECT_EQ(to.Text(), "[ BOLD p]");
    EXPECT_EQ(to.Sel(), std::make_pair(SInt32(8), SInt32(8)));
    const SInt16 faces[] = {0, 0, bold, bold, bold, bold, 0, 0, 0};
    for (SInt32 i = 0; i < 9; ++i) {
        XTextStyle s;
        to.e.GetStyleAt(i, &s);
        EXPECT_EQ(s.face, faces[i]) << i;
    }

    // A single-style engine takes the text only.
    Engine single("", 1000);
    single.e.Paste();
    EXPECT_EQ(single.Text(), " BOLD p");
    XTextEngine::ClearScrap();
}

// ---------------------------------------------------------------- Mouse

TEST(XTextEngine, WordCharactersAreMacRomanLettersAndDigits) {
    for (UInt8 c : {UInt8('a'), UInt8('Z'), UInt8('0'), UInt8(0x8E), UInt8(0x80), UInt8(0x9F), UInt8(0xA7),
                    UInt8(0xAE), UInt8(0xCE), UInt8(0xF5)})
        EXPECT_TRUE(XTextEngine::IsWordChar(c)) << int(c);
    for (UInt8 c : {UInt8(' '), UInt8('-'), UInt8('.'), UInt8(13), UInt8(0xA5), UInt8(0xD0), UInt8(0xCA),
                    UInt8(0xF6), UInt8(0xFF), UInt8(0xA9)})
        EXPECT_FALSE(XTextEngine::IsWordChar(c)) << int(c);
}

TEST(XTextEngine, DoubleClickSelectsAWordAndDraggingExtendsByWords) {
    Engine t("caf\x8E au lait, 42x!", 1000);  // "café au lait, 42x!"
    auto at = [](SInt32 offset) { return LongPt{5, offset * kW + 1}; };
    struct Case {
        SInt32 click, start, end;
    };
    // A click on a word character takes its word; on another character,
    // the word just before it, else that character alone.
    const Case cases[] = {{1, 0, 4},     {3, 0, 4},     {4, 0, 4},     {12, 8, 12},
                          {13, 13, 14}, {15, 14, 17}, {17, 14, 17}, {18, 18, 18}};
    for (const Case& c : cases) {
        LongPt p = at(c.click);
        t.e.Click(&p, FALSE, TRUE);
        EXPECT_EQ(t.Sel(), std::make_pair(c.start, c.end)) << "click at " << c.click;
    }
    LongPt p = at(6);
    t.e.Click(&p, FALSE, TRUE);  // "au"
    LongPt q = at(9);
    t.e.TrackClick(&q);  // into "lait"
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(5), SInt32(12)));
    q = at(1);
    t.e.TrackClick(&q);  // back over "café"
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(0), SInt32(7)));
}

TEST(XTextEngine, ClickPlacesTheCaretAndShiftClickExtendsFromTheFarEnd) {
    Engine t("0123456789abcdef", 1000);
    auto at = [](SInt32 offset) { return LongPt{5, offset * kW + 1}; };
    LongPt p = at(4);
    t.e.Click(&p, FALSE, FALSE);
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(4), SInt32(4)));
    LongPt d = at(9);
    t.e.TrackClick(&d);
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(4), SInt32(9)));
    d = at(2);
    t.e.TrackClick(&d);  // back past the anchor
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(2), SInt32(4)));

    t.e.SetSelection(5, 8);
    p = at(12);
    t.e.Click(&p, TRUE, FALSE);
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(5), SInt32(12)));
    p = at(1);
    t.e.Click(&p, TRUE, FALSE);
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(1), SInt32(12)));
}

TEST(XTextEngine, CaretBlinksOnlyWhenActiveWithAnEmptySelection) {
    Engine t("abc", 1000);
    EXPECT_FALSE(t.e.Idle());  // inactive
    t.e.Activate();
    Boolean before = t.e.IsCaretOn();
    EXPECT_TRUE(t.e.Idle());
    EXPECT_NE(t.e.IsCaretOn(), before);
    LongRect r;
    t.e.GetCaretRect(&r);
    EXPECT_EQ(r.left, 3 * kW - 1);
    EXPECT_EQ(r.right, 3 * kW);
    EXPECT_EQ(r.bottom - r.top, 16);
    t.e.SetSelection(0, 2);
    EXPECT_FALSE(t.e.Idle());
    // A move of the caret shows it at once.
    t.e.SetSelection(1, 1);
    EXPECT_TRUE(t.e.IsCaretOn());
}

// ---------------------------------------------------------------- Styles

TEST(XTextEngine, StylesSetOnASelectionSplitAndMergeRuns) {
    Engine t("abcdefgh", 1000, TRUE);
    t.e.SetSelection(2, 5);
    XTextStyle s = StyleOf(18, 0, 2);
    s.color = RGBColor{0xFFFF, 0, 0};
    t.e.SetStyle(XTextEngine::kModeFont | XTextEngine::kModeColor, &s);
    std::vector<XTextStyleRun> runs = t.e.GetStyleRuns(0, 8);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].start, 2);
    EXPECT_EQ(runs[1].style.font, 2);
    EXPECT_EQ(runs[1].style.size, 12);  // size was not asked for
    EXPECT_EQ(runs[1].style.color.red, 0xFFFF);
    EXPECT_EQ(runs[1].lineHeight, 16);
    EXPECT_EQ(runs[2].start, 5);

    // A range's runs, from its start.
    runs = t.e.GetStyleRuns(3, 7);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[1].start, 2);

    // The style of the rest again: one run.
    t.e.SetSelection(0, 8);
    XTextStyle plain;
    t.e.GetStyleAt(0, &plain);
    t.e.SetStyle(XTextEngine::kModeAll, &plain);
    EXPECT_EQ(t.e.GetStyleRuns(0, 8).size(), 1u);
}

TEST(XTextEngine, ContinuousStyleReportsWhatTheSelectionShares) {
    Engine t("aaaBBBccc", 1000, TRUE);
    t.e.SetSelection(3, 6);
    XTextStyle s = StyleOf(20, bold);
    t.e.SetStyle(XTextEngine::kModeSize | XTextEngine::kModeFace, &s);

    SInt16 mode = XTextEngine::kModeAll;
    XTextStyle got;
    t.e.SetSelection(0, 9);
    EXPECT_FALSE(t.e.GetContinuousStyle(&mode, &got));
    EXPECT_EQ(mode, XTextEngine::kModeFont | XTextEngine::kModeColor);
    EXPECT_EQ(got.size, 12);

    mode = XTextEngine::kModeFace | XTextEngine::kModeSize;
    t.e.SetSelection(3, 6);
    EXPECT_TRUE(t.e.GetContinuousStyle(&mode, &got));
    EXPECT_EQ(got.size, 20);
    EXPECT_EQ(got.face, bold);

    // A caret: the style typing would take (the character before).
    mode = XTextEngine::kModeAll;
    t.e.SetSelection(6, 6);
    EXPECT_TRUE(t.e.GetContinuousStyle(&mode, &got));
    EXPECT_EQ(got.size, 20);
}

TEST(XTextEngine, ToggledFaceBitsComeOffWhenTheWholeSelectionHasThem) {
    for (Boolean multi : {FALSE, TRUE}) {
        Engine t("abcdef", 1000, multi);
        XTextStyle b = StyleOf(12, bold);
        const SInt16 toggle = XTextEngine::kModeFace | XTextEngine::kModeToggleFace;
        t.e.SetSelection(0, 3);
        t.e.SetStyle(toggle, &b);
        XTextStyle got;
        t.e.GetStyleAt(1, &got);
        EXPECT_EQ(got.face, bold) << int(multi);
        if (multi) {
            // Half of it bold: the toggle sets bold on all of it.
            t.e.SetSelection(0, 6);
            t.e.SetStyle(toggle, &b);
            t.e.GetStyleAt(5, &got);
            EXPECT_EQ(got.face, bold);
        }
        t.e.SetStyle(toggle, &b);
        t.e.GetStyleAt(1, &got);
        EXPECT_EQ(got.face, 0) << int(multi);
        // Italic added to bold keeps both; face 0 sets plain.
        t.e.SetStyle(toggle, &b);
        XTextStyle i = StyleOf(12, italic);
        t.e.SetStyle(toggle, &i);
        t.e.GetStyleAt(1, &got);
        EXPECT_EQ(got.face, bold | italic);
        XTextStyle none = StyleOf(12, 0);
        t.e.SetStyle(toggle, &none);
        t.e.GetStyleAt(1, &got);
        EXPECT_EQ(got.face, 0);
    }
}

TEST(XTextEngine, SingleStyleAppliesToTheWholeText) {
    Engine t("abc def", 1000);
    t.e.SetSelection(0, 1);
    XTextStyle s = StyleOf(24, italic, 4);
    t.e.SetStyle(XTextEngine::kModeAll, &s);
    XTextStyle got;
    t.e.GetStyleAt(6, &got);
    EXPECT_EQ(got, s);
    EXPECT_EQ(t.e.GetLineHeight(0), 31);
    t.e.SetStyleRuns(0, 7, {XTextStyleRun{0, 0, 0, StyleOf(9)}, XTextStyleRun{3, 0, 0, StyleOf(30)}});
    t.e.GetStyleAt(6, &got);
    EXPECT_EQ(got.size, 9);
    EXPECT_EQ(t.e.GetStyleRuns(0, 7).size(), 1u);
}

TEST(XTextEngine, TypingTakesTheStyleBeforeTheCaretOrOneSetThere) {
    Engine t("ab", 1000, TRUE);
    t.e.SetSelection(1, 2);
    XTextStyle big = StyleOf(20);
    t.e.SetStyle(XTextEngine::kModeSize, &big);
    t.e.SetSelection(2, 2);
    t.e.Key('c');  // after the big "b"
    XTextStyle got;
    t.e.GetStyleAt(2, &got);
    EXPECT_EQ(got.size, 20);

    XTextStyle small = StyleOf(9);
    t.e.SetStyle(XTextEngine::kModeSize, &small);  // at the caret: waits
    EXPECT_EQ(t.e.GetStyleRuns(0, 3).size(), 2u);
    t.e.Key('d');
    t.e.Key('e');
    t.e.GetStyleAt(3, &got);
    EXPECT_EQ(got.size, 9);
    t.e.GetStyleAt(4, &got);
    EXPECT_EQ(got.size, 9);

    // A waiting style is forgotten when the caret moves.
    t.e.SetStyle(XTextEngine::kModeSize, &big);
    t.e.SetSelection(0, 0);
    t.e.SetSelection(5, 5);
    t.e.Key('f');
    t.e.GetStyleAt(5, &got);
    EXPECT_EQ(got.size, 9);
}

TEST(XTextEngine, InsertWithRunsAndSetStyleRunsKeepEachCharactersStyle) {
    Engine t("[]", 1000, TRUE);
    t.e.SetSelection(1, 1);
    std::vector<XTextStyleRun> runs = {XTextStyleRun{0, 0, 0, StyleOf(10)}, XTextStyleRun{2, 0, 0, StyleOf(20)},
                                       XTextStyleRun{3, 0, 0, StyleOf(30)}};
    t.e.InsertWithRuns("abcd", 4, runs);
    EXPECT_EQ(t.Text(), "[abcd]");
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(5), SInt32(5)));
    const SInt16 sizes[] = {12, 10, 10, 20, 30, 12};
    for (SInt32 i = 0; i < 6; ++i) {
        XTextStyle got;
        t.e.GetStyleAt(i, &got);
        EXPECT_EQ(got.size, sizes[i]) << i;
    }
    EXPECT_EQ(t.e.GetLineHeight(0), 38);  // size 30: 30 + 7 + 1

    // The runs of a range, applied to another range of the same length.
    std::vector<XTextStyleRun> middle = t.e.GetStyleRuns(1, 5);
    Engine u("wxyz!", 1000, TRUE);
    u.e.SetStyleRuns(0, 4, middle);
    EXPECT_EQ(u.e.GetStyleRuns(0, 5).size(), 4u);
    XTextStyle got;
    u.e.GetStyleAt(4, &got);
    EXPECT_EQ(got.size, 12);  // past the range: unchanged
    u.e.GetStyleAt(3, &got);
    EXPECT_EQ(got.size, 30);

    // Plain Insert takes the insertion style.
    t.e.SetSelection(3, 3);
    t.e.Insert("--", 2);
    t.e.GetStyleAt(3, &got);
    EXPECT_EQ(got.size, 10);
    EXPECT_EQ(t.Sel(), std::make_pair(SInt32(5), SInt32(5)));
}

// ---------------------------------------------------------------- Drawing

// The daemon's surface (palette pixels): where the highlight, the caret
// and the background land.
struct DrawProbe {
    XGraphics g{100, 100};
    DrawProbe() {
        RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
        g.AddBackgroundColor(white);
    }
    // The colour at x, y as 8-bit components packed 0xRRGGBB.
    int At(int x, int y) {
        const tqgd::gdImage* im = g.GetImage();
        int i = im->pixels[y * im->sx + x];
        return (im->red[i] << 16) | (im->green[i] << 8) | im->blue[i];
    }
};

TEST(XTextEngine, DrawsHighlightAndCaretWhenActiveAndOnlyInsideTheView) {
    FixedTextMetrics metrics;
    LongRect dest = {0, 0, 100, 70}, view = {0, 0, 40, 70};  // two lines show
    XTextStyle style;
    XTextEngine e(&metrics, &dest, &view, &style, FALSE);
    e.SetText("abc\rdefgh\rxyz", 13);
    e.SetSelection(5, 13);  // "fgh" CR and all of "xyz"
    const int kWhiteRGB = 0xFFFFFF;
    LongRect all = {0, 0, 100, 100};
    {
        DrawProbe p;
        e.Draw(&p.g, &all);  // inactive
        EXPECT_EQ(p.At(60, 20), kWhiteRGB);
    }
    e.Activate();
    {
        DrawProbe p;
        e.Draw(&p.g, &all);
        int hilite = p.At(60, 20);  // right of "defgh": the selection runs to the line's end
        EXPECT_NE(hilite, kWhiteRGB);
        EXPECT_EQ(p.At(5, 20), kWhiteRGB);  // "d", not selected
        EXPECT_EQ(p.At(60, 5), kWhiteRGB);  // line 0
        EXPECT_EQ(p.At(60, 45), kWhiteRGB);  // "xyz" is outside the view
    }
    e.SetSelection(2, 2);
    {
        DrawProbe p;
        e.Draw(&p.g, &all);
        EXPECT_EQ(p.At(2 * kW - 1, 8), 0x000000);  // the caret left of "c"
    }
    e.Deactivate();
    {
        DrawProbe p;
        e.Draw(&p.g, &all);
        EXPECT_EQ(p.At(2 * kW - 1, 8), kWhiteRGB);
    }
    e.Activate();
    // The background the engine erases with, inside the area only.
    RGBColor grey = {0x8080, 0x8080, 0x8080};
    e.SetBackground(&grey);
    {
        DrawProbe p;
        LongRect area = {16, 0, 32, 70};
        e.Draw(&p.g, &area);
        EXPECT_EQ(p.At(65, 20), 0x808080);
        EXPECT_EQ(p.At(65, 5), kWhiteRGB);
        EXPECT_EQ(p.At(80, 20), kWhiteRGB);  // right of the view
    }
    // Below the last line too, where deleted lines were.
    e.SetText("abc", 3);
    {
        DrawProbe p;
        e.Draw(&p.g, &all);
        EXPECT_EQ(p.At(65, 30), 0x808080);
        EXPECT_EQ(p.At(65, 45), kWhiteRGB);  // below the view
    }
}

}  // namespace
