// The progress window of long operations (reading maps and probe files,
// importing, exporting, address lookups): a bar, a message and a hint how
// to stop, made from dialog template 999 (items 1 the bar, 2 the message,
// 3 the hint, both labels). The GUI's UProgress shows its reports here.
// Assertions (source/tcl/gui/CProgressDialog): "(itsBar) &&
// INSTANCEOF(itsBar, CProgressBar)", "(itsMessage) && INSTANCEOF(itsMessage,
// CStaticText)", "(itsCancelMesg) && INSTANCEOF(itsCancelMesg,
// CStaticText)", "cProgress == NULL", "itsBar", "hndl".
//
// At most one exists (GetProgress); Start while one is open is the
// assertion "cProgress == NULL". It is owned by the application, shown
// without a modal loop but marked modal, with the menu bar disabled for its
// whole life; End disposes of it and enables the menu bar again.
//
// Stopping: the steps look for the user's cancel gesture (Ctrl+. or
// Escape) among the queued events: every SetMessage, and SetCurrentValue
// and DeltaCurrentValue at their first call and then 15 times a second
// (RStepPace), since pumping the events at every one of a map file's
// records cost more than reading many of them. When the gesture is there,
// the operation unwinds with error code 1, which every loop of the program
// takes silently.
//
// A status display (StatusStart) stays up at least five seconds: a
// StatusEnd before that returns at once and leaves the window up, and an
// idle chore ends it when the five seconds are over (polling goes on
// meanwhile). A Start, or an End, in between ends it at once.
#pragma once

#include "CGenericDLOGDirector.h"
#include "RStepPace.h"

class CChore;
class CProgressBar;
class CStaticText;

class CProgressDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kProgressDialogID = 999 };
    enum : SInt16 { kBarItem = 1, kMessageItem = 2, kCancelItem = 3 };
    // The shortest life of a status display, in ticks.
    enum : UInt32 { kStatusMinimumTicks = 300 };

    // ---- The one progress window
    // The range, message (item mesg of string list 999 with str in place
    // of its "^1", or appended), centred on the main screen when asked.
    static void Start(SInt32 min, SInt32 max, SInt16 mesg, const unsigned char* str, Boolean center);
    // These do nothing without a window.
    static void UpdateMax(SInt32 max);
    static void UpdateDelta(SInt32 delta);
    static void UpdateMessage(SInt16 mesg, const unsigned char* str);
    static void End();
    // An indeterminate bar with the text as its message.
    static void StatusStart(const unsigned char* str);
    static void StatusEnd();
    // NULL when none is open.
    static CProgressDialog* GetProgress() { return cProgress; }
    // TRUE while a status display waits out its five seconds.
    static Boolean IsEndPending() { return cEndChore != nullptr; }

    // ---- The window
    void IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner) override;
    void Dispose() override;

    // min < max shows the bar with that range; any other hides the bar and
    // the hint.
    virtual void SetMinMaxValues(SInt32 min, SInt32 max);
    virtual void SetCurrentValue(SInt32 value);
    virtual void DeltaCurrentValue(SInt32 delta);
    // The first 255 bytes.
    virtual void GetMessage(unsigned char* message);
    virtual void SetMessage(const unsigned char* message);
    virtual void HideIndicator();
    // The window loses the hint's row.
    virtual void HideCancelMesg();
    virtual Boolean WasAborted() { return itsAborted; }
    // Throws code 1 when the user asked to stop.
    virtual void CheckForAbort();
    virtual Boolean IsDone();

    // An indeterminate bar moves while the window has the keyboard.
    void Dawdle(SInt32* maxSleep) override;

    CProgressBar* GetBar() const { return itsBar; }

protected:
    ~CProgressDialog() override = default;

private:
    // Cancels and disposes of the pending end of a status display.
    static void ForgetEndChore();
    friend class CProgressEndChore;

    CProgressBar* itsBar = nullptr;
    CStaticText* itsMessage = nullptr;
    CStaticText* itsCancelMesg = nullptr;
    Boolean itsCanCancel = TRUE;
    Boolean itsAborted = FALSE;
    RStepPace itsCancelPace;

    static CProgressDialog* cProgress;
    static UInt32 cStartTicks;
    static CChore* cEndChore;
};
