// Running a dialog: modal, as a sheet or modeless; ending it by command
// with or without validation; closing its window.
#include "CDialogDirector.h"

#include "CAbstractText.h"
#include "CDialog.h"
#include "CSwitchboard.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// The disposer chore

void CDisposerChore::IDisposerChore(CDialogDirector* director) { itsDirector = director; }

void CDisposerChore::Perform(SInt32*) {
    CDialogDirector* director = itsDirector;
    itsDirector = nullptr;
    if (director) director->Dispose();
}

// ---------------------------------------------------------------------------
// Making and disposing

void CDialogDirector::IDialogDirector(CDirectorOwner* owner) {
    IDirector(owner);
    itsDismissCmd = 0;
    itsDisposer = nullptr;
}

void CDialogDirector::Dispose() {
    if (itsDisposer) {
        itsDisposer->ForgetDirector();
        itsDisposer = nullptr;
    }
    CDirector::Dispose();
}

CDialog* CDialogDirector::GetDialog() const { return dynamic_cast<CDialog*>(itsWindow); }

// ---------------------------------------------------------------------------
// Commands

void CDialogDirector::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdOK:
            EndDialog(cmdOK, TRUE);
            break;
        case cmdCancel:
            EndDialog(cmdCancel, FALSE);
            break;
        default:
            CDirector::DoCommand(theCommand);
            break;
    }
}

// ---------------------------------------------------------------------------
// Keys

void CDialogDirector::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    CDialog* dialog = GetDialog();
    // Keys start at the keyboard target: one that passed the window on its
    // way here was the window's to take.
    Boolean passedWindow = FALSE;
    for (CBureaucrat* b = gGopher; b && b != this && !passedWindow; b = b->GetSupervisor()) passedWindow = b == dialog;
    if (dialog && !passedWindow && !itsKeyToWindow && CDialog::IsDialogKey(theChar, keyCode, macEvent)) {
        struct InWindow {
            Boolean* flag;
            ~InWindow() { *flag = FALSE; }
        } inWindow{&itsKeyToWindow};
        itsKeyToWindow = TRUE;
        dialog->DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CDirector::DoKeyDown(theChar, keyCode, macEvent);
}

Boolean CDialogDirector::Validate() {
    CDialog* dialog = GetDialog();
    XAssertText(dialog, "( itsWindow) && INSTANCEOF( itsWindow, CDialog)");
    return dialog->Validate();
}

Boolean CDialogDirector::EndDialog(SInt32 cmd, Boolean validate) {
    if (!itsWindow) return TRUE;
    if (validate && !Validate()) return FALSE;
    itsDismissCmd = cmd;
    // A sheet run modally completes when its loop has returned: disposing
    // the director after this event would pull it from under the loop.
    if (itsWindow->IsSheet() && !itsRunningModal) SheetDialogCompleted(cmd);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Running

void CDialogDirector::ChooseFirstGopher(SInt32 defaultCmd) {
    CDialog* dialog = GetDialog();
    if (dialog && defaultCmd != 0) dialog->SetDefaultCmd(defaultCmd);
    itsWindow->Select();
    CDialog::tGopherInfo info;
    if (dialog) dialog->FindGophers(&info);
    CBureaucrat* first = info.first ? static_cast<CBureaucrat*>(info.first) : itsWindow;
    if (auto* text = dynamic_cast<CAbstractText*>(first)) text->SelectAll(FALSE);
    itsGopher = first;
    if (active) first->BecomeGopher(TRUE);
}

SInt32 CDialogDirector::DoModalDialog(SInt32 defaultCmd) {
    CDialog* dialog = GetDialog();
    XAssertText(dialog, "( itsWindow) && INSTANCEOF( itsWindow, CDialog)");
    if (defaultCmd != 0) dialog->SetDefaultCmd(defaultCmd);
    BeginModalDialog();
    // Only Edit, the third menu, stays enabled; the bar comes back as it
    // was however the loop ends (a quit unwinds it with code 1).
    struct MenuBarState {
        UInt32 previous;
        explicit MenuBarState(UInt32 mask) : previous(gBartender ? gBartender->SetMenuBarState(mask) : 0) {}
        ~MenuBarState() {
            if (gBartender) gBartender->SetMenuBarState(previous);
        }
    } menuBar(kModalMenuBarState);
    ChooseFirstGopher(0);
    XAssertText(gSwitchboard, "gSwitchboard");
    struct RunningModal {
        Boolean* flag;
        Boolean old;
        ~RunningModal() { *flag = old; }
    } running{&itsRunningModal, itsRunningModal};
    itsRunningModal = TRUE;
    gSwitchboard->ModalEventLoop(&itsDismissCmd);
    return itsDismissCmd;
}

void CDialogDirector::BeginModalDialog() {
    if (itsWindow) itsWindow->SetModal(TRUE);
}

void CDialogDirector::BeginDialog(SInt32 defaultCmd) {
    XAssertText(GetDialog(), "( itsWindow) && INSTANCEOF( itsWindow, CDialog)");
    ChooseFirstGopher(defaultCmd);
    itsDismissCmd = 0;
}

// There are no sheets here: a sheet runs the modal path as every other
// window does, and completes (is hidden, then disposed after the event)
// with its answer.
void CDialogDirector::BeginSheetDialog(SInt32 defaultCmd) {
    XAssertText(GetDialog(), "( itsWindow) && INSTANCEOF( itsWindow, CDialog)");
    const SInt32 cmd = DoModalDialog(defaultCmd);
    SheetDialogCompleted(cmd);
}

void CDialogDirector::SheetDialogCompleted(SInt32) {
    if (!itsDisposer) {
        itsDisposer = New<CDisposerChore>(&CDisposerChore::IDisposerChore, this);
        // The urgent queue performs it after the current event; without
        // an application it runs at once, so nothing may follow it here.
        CDisposerChore* disposer = itsDisposer;
        CWindow* window = itsWindow;
        if (window) window->Hide();
        AssignUrgentChore(disposer);
        return;
    }
    if (itsWindow) itsWindow->Hide();
}

// ---------------------------------------------------------------------------
// Closing

Boolean CDialogDirector::Close(Boolean quitting) {
    const Boolean modal = itsWindow && itsWindow->IsModal();
    if (quitting && modal) return FALSE;
    if (itsWindow && !itsWindow->IsActive()) itsWindow->Select();
    if (!EndDialog(cmdOK, TRUE)) return FALSE;
    if (modal) {
        itsDismissCmd = kCmdClose;
        return TRUE;
    }
    return CDirector::Close(quitting);
}
