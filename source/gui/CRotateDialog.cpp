// The rotate dialog.
#include "CRotateDialog.h"

#include "UChooseDialog.h"
#include "XPlatform.h"

// Asks for an angle in a modal dialog: UChooseDialog runs it and TalkToUser fills and reads the
// field, returning FALSE before anything is stored unless OK ended it.
SInt16 CRotateDialog::cDefaultDegrees = 90;

Boolean CRotateDialog::ChooseRotate(SInt16* degrees) {
    XAssertText(degrees, "degrees");
    return UChooseDialog::Run<CRotateDialog>(kDialogID, [&](CRotateDialog* d) { return d->TalkToUser(degrees); });
}

Boolean CRotateDialog::TalkToUser(SInt16* degrees) {
    SetItemNumericText(kDegreesItem, cDefaultDegrees);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    cDefaultDegrees = SInt16(GetItemNumericText(kDegreesItem));
    *degrees = cDefaultDegrees;
    return TRUE;
}
