// The GUI's alerts show a box with the texts in force; a recorder takes
// the box's place.
#include "UStandardAlert.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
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

}  // namespace
