// The time-out dialog (template 515): a device's probe time-out in
// seconds, 1 to 9600, in item 1. ChooseTimeout offers the value given and
// answers TRUE with the value typed when the user confirms (OK); Cancel
// leaves it alone. A value outside the range is refused by the field, and
// the dialog stays on it. Assertion: "timeout".
#pragma once

#include "CGenericDLOGDirector.h"

class CTimeoutDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 515, kSecondsItem = 1 };
    enum : SInt32 { kMinSeconds = 1, kMaxSeconds = 9600 };

    static Boolean ChooseTimeout(SInt32* timeout);
    virtual Boolean TalkToUser(SInt32* timeout);

protected:
    ~CTimeoutDialog() override = default;
};
