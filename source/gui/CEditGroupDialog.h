// The group dialog's static entry: edits a group's name (a length-prefixed
// string, changed in place only when the user confirms) with the
// users-and-groups list to check it against. TRUE when confirmed.
//
// The dialog itself is not in this program yet: until it is, no dialog is
// installed, IsAvailable answers FALSE (the commands that need it are
// disabled) and the entry answers FALSE as a cancel would. Tests install
// a dialog of their own.
#pragma once

#include "XTypes.h"

class CUsersAndGroupsList;

class CEditGroupDialog {
public:
    using Dialog = Boolean (*)(unsigned char* name, CUsersAndGroupsList* list);

    // Returns the dialog it replaces.
    static Dialog SetDialog(Dialog dialog);
    static Boolean IsAvailable();
    static Boolean ChooseGroupName(unsigned char* name, CUsersAndGroupsList* list);
};
