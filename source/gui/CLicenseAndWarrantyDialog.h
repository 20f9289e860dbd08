// The software licence agreement: dialog 810, titled "Software License
// Agreement", showing text 810 (help-text markup) in a scrolling read-only
// area that follows the window's size, with "Agree" (command 100, the
// default) and "Disagree" (101) at the bottom right. Modal.
//
// ShowLicenseAndWarranty answers false only when the dialog ended with
// Disagree; Agree, or an ending by any other command, answers true. A
// missing text 810 throws -192.
#pragma once

#include "CGenericDLOGDirector.h"

class CLicenseAndWarrantyDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 810, kTextID = 810 };
    enum : SInt16 { kTextItem = 1, kAgreeItem = 2, kDisagreeItem = 3 };
    enum : SInt32 { cmdAgree = 100, cmdDisagree = 101 };

    static Boolean ShowLicenseAndWarranty();

    virtual Boolean TalkToUser();

protected:
    ~CLicenseAndWarrantyDialog() override = default;
};
