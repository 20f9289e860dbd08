// The director of one dialog (CDialog), which runs it in one of three ways:
//
// - Modal (DoModalDialog): the window is shown modal in front, only the
//   third menu of the bar (Edit) stays enabled, the desktop refuses clicks
//   on every other window, and the switchboard's modal loop runs (idle
//   processing goes on inside it) until a command ends the dialog; the
//   answer is that command. The caller then reads the items and disposes
//   the director. The menu bar's state is put back on every way out,
//   including the loop unwinding with code 1 when the program quits.
// - Sheet (BeginSheetDialog): there are no window-attached sheets here, so
//   every window, a sheet's too, runs the modal path and then completes as
//   a sheet: the window is hidden and the director disposed right after
//   the current event, through a disposer chore. Callers never dispose it.
// - Modeless (BeginDialog): closing the window is an OK with validation.
//
// Commands: 100 (OK) ends the dialog if every field is valid, 101 (Cancel)
// ends it whatever the fields hold; closing a modal dialog's window ends
// it with 4, never 100. Assertion (source/tcl/gui/CDialogDirector):
// "( itsWindow) && INSTANCEOF( itsWindow, CDialog)".
#pragma once

#include "CChore.h"
#include "CDirector.h"

class CDialog;
class CDialogDirector;

// Disposes its director when performed, unless the director went first
// (it then clears the pointer and the chore does nothing).
class CDisposerChore : public CChore {
public:
    void IDisposerChore(CDialogDirector* director);
    void Perform(SInt32* maxSleep) override;
    void ForgetDirector() { itsDirector = nullptr; }

protected:
    ~CDisposerChore() override = default;
    CDialogDirector* itsDirector = nullptr;
};

class CDialogDirector : public CDirector {
public:
    enum : SInt32 { cmdOK = 100, cmdCancel = 101 };
    enum : UInt32 { kModalMenuBarState = 4 };

    void IDialogDirector(CDirectorOwner* owner);
    void Dispose() override;

    void DoCommand(SInt32 theCommand) override;
    // The dialog's own keys (CDialog::IsDialogKey) that reach the director
    // from an item of its window go to the window first, as they go from
    // the items its template made: an item the director made itself (a
    // multi-line field, a path field, a table) has the director as its
    // supervisor, so the window would never see them. What the window
    // hands back (it has no button for the key) goes on up the chain.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    virtual SInt32 DoModalDialog(SInt32 defaultCmd);
    virtual void BeginSheetDialog(SInt32 defaultCmd);
    virtual void SheetDialogCompleted(SInt32 cmd);
    virtual Boolean Validate();
    virtual void BeginModalDialog();
    virtual void BeginDialog(SInt32 defaultCmd);
    // FALSE leaves the dialog running (a field did not validate).
    virtual Boolean EndDialog(SInt32 cmd, Boolean validate);
    Boolean Close(Boolean quitting) override;

    SInt32 GetDismissCmd() const { return itsDismissCmd; }
    CDialog* GetDialog() const;

protected:
    ~CDialogDirector() override = default;
    // Default button, the first keyboard target (the window when there is
    // none) taken as the director's, and handed the keyboard when active.
    virtual void ChooseFirstGopher(SInt32 defaultCmd);

    SInt32 itsDismissCmd = 0;
    CDisposerChore* itsDisposer = nullptr;
    // Inside DoModalDialog's loop.
    Boolean itsRunningModal = FALSE;
    // While DoKeyDown hands a key to the window.
    Boolean itsKeyToWindow = FALSE;
};
