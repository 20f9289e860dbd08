/*
 * Runs the modal licence dialog and reduces the command that ended it to a Boolean, with a static
 * entry point that makes the dialog, asks through TalkToUser and releases it even when that
 * throws.
 */
#include "CLicenseAndWarrantyDialog.h"

#include "CApplication.h"
#include "CGenericHelpText.h"

Boolean CLicenseAndWarrantyDialog::ShowLicenseAndWarranty() {
    // The class has no initialiser of its own, so the lambda calls the inherited one.
    CLicenseAndWarrantyDialog* dialog = New<CLicenseAndWarrantyDialog>([](CLicenseAndWarrantyDialog* d) {
        d->IDLOGDirector(kDialogID, static_cast<CDirectorOwner*>(gApplication));
    });
    Boolean agreed = TRUE;
    try {
        agreed = dialog->TalkToUser();
    } catch (...) {
        CObject::ForgetCObject(&dialog);
        throw;
    }
    CObject::ForgetCObject(&dialog);
    return agreed;
}

Boolean CLicenseAndWarrantyDialog::TalkToUser() {
    MakeHelpText(kTextItem, kTextID, TRUE, TRUE);
    SetItemSizing(kTextItem, sizingElastic, sizingElastic);
    SetItemSizing(kAgreeItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kDisagreeItem, sizingFollowRight, sizingFollowBottom);
    return DoModalDialog(cmdAgree) != cmdDisagree;
}
