#include "CLinkSpeedDialog.h"

namespace {

CLinkSpeedDialog::Dialog gLinkSpeedDialog = nullptr;

}  // namespace

CLinkSpeedDialog::Dialog CLinkSpeedDialog::SetDialog(Dialog dialog) {
    Dialog previous = gLinkSpeedDialog;
    gLinkSpeedDialog = dialog;
    return previous;
}

Boolean CLinkSpeedDialog::IsAvailable() { return gLinkSpeedDialog != nullptr; }

Boolean CLinkSpeedDialog::ChooseLinkSpeed(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex,
                                          Boolean* fullDuplex, Boolean speedInMegabits) {
    if (!gLinkSpeedDialog) return FALSE;
    return gLinkSpeedDialog(reportedSpeed, speed, typeIsFullDuplex, fullDuplex, speedInMegabits);
}
