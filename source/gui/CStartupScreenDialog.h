// The start-up screen: the splash picture with a progress bar, a message,
// a notice and the program's version, shown from the first steps of the
// application's start until the first Apple event has been handled.
// Dialog 1000 (items 1 the bar, 2 the picture, 3 the message, centred, 4
// the notice, right-aligned, 5 the version "Version ^0", left-aligned;
// the last two small); the messages are string list 999.
//
// At most one exists (cStartupDlog, NULL while none is shown); it is the
// application's, marked modal, and closing it never asks anything. While
// it is up the framework's progress reports (UProgress) show on it, and
// the static progress calls do nothing when it is not.
//
// Stopping: the first progress step that looks after the user typed Ctrl+.
// (or Escape) throws error 1, which unwinds the start-up work silently;
// later steps no longer look. Steps look as the progress window's do: at
// the first and then 15 times a second (RStepPace).
//
// Assertions (source/gui/CStartupScreenDialog): a missing or mistyped item
// of dialog 1000, such as "(itsProgressBar) && INSTANCEOF(itsProgressBar,
// CProgressBar)"; "port" when the window has no port to draw in.
#pragma once

#include "CChore.h"
#include "CGenericDLOGDirector.h"
#include "RStepPace.h"

class CProgressBar;
class CStaticText;

class CStartupScreenDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kStartupDialogID = 1000, kProgressStrings = 999 };
    enum : SInt16 { kBarItem = 1, kPictureItem = 2, kMessageItem = 3, kNoticeItem = 4, kVersionItem = 5 };

    // Makes the screen when there is none and shows it at once; with
    // hideAfterEvent an urgent chore hides it again after the current
    // event.
    static void ShowStartupScreen(Boolean hideAfterEvent);
    static void HideStartupScreen();
    static Boolean IsStartupVisible();
    static CStartupScreenDialog* GetStartupScreen() { return cStartupDlog; }

    // The progress calls: nothing while no screen is shown.
    static void UpdateProgress(SInt32 min, SInt32 max, SInt16 message, const unsigned char* text);
    static void UpdateProgressMax(SInt32 max);
    static void UpdateProgressDelta(SInt32 delta);
    static void UpdateProgressMessage(SInt16 message, const unsigned char* text);
    static void IdleProgress();

    void IStartupScreenDialog();
    void Dispose() override;
    // Straight to the director's closing: nothing to confirm.
    Boolean Close(Boolean quitting) override;

    virtual void Update(SInt32 min, SInt32 max, SInt16 message, const unsigned char* text);
    virtual void UpdateMax(SInt32 max);
    virtual void UpdateDelta(SInt32 delta);
    // Message number `message` of string list 999, its first "^1" replaced
    // by text, or text appended when it has none (text NULL: neither).
    virtual void UpdateMessage(SInt16 message, const unsigned char* text);
    virtual void Idle();
    virtual void DrawImmediately();
    // Throws 1 once, at the first call that finds the user's cancel
    // waiting.
    virtual void CheckForAbort();

    Boolean IsCheckingAbort() const { return itsCheckAbort; }
    CProgressBar* GetBar() const { return itsProgressBar; }

protected:
    ~CStartupScreenDialog() override = default;

private:
    static CStartupScreenDialog* cStartupDlog;

    CProgressBar* itsProgressBar = nullptr;
    CStaticText* itsMessage = nullptr;
    Boolean itsCheckAbort = FALSE;
    RStepPace itsCancelPace;
};

// An urgent chore that hides the start-up screen.
class CStartupScreenChore : public CChore {
public:
    void IStartupScreenChore() {}
    void Perform(SInt32* maxSleep) override;

protected:
    ~CStartupScreenChore() override = default;
};
