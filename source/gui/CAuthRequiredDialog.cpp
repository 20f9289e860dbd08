/*
 * Shows a single modeless dialog while the helper lacks its privileges and lets the user have the
 * helper asked again. ShowAuthRequired builds the dialog and records it in the static pointer only
 * once its set-up has succeeded; Dispose clears that pointer. The button's command runs from
 * DoCommand through DoAuthenticate to AskHelperAgain, whose code decides the outcome: 0 closes the
 * window and then sends cmdAuthorized on, anything else raises an alert and leaves the window for
 * another try.
 */
#include "CAuthRequiredDialog.h"

#include <cstring>

#include "CApplication.h"
#include "CBureaucrat.h"
#include "CDialog.h"
#include "CGenericHelpText.h"
#include "RAuthSocketClient.h"
#include "RCursor.h"
#include "UPrintf.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "XSocketUtils.h"
#include "XString.h"

CAuthRequiredDialog* CAuthRequiredDialog::cAuthRequiredDlog = nullptr;

void CAuthRequiredDialog::ShowAuthRequired() {
    // A second request while the dialog exists does nothing, not even bring the window forward.
    if (cAuthRequiredDlog) return;
    CAuthRequiredDialog* dialog = New<CAuthRequiredDialog>(&CAuthRequiredDialog::IDLOGDirector, kAuthDialogID,
                                                           static_cast<CDirectorOwner*>(gApplication));
    try {
        dialog->SetUpWindow();
    } catch (...) {
        dialog->Dispose();
        throw;
    }
    // Recorded last: when SetUpWindow throws, the pointer is still null and a later call can try
    // again.
    cAuthRequiredDlog = dialog;
}

void CAuthRequiredDialog::SetUpWindow() {
    CWindow* window = itsWindow;
    auto* infoText = dynamic_cast<CGenericHelpText*>(window->FindViewByID(kInfoTextItem));
    XAssertText(infoText, "( infoText) && INSTANCEOF( infoText, CGenericHelpText)");
    infoText->SetWholeLines(FALSE);
    infoText->Specify(FALSE, TRUE, TRUE);
    infoText->ClearText();
    Handle markup = UResource::GetResource(FourCC("TEXT"), kAuthTextID);
    // ShowAuthRequired catches this, disposes of the half-built dialog and throws it on to its
    // caller.
    if (!markup) XThrowException(kErrResNotFound, XSOURCE_FILE, __LINE__);
    infoText->LoadTextFromHandle(markup, TRUE);
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(79));
    const Rect margin = {-2, -2, 2, 2};
    border->SetMargin(&margin);
    infoText->SetBorder(border);
    infoText->SetSizing(sizingElastic, sizingElastic);
    // The button and the icon may be absent from the template, unlike the text item, which is
    // asserted above.
    if (CPane* button = window->FindViewByID(kAuthenticateItem)) button->SetSizing(sizingFollowLeft, sizingFollowBottom);
    if (CPane* icon = window->FindViewByID(kIconItem)) icon->SetSizing(sizingFollowLeft, sizingFollowTop);
    BeginDialog(cmdAuthenticate);
}

void CAuthRequiredDialog::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdAuthenticate) return;
    RCursor::SetWatchCursor();
    DoAuthenticate();
}

void CAuthRequiredDialog::Dispose() {
    // The comparison matters for a dialog whose set-up failed: it is disposed of before it was
    // ever recorded, so there is nothing of its own to clear.
    if (cAuthRequiredDlog == this) cAuthRequiredDlog = nullptr;
    CGenericDLOGDirector::Dispose();
}

// ---------------------------------------------------------------------------
// Authorising

SInt32 CAuthRequiredDialog::AskHelperAgain(XString* message) {
    // File capabilities take effect when a program is executed, so a helper already running would
    // not gain those granted since. Hence the stop before the start, and the client is fetched
    // only after both.
    XSocketUtils::StopAuthDaemon();
    XSocketUtils::StartAuthDaemon();
    RAuthSocketClient* client = XSocketUtils::GetAuthClient();
    if (!client || !client->IsReady()) {
        message->SetLength(0);
        message->Printf("Topowatcher could not start its helper tool \"%s\".", "topowatcherauthd");
        return RAuthSocketClient::kErrNotRunning;
    }
    if (client->IsAuthorized()) {
        message->SetLength(0);
        return 0;
    }
    message->SetLength(0);
    message->Printf("The helper tool \"%s\" still lacks its privileges.", "topowatcherauthd");
    return -1;
}

void CAuthRequiredDialog::DoAuthenticate() {
    XString message(256);
    const SInt32 code = AskHelperAgain(&message);
    if (code == 0) {
        XAssertText(cAuthRequiredDlog, "cAuthRequiredDlog");
        if (itsWindow) itsWindow->Hide();
        // Closing disposes of this director: nothing of it may be used after.
        Close(FALSE);
        // Sent through the global target after the window has closed; no member is touched here,
        // and the return keeps the failure path below from running on a disposed dialog.
        if (gGopher) gGopher->DoCommand(cmdAuthorized);
        return;
    }
    Str255 number, text;
    // The formatter appends to the string, so it has to start out empty.
    number[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, number, "%ld", code);
    const char* why = message.GetCStr();
    size_t length = strlen(why);
    // The length byte of a Pascal string holds at most 255, so a reason of 300 bytes keeps its
    // first 255.
    if (length > 255) length = 255;
    text[0] = UInt8(length);
    memcpy(text + 1, why, length);
    UStandardAlert::SetAlertStrings(number, text);
    UStandardAlert::MessageAlert(0, kAuthFailedStrings);
    // Repaints the whole window at once after the alert. The frame comes in long coordinates while
    // InvalRect takes a 16-bit Rect, hence the narrowing.
    if (itsWindow) {
        LongRect frame;
        itsWindow->GetFrame(&frame);
        const Rect all = {SInt16(frame.top), SInt16(frame.left), SInt16(frame.bottom), SInt16(frame.right)};
        itsWindow->InvalRect(&all);
        itsWindow->Update();
    }
}
