// The rule dialog of a server's access list (template 526): the address
// pattern (item 1, "IP Addresses:") and whether the rule allows or denies
// (pop-up item 2, menu 526: 1 "Allow", 2 "Deny"), with OK and Cancel.
//
// ChooseAccess runs it modally, centred over the front window, and answers
// TRUE only for OK: the access (pop-up item 1 allow, any other deny) and
// the pattern as typed are then handed back; otherwise the arguments are
// left alone. OK is refused while the text is no address pattern
// (CStreamAccessList::CheckAddress: "10.1.2-9.*" is one, "10.1.300.1" is
// not): the stop alert of string list 1019 names the text (^0), and the
// dialog stays open with the field selected.
// Assertions: "access", "address" (source/gui/CStreamAccessDialog).
#pragma once

#include "CGenericDLOGDirector.h"
#include "CStreamAccessList.h"

class CStreamAccessDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 526, kAddressItem = 1, kAccessItem = 2, kOKItem = 3, kCancelItem = 4 };
    enum : SInt16 { kAllowPopupItem = 1, kDenyPopupItem = 2 };
    enum : SInt16 { kInvalidFilterAlert = 1019 };

    // address: a length-prefixed string of 256 bytes.
    static Boolean ChooseAccess(StreamAccess* access, unsigned char* address);
    virtual Boolean TalkToUser(StreamAccess* access, unsigned char* address);

    Boolean Validate() override;
    void InitTextParams() override;

protected:
    ~CStreamAccessDialog() override = default;
};
