#include "CEditGroupDialog.h"

#include <utility>

namespace {

CEditGroupDialog::Dialog gEditGroupDialog = nullptr;

}  // namespace

CEditGroupDialog::Dialog CEditGroupDialog::SetDialog(Dialog dialog) {
    return std::exchange(gEditGroupDialog, dialog);
}

Boolean CEditGroupDialog::IsAvailable() { return gEditGroupDialog != nullptr; }

Boolean CEditGroupDialog::ChooseGroupName(unsigned char* name, CUsersAndGroupsList* list) {
    if (!gEditGroupDialog) return FALSE;
    return gEditGroupDialog(name, list);
}
