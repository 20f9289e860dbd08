// The user dialog (template 138): a user's name (item 1), password (item
// 2, a masked field: the pane shows bullets; the dialog never logs it)
// and automatic-login addresses (item 7: address
// patterns separated by commas; clients from such an address are taken
// for the user without a password), with the user icon 7003 in item 8.
// ChooseNameAndPassword edits the three length-prefixed strings in place
// and answers TRUE only when the user confirms; anything else leaves them
// as they were.
//
// OK is refused, the dialog staying open with what was typed:
//   - with a name that another user or group of the list has (any case;
//     the user's own name in other letters is no other): stop alert 1041
//     with the name;
//   - with neither a password nor an address: stop alert 1042;
//   - with an address piece (white space removed, split at commas) that is
//     no address pattern: stop alert 1019 naming the first such piece.
// The name field takes at most 63 characters, as long a name as an access
// rule keeps, and must not be empty.
//
// Assertions (source/gui/CEditUserDialog): "list",
// "(userIcon) && INSTANCEOF(userIcon, CGenericICONPane)".
#pragma once

#include "CGenericDLOGDirector.h"

class CUsersAndGroupsList;

class CEditUserDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 138, kNameItem = 1, kPasswordItem = 2, kAddressesItem = 7, kIconItem = 8 };
    enum : SInt16 { kOKItem = 9, kCancelItem = 10, kUserIconID = 7003 };
    enum : SInt16 { kBadAddressAlert = 1019, kNameExistsAlert = 1041, kPasswordOrAddressAlert = 1042 };
    enum : SInt16 { kTextFont = 3, kTextSize = 9 };

    static Boolean ChooseNameAndPassword(unsigned char* name, unsigned char* password, unsigned char* guestAddresses,
                                        CUsersAndGroupsList* list);
    virtual Boolean TalkToUser(unsigned char* name, unsigned char* password, unsigned char* guestAddresses,
                               CUsersAndGroupsList* list);
    Boolean Validate() override;
    void InitTextParams() override;

    // The stop alert (kind) of the string list, with ^0 the text when one
    // is given.
    static void ReportError(SInt16 kind, SInt16 list, const unsigned char* text);
    // The first piece of the addresses (white space removed, split at
    // commas) that is no address pattern, into badPiece; FALSE when every
    // piece is one.
    static Boolean FindBadAddress(const unsigned char* addresses, unsigned char* badPiece);

protected:
    ~CEditUserDialog() override = default;

    CUsersAndGroupsList* itsList = nullptr;
    Str255 itsOriginalName = {0};
};
