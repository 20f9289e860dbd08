#include "XQtAlert.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/QtTestInput.h"

namespace {

TEST(QtAlert, AnswersTheNumberOfTheButtonPressed) {
    qttest::Source();
    struct Case {
        std::vector<std::string> buttons;
        const char* press;  // NULL: Escape
        SInt16 answer;
    } cases[] = {
        {{"Save", "Don't Save", "Cancel"}, "Don't Save", 2},
        {{"Save", "Don't Save", "Cancel"}, "Save", 1},
        {{"Save", "Don't Save", "Cancel"}, nullptr, 3},  // Escape is the last button
        {{"A", "B", "C", "D"}, "C", 3},                  // at most three
        {{}, "OK", 1},                                   // none given: OK
    };
    for (const Case& c : cases) {
        qttest::AnswerNextAlert(c.press);
        EXPECT_EQ(XQtAlert::Run(2, "caf\x8E \xD2x\xD3"_p, c.buttons), c.answer) << (c.press ? c.press : "Escape");
        EXPECT_EQ(qttest::AnsweredAlertText(), "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D");
    }
}

}  // namespace
