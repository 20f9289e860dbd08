// The rotate dialog (template 511): clockwise degrees, -359 to 359, in
// item 1, offered as the last value confirmed (90 at first, for the run of
// the program). Only OK confirms: the value then goes to the caller and
// becomes the one offered next. Assertion: "degrees".
#pragma once

#include "CGenericDLOGDirector.h"

class CRotateDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 511, kDegreesItem = 1 };
    enum : SInt32 { kMinDegrees = -359, kMaxDegrees = 359 };

    static Boolean ChooseRotate(SInt16* degrees);
    virtual Boolean TalkToUser(SInt16* degrees);

    static SInt16 cDefaultDegrees;

protected:
    ~CRotateDialog() override = default;
};
