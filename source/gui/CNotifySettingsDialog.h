// The notification settings dialog's static entry: edits a recipient's
// name, delivery method and settings in place; isNew says the recipient is
// not in the list yet. TRUE when the user confirms.
//
// The dialog itself is not in this program yet: until it is, no dialog is
// installed, IsAvailable answers FALSE (the commands that need it are
// disabled) and the entry answers FALSE as a cancel would. Tests install a
// dialog of their own.
#pragma once

#include "XTypes.h"

class CUser;

class CNotifySettingsDialog {
public:
    using Dialog = Boolean (*)(CUser* user, Boolean isNew);

    // Returns the dialog it replaces.
    static Dialog SetDialog(Dialog dialog);
    static Boolean IsAvailable();
    static Boolean ChooseNotifySettings(CUser* user, Boolean isNew);
};
