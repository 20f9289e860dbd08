// The community dialog (template 506): a device's SNMP read community in
// item 1, at most 255 characters. ChooseCommunity offers the community
// given and answers TRUE with the text on OK. "Use Default" (item 5,
// command 102) puts the default community for new devices into the field
// and ends the dialog at once, so the answer is TRUE with the default
// whatever was typed. Cancel answers FALSE and leaves the community alone.
// Assertion: "community".
#pragma once

#include "CGenericDLOGDirector.h"

class CCommunityDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 506, kCommunityItem = 1, kUseDefaultItem = 5 };
    enum : SInt32 { cmdUseDefault = 102 };

    static Boolean ChooseCommunity(unsigned char* community);
    virtual Boolean TalkToUser(unsigned char* community);
    void DoCommand(SInt32 theCommand) override;

protected:
    ~CCommunityDialog() override = default;
};
