// The time-out dialog.
#include "CTimeoutDialog.h"

#include "UChooseDialog.h"
#include "XPlatform.h"

Boolean CTimeoutDialog::ChooseTimeout(SInt32* timeout) {
    XAssertText(timeout, "timeout");
    return UChooseDialog::Run<CTimeoutDialog>(kDialogID, [&](CTimeoutDialog* d) { return d->TalkToUser(timeout); });
}

Boolean CTimeoutDialog::TalkToUser(SInt32* timeout) {
    SetItemNumericText(kSecondsItem, *timeout);
    // Every answer but OK leaves here, ahead of the assignment, so the caller's number changes
    // only once the field is read back.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    *timeout = GetItemNumericText(kSecondsItem);
    return TRUE;
}
