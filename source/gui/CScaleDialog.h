// The scale dialog (template 512): the horizontal (item 1) and vertical
// (item 2) percentages, 5 to 500 each, offered as the last pair confirmed
// (100 and 100 at first, for the run of the program). Only OK confirms:
// both values then go to the caller and become the ones offered next.
// Assertions: "horiz", "vert".
#pragma once

#include "CGenericDLOGDirector.h"

class CScaleDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 512, kHorizItem = 1, kVertItem = 2 };
    enum : SInt32 { kMinPercent = 5, kMaxPercent = 500 };

    static Boolean ChooseScale(SInt16* horiz, SInt16* vert);
    virtual Boolean TalkToUser(SInt16* horiz, SInt16* vert);

    static SInt16 cDefaultHorizScale;
    static SInt16 cDefaultVertScale;

protected:
    ~CScaleDialog() override = default;
};
