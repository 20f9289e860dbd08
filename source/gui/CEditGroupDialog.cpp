// The group dialog.
#include "CEditGroupDialog.h"

#include "CGenericICONPane.h"
#include "CUsersAndGroupsList.h"
#include "UChooseDialog.h"
#include "UString.h"
#include "UWindowSystem.h"
#include "XPlatform.h"

Boolean CEditGroupDialog::ChooseGroupName(unsigned char* name, CUsersAndGroupsList* list) {
    return UChooseDialog::Run<CEditGroupDialog>(kDialogID,
                                                [&](CEditGroupDialog* d) { return d->TalkToUser(name, list); });
}

// The inherited setup runs first, so that these fonts and sizes replace its choices.
void CEditGroupDialog::InitTextParams() {
    CGenericDLOGDirector::InitTextParams();
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

Boolean CEditGroupDialog::TalkToUser(unsigned char* name, CUsersAndGroupsList* list) {
    XAssertText(list, "list");
    itsList = list;
    // Keeps the starting name for Validate, since the field's text changes as the user types. The
    // caller's buffer is written only after OK.
    UString::CopyPString(name, itsOriginalName);
    SetItemText(kNameItem, name);
    auto* icon = dynamic_cast<CGenericICONPane*>(Item(kIconItem));
    XAssertText(icon, "( icon) && INSTANCEOF( icon, CGenericICONPane)");
    icon->UpdateIcon(kGroupIconID);
    BeginModalDialog();
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    GetItemText(kNameItem, name);
    return TRUE;
}

Boolean CEditGroupDialog::Validate() {
    if (!CGenericDLOGDirector::Validate()) return FALSE;
    Str255 name;
    GetItemText(kNameItem, name);
    // The original name is excluded first, because the list may still hold it: "Staff" changed to
    // "STAFF" passes without a lookup, while a different name is refused if NameExists finds it.
    // Without a list, no duplicate check is made.
    if (!UString::EqualsCaseInsens(name, itsOriginalName) && itsList && itsList->NameExists(name)) {
        UWindowSystem::Beep();
        SelectTextField(kNameItem);
        return FALSE;
    }
    return TRUE;
}
