// The subnet dialog.
#include "CEditSubnetDialog.h"

#include <bit>
#include <string>
#include <utility>

#include "CAddressText.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CStaticText.h"
#include "SKForgetObject.h"
#include "UChooseDialog.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

namespace {

// An address of 0 counts as having none, even when the call itself succeeds.
Boolean SubnetMachineAddress(UInt32* address, UInt32* netmask) {
    return CNetworkServices::GetIPAddress(address, netmask) == 0 && *address != 0;
}

// Shared by every dialog; a replaced reader stays in force until it is set again.
CEditSubnetDialog::MachineAddressReader gSubnetMachineAddress = SubnetMachineAddress;

constexpr SInt16 kSubnetNoteFont = 3, kSubnetNoteSize = 9;

}  // namespace

// Returns the reader that was in force, so a caller can put it back later. NULL restores the
// built-in one.
CEditSubnetDialog::MachineAddressReader CEditSubnetDialog::SetMachineAddressReader(MachineAddressReader reader) {
    return std::exchange(gSubnetMachineAddress, reader ? reader : SubnetMachineAddress);
}

void CEditSubnetDialog::DefaultSubnetText(unsigned char* text) {
    UInt32 address = 0, netmask = 0;
    std::string subnet = "192.168.1.0/24";
    if (gSubnetMachineAddress(&address, &netmask)) {
        Str255 host;
        CNodeAddr::IP2String(address, host);
        subnet = std::string(reinterpret_cast<const char*>(host + 1), host[0]) + "/" +
                 std::to_string(std::popcount(netmask));
    }
    text[0] = UInt8(subnet.size());
    subnet.copy(reinterpret_cast<char*>(text + 1), subnet.size());
}

Boolean CEditSubnetDialog::DoEditSubnet(CNetworkID* netid) {
    XAssertText(netid, "netid");
    return UChooseDialog::Run<CEditSubnetDialog>(kDialogID,
                                                 [&](CEditSubnetDialog* d) { return d->TalkToUser(netid); });
}

Boolean CEditSubnetDialog::DoAddSubnet(CNetwork* net) {
    XAssertText(net, "net");
    CNetworkID* netid = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkIP(0, 0); });
    SKForgetObject<CNetworkID> owned(netid);
    // A confirmed dialog isn't enough: itsNetwork must also have survived the modal run. When it
    // has not, net may no longer be used, so the FALSE return below comes before any call on it.
    const Boolean confirmed = UChooseDialog::Run<CEditSubnetDialog>(kDialogID, [&](CEditSubnetDialog* d) {
        d->itsNetwork = net;
        d->DependUpon(net);
        return d->TalkToUser(netid) && d->itsNetwork != nullptr;
    });
    if (!confirmed) return FALSE;
    if (net->FindNetID(netid)) {
        Str255 text;
        netid->GetString(text);
        UStandardAlert::SetAlertStrings(text);
        UStandardAlert::MessageAlert(0, kAlertDuplicateSubnet);
        return FALSE;
    }
    // The mark goes on the identifier AddID returns, which is the one to use from here on.
    net->AddID(netid)->SetUserEntered(TRUE);
    net->GlobalEquilibriate();
    return TRUE;
}

void CEditSubnetDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsNetwork && itsNetwork && reason == CNetwork::kNetworkDisposed) {
        // Cleared before the dialog ends, so DoAddSubnet's test fails however the modal run
        // returns. For DoEditSubnet, itsNetwork stays null and this branch is not taken.
        itsNetwork = nullptr;
        EndDialog(cmdCancel, FALSE);
        return;
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}

Boolean CEditSubnetDialog::TalkToUser(CNetworkID* netid) {
    itsSubnetText = UChooseDialog::MakeFieldInFrame<CAddressText>(this, Item(kSubnetItem), kSubnetItem);
    // These two settings make the field accept network identifiers and refuse device addresses;
    // they are set before the default text goes in.
    itsSubnetText->SetAllowNetid(TRUE);
    itsSubnetText->SetAllowNodeAddr(FALSE);
    MakeBorderedTextField(kExplanationItem, CStaticText::kAlignLeft);
    if (auto* note = dynamic_cast<CAbstractText*>(Item(kExplanationItem))) {
        note->SetFontNumber(kSubnetNoteFont);
        note->SetFontSize(kSubnetNoteSize);
    }
    Str255 text;
    DefaultSubnetText(text);
    SetItemText(kSubnetItem, text);
    // The modal run gives the first field the keyboard once the window
    // shows: given it before, the field would be checked (and an address
    // looked up) as the window took the keyboard back.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // Reached only after OK, so a cancelled dialog leaves the caller's identifier as it was.
    itsSubnetText->CopyNetworkID(netid);
    return TRUE;
}
