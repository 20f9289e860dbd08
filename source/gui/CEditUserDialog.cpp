#include "CEditUserDialog.h"

#include <utility>

namespace {

CEditUserDialog::Dialog gEditUserDialog = nullptr;

}  // namespace

CEditUserDialog::Dialog CEditUserDialog::SetDialog(Dialog dialog) {
    return std::exchange(gEditUserDialog, dialog);
}

Boolean CEditUserDialog::IsAvailable() { return gEditUserDialog != nullptr; }

Boolean CEditUserDialog::ChooseNameAndPassword(unsigned char* name, unsigned char* password,
                                               unsigned char* guestAddresses, CUsersAndGroupsList* list) {
    if (!gEditUserDialog) return FALSE;
    return gEditUserDialog(name, password, guestAddresses, list);
}
