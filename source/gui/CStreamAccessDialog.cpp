// The rule dialog of a server's access list.
#include "CStreamAccessDialog.h"

#include "CDesktop.h"
#include "CWindow.h"
#include "UChooseDialog.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

Boolean CStreamAccessDialog::ChooseAccess(StreamAccess* access, unsigned char* address) {
    XAssertText(access, "access");
    XAssertText(address, "address");
    return UChooseDialog::Run<CStreamAccessDialog>(kDialogID, [&](CStreamAccessDialog* d) {
        // Over the window it was asked from (the options sheet), not the
        // screen's middle.
        CWindow* front = gDesktop ? gDesktop->GetTopWindow() : nullptr;
        // The new dialog may itself be the top window by now, and centring it over itself would be
        // pointless, hence the last test.
        if (gDecorator && front && front != d->GetWindow()) gDecorator->CenterWindow(d->GetWindow(), front);
        return d->TalkToUser(access, address);
    });
}

void CStreamAccessDialog::InitTextParams() {
    CGenericDLOGDirector::InitTextParams();
    itsEditTextFont = 3;
    itsEditTextSize = 9;
}

Boolean CStreamAccessDialog::TalkToUser(StreamAccess* access, unsigned char* address) {
    // Any access other than kAllow is shown as deny, matching the way the pop-up is read back
    // below.
    SetItemPopup(kAccessItem, *access == kAllow ? kAllowPopupItem : kDenyPopupItem);
    SetItemText(kAddressItem, address);
    BeginModalDialog();
    // Both arguments are written after this test, so callers can pass their working values and
    // keep them on Cancel.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    *access = GetItemPopup(kAccessItem) == kAllowPopupItem ? kAllow : kDeny;
    GetItemText(kAddressItem, address);
    return TRUE;
}

Boolean CStreamAccessDialog::Validate() {
    // When the inherited checks refuse, the address is not examined and this method's alert is not
    // shown.
    if (!CGenericDLOGDirector::Validate()) return FALSE;
    Str255 text;
    GetItemText(kAddressItem, text);
    if (CStreamAccessList::CheckAddress(text)) return TRUE;
    UStandardAlert::SetAlertStrings(text);
    UStandardAlert::ResourceAlert(0, kInvalidFilterAlert);
    // Selecting the whole field lets the user retype the pattern straight away.
    SelectTextField(kAddressItem);
    return FALSE;
}
