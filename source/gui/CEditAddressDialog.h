// The address dialog (template 521): a device's address or host name
// (item 1, an address field that resolves what is typed, with progress
// and cancel) and how the two follow each other (pop-up item 5, menu 521):
//
//   pop-up item                              option
//   1 Resolve Name to Update Address           2
//   2 Resolve Address to Update Name           1
//   4 Don't Change Address or Name             3
//
// The field shows the address when the option is 1, else the name; a new
// choice (command 102) shows the address for options 1 and 3 and the name
// for option 2 (an AppleTalk name ending in "?" with "*" in its place),
// leaving the field as it was when that is empty, and selects the text.
// Only OK answers TRUE: the address the field resolved, the name typed
// (empty when the text is a literal address) and the option. Anything else
// leaves the arguments alone. Assertions: "addr", "name", "option".
#pragma once

#include "CGenericDLOGDirector.h"

class CAddressText;
class CNodeAddr;

class CEditAddressDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 521, kAddressItem = 1, kOptionItem = 5 };
    enum : SInt32 { cmdOptionChanged = 102 };
    enum : SInt16 { kResolveAddressToName = 1, kResolveNameToAddress = 2, kDontChange = 3 };

    static Boolean ChooseAddress(CNodeAddr* addr, unsigned char* name, SInt16* option);
    virtual Boolean TalkToUser(CNodeAddr* addr, unsigned char* name, SInt16* option);
    void DoCommand(SInt32 theCommand) override;

    // The option of a pop-up item and the item of an option (0 for none).
    static SInt16 OptionOfItem(SInt16 item);
    static SInt16 ItemOfOption(SInt16 option);

protected:
    ~CEditAddressDialog() override = default;
    virtual void ShowForOption(SInt16 option);

    CNodeAddr* itsNodeAddr = nullptr;
    Str255 itsName = {0};
    CAddressText* itsAddressText = nullptr;
};
