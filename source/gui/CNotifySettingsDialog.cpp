#include "CNotifySettingsDialog.h"

#include <utility>

namespace {

CNotifySettingsDialog::Dialog gNotifySettingsDialog = nullptr;

}  // namespace

CNotifySettingsDialog::Dialog CNotifySettingsDialog::SetDialog(Dialog dialog) {
    return std::exchange(gNotifySettingsDialog, dialog);
}

Boolean CNotifySettingsDialog::IsAvailable() { return gNotifySettingsDialog != nullptr; }

Boolean CNotifySettingsDialog::ChooseNotifySettings(CUser* user, Boolean isNew) {
    if (!gNotifySettingsDialog) return FALSE;
    return gNotifySettingsDialog(user, isNew);
}
