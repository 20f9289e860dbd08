// A dialog field for a device address, a host name or a network number.
//
// Validate resolves the text: a network number when they are allowed (an
// AppleTalk network "5", a range "10 - 20", an IP subnet "host/bits" whose
// host is looked up), else a device address or host name, looked up by
// CNodeAddr::SpecifyAddress inside an RNodeAddrProgressDialog scope (the
// user can stop it with the cancel gesture) with the watch cursor. What a
// validation accepts replaces the address or network number the field
// holds; a failed one leaves them as they were. An empty text is accepted
// as the empty address.
//
// Reports, as note alerts of string list 5555: a failed lookup by the item
// SpecifyAddress answers (the text and the error code as parameters), 15 a
// number above 65535, 16 more than 32 mask bits, 17 a text that is no
// network number where addresses are not allowed, 18 an AppleTalk range
// whose first number lies above its second. A lookup the user stopped
// reports nothing and fails.
//
// The field owns its address and network number. Made by class name
// ("CAddressText") with neither yet, addresses allowed, network numbers
// not. Assertions: "addr", "netid", "addrStr", "netidStr".
#pragma once

#include "CDialogText.h"

class CNodeAddr;
class CNetworkID;

class CAddressText : public CDialogText {
public:
    CAddressText() = default;
    void Dispose() override;

    void SetAllowNodeAddr(Boolean allow) { allowNodeAddr = allow; }
    void SetAllowNetid(Boolean allow) { allowNetid = allow; }
    // NULL until a validation accepted one.
    CNodeAddr* GetNodeAddr() const { return itsNodeAddr; }
    CNetworkID* GetNetworkID() const { return itsNetid; }
    // The accepted address, or the empty address (no transport, 0).
    void CopyNodeAddr(CNodeAddr* addr);
    // The accepted network number, or the IP network 0/0.
    void CopyNetworkID(CNetworkID* netid);
    // The name the last lookup produced; empty when none.
    const unsigned char* GetResolvedName() const { return resolvedName; }

    Boolean Validate() override;
    // Parses or resolves the text into the field's address; true on
    // success. On a failure the user did not stop, the lookup's error is
    // reported.
    virtual Boolean LookupAddress(const unsigned char* addrStr);

    virtual void ReportAddressError(SInt16 item, const unsigned char* text, SInt32 error);
    // n: the number's digits as typed.
    virtual void ReportBadNetidAT(const unsigned char* n);
    virtual void ReportBadIPSubnetMask(const unsigned char* n);
    virtual void ReportValidNetidRequired();
    virtual void ReportReversedNetidRange(const unsigned char* low, const unsigned char* high);

protected:
    ~CAddressText() override = default;

    // -1 when the text is in none of the network-number forms; otherwise
    // whether the form it is in was accepted (a refusal has been reported).
    SInt32 ParseNetworkID(const unsigned char* netidStr);

    CNodeAddr* itsNodeAddr = nullptr;
    CNetworkID* itsNetid = nullptr;
    Boolean allowNodeAddr = TRUE;
    Boolean allowNetid = FALSE;
    Str255 resolvedName = {0};
};
