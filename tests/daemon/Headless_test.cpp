// The daemon's answers where shared code would reach a screen or a user:
// progress lines on standard error, questions answered with no, nothing
// shown or written for the rest.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "CFloatingAlertWindow.h"
#include "RCursor.h"
#include "TestSupport.h"
#include "UColor.h"
#include "UProgress.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

namespace {

// Standard error while `body` runs.
template <typename F>
std::string CaptureStderr(F body) {
    tqtest::TempDir dir;
    fflush(stderr);
    int saved = dup(2);
    FILE* file = fopen(dir.File("err").c_str(), "w");
    dup2(fileno(file), 2);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(file);
    return tqtest::ReadFileBytes(dir.File("err"));
}

int sAlertsRecorded = 0;
void CountAlert(SInt16, const unsigned char* const[4]) { ++sAlertsRecorded; }

TEST(Headless, ProgressReportsAreLinesOnStandardError) {
    // String list 999 of this program: 1 "Loading “^1” now ^1", 2 "Indexing:".
    struct Case {
        SInt16 message;
        const char* text;  // Mac Roman; NULL for none
        std::string line;
    } cases[] = {
        {0, "plain text", "TQ> plain text\n"},
        {1, "map", "TQ> Loading \"map\" now ^1\n"},  // only the first ^1, quotes straight
        {2, "log", "TQ> Indexing:log\n"},             // no ^1: appended, no separator
        {2, nullptr, "TQ> Indexing:\n"},
        {0, nullptr, ""},  // nothing to say: no bare "TQ> "
        {0, "caf\x8E \xD2quoted\xD3", "TQ> caf\xC3\xA9 \"quoted\"\n"},  // Mac Roman out as UTF-8
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> text = tqtest::MakeP(c.text ? c.text : "");
        EXPECT_EQ(CaptureStderr([&] { UProgress::UpdateMessage(c.message, c.text ? text.data() : nullptr); }),
                  c.line);
        EXPECT_EQ(CaptureStderr([&] { UProgress::Start(0, 100, c.message, c.text ? text.data() : nullptr); }),
                  c.line);
    }
    EXPECT_EQ(CaptureStderr([] { UProgress::StatusStart(nullptr); }), "");
    EXPECT_EQ(CaptureStderr([] {
                  UProgress::UpdateMax(10);
                  UProgress::UpdateDelta(1);
                  UProgress::UpdateIdle();
                  UProgress::End();
                  UProgress::StatusEnd();
              }),
              "");
}

TEST(Headless, DebugOutputReachesTheConsoleAsUtf8Lines) {
    XDebugBase console;
    EXPECT_EQ(CaptureStderr([&] { console.PrintPtr("caf\x8E \xA5 \xF0\r", 9); }),
              "caf\xC3\xA9 \xE2\x80\xA2 \xEF\xA3\xBF\n");
}

TEST(Headless, QuestionsAreAnsweredNoAndNothingIsShownOrWritten) {
    tqtest::CapturingDebug debug;
    UStandardAlert::Recorder saved = UStandardAlert::SetRecorder(CountAlert);
    sAlertsRecorded = 0;
    std::string err = CaptureStderr([] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(UStandardAlert::ConfirmAlert(2, 1024));
            EXPECT_EQ(UStandardAlert::ChoicesAlert(2, 1025), -1);
        }
        EXPECT_EQ(UStandardAlert::BeginDialogWindow(1030), nullptr);
        UStandardAlert::EndDialogWindow(nullptr);
        UStandardAlert::SimulateClick(nullptr, 1);
        UStandardAlert::CustomAlert(0);
        UStandardAlert::ErrorAlert(-43);
        UStandardAlert::SetAlertString0(1);
        UStandardAlert::SetAlertString2(2);
        RCursor::SetWatchCursor();
        RCursor(128).SetCursor();
        CFloatingAlertWindow* floating = New<CFloatingAlertWindow>(
            [](CFloatingAlertWindow* w) { w->IFloatingAlertWindow(nullptr, "notice"_p); });
        floating->DrawImmediately();
        CObject::ForgetCObject(&floating);
    });
    UStandardAlert::SetRecorder(saved);
    EXPECT_EQ(err, "");
    EXPECT_EQ(debug.itsText, "");
    EXPECT_EQ(sAlertsRecorded, 0);
    RGBColor hilite = UColor::GetHilite();
    EXPECT_EQ(hilite.red | hilite.green | hilite.blue, 0);
    // Menus do not exist.
    Str255 text = "\x03old";
    EXPECT_FALSE(UResource::TCLMenuItemToText(128, 1, text));
    EXPECT_EQ(text[0], 0);
    // A template that is not there is an error, not an empty result.
    EXPECT_XTHROW(UResource::GetMutableResource(FourCC("WIND"), 4242), kErrResNotFound);
}

}  // namespace
