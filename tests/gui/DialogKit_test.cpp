// The dialog test kit on a real modal dialog: a script typing into its
// fields and clicking its buttons, and the alert hook answering the
// field's range alert in place of the alert window.
#include "support/DialogKit.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "CApplication.h"
#include "CDLOGDialog.h"
#include "CIntegerText.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "support/QtTestInput.h"

namespace {

class DialogKit : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQdk"));
    }
    void TearDown() override {
        CObject::ForgetCObject(&director);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    CApplication* app = nullptr;
    CDLOGDirector* director = nullptr;
};

}  // namespace

// Dialog 2001 (the framework tests' settings: a name at item 4, a number
// from 1 to 100 at item 5, OK at 1): 500 typed and OK clicked gives the
// range alert, which the hook answers and records, and the dialog stays;
// 42 and a name typed and OK clicked end it with 100 and the values
// typed. An alert answered with an item it lacks fails the test.
TEST_F(DialogKit, AScriptFillsAndEndsAModalDialogAndTheHookAnswersItsAlerts) {
    guitest::AlertHook alerts;
    guitest::DialogScript script([this]() -> CDialogDirector* { return director; });
    SInt32 result = 0;
    SInt32 stillOpen = -1;
    script.Run(app,
               [&] {
                   director = New<CDLOGDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2001),
                                                 static_cast<CDirectorOwner*>(gApplication));
                   result = director->DoModalDialog(100);
               },
               {script.Type(5, "500"), script.Click(1),
                [&] {
                    stillOpen = director->GetDismissCmd();
                    EXPECT_EQ(alerts.alerts.size(), 1u);
                },
                script.Type(5, "42"), script.Type(4, "gateway"), script.Click(1)});
    EXPECT_EQ(result, 100);
    EXPECT_EQ(stillOpen, 0) << "the range alert kept the dialog";
    ASSERT_EQ(alerts.alerts.size(), 1u);
    const guitest::AlertHook::Alert& range = alerts.alerts[0];
    EXPECT_EQ(range.list, 0) << "a custom alert";
    EXPECT_NE(range.message.find("100"), std::string::npos) << range.message;
    EXPECT_EQ(range.message, range.texts[0]);
    EXPECT_EQ(range.buttons[0], "OK");
    EXPECT_EQ(range.answer, 1) << "the default button";
    EXPECT_EQ(static_cast<CIntegerText*>(director->FindViewByID(5))->GetIntValue(), 42);
    EXPECT_EQ(static_cast<CAbstractText*>(director->FindViewByID(4))->GetInspectedText(), "gateway");

    // An answer naming no button of the alert.
    EXPECT_NONFATAL_FAILURE(
        {
            guitest::AlertHook wrong({3});
            UStandardAlert::SetAlertStrings("Gone"_p);
            UStandardAlert::CustomAlert(1);
        },
        "has no button 3");
}
