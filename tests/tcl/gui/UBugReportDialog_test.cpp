// The bug report's dialog in the running program: a forced assertion shows
// dialog 260 with the report and its status, its default button answers
// every closing key, and what the button chosen does reaches the log and
// the mail.
#include "UBugReportDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CApplication.h"
#include "TestSupport.h"
#include "XPlatform.h"
#include "support/BugReportFakes.h"
#include "support/QtTestInput.h"

namespace {

class GUIBugReport : public testing::Test, public tqtest::BugReportWorld {
protected:
    void SetUp() override {
        qttest::Source();
        EnterBugReportWorld();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQbr"));
        previousHandler = XSetBugReportHandler(XDialogBugReport);
    }
    void TearDown() override {
        XSetBugReportHandler(previousHandler);
        CObject::ForgetCObject(&app);
        LeaveBugReportWorld();
    }
    std::string Log() const { return tqtest::ReadFileBytes(LogPath()); }
    // An assertion fails inside the program: the report, then the
    // assertion's own exception.
    void ForceAssertion(const char* what) {
        SInt32 code = 0;
        try {
            XAssertText(FALSE, what);
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        EXPECT_EQ(code, kErrAssertion) << what;
    }

    CApplication* app = nullptr;
    XBugReportHandler previousHandler = nullptr;
};

// Without a mail server button 2 is the default: clicked, and pressed by
// Return, Enter, Escape and ".", it appends the report to the log on the
// desktop; button 3 goes on without a line.
TEST_F(GUIBugReport, AForcedAssertionShowsDialog260AndButton2AppendsTheReportToTheLog) {
    qttest::AnswerNextAlert(2);
    ForceAssertion("forced by click");
    const std::vector<std::string> texts = qttest::AnsweredAlertTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Topowatcher found an internal error. Log a report of it?");
    EXPECT_EQ(texts[1].rfind("ASSERT#", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find("forced by click"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "Status: E-mail preferences are not configured.");
    std::string log = Log();
    EXPECT_EQ(log.rfind(texts[1] + "\r0x", 0), 0u) << log;

    struct Case {
        SInt16 item;  // 0: the key
        SInt32 key;
        bool logged;
    } cases[] = {
        {0, qttest::kKeyReturn, true}, {0, qttest::kKeyEnter, true}, {0, qttest::kKeyEscape, true},
        {0, qttest::kKeyPeriod, true}, {3, 0, false},
    };
    for (const Case& c : cases) {
        const std::string what = "forced " + std::to_string(c.item) + " " + std::to_string(c.key);
        if (c.item)
            qttest::AnswerNextAlert(c.item);
        else
            qttest::AnswerNextAlertByKey(c.key);
        ForceAssertion(what.c_str());
        EXPECT_EQ(Log().find(what) != std::string::npos, c.logged) << what;
    }
    EXPECT_FALSE(qttest::IsAlertShown());
}

// With mail, button 1 is the default: Return logs the report and mails
// what was logged, and the mail server was polled while the dialog was up.
// Once the program has ended, a report shows nothing and logs nothing.
TEST_F(GUIBugReport, WithMailReturnLogsAndMailsAndTheEndedProgramShowsNothing) {
    gMailSender = &itsMail;
    qttest::AnswerNextAlertByKey(qttest::kKeyReturn);
    ForceAssertion("forced with mail");
    EXPECT_EQ(qttest::AnsweredAlertTexts().size(), 3u);
    ASSERT_EQ(itsMail.itsMail.size(), 1u);
    EXPECT_NE(itsMail.itsMail[0].subject.find("forced with mail"), std::string::npos);
    EXPECT_EQ(itsMail.itsMail[0].body, Log());
    EXPECT_GT(itsMail.itsPolls, 0);

    CObject::ForgetCObject(&app);
    const std::string before = Log();
    ForceAssertion("forced after the end");
    EXPECT_EQ(Log(), before);
}

}  // namespace
