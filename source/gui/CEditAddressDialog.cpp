// The address dialog.
#include "CEditAddressDialog.h"

#include "CAddressText.h"
#include "CNodeAddr.h"
#include "UChooseDialog.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// Pop-up items and their options (item 3 is a separator).
constexpr SInt16 kEditAddressOptions[][2] = {{1, CEditAddressDialog::kResolveNameToAddress},
                                             {2, CEditAddressDialog::kResolveAddressToName},
                                             {4, CEditAddressDialog::kDontChange}};

}  // namespace

SInt16 CEditAddressDialog::OptionOfItem(SInt16 item) {
    for (const auto& row : kEditAddressOptions)
        if (row[0] == item) return row[1];
    return 0;
}

SInt16 CEditAddressDialog::ItemOfOption(SInt16 option) {
    for (const auto& row : kEditAddressOptions)
        if (row[1] == option) return row[0];
    return 0;
}

Boolean CEditAddressDialog::ChooseAddress(CNodeAddr* addr, unsigned char* name, SInt16* option) {
    XAssertText(addr, "addr");
    XAssertText(name, "name");
    XAssertText(option, "option");
    return UChooseDialog::Run<CEditAddressDialog>(
        kDialogID, [&](CEditAddressDialog* d) { return d->TalkToUser(addr, name, option); });
}

Boolean CEditAddressDialog::TalkToUser(CNodeAddr* addr, unsigned char* name, SInt16* option) {
    itsNodeAddr = addr;
    UString::CopyPString(name, itsName);
    itsAddressText = UChooseDialog::MakeFieldInFrame<CAddressText>(this, Item(kAddressItem), kAddressItem);
    itsAddressText->SetFontNumber(0);
    itsAddressText->SetAllowNodeAddr(TRUE);
    itsAddressText->SetAllowNetid(FALSE);
    SInt16 item = ItemOfOption(*option);
    if (item == 0) item = ItemOfOption(kDontChange);
    SetItemPopup(kOptionItem, item);
    Str255 text;
    if (*option == kResolveAddressToName)
        addr->GetString(text);
    else
        UString::CopyPString(name, text);
    SetItemText(kAddressItem, text);
    // The modal run gives the first field the keyboard once the window
    // shows: given it before, the field would be checked (and an address
    // looked up) as the window took the keyboard back.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    itsAddressText->CopyNodeAddr(addr);
    GetItemText(kAddressItem, name);
    if (CNodeAddr::IsFixedAddress(name)) name[0] = 0;
    *option = OptionOfItem(GetItemPopup(kOptionItem));
    return TRUE;
}

void CEditAddressDialog::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdOptionChanged) {
        CGenericDLOGDirector::DoCommand(theCommand);
        return;
    }
    ShowForOption(OptionOfItem(GetItemPopup(kOptionItem)));
}

void CEditAddressDialog::ShowForOption(SInt16 option) {
    XAssertText(itsNodeAddr, "addr");
    Str255 text;
    if (option == kResolveNameToAddress) {
        UString::CopyPString(itsName, text);
        // An NBP name looked up again matches any name of that kind.
        if (itsNodeAddr->IsAppleTalk() && text[0] > 0 && text[text[0]] == '?') text[text[0]] = '*';
    } else {
        itsNodeAddr->GetString(text);
    }
    if (text[0] > 0) SetItemText(kAddressItem, text);
    SelectTextField(kAddressItem);
}
