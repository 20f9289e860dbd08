// The network size dialog (template 510, "Select networks with exactly n
// devices"): a number box (item 4) stepping from 0 to 100, offered as the
// last value confirmed (0 at first, for the run of the program). Only OK
// confirms: the value then goes to the caller and becomes the one offered
// next. Assertion: "count".
#pragma once

#include "CGenericDLOGDirector.h"

class CNetworkSizeDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 510, kCountItem = 4 };
    enum : SInt32 { kMinCount = 0, kMaxCount = 100 };

    static Boolean ChooseNetworkSize(SInt16* count);
    virtual Boolean TalkToUser(SInt16* count);

    static SInt16 cDefaultDeviceCount;

protected:
    ~CNetworkSizeDialog() override = default;
};
