// The network size dialog.
#include "CNetworkSizeDialog.h"

#include "CNumericBox.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

SInt16 CNetworkSizeDialog::cDefaultDeviceCount = 0;

Boolean CNetworkSizeDialog::ChooseNetworkSize(SInt16* count) {
    XAssertText(count, "count");
    return UChooseDialog::Run<CNetworkSizeDialog>(kDialogID,
                                                  [&](CNetworkSizeDialog* d) { return d->TalkToUser(count); });
}

// When the dialog is cancelled, *count and cDefaultDeviceCount both keep their values, so the
// caller may use the count only after TRUE.
Boolean CNetworkSizeDialog::TalkToUser(SInt16* count) {
    auto* box = dynamic_cast<CNumericBox*>(Item(kCountItem));
    XAssertText(box, "(box) && INSTANCEOF(box, CNumericBox)");
    // The range is set before the value, so the box has its limits when the default arrives.
    box->SetValueRange(kMinCount, kMaxCount);
    SetItemNumericBox(kCountItem, cDefaultDeviceCount);
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    cDefaultDeviceCount = SInt16(GetItemNumericBox(kCountItem));
    *count = cDefaultDeviceCount;
    return TRUE;
}
