// The scale dialog.
#include "CScaleDialog.h"

#include "UChooseDialog.h"
#include "XPlatform.h"

SInt16 CScaleDialog::cDefaultHorizScale = 100;
SInt16 CScaleDialog::cDefaultVertScale = 100;

Boolean CScaleDialog::ChooseScale(SInt16* horiz, SInt16* vert) {
    XAssertText(horiz, "horiz");
    XAssertText(vert, "vert");
    return UChooseDialog::Run<CScaleDialog>(kDialogID,
                                            [&](CScaleDialog* d) { return d->TalkToUser(horiz, vert); });
}

// Both fields are filled from the remembered pair before the modal loop starts, so the user edits
// the last confirmed values.
Boolean CScaleDialog::TalkToUser(SInt16* horiz, SInt16* vert) {
    SetItemNumericText(kHorizItem, cDefaultHorizScale);
    SetItemNumericText(kVertItem, cDefaultVertScale);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // The remembered pair is written first and the caller's variables are then copied from it, so
    // both always agree. Any other command has already returned, leaving both untouched.
    cDefaultHorizScale = SInt16(GetItemNumericText(kHorizItem));
    cDefaultVertScale = SInt16(GetItemNumericText(kVertItem));
    *horiz = cDefaultHorizScale;
    *vert = cDefaultVertScale;
    return TRUE;
}
