/*
 * Shows start-up progress in a single window that is reached through static calls.
 * ShowStartupScreen makes the window and installs a table of those static calls, through which the
 * framework's progress reports arrive; each call is passed on to the window while cStartupDlog is
 * set. Message changes are drawn at once instead of waiting for an update event, and steps of the
 * bar also look for the user's cancel, which leaves as an exception through the code reporting
 * progress. Dispose undoes both registrations, so hiding the screen is just disposing of it.
 */
#include "CStartupScreenDialog.h"

#include "CApplication.h"
#include "CDesktop.h"
#include "CProgressBar.h"
#include "CStaticText.h"
#include "CWindow.h"
#include "RStartupProgress.h"
#include "UCarbon.h"
#include "UProgress.h"
#include "UString.h"
#include "XPlatform.h"

// Set once New has returned and cleared in Dispose. While the window is still being initialised it
// is NULL, so progress calls made then do nothing, and a failed initialisation leaves it NULL for
// the next attempt.
CStartupScreenDialog* CStartupScreenDialog::cStartupDlog = nullptr;

namespace {

// What the framework's progress reports reach while the screen is up.
const RStartupProgress kStartupProgress = {
    CStartupScreenDialog::IsStartupVisible,      CStartupScreenDialog::UpdateProgress,
    CStartupScreenDialog::UpdateProgressMax,     CStartupScreenDialog::UpdateProgressDelta,
    CStartupScreenDialog::UpdateProgressMessage, CStartupScreenDialog::IdleProgress,
};

constexpr SInt16 kSmallFont = 3;
constexpr SInt16 kSmallSize = 9;

// Answers NULL both for a missing item and for one of another class, so the one assertion after
// each call covers both cases.
template <typename T>
T* FindItem(CWindow* window, SInt16 item) {
    return dynamic_cast<T*>(window->FindViewByID(item));
}

}  // namespace

// ---------------------------------------------------------------------------
// The one screen

void CStartupScreenDialog::ShowStartupScreen(Boolean hideAfterEvent) {
    // A second call keeps the existing window and its progress; it merely redraws it and, if
    // asked, queues the chore that hides it.
    if (cStartupDlog == nullptr) {
        cStartupDlog = New<CStartupScreenDialog>(&CStartupScreenDialog::IStartupScreenDialog);
        RStartupProgress::Install(&kStartupProgress);
        cStartupDlog->BeginDialog(0);
    }
    if (gDesktop) gDesktop->UpdateWindows();
    cStartupDlog->DrawImmediately();
    // Calling this twice queues two chores. The second finds cStartupDlog NULL in
    // HideStartupScreen and does nothing.
    if (hideAfterEvent && gApplication)
        gApplication->AssignUrgentChore(New<CStartupScreenChore>(&CStartupScreenChore::IStartupScreenChore));
}

void CStartupScreenDialog::HideStartupScreen() {
    // The pointer is not cleared here because Dispose does it, which also covers a screen disposed
    // of by another route.
    if (cStartupDlog) cStartupDlog->Dispose();
}

Boolean CStartupScreenDialog::IsStartupVisible() { return cStartupDlog != nullptr; }

void CStartupScreenDialog::UpdateProgress(SInt32 min, SInt32 max, SInt16 message, const unsigned char* text) {
    if (cStartupDlog) cStartupDlog->Update(min, max, message, text);
}

void CStartupScreenDialog::UpdateProgressMax(SInt32 max) {
    if (cStartupDlog) cStartupDlog->UpdateMax(max);
}

void CStartupScreenDialog::UpdateProgressDelta(SInt32 delta) {
    if (cStartupDlog) cStartupDlog->UpdateDelta(delta);
}

void CStartupScreenDialog::UpdateProgressMessage(SInt16 message, const unsigned char* text) {
    if (cStartupDlog) cStartupDlog->UpdateMessage(message, text);
}

void CStartupScreenDialog::IdleProgress() {
    if (cStartupDlog) cStartupDlog->Idle();
}

// ---------------------------------------------------------------------------
// The window

void CStartupScreenDialog::IStartupScreenDialog() {
    IDLOGDirector(kStartupDialogID, static_cast<CDirectorOwner*>(gApplication));
    BeginModalDialog();
    // Arms the cancel check, which is off until this point; CheckForAbort disarms it.
    itsCheckAbort = TRUE;
    CWindow* window = itsWindow;
    itsProgressBar = FindItem<CProgressBar>(window, kBarItem);
    XAssertText(itsProgressBar, "(itsProgressBar) && INSTANCEOF(itsProgressBar, CProgressBar)");
    itsMessage = FindItem<CStaticText>(window, kMessageItem);
    XAssertText(itsMessage, "(itsMessage) && INSTANCEOF(itsMessage, CStaticText)");
    auto* notice = FindItem<CStaticText>(window, kNoticeItem);
    XAssertText(notice, "(notice) && INSTANCEOF(notice, CStaticText)");
    auto* version = FindItem<CStaticText>(window, kVersionItem);
    XAssertText(version, "(version) && INSTANCEOF(version, CStaticText)");

    itsMessage->SetAlignCmd(CStaticText::kAlignCenter);
    notice->SetAlignCmd(CStaticText::kAlignRight);
    notice->SetFontNumber(kSmallFont);
    notice->SetFontSize(kSmallSize);
    version->SetAlignCmd(CStaticText::kAlignLeft);
    version->SetFontNumber(kSmallFont);
    version->SetFontSize(kSmallSize);
    Str255 number, text;
    XGetApplicationVersionStr(number);
    // The limit of 255 is the room in a Str255 after its length byte. "Version " takes 8
    // characters, so a number such as "2.0" gives a text of length 11.
    UString::CopyCStringToP("Version ", text, 255);
    UString::ConcatPStrings(text, number);
    version->SetTextString(text);
}

void CStartupScreenDialog::Dispose() {
    // The registrations are withdrawn before the inherited Dispose, so a progress report arriving
    // during the teardown finds no screen instead of a half-destroyed one. The comparison keeps an
    // object that is not the registered screen from clearing them.
    if (cStartupDlog == this) {
        cStartupDlog = nullptr;
        // A table that someone else has installed in the meantime is left in place.
        if (RStartupProgress::Installed() == &kStartupProgress) RStartupProgress::Install(nullptr);
    }
    CGenericDLOGDirector::Dispose();
}

Boolean CStartupScreenDialog::Close(Boolean quitting) { return CDirector::Close(quitting); }

void CStartupScreenDialog::Update(SInt32 min, SInt32 max, SInt16 message, const unsigned char* text) {
    // The range is set before the message because UpdateMessage ends by drawing the window, which
    // then shows both changes.
    itsProgressBar->SetMinMaxValues(min, max);
    UpdateMessage(message, text);
}

// The lower end goes back to 0: after UpdateMax(40) a delta of 10 is a quarter of the range,
// whatever minimum Update had set.
void CStartupScreenDialog::UpdateMax(SInt32 max) { itsProgressBar->SetMinMaxValues(0, max); }

void CStartupScreenDialog::UpdateDelta(SInt32 delta) {
    itsProgressBar->DeltaCurrentValue(delta);
    // Of the progress calls, this one alone looks for a cancel, and the pace keeps frequent small
    // steps from searching the event queue each time. The bar has already moved when CheckForAbort
    // throws, and callers must be ready for that exception.
    if (itsCancelPace.Due(RStepPace::kCancelLookTicks)) CheckForAbort();
}

void CStartupScreenDialog::UpdateMessage(SInt16 message, const unsigned char* text) {
    Str255 line;
    UProgress::MessageText(message, text, line);
    itsMessage->SetTextString(line);
    itsMessage->Refresh();
    DrawImmediately();
}

void CStartupScreenDialog::Idle() { itsProgressBar->Idle(); }

void CStartupScreenDialog::DrawImmediately() {
    if (!itsWindow) return;
    XGraphics* port = itsWindow->GetPort();
    XAssertText(port, "port");
    // Update draws into the window's port, which may be buffered; the flush brings the result to
    // the screen without waiting for the event loop.
    itsWindow->Update();
    UCarbon::QDFlushPortBuffer(port, nullptr);
}

// Once: the user asked to stop what is starting, not everything after it.
void CStartupScreenDialog::CheckForAbort() {
    // The flag is tested first, so once a cancel has been taken the event queue is no longer
    // searched.
    if (!itsCheckAbort || !UCarbon::CheckEventQueueForUserCancel()) return;
    // Cleared before the throw, since nothing after it runs; otherwise a later step could throw
    // again.
    itsCheckAbort = FALSE;
    XThrowException(kErrAssertion, XSOURCE_FILE, __LINE__);
}

// ---------------------------------------------------------------------------

void CStartupScreenChore::Perform(SInt32*) { CStartupScreenDialog::HideStartupScreen(); }
