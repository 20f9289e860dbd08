// The GUI's alerts: the alert window of template 10 with the texts in
// force, answered by keys and clicks; a recorder or an answerer takes the
// window's place.
#include "UStandardAlert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CControl.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CPlainDialog.h"
#include "CStaticText.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/FixedTextMetrics.h"
#include "support/FunctionChore.h"
#include "support/Goldens.h"
#include "support/QtTestInput.h"

namespace {

SInt32 sRecordedCode = 0;
void RecordError(SInt32 code) { sRecordedCode = code; }

// A running program: alerts need its modal loop.
class GUIAlert : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQal"));
    }
    void TearDown() override { CObject::ForgetCObject(&app); }
    CApplication* app = nullptr;
};

TEST_F(GUIAlert, MessageCustomAndErrorAlertsShowTheirTexts) {
    // A list the program does not hold shows the texts in force.
    UStandardAlert::SetAlertStrings("Disk"_p, nullptr, "full"_p);
    qttest::AnswerNextAlert(1);
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 1038), 1);
    EXPECT_EQ(qttest::AnsweredAlertText(), "Disk full");

    UStandardAlert::SetAlertStrings("Map \xD2x\xD3 is locked."_p);
    qttest::AnswerNextAlertByKey(qttest::kKeyEscape);
    UStandardAlert::CustomAlert(2);
    EXPECT_EQ(qttest::AnsweredAlertText(), "Map \xE2\x80\x9Cx\xE2\x80\x9D is locked.");

    // The error list says the code, and explains with the code's '!Err'
    // text, or with the general one (number 0) for a code without one.
    qttest::AnswerNextAlert(1);
    UStandardAlert::ErrorAlert(-43);
    EXPECT_EQ(qttest::AnsweredAlertTexts(),
              (std::vector<std::string>{"An error occurred (error code -43).", "The file could not be found."}));
    qttest::AnswerNextAlert(1);
    UStandardAlert::ErrorAlert(-50);
    EXPECT_EQ(qttest::AnsweredAlertTexts(),
              (std::vector<std::string>{"An error occurred (error code -50).", "Something did not work out"}));

    // With a recorder nothing is shown (an alert would wait for ever here).
    UStandardAlert::SetErrorRecorder(RecordError);
    UStandardAlert::ErrorAlert(-108);
    UStandardAlert::SetErrorRecorder(nullptr);
    EXPECT_EQ(sRecordedCode, -108);
}

// Return and Enter press the default button, Escape and "." the cancel
// button, a click any button; a one-button alert takes Escape too. The
// answer is the button's place, whichever is the default.
TEST_F(GUIAlert, KeysPressTheDefaultAndCancelButtonsAndAClickAnyButton) {
    UStandardAlert::SetAlertStrings("Net.map"_p, "Your edits"_p);
    struct Case {
        SInt16 list;
        SInt16 item;  // 0: the key
        SInt32 key;
        SInt16 answer;
    } cases[] = {
        {3001, 0, qttest::kKeyReturn, 1}, {3001, 0, qttest::kKeyEnter, 1}, {3001, 0, qttest::kKeyEscape, 2},
        {3001, 0, qttest::kKeyPeriod, 2}, {3001, 3, 0, 3},                 {3001, 2, 0, 2},
        // Default 2 and cancel 3.
        {3003, 0, qttest::kKeyReturn, 2}, {3003, 0, qttest::kKeyEscape, 3}, {3003, 1, 0, 1},
        {3005, 0, qttest::kKeyEscape, 1},
    };
    for (const Case& c : cases) {
        if (c.item)
            qttest::AnswerNextAlert(c.item);
        else
            qttest::AnswerNextAlertByKey(c.key);
        EXPECT_EQ(UStandardAlert::ChoicesAlert(2, c.list), c.answer) << c.list << " item " << c.item << " key " << c.key;
    }
    EXPECT_EQ(qttest::AnsweredAlertText(), "Alone");
    // Only the first button confirms.
    for (SInt16 item : {1, 2, 3}) {
        qttest::AnswerNextAlert(item);
        EXPECT_EQ(UStandardAlert::ConfirmAlert(1, 3001), item == 1) << item;
    }
    EXPECT_EQ(qttest::AnsweredAlertText(), "Save changes to Net.map?");
    EXPECT_FALSE(qttest::IsAlertShown());
}

// A caution alert with three buttons, as the alert window draws it: the
// caution icon, the message and the explanation, Save with the default
// ring, Cancel and Other. The icon and the texts are checked to be drawn
// at all, so a golden written from an empty window shows.
TEST_F(GUIAlert, ACautionAlertWithThreeButtonsMatchesItsGoldenPicture) {
    UStandardAlert::SetAlertStrings("Net.map"_p, "Your edits"_p);
    tqtest::TempDir dir;
    std::unique_ptr<XQtPort> drawn;
    // Idle goes on while the alert waits: the picture is taken there.
    auto* chore = New<FunctionChore>(&FunctionChore::IFunctionChore, std::function<void()>([&] {
        if (drawn || !qttest::IsAlertShown()) return;
        for (XCanvasWindow* w : XCanvasWindow::AllWindows())
            if (w->IsVisible() && w->GetWindowClass() == kMovableModalWindowClass) {
                ASSERT_TRUE(XQtGraphics::PortOf(w->GetPort())->WritePNG(dir.File("alert.png")));
                drawn.reset(XQtPort::NewFromFile(dir.File("alert.png").c_str()));
                break;
            }
        qttest::AnswerShownAlert(1);
    }));
    app->AssignIdleChore(chore);
    EXPECT_TRUE(UStandardAlert::ConfirmAlert(2, 3001));
    app->CancelIdleChore(chore);
    CObject::ForgetCObject(&chore);
    ASSERT_TRUE(drawn);

    UStandardAlert::AlertText text;
    UStandardAlert::GetAlertText(3001, &text);
    UStandardAlert::AlertLayout layout;
    UStandardAlert::LayoutAlertWindow(2, text, 420, CEditText::GetTextMetrics(), &layout);
    ASSERT_EQ(drawn->GetWidth(), 420);
    ASSERT_EQ(drawn->GetHeight(), layout.height);
    auto differsFromTheBackground = [&](const Rect& area) {
        RGBColor background;
        drawn->GetCPixel(2, 2, &background);
        int different = 0;
        for (SInt16 v = area.top; v < area.bottom; ++v)
            for (SInt16 h = area.left; h < area.right; ++h) {
                RGBColor c;
                drawn->GetCPixel(h, v, &c);
                different += c.red != background.red || c.green != background.green || c.blue != background.blue;
            }
        return different;
    };
    EXPECT_GT(differsFromTheBackground(layout.icon), 100) << "no icon";
    EXPECT_GT(differsFromTheBackground(layout.message), 50) << "no message";
    EXPECT_GT(differsFromTheBackground(layout.explanation), 50) << "no explanation";

    TQ_EXPECT_MATCHES_GOLDEN(dir.File("alert.png"), *drawn, "alert_caution_three_buttons.png");
}

// A plain window from a dialog template, for code that draws in it: shown
// at once with the texts in force, a system window for the desktop while
// it is up; a simulated click shows the button pressed for 8 ticks and
// answers nothing. A template that does not exist gives no window.
TEST_F(GUIAlert, ADialogWindowFromATemplateShowsUntilItEnds) {
    UStandardAlert::SetAlertStrings("Mail test"_p, "Sending"_p);
    void* dialog = UStandardAlert::BeginDialogWindow(260);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gDesktop->IsUsingSystemWindow());
    auto* window = static_cast<CPlainDialog*>(dialog);
    EXPECT_TRUE(window->IsVisible());
    auto* report = dynamic_cast<CStaticText*>(window->GetItem(6));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(std::string(*report->GetTextHandle(), size_t(report->GetLength())), "Mail test");
    const UInt32 start = XTickCount();
    UStandardAlert::SimulateClick(dialog, 2);
    EXPECT_GE(XTickCount() - start, 8u);
    EXPECT_EQ(static_cast<CControl*>(window->GetItem(2))->GetMacControl()->hilite, 0);
    UStandardAlert::EndDialogWindow(dialog);
    EXPECT_FALSE(gDesktop->IsUsingSystemWindow());
    EXPECT_FALSE(qttest::IsAlertShown());

    EXPECT_EQ(UStandardAlert::BeginDialogWindow(32000), nullptr);
    EXPECT_FALSE(gDesktop->IsUsingSystemWindow());
}

// An answerer takes every kind of alert in place of its window, after a
// recorder that takes it: it is told the list, the kind, the texts in
// force and what the alert says, and its item number is the answer.
// Removed, the window asks again.
TEST_F(GUIAlert, AnAnswererAnswersEveryAlertInPlaceOfItsWindow) {
    struct Asked {
        SInt16 kind, list;
        std::string first, message;
    };
    std::vector<Asked> asked;
    SInt16 answer = 0;
    UStandardAlert::SetAnswerer([&](const UStandardAlert::AskedAlert& a) {
        asked.push_back({a.kind, a.listId, tqtest::P(a.texts[0]), a.text ? tqtest::P(a.text->message) : "-"});
        return answer;
    });
    UStandardAlert::SetAlertStrings("Net.map"_p);
    struct Case {
        const char* name;
        std::function<SInt16()> alert;
        SInt16 answer, returned, kind, list;
        const char* message;
    } cases[] = {
        {"choices", [] { return UStandardAlert::ChoicesAlert(2, 3001); }, 3, 3, 2, 3001, "Save changes to Net.map?"},
        {"confirm, yes", [] { return SInt16(UStandardAlert::ConfirmAlert(1, 3001)); }, 1, 1, 1, 3001,
         "Save changes to Net.map?"},
        {"confirm, no", [] { return SInt16(UStandardAlert::ConfirmAlert(1, 3001)); }, 2, 0, 1, 3001,
         "Save changes to Net.map?"},
        {"message", [] { return UStandardAlert::MessageAlert(0, 3005); }, 1, 1, 0, 3005, "Alone"},
        {"custom", [] { return (UStandardAlert::CustomAlert(2), SInt16(0)); }, 1, 0, 2, 0, "Net.map"},
        {"without a list",
         [] {
             UStandardAlert::AlertText text = {};
             memcpy(text.message, "\x04Gone", 5);
             memcpy(text.titles[0], "\x02OK", 3);
             return UStandardAlert::RunAlertWindow(3, text);
         },
         1, 1, 3, 0, "Gone"},
    };
    for (const Case& c : cases) {
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(c.alert(), c.returned) << c.name;
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].kind, c.kind) << c.name;
        EXPECT_EQ(asked[0].list, c.list) << c.name;
        EXPECT_EQ(asked[0].first, "Net.map") << c.name;
        EXPECT_EQ(asked[0].message, c.message) << c.name;
    }
    // An error alert says its code through list 5000.
    asked.clear();
    UStandardAlert::ErrorAlert(-43);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].list, 5000);
    EXPECT_EQ(asked[0].message, "An error occurred (error code -43).");
    // A recorder takes a message alert first.
    asked.clear();
    UStandardAlert::SetRecorder([](SInt16, const unsigned char* const[4]) {});
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 3005), 1);
    UStandardAlert::SetRecorder(nullptr);
    EXPECT_TRUE(asked.empty());

    UStandardAlert::SetAnswerer(nullptr);
    qttest::AnswerNextAlert(2);
    EXPECT_EQ(UStandardAlert::ChoicesAlert(2, 3001), 2);
    EXPECT_TRUE(asked.empty());
}

// The alert window's items, in the fake font (7 pixels a character).
TEST(GUIAlertText, TheAlertWindowPlacesItsItemsBelowTheTexts) {
    FixedTextMetrics metrics;
    auto make = [](const char* message, const char* explanation, std::vector<const char*> titles) {
        UStandardAlert::AlertText text;
        memset(&text, 0, sizeof text);
        memcpy(text.message, tqtest::MakeP(message).data(), strlen(message) + 1);
        memcpy(text.explanation, tqtest::MakeP(explanation).data(), strlen(explanation) + 1);
        for (size_t i = 0; i < titles.size(); ++i) memcpy(text.titles[i], tqtest::MakeP(titles[i]).data(), strlen(titles[i]) + 1);
        return text;
    };
    auto rect = [](const Rect& r) {
        return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
               std::to_string(r.right);
    };
    UStandardAlert::AlertLayout layout;
    // A caution alert: the icon, one line each (16 and 13 high less the
    // last leading), the buttons from the right and the third under the
    // message.
    UStandardAlert::LayoutAlertWindow(2, make("Save changes to Net.map?", "Your edits will be lost.", {"Save", "Cancel", "Other"}),
                                      420, &metrics, &layout);
    EXPECT_EQ(rect(layout.icon), "10 20 42 52");
    EXPECT_EQ(rect(layout.message), "10 70 25 410");
    EXPECT_EQ(rect(layout.explanation), "30 70 42 410");
    EXPECT_EQ(rect(layout.buttons[0]), "62 330 82 410");
    EXPECT_EQ(rect(layout.buttons[1]), "62 238 82 318");
    EXPECT_EQ(rect(layout.buttons[2]), "62 70 82 150");
    EXPECT_EQ(layout.height, 92);
    // A plain alert has no icon and its message starts at 15; without an
    // explanation the buttons follow the message; a third title wider
    // than 80 (19 characters and the ends: 153) starts at 20; a message
    // of 60 characters takes two lines in 393 pixels.
    UStandardAlert::LayoutAlertWindow(3, make(std::string(60, 'm').c_str(), "", {"OK", "", "A much longer title"}), 420,
                                      &metrics, &layout);
    EXPECT_EQ(rect(layout.icon), "0 0 0 0");
    EXPECT_EQ(rect(layout.message), "10 15 41 410");
    EXPECT_EQ(rect(layout.explanation), "41 15 41 410");
    EXPECT_EQ(rect(layout.buttons[0]), "61 330 81 410");
    EXPECT_EQ(rect(layout.buttons[1]), "0 0 0 0");
    EXPECT_EQ(rect(layout.buttons[2]), "61 20 81 173");
    EXPECT_EQ(layout.height, 91);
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
    Str255 out;
    // The first text from a string list's item; one the list does not
    // hold is empty.
    UStandardAlert::SetAlertStrings(3001, 3, "b"_p, nullptr, "d"_p);
    UStandardAlert::ConvertParamString("^0 ^1 ^2 ^3"_p, out);
    EXPECT_EQ(tqtest::P(out), "Save* b  d");
    UStandardAlert::SetAlertStrings(3001, 9, "b"_p, nullptr, nullptr);
    UStandardAlert::ConvertParamString("[^0]"_p, out);
    EXPECT_EQ(tqtest::P(out), "[]");
    // The numbered setters change their own text only.
    UStandardAlert::SetAlertStrings("a"_p, "b"_p, "c"_p, "d"_p);
    UStandardAlert::SetAlertString0(-43);
    UStandardAlert::SetAlertString2(2147483647);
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
