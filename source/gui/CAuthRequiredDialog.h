// The window that asks for the privileged helper's privileges, once: a
// modeless dialog (template 811) with the explanation (text 811, in
// help-text markup) and an Authenticate button.
//
// On this system the helper's privileges come from how it is installed
// (file capabilities an administrator gives it); nothing is ever made
// set-uid. Authenticate (command 221099) asks the helper again, as at
// start-up: when it now holds its privileges the window goes and command
// 221097 goes to the current target (the application then starts what
// needed them); otherwise a stop alert from string list 7117 says why (^0
// the code, ^1 the helper's text) and the window stays. Every other
// command is ignored: the window stays until the helper is authorised or
// the window is closed.
//
// At most one exists (IsAuthRequiredVisible). Assertion, when item 1 is
// not a help text (source/gui/CAuthRequiredDialog):
// "( infoText) && INSTANCEOF( infoText, CGenericHelpText)"; a missing text
// 811 throws -192.
#pragma once

#include "CGenericDLOGDirector.h"

class XString;

class CAuthRequiredDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kAuthDialogID = 811, kAuthTextID = 811, kAuthFailedStrings = 7117 };
    enum : SInt16 { kInfoTextItem = 1, kAuthenticateItem = 2, kIconItem = 3 };
    enum : SInt32 { cmdAuthenticate = 221099, cmdAuthorized = 221097 };

    static void ShowAuthRequired();
    static Boolean IsAuthRequiredVisible() { return cAuthRequiredDlog != nullptr; }
    static CAuthRequiredDialog* GetAuthRequired() { return cAuthRequiredDlog; }

    // Starts the helper afresh and asks it, as at start-up, whether it
    // holds its privileges: 0 when it does; else -2 when it did not start
    // or answer, -1 when it answered that it does not, with the reason in
    // `message`.
    static SInt32 AskHelperAgain(XString* message);

    virtual void SetUpWindow();
    void DoCommand(SInt32 theCommand) override;
    void Dispose() override;

protected:
    ~CAuthRequiredDialog() override = default;

private:
    void DoAuthenticate();

    static CAuthRequiredDialog* cAuthRequiredDlog;
};
