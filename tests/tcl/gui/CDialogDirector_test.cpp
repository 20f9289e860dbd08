// Running dialogs: ending them by command with and without validation,
// closing their windows, and the modal loop driven through Qt as a user
// would (Return, Escape, Tab, a press dragged off a button), with idle
// processing going on inside it.
#include "CDialogDirector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CDLOGDialog.h"
#include "CDialog.h"
#include "CDesktop.h"
#include "CIntegerText.h"
#include "CSwitchboard.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XEventSource.h"
#include "support/ModalScenario.h"
#include "support/QtTestInput.h"

namespace {

enum : SInt32 { kDirectorQtTab = 0x01000001, kDirectorQtBacktab = 0x01000002 };

std::vector<std::string>& DirectorAlerts() {
    static std::vector<std::string> alerts;
    return alerts;
}
void RecordDirectorAlert(SInt16, const unsigned char* const texts[4]) {
    DirectorAlerts().push_back(tqtest::P(texts[0]));
}

// Dialog 2001's director, keeping the commands it is sent and when.
class SettingsDirector : public CDLOGDirector {
public:
    void DoCommand(SInt32 command) override {
        commands.push_back(command);
        commandTicks.push_back(XTickCount());
        CDLOGDirector::DoCommand(command);
    }
    CIntegerText* Number() { return static_cast<CIntegerText*>(FindViewByID(5)); }
    CButton* Button(SInt32 item) { return static_cast<CButton*>(FindViewByID(item)); }
    void Dispose() override {
        ++disposals;
        CDLOGDirector::Dispose();
    }
    std::vector<SInt32> commands;
    std::vector<UInt32> commandTicks;
    static inline int disposals = 0;

protected:
    ~SettingsDirector() override = default;
};

void SetNumberText(SettingsDirector* d, const std::string& text) {
    d->Number()->SetTextPtr(text.data(), SInt32(text.size()));
}

class DialogDirectors : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        DirectorAlerts().clear();
        UStandardAlert::SetRecorder(RecordDirectorAlert);
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQdd"));
    }
    void TearDown() override {
        UStandardAlert::SetRecorder(nullptr);
        CObject::ForgetCObject(&director);
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    SettingsDirector* MakeSettings() {
        return New<SettingsDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2001),
                                     static_cast<CDirectorOwner*>(gApplication));
    }
    CApplication* app = nullptr;
    SettingsDirector* director = nullptr;
};

// The main loop with dialog 2001 run from it (ModalScenario).
class ModalDialogs : public DialogDirectors {
protected:
    using Step = guitest::ModalScenario::Step;
    void SetUp() override {
        DialogDirectors::SetUp();
        run.Window = [this]() -> CWindow* { return director ? director->GetWindow() : nullptr; };
        run.onTimeout = [this] {
            if (director && director->GetWindow()) director->DoCommand(CDialogDirector::cmdCancel);
        };
    }
    void RunScenario(std::function<void()> scenario, std::vector<Step> steps) {
        run.Run(app, std::move(scenario), std::move(steps));
    }
    XCanvasWindow* Canvas() { return run.Canvas(); }
    std::function<bool()> ShownFor(SInt32 turns) { return run.ShownFor(turns); }
    SInt32 GopherID() { return guitest::ModalScenario::GopherID(); }
    guitest::ModalScenario run;
};

}  // namespace

// OK validates the fields and Cancel does not; closing a modal dialog's
// window ends it with 4 but not while quitting; a dialog without a window
// ends at once.
TEST_F(DialogDirectors, EndDialogEndsOnlyWithValidFieldsUnlessCancelled) {
    struct Case {
        const char* name;
        const char* number;
        SInt32 cmd;
        Boolean validate;
        Boolean ended;
        SInt32 dismiss;
        size_t alerts;
    } cases[] = {
        {"cancel with an invalid field", "500", 101, FALSE, TRUE, 101, 0},
        {"OK with an invalid field", "500", 100, TRUE, FALSE, 0, 1},
        {"OK with an empty required field", "", 100, TRUE, FALSE, 0, 1},
        {"OK with valid fields", "42", 100, TRUE, TRUE, 100, 0},
    };
    for (const Case& c : cases) {
        director = MakeSettings();
        SetNumberText(director, c.number);
        DirectorAlerts().clear();
        EXPECT_EQ(director->EndDialog(c.cmd, c.validate), c.ended) << c.name;
        EXPECT_EQ(director->GetDismissCmd(), c.dismiss) << c.name;
        EXPECT_EQ(DirectorAlerts().size(), c.alerts) << c.name;
        CObject::ForgetCObject(&director);
    }

    director = MakeSettings();
    SetNumberText(director, "42");
    director->BeginModalDialog();
    EXPECT_FALSE(director->Close(TRUE)) << "a modal dialog refuses a quit";
    EXPECT_TRUE(director->Close(FALSE));
    EXPECT_EQ(director->GetDismissCmd(), kCmdClose) << "closing a modal dialog is 4, not 100";
    EXPECT_NE(director->GetWindow(), nullptr) << "its caller disposes it";
    CObject::ForgetCObject(&director);

    director = MakeSettings();
    SetNumberText(director, "500");
    EXPECT_FALSE(director->Close(FALSE)) << "a modeless dialog with an invalid field stays";
    EXPECT_NE(director->GetWindow(), nullptr);
    CObject::ForgetCObject(&director);
}

// The keys a dialog takes itself: Return and Enter press the default
// button (nothing without one), Escape and Ctrl+. the Cancel button; with
// no field to take the keyboard the window keeps it.
TEST_F(DialogDirectors, ReturnEnterEscapeAndCtrlPeriodPressTheirButtons) {
    enum : UInt8 { kReturnCode = 0x24, kEnterCode = 0x4C, kEscapeCode = 0x35, kPeriodCode = 0x2F };
    struct Case {
        const char* name;
        Boolean withDefault;
        char theChar;
        UInt8 keyCode;
        UInt16 modifiers;
        std::vector<SInt32> sent;
    } cases[] = {
        {"Return", TRUE, 13, kReturnCode, 0, {100}},
        {"Enter", TRUE, 3, kEnterCode, 0, {100}},
        {"Return without a default button", FALSE, 13, kReturnCode, 0, {}},
        {"Escape", TRUE, 27, kEscapeCode, 0, {101}},
        {"Ctrl+.", FALSE, '.', kPeriodCode, cmdKey, {101}},
        {"a period alone", FALSE, '.', kPeriodCode, 0, {}},
    };
    for (const Case& c : cases) {
        director = MakeSettings();
        SetNumberText(director, "42");
        director->GetWindow()->Select();
        auto* dialog = static_cast<CDialog*>(director->GetWindow());
        if (c.withDefault) dialog->SetDefaultCmd(100);
        EventRecord key = {keyDown, UInt32((c.keyCode << 8) | UInt8(c.theChar)), XTickCount(), {0, 0}, c.modifiers};
        dialog->DoKeyDown(c.theChar, c.keyCode, &key);
        EXPECT_EQ(director->commands, c.sent) << c.name;
        CObject::ForgetCObject(&director);
    }
}

// A sheet's director goes away after the event through its disposer chore;
// one disposed before the chore runs leaves the chore harmless.
TEST_F(DialogDirectors, ASheetsDirectorIsDisposedOnceAfterItEnds) {
    for (Boolean disposedFirst : {FALSE, TRUE}) {
        SettingsDirector::disposals = 0;
        director = MakeSettings();
        director->SheetDialogCompleted(100);
        EXPECT_FALSE(director->IsVisible());
        EXPECT_EQ(SettingsDirector::disposals, 0);
        if (disposedFirst) CObject::ForgetCObject(&director);
        gApplication->EventProcessed();  // the urgent chores
        director = nullptr;
        EXPECT_EQ(SettingsDirector::disposals, 1) << (disposedFirst ? "disposed first" : "by the chore");
    }
}

// Return presses the default button, which shows pressed for 8 ticks
// before its command ends the dialog with 100; idle goes on meanwhile.
TEST_F(ModalDialogs, ReturnFlashesTheDefaultButtonAndEndsWithOK) {
    SInt32 result = -1;
    UInt32 keyTick = 0;
    SInt32 idleBeforeKey = 0;
    Boolean ringShown = FALSE;
    UInt32 modalMask = 0;
    RunScenario(
        [&] {
            director = MakeSettings();
            SetNumberText(director, "42");
            result = director->DoModalDialog(100);
        },
        {{ShownFor(5),
          [&] {
              idleBeforeKey = run.idleTurns;
              ringShown = director->Button(1)->IsDefault() && !director->Button(2)->IsDefault();
              EXPECT_TRUE(director->GetWindow()->IsModal());
              EXPECT_EQ(GopherID(), 4) << "the first field takes the keyboard";
              modalMask = gBartender->SetMenuBarState(CDialogDirector::kModalMenuBarState);
              keyTick = XTickCount();
              qttest::KeyClick(Canvas(), qttest::kKeyReturn, 0);
          }}});
    EXPECT_EQ(result, 100);
    EXPECT_GE(idleBeforeKey, 5);
    EXPECT_TRUE(ringShown);
    EXPECT_EQ(modalMask, CDialogDirector::kModalMenuBarState) << "only the third menu stays on";
    ASSERT_EQ(director->commands, std::vector<SInt32>{100});
    EXPECT_GE(director->commandTicks[0] - keyTick, 8u);
}

// A sheet runs the modal path: it answers like any modal dialog, then is
// hidden and its director disposed once, after the event, by itself.
TEST_F(ModalDialogs, ASheetRunsModallyAndDisposesItsDirectorAfterward) {
    SettingsDirector::disposals = 0;
    Boolean wasSheet = FALSE;
    Boolean aliveAfterLoop = FALSE;
    RunScenario(
        [&] {
            director = New<SettingsDirector>(&CDLOGDirector::IDLOGDirector, SInt16(2003),
                                             static_cast<CDirectorOwner*>(gApplication));
            SetNumberText(director, "42");
            wasSheet = director->GetWindow()->IsSheet();
            director->BeginSheetDialog(100);
            // Still here until the event ends; the caller disposes nothing.
            aliveAfterLoop = SettingsDirector::disposals == 0 && !director->IsVisible();
            director = nullptr;
        },
        {{ShownFor(1), [&] { qttest::KeyClick(Canvas(), qttest::kKeyReturn, 0); }}});
    EXPECT_TRUE(wasSheet);
    EXPECT_TRUE(aliveAfterLoop);
    EXPECT_EQ(SettingsDirector::disposals, 1);
}

// Escape presses the Cancel button: the dialog ends with 101 even with a
// field that does not validate, and no alert shows.
TEST_F(ModalDialogs, EscapeEndsWithCancelWhateverTheFieldsHold) {
    SInt32 result = -1;
    RunScenario(
        [&] {
            director = MakeSettings();
            SetNumberText(director, "500");
            result = director->DoModalDialog(100);
        },
        {{ShownFor(1), [&] { qttest::KeyClick(Canvas(), qttest::kKeyEscape, 0); }}});
    EXPECT_EQ(result, 101);
    EXPECT_EQ(DirectorAlerts(), std::vector<std::string>{});
}

// Tab moves from field to field and wraps from the last to the first;
// Shift-Tab wraps the other way. Labels and buttons are passed over.
TEST_F(ModalDialogs, TabOrderWrapsBothWays) {
    std::vector<SInt32> gophers;
    auto key = [&](SInt32 qtKey, UInt32 modifiers) {
        return [&, qtKey, modifiers] {
            gophers.push_back(GopherID());
            qttest::KeyClick(Canvas(), qtKey, modifiers);
        };
    };
    auto shown = ShownFor(1);
    auto settled = guitest::ModalScenario::Settled();
    RunScenario(
        [&] {
            director = MakeSettings();
            SetNumberText(director, "42");
            director->DoModalDialog(100);
        },
        {{shown, key(kDirectorQtTab, 0)},
         {settled, key(kDirectorQtTab, 0)},
         {settled, key(kDirectorQtTab, qttest::kShift)},
         {settled, key(kDirectorQtTab, qttest::kShift)},
         {settled, [&] {
              gophers.push_back(GopherID());
              director->DoCommand(CDialogDirector::cmdCancel);
          }}});
    EXPECT_EQ(gophers, (std::vector<SInt32>{4, 5, 4, 5, 4}));
}

// A press on OK dragged off and released there, all in one batch, sends
// nothing: the dialog stays up until a real click.
TEST_F(ModalDialogs, APressOnOKDraggedOffLeavesTheDialogOpen) {
    SInt32 result = -1;
    Boolean stillOpen = FALSE;
    RunScenario(
        [&] {
            director = MakeSettings();
            SetNumberText(director, "42");
            result = director->DoModalDialog(100);
        },
        {{ShownFor(1), [&] { qttest::PressMoveRelease(Canvas(), 240, 145, 240, 60); }},
         {ShownFor(10),
          [&] {
              stillOpen = director->GetDismissCmd() == 0 && director->IsVisible();
              qttest::Click(Canvas(), qttest::kLeft, 0, 240, 145);
          }}});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 100);
    EXPECT_EQ(director->commands, std::vector<SInt32>{100});
}
