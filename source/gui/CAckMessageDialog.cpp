// The acknowledgement dialog.
#include "CAckMessageDialog.h"

#include "CNumericBox.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

// Asks for an acknowledgement message and an optional quiet period in a modal dialog.
// ChooseAckMessage clears the results and has TalkToUser fill the items, run the dialog and read
// them back on OK, with this value carried from one run to the next.
UInt16 CAckMessageDialog::cDefaultMinutes = 10;

Boolean CAckMessageDialog::ChooseAckMessage(unsigned char* mesg, UInt16* minutes) {
    XAssertText(mesg, "mesg");
    XAssertText(minutes, "minutes");
    mesg[0] = 0;
    *minutes = 0;
    return UChooseDialog::Run<CAckMessageDialog>(
        kDialogID, [&](CAckMessageDialog* d) { return d->TalkToUser(mesg, minutes); });
}

Boolean CAckMessageDialog::TalkToUser(unsigned char* mesg, UInt16* minutes) {
    auto* box = dynamic_cast<CNumericBox*>(Item(kMinutesItem));
    XAssertText(box, "(box) && INSTANCEOF(box, CNumericBox)");
    box->SetValueRange(kMinMinutes, kMaxMinutes);
    SetItemNumericBox(kMinutesItem, cDefaultMinutes);
    SetItemCheckbox(kQuietItem, FALSE);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    GetItemText(kMessageItem, mesg);
    // Stored even with the check box off: confirming 7 that way returns 0 minutes, yet 7 is
    // offered next time.
    cDefaultMinutes = UInt16(GetItemNumericBox(kMinutesItem));
    *minutes = GetItemCheckbox(kQuietItem) ? cDefaultMinutes : 0;
    return TRUE;
}
