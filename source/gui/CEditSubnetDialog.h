// The subnet dialog (template 523): a network identifier typed into an
// address field that takes network numbers only (an IP subnet "host/bits"
// or an AppleTalk network or range) and refuses device addresses, over an
// explanation (item 3, font 3 size 9, bordered).
//
// DoEditSubnet starts the field with the machine's own address and the
// bits of its netmask ("10.1.2.3/24"), or "192.168.1.0/24" when the
// machine has no IP address; only OK answers TRUE with the identifier.
// DoAddSubnet asks so for a new identifier of the network: one the
// network already has is refused with the stop alert of string list 1034
// (^0 its text) and FALSE; otherwise it is added marked as entered by hand
// (only those may be removed in the network info window), the identifiers
// are spread over the switched networks, and the answer is TRUE. The
// dialog depends on the network while it runs: a network disposed
// meanwhile (a remote edit, the map closed) ends the dialog as cancelled,
// and the answer is FALSE without touching it.
// Assertions: "netid", "net".
#pragma once

#include "CGenericDLOGDirector.h"

class CAddressText;
class CNetwork;
class CNetworkID;

class CEditSubnetDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 523, kSubnetItem = 1, kExplanationItem = 3 };
    enum : SInt16 { kAlertDuplicateSubnet = 1034 };

    // The machine's IP address and netmask: FALSE without one.
    using MachineAddressReader = Boolean (*)(UInt32* address, UInt32* netmask);
    static MachineAddressReader SetMachineAddressReader(MachineAddressReader reader);

    static Boolean DoEditSubnet(CNetworkID* netid);
    static Boolean DoAddSubnet(CNetwork* net);
    virtual Boolean TalkToUser(CNetworkID* netid);
    // On the followed network's 0x5000: forgets it and ends as cancelled.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The field's first text: "address/bits", or the fallback subnet.
    static void DefaultSubnetText(unsigned char* text);

protected:
    ~CEditSubnetDialog() override = default;

    CAddressText* itsSubnetText = nullptr;
    // The network DoAddSubnet adds to, while it exists.
    CNetwork* itsNetwork = nullptr;
};
