/*
 * Shows the bug-report facility's question as a modal dialog and hands back the number of the
 * button that closed it. Install gives the facility a table with the dialog, the beep and the
 * exit, and Remove takes the table away. RunDialog turns whatever goes wrong on its way into the
 * go-on answer, and scope objects undo its changes to shared state: the flag that a dialog is up,
 * the desktop's system-window mark and the hold on idle turns.
 */
#include "UBugReportDialog.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CPane.h"
#include "CPlainDialog.h"
#include "CSwitchboard.h"
#include "XCanvasWindow.h"
#include "XPlatform.h"

namespace {

Boolean sBugReportDialogUp = FALSE;

void BugReportBeep() { SysBeep(1); }

void BugReportExit() {
    if (gApplication) gApplication->Exit();
}

const XBugReportUI kBugReportUI = {UBugReportDialog::RunDialog, BugReportBeep, BugReportExit};

Boolean ClosesBugReport(SInt16 item) { return item == 1 || item == 2 || item == 3 || item == 4 || item == 8; }

}  // namespace

void UBugReportDialog::Install() { XSetBugReportUI(&kBugReportUI); }

void UBugReportDialog::Remove() { XSetBugReportUI(nullptr); }

SInt16 UBugReportDialog::RunDialog(const unsigned char* text, const XBugReportDialogSetup* setup) {
    constexpr SInt16 kGoOn = 3;
    // A report from inside the dialog (its own drawing failing) would
    // open it again without end.
    if (sBugReportDialogUp || !text || !setup) return kGoOn;
    // Past this line gSwitchboard is not null, which Held below relies on when it calls it
    // unchecked.
    if (!gSwitchboard || !gSwitchboard->IsRunning() || !XCanvasWindow::HasWindowSystem()) return kGoOn;
    // Made only after the checks, so a report refused because a dialog is up does not clear that
    // dialog's flag on its way out.
    struct Up {
        Up() { sBugReportDialogUp = TRUE; }
        ~Up() { sBugReportDialogUp = FALSE; }
    } up;
    CPlainDialog* dialog = nullptr;
    try {
        const unsigned char* texts[4] = {text, setup->status, ""_p, ""_p};
        dialog = New<CPlainDialog>([&](CPlainDialog* d) { d->IPlainDialog(kDialogID, texts); });
    } catch (...) {
        XCatchLog();
        return kGoOn;
    }
    SInt16 item = kGoOn;
    try {
        dialog->SetDefaultItem(setup->defaultButton);
        dialog->SetCancelItem(setup->defaultButton);
        if (!setup->mailEnabled) {
            dialog->SetItemActive(1, FALSE);
            if (CPane* button = dialog->GetItem(1)) button->SetWantsClicks(FALSE);
        }
        // Asked before Held marks the desktop, or the answer would be TRUE every time and the mark
        // would never be removed.
        const Boolean wasSystem = gDesktop && gDesktop->IsUsingSystemWindow();
        struct Held {
            Boolean was;
            explicit Held(Boolean w) : was(w) {
                if (gDesktop) gDesktop->BeginSystemWindow(TRUE);
                gSwitchboard->HoldOffIdle(TRUE);
            }
            ~Held() {
                gSwitchboard->HoldOffIdle(FALSE);
                if (gDesktop && !was) gDesktop->EndSystemWindow(TRUE);
            }
        } held(wasSystem);
        // Failures of the mail poll are caught inside the callback, so they are logged and the
        // dialog stays up; one that got out would end RunModal and answer 3.
        item = dialog->RunModal(ClosesBugReport, [] {
            try {
                PollBugReportMail();
            } catch (...) {
                XCatchLog();
            }
        });
    } catch (...) {
        XCatchLog();
        item = kGoOn;
    }
    // Reached after a failure as well, because the handler above does not return. Held has ended
    // by now, and the up flag is still set until the function returns.
    dialog->Dispose();
    return item;
}
