#include "CLinkSpeedDialog.h"

#include <utility>

namespace {

CLinkSpeedDialog::Dialog gLinkSpeedDialog = nullptr;

}  // namespace

CLinkSpeedDialog::Dialog CLinkSpeedDialog::SetDialog(Dialog dialog) {
    return std::exchange(gLinkSpeedDialog, dialog);
}

Boolean CLinkSpeedDialog::IsAvailable() { return gLinkSpeedDialog != nullptr; }

Boolean CLinkSpeedDialog::ChooseLinkSpeed(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex,
                                          Boolean* fullDuplex, Boolean speedInMegabits) {
    if (!gLinkSpeedDialog) return FALSE;
    return gLinkSpeedDialog(reportedSpeed, speed, typeIsFullDuplex, fullDuplex, speedInMegabits);
}
