// The traffic thresholds dialog.
#include "CWatermarkDialog.h"

#include "CInterPaneUtil.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

namespace {

constexpr SInt32 kWatermarkTroubleMask = 0x00FFFFFF;
constexpr int kWatermarkUnitShift = 24;

}  // namespace

Boolean CWatermarkDialog::ChooseWatermarks(CInterPaneUtil* pane) {
    XAssertText(pane, "pane");
    return UChooseDialog::Run<CWatermarkDialog>(kDialogID, [&](CWatermarkDialog* d) { return d->TalkToUser(pane); });
}

Boolean CWatermarkDialog::TalkToUser(CInterPaneUtil* pane) {
    itsInterPane = pane;
    SInt32 thresholds[4];
    pane->GetLinkThresholds(thresholds);
    SetItemNumericText(kSomeTrafficItem, thresholds[0]);
    SetItemNumericText(kLargeFramesItem, thresholds[1]);
    SetItemNumericText(kTroubleItem, thresholds[2] & kWatermarkTroubleMask);
    SetItemNumericText(kHighTrafficItem, thresholds[3]);
    SetItemPopup(kUnitItem, (UInt32(thresholds[2]) >> kWatermarkUnitShift) != 0 ? kBytesPerSecond : kFramesPerSecond);
    // The modal run gives the first field the keyboard once the window
    // shows: given it before, the field would be checked (and an address
    // looked up) as the window took the keyboard back.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    ApplyThresholds();
    return TRUE;
}

void CWatermarkDialog::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdApplyNow) {
        CGenericDLOGDirector::DoCommand(theCommand);
        return;
    }
    // Only valid values reach the map; a field that is not keeps the
    // keyboard with its alert.
    if (Validate()) ApplyThresholds();
}

void CWatermarkDialog::ApplyThresholds() {
    XAssertText(itsInterPane, "pane");
    SInt32 thresholds[4];
    thresholds[0] = GetItemNumericText(kSomeTrafficItem);
    thresholds[1] = GetItemNumericText(kLargeFramesItem);
    thresholds[2] = (GetItemNumericText(kTroubleItem) & kWatermarkTroubleMask) |
                    (GetItemPopup(kUnitItem) == kBytesPerSecond ? SInt32(1) << kWatermarkUnitShift : 0);
    thresholds[3] = GetItemNumericText(kHighTrafficItem);
    itsInterPane->SetLinkThresholds(thresholds);
    itsInterPane->Notify(nullptr);
}
