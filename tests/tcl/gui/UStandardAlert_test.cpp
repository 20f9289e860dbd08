// The GUI's alerts show a box with the texts in force; a recorder takes
// the box's place.
#include "UStandardAlert.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "support/FixedTextMetrics.h"
#include "support/QtTestInput.h"

namespace {

SInt32 sRecordedCode = 0;
void RecordError(SInt32 code) { sRecordedCode = code; }

TEST(GUIAlert, MessageCustomAndErrorAlertsShowTheirTexts) {
    qttest::Source();
    UStandardAlert::SetAlertStrings("Disk"_p, nullptr, "full"_p);
    qttest::AnswerNextAlert("OK");
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 1038), 1);
    EXPECT_EQ(qttest::AnsweredAlertText(), "Disk full");

    UStandardAlert::SetAlertStrings("Map \xD2x\xD3 is locked."_p);
    qttest::AnswerNextAlert(nullptr);
    UStandardAlert::CustomAlert(2);
    EXPECT_EQ(qttest::AnsweredAlertText(), "Map \xE2\x80\x9Cx\xE2\x80\x9D is locked.");

    qttest::AnswerNextAlert("OK");
    UStandardAlert::ErrorAlert(-43);
    EXPECT_EQ(qttest::AnsweredAlertText(), "An error occurred (error code -43).");

    // With a recorder nothing is shown (a box would wait for ever here).
    UStandardAlert::SetErrorRecorder(RecordError);
    UStandardAlert::ErrorAlert(-108);
    UStandardAlert::SetErrorRecorder(nullptr);
    EXPECT_EQ(sRecordedCode, -108);
}

TEST(GUIAlertText, TheFourTextsReplaceTheirMarkersPassByPass) {
    struct Case {
        std::string texts[4];
        const char* orig;
        std::string want;
    } cases[] = {
        {{"A", "B", "C", "D"}, "^0 and ^1, ^2 or ^3", "A and B, C or D"},
        {{"A", "B", "C", "D"}, "no markers ^4 ^", "no markers ^4 ^"},
        {{"A", "B", "C", "D"}, "", ""},
        {{"v^1", "w", "", ""}, "[^0]", "[vw]"},          // ^0 brings in a ^1
        {{"x", "^0", "", ""}, "^1", "^0"},               // but no pass goes back
        {{"^0^0", "", "", ""}, "^0", "^0^0"},            // nor repeats itself
        {{"", "", "", ""}, "^0^1^2^3", ""},
        {{std::string(200, 'a'), "", "", ""}, "^0^0", std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        UStandardAlert::SetAlertStrings(tqtest::MakeP(c.texts[0]).data(), tqtest::MakeP(c.texts[1]).data(),
                                        tqtest::MakeP(c.texts[2]).data(), tqtest::MakeP(c.texts[3]).data());
        Str255 out;
        UStandardAlert::ConvertParamString(tqtest::MakeP(c.orig).data(), out);
        EXPECT_EQ(tqtest::P(out), c.want) << c.orig;
    }
    // The numbered setters change their own text only.
    UStandardAlert::SetAlertStrings("a"_p, "b"_p, "c"_p, "d"_p);
    UStandardAlert::SetAlertString0(-43);
    UStandardAlert::SetAlertString2(2147483647);
    Str255 out;
    UStandardAlert::ConvertParamString("^0 ^1 ^2 ^3"_p, out);
    EXPECT_EQ(tqtest::P(out), "-43 b 2147483647 d");
}

TEST(GUIAlertText, AStringListGivesTheMessageAndTheButtonsByTheirMarks) {
    UStandardAlert::SetAlertStrings("Net.map"_p, "Your edits"_p);
    struct Case {
        SInt16 list;
        const char* message;
        const char* explanation;
        const char* titles[3];
        SInt16 defaultButton, cancelButton;
    } cases[] = {
        {3001, "Save changes to Net.map?", "Your edits will be lost.", {"Save", "Cancel", "Other"}, 1, 2},
        {3002, "Just a message", "", {"OK", "", ""}, 1, 0},
        {3003, "M", "", {"OK", "Cancel", "Keep"}, 2, 3},
        {3005, "Alone", "", {"OK", "", ""}, 1, 0},
        {0, "Net.map", "", {"OK", "", ""}, 1, 0},  // the first text, one OK
    };
    for (const Case& c : cases) {
        UStandardAlert::AlertText text;
        UStandardAlert::GetAlertText(c.list, &text);
        EXPECT_EQ(tqtest::P(text.message), c.message) << c.list;
        EXPECT_EQ(tqtest::P(text.explanation), c.explanation) << c.list;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tqtest::P(text.titles[i]), c.titles[i]) << c.list << " " << i;
        EXPECT_EQ(text.defaultButton, c.defaultButton) << c.list;
        EXPECT_EQ(text.cancelButton, c.cancelButton) << c.list;
    }
    // A list without a message is a programming error.
    UStandardAlert::AlertText text;
    SInt32 code = 0;
    try {
        UStandardAlert::GetAlertText(3004, &text);
    } catch (const XPlatform_Exception& e) {
        code = e.code;
    }
    EXPECT_EQ(code, kErrAssertion);
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()), "inMesg[0] > 0");
}

TEST(GUIAlertText, TextWrapsAfterTheLastBlankBeforeTheCharacterThatReachesTheWidth) {
    // Every character is 7 pixels wide: 7 fit in 50, and the 7th reaches 49.
    FixedTextMetrics metrics;
    const XTextFontMeasures& font = *metrics.Measure(0, 12, 0);
    struct Case {
        std::string text;
        SInt16 width;
        SInt16 lines, widest;
    } cases[] = {
        {"", 50, 1, 0},
        {"abcdefg", 50, 1, 49},
        {"abcdefg", 49, 2, 42},            // the 7th reaches the width
        {"aaa bbb ccc", 50, 2, 49},        // breaks at the blank it reached
        {"aaaa bbbb cc", 50, 2, 49},       // after the last blank before it
        {"aa   bbbbbb", 50, 2, 42},        // the blanks start no line
        {"abcdefghijklmnop", 50, 3, 49},   // no blank: at the character
        {"ab", 5, 2, 7},                   // wider than the width: one a line
        {std::string(150, 'x'), 1000, 2, 994},  // past 100 characters too
    };
    for (const Case& c : cases) {
        SInt16 widest = -1;
        EXPECT_EQ(UStandardAlert::CountLinesOfTextWrapped(tqtest::MakeP(c.text).data(), c.width, &widest, font), c.lines)
            << c.text << " in " << c.width;
        EXPECT_EQ(widest, c.widest) << c.text << " in " << c.width;
    }
    // Lines of size 12 are 16 high, less the leading after the last.
    EXPECT_EQ(UStandardAlert::CalcHeightOfTextWrapped("aaa bbb ccc"_p, 50, 0, 12, &metrics), 31);
    EXPECT_EQ(UStandardAlert::CalcHeightOfTextWrapped("a"_p, 50, 0, 12, &metrics), 15);
}

}  // namespace
