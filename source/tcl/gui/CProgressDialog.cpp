#include "CProgressDialog.h"

#include <algorithm>
#include <cstring>

#include "CApplication.h"
#include "CChore.h"
#include "CDesktop.h"
#include "CDialog.h"
#include "CProgressBar.h"
#include "CStaticText.h"
#include "RCursor.h"
#include "UCarbon.h"
#include "UProgress.h"
#include "XDateTime.h"
#include "XMemory.h"

CProgressDialog* CProgressDialog::cProgress = nullptr;
UInt32 CProgressDialog::cStartTicks = 0;
CChore* CProgressDialog::cEndChore = nullptr;

// Ends a status display once it has been up for its five seconds. The
// application's idle turns run it; it asks to be woken when they are due.
class CProgressEndChore : public CChore {
public:
    void IProgressEndChore(UInt32 deadline) { itsDeadline = deadline; }
    void Perform(SInt32* maxSleep) override {
        const SInt32 left = SInt32(itsDeadline - XTickCount());
        if (left > 0) {
            *maxSleep = std::min(*maxSleep, left);
            return;
        }
        // Ending disposes of this chore: nothing may follow.
        CProgressDialog::End();
    }

protected:
    ~CProgressEndChore() override = default;

private:
    UInt32 itsDeadline = 0;
};

// ---------------------------------------------------------------------------
// The one progress window

void CProgressDialog::Start(SInt32 min, SInt32 max, SInt16 mesg, const unsigned char* str, Boolean center) {
    // A status display still waiting out its time gives way at once.
    if (cEndChore) End();
    XAssertText(cProgress == nullptr, "cProgress == NULL");
    RCursor::SetWatchCursor();
    CProgressDialog* dialog = New<CProgressDialog>(&CProgressDialog::IDLOGDirector, kProgressDialogID,
                                                   static_cast<CDirectorOwner*>(gApplication));
    cProgress = dialog;
    if (gBartender) gBartender->DisableMenuBar();
    try {
        dialog->SetMinMaxValues(min, max);
        if (center && gDecorator) gDecorator->CenterWindow(dialog->itsWindow, kMainScreen);
        dialog->BeginDialog(0);
        UpdateMessage(mesg, str);
    } catch (...) {
        End();
        throw;
    }
    RCursor::SetWatchCursor();
}

void CProgressDialog::UpdateMax(SInt32 max) {
    if (cProgress) cProgress->SetMinMaxValues(0, max);
}

void CProgressDialog::UpdateDelta(SInt32 delta) {
    if (cProgress) cProgress->DeltaCurrentValue(delta);
}

void CProgressDialog::UpdateMessage(SInt16 mesg, const unsigned char* str) {
    if (!cProgress) return;
    Str255 text;
    UProgress::MessageText(mesg, str, text);
    cProgress->SetMessage(text);
}

void CProgressDialog::End() {
    ForgetEndChore();
    if (!cProgress) return;
    RCursor::SetWatchCursor();
    CProgressDialog* dialog = cProgress;
    cProgress = nullptr;
    dialog->Dispose();
    if (gBartender) gBartender->EnableMenuBar();
}

void CProgressDialog::StatusStart(const unsigned char* str) {
    Start(0, 0, 0, str, FALSE);
    cStartTicks = XTickCount();
}

// Waiting here would stop every poll of the program for up to five
// seconds; the window is ended from an idle turn instead.
void CProgressDialog::StatusEnd() {
    if (!cProgress || cEndChore) return;
    const UInt32 deadline = cStartTicks + kStatusMinimumTicks;
    if (!gApplication || SInt32(deadline - XTickCount()) <= 0) {
        End();
        return;
    }
    cEndChore = New<CProgressEndChore>(&CProgressEndChore::IProgressEndChore, deadline);
    gApplication->AssignIdleChore(cEndChore);
}

void CProgressDialog::ForgetEndChore() {
    if (!cEndChore) return;
    if (gApplication) gApplication->CancelIdleChore(cEndChore);
    CObject::ForgetCObject(&cEndChore);
}

// ---------------------------------------------------------------------------
// The window

void CProgressDialog::IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner) {
    CGenericDLOGDirector::IDLOGDirector(dlogId, owner);
    BeginModalDialog();
    CWindow* window = itsWindow;
    itsBar = dynamic_cast<CProgressBar*>(window->FindViewByID(kBarItem));
    XAssertText(itsBar, "(itsBar) && INSTANCEOF(itsBar, CProgressBar)");
    itsMessage = dynamic_cast<CStaticText*>(window->FindViewByID(kMessageItem));
    XAssertText(itsMessage, "(itsMessage) && INSTANCEOF(itsMessage, CStaticText)");
    itsCancelMesg = dynamic_cast<CStaticText*>(window->FindViewByID(kCancelItem));
    XAssertText(itsCancelMesg, "(itsCancelMesg) && INSTANCEOF(itsCancelMesg, CStaticText)");
    itsAborted = FALSE;
    itsCanCancel = TRUE;
}

void CProgressDialog::Dispose() {
    if (cProgress == this) {
        cProgress = nullptr;
        ForgetEndChore();
    }
    CGenericDLOGDirector::Dispose();
}

void CProgressDialog::SetMinMaxValues(SInt32 min, SInt32 max) {
    if (min < max) {
        if (!itsBar->IsVisible()) itsBar->Show();
        itsBar->SetMinMaxValues(min, max);
        if (itsWindow) itsWindow->Update();
    } else {
        HideIndicator();
    }
    itsAborted = FALSE;
}

void CProgressDialog::SetCurrentValue(SInt32 value) {
    itsBar->SetCurrentValue(value);
    if (itsCancelPace.Due(RStepPace::kCancelLookTicks)) CheckForAbort();
}

void CProgressDialog::DeltaCurrentValue(SInt32 delta) {
    itsBar->DeltaCurrentValue(delta);
    if (itsCancelPace.Due(RStepPace::kCancelLookTicks)) CheckForAbort();
}

void CProgressDialog::GetMessage(unsigned char* message) {
    Handle hndl = itsMessage->GetTextHandle();
    XAssertText(hndl, "hndl");
    const size_t length = std::min<size_t>(size_t(XGetHandleSize(hndl)), 255);
    message[0] = UInt8(length);
    memcpy(message + 1, *hndl, length);
}

void CProgressDialog::SetMessage(const unsigned char* message) {
    itsMessage->SetTextString(message);
    itsMessage->Refresh();
    if (itsWindow) {
        itsWindow->Update();
        if (XGraphics* port = itsWindow->GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    }
    CheckForAbort();
}

void CProgressDialog::HideIndicator() {
    XAssertText(itsBar, "itsBar");
    itsBar->Hide();
    HideCancelMesg();
}

// Once: the hint is the window's last row, and a second call would take a
// row the window does not have.
void CProgressDialog::HideCancelMesg() {
    if (!itsCancelMesg->IsVisible()) return;
    SInt16 width, height, rowWidth, rowHeight;
    itsCancelMesg->GetLengths(&rowWidth, &rowHeight);
    itsCancelMesg->Hide();
    if (!itsWindow) return;
    LongRect frame;
    itsWindow->GetFrame(&frame);
    width = SInt16(frame.right - frame.left);
    height = SInt16(frame.bottom - frame.top);
    itsWindow->ChangeSize(width, SInt16(height - rowHeight), FALSE);
}

// The window goes before the operation unwinds: callers need no more than
// their usual clean-up, and one that has none (an End only on success)
// leaves no window behind to block the menu bar and the next Start.
void CProgressDialog::CheckForAbort() {
    if (!itsCanCancel || !UCarbon::CheckEventQueueForUserCancel()) return;
    itsAborted = TRUE;
    if (cProgress == this) End();
    XThrowException(kErrAssertion, XSOURCE_FILE, __LINE__);
}

Boolean CProgressDialog::IsDone() { return itsBar->IsDone(); }

void CProgressDialog::Dawdle(SInt32* maxSleep) {
    CGenericDLOGDirector::Dawdle(maxSleep);
    if (itsBar && itsBar->IsVisible()) itsBar->Dawdle(maxSleep);
}
