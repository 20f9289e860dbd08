// The group dialog (template 139): a group's name (item 1), with the
// group icon 7002 in item 3. ChooseGroupName edits the length-prefixed
// name in place and answers TRUE only when the user confirms; anything
// else leaves it as it was.
//
// OK with a name that another user or group of the list has (any case;
// the group's own name in other letters is no other) only beeps, and the
// dialog stays open. The name field takes at most 63 characters, as long
// a name as an access rule keeps, and must not be empty.
//
// Assertions (source/gui/CEditGroupDialog): "list",
// "( icon) && INSTANCEOF( icon, CGenericICONPane)".
#pragma once

#include "CGenericDLOGDirector.h"

class CUsersAndGroupsList;

class CEditGroupDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 139, kNameItem = 1, kIconItem = 3, kOKItem = 4, kCancelItem = 5 };
    enum : SInt16 { kGroupIconID = 7002, kTextFont = 3, kTextSize = 9 };

    static Boolean ChooseGroupName(unsigned char* name, CUsersAndGroupsList* list);
    virtual Boolean TalkToUser(unsigned char* name, CUsersAndGroupsList* list);
    Boolean Validate() override;
    void InitTextParams() override;

protected:
    ~CEditGroupDialog() override = default;

    CUsersAndGroupsList* itsList = nullptr;
    Str255 itsOriginalName = {0};
};
