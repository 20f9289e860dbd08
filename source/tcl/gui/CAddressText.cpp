/*
 * Checks the text of an address field and keeps what it stands for, a node address or a network
 * range. Validate tries the network form first where that is allowed, then an address lookup, and
 * each failure path reports its own message except a lookup the user stopped. Accepted results
 * stay in itsNodeAddr and itsNetid, which the pane owns; the two copy methods fill objects of the
 * caller's from them, so they are meant to be called after a successful Validate.
 */
#include "CAddressText.h"

#include "CDLOGDialog.h"
#include "CNetworkID.h"
#include "CNodeAddr.h"
#include "RCursor.h"
#include "RNodeAddrProgressDialog.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XMemory.h"

namespace {

CNodeAddr* NewAddressTextAddr() {
    return New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
}

CNetworkID* NewAddressTextNetid() {
    return New<CNetworkID>([](CNetworkID* n) { n->SetNetworkIP(0, 0); });
}

// The watch cursor for a scope; the arrow after it.
struct SKAddressTextWatch {
    SKAddressTextWatch() { RCursor::SetWatchCursor(); }
    // Running in the destructor, this also restores the arrow when the lookup throws.
    ~SKAddressTextWatch() { RCursor::SetArrowCursor(); }
};

}  // namespace

void CAddressText::Dispose() {
    CObject::ForgetCObject(&itsNodeAddr);
    CObject::ForgetCObject(&itsNetid);
    CDialogText::Dispose();
}

void CAddressText::CopyNodeAddr(CNodeAddr* addr) {
    XAssertText(addr != nullptr, "addr");
    if (itsNodeAddr)
        addr->SetNodeAddr(itsNodeAddr->GetTransport(), itsNodeAddr->GetAddress());
    else
        addr->SetNodeAddr(kNoTransport, 0);
}

void CAddressText::CopyNetworkID(CNetworkID* netid) {
    XAssertText(netid != nullptr, "netid");
    if (itsNetid) {
        // The kind decides which pair is copied: low and high network numbers for AppleTalk,
        // address and mask for IP.
        if (itsNetid->IsAppleTalk())
            netid->SetNetworkAT(itsNetid->GetATNetLo(), itsNetid->GetATNetHi());
        else
            netid->SetNetworkIP(itsNetid->GetLow(), itsNetid->GetMask());
    } else {
        netid->SetNetworkIP(0, 0);
    }
}

// ---------------------------------------------------------------- validation

Boolean CAddressText::Validate() {
    if (!CDialogText::Validate()) return FALSE;
    if (GetLength() == 0) {
        if (!itsNodeAddr) itsNodeAddr = NewAddressTextAddr();
        itsNodeAddr->SetNodeAddr(kNoTransport, 0);
        return TRUE;
    }
    Str255 text;
    GetTextString(text);
    if (allowNetid) {
        const SInt32 parsed = ParseNetworkID(text);
        // 1 accepts the text and 0 refuses it with the message already shown; only -1, not a
        // network at all, goes on to the address lookup.
        if (parsed >= 0) return parsed != 0;
        // The text is no network, so an earlier one must not remain for CopyNetworkID to hand out
        // beside a new address.
        CObject::ForgetCObject(&itsNetid);
    }
    if (!allowNodeAddr) {
        ReportValidNetidRequired();
        return FALSE;
    }
    return LookupAddress(text);
}

SInt32 CAddressText::ParseNetworkID(const unsigned char* netidStr) {
    XAssertText(netidStr != nullptr, "netidStr");
    typedef UTextFieldRules::NetworkText N;
    const N form = UTextFieldRules::ReadNetworkText(netidStr);
    switch (form.form) {
        case N::kNotNetwork: return -1;
        case N::kBadATNumber: ReportBadNetidAT(form.bad); return 0;
        case N::kReversedRange: ReportReversedNetidRange(form.bad, form.bad2); return 0;
        case N::kBadSubnetBits: ReportBadIPSubnetMask(form.bad); return 0;
        case N::kAppleTalk:
            if (!itsNetid) itsNetid = NewAddressTextNetid();
            itsNetid->SetNetworkAT(form.low, form.high);
            return 1;
        case N::kIPSubnet: {
            // The host part goes through the full lookup, so it may be a name, and itsNodeAddr and
            // resolvedName are replaced as well. Success guarantees that itsNodeAddr exists for
            // the lines below.
            if (!LookupAddress(form.host)) return 0;
            // Only an IP address can be combined with a subnet mask, and the lookup may also yield
            // another transport.
            if (!itsNodeAddr->IsIP()) {
                ReportValidNetidRequired();
                return 0;
            }
            if (!itsNetid) itsNetid = NewAddressTextNetid();
            itsNetid->SetNetworkIP(itsNodeAddr->GetAddress(), CNetworkID::GetContiguousMask(form.bits));
            return 1;
        }
    }
    return -1;
}

Boolean CAddressText::LookupAddress(const unsigned char* addrStr) {
    XAssertText(addrStr != nullptr, "addrStr");
    // Resolved into a scratch address: what the field accepted before
    // stays until a lookup succeeds.
    SKForgetObject<CNodeAddr> found(NewAddressTextAddr());
    SInt16 errorItem = kSpecifyNoError;
    Boolean ok;
    {
        // The inner scope takes down the progress dialog and then the watch cursor before any
        // error message appears.
        SKAddressTextWatch watch;
        RNodeAddrProgressDialog progress;
        ok = found->SpecifyAddress(addrStr, &errorItem);
    }
    if (!ok) {
        // A stopped lookup ends as an unknown lookup failure with the
        // resolver's code -1; it says nothing.
        const Boolean stopped = errorItem == kSpecifyLookupFailed && CNodeAddr::WasLastSpecifyAborted();
        if (!stopped) ReportAddressError(errorItem, addrStr, CNodeAddr::GetLastSpecifyError());
        return FALSE;
    }
    if (!itsNodeAddr) itsNodeAddr = NewAddressTextAddr();
    itsNodeAddr->SetNodeAddr(found->GetTransport(), found->GetAddress());
    // The name comes from a static call that reports the latest lookup, so it is copied before
    // another lookup can replace it.
    UString::CopyPString(CNodeAddr::GetLastSpecifyName(), resolvedName);
    return TRUE;
}

// ---------------------------------------------------------------- reports

void CAddressText::ReportAddressError(SInt16 item, const unsigned char* text, SInt32 error) {
    // The message takes strings as its parameters, so the error number is first turned into
    // decimal text.
    Str255 code;
    UString::Printf(code, "%ld", error);
    UTextFieldRules::ShowMessage(1, UTextFieldRules::kAddressStrings, item, text, code);
}

void CAddressText::ReportBadNetidAT(const unsigned char* n) {
    UTextFieldRules::ShowMessage(1, UTextFieldRules::kAddressStrings, UTextFieldRules::kBadATNetworkItem, n);
}

void CAddressText::ReportBadIPSubnetMask(const unsigned char* n) {
    UTextFieldRules::ShowMessage(1, UTextFieldRules::kAddressStrings, UTextFieldRules::kBadSubnetBitsItem, n);
}

void CAddressText::ReportValidNetidRequired() {
    Str255 text;
    // Shows the whole field, not just the host part that was looked up.
    GetTextString(text);
    UTextFieldRules::ShowMessage(1, UTextFieldRules::kAddressStrings, UTextFieldRules::kNetworkRequiredItem, text);
}

void CAddressText::ReportReversedNetidRange(const unsigned char* low, const unsigned char* high) {
    UTextFieldRules::ShowMessage(1, UTextFieldRules::kAddressStrings, UTextFieldRules::kReversedRangeItem, low, high);
}

// ---------------------------------------------------------------------------
// The dialog item "@AddressText": an address field at the item, sticky;
// the dialog's code says what it accepts and sets its font.

namespace {

CPane* MakeAddressTextItem(CDLOGDialog* dialog, const DialogItemPlace& place, const UDialogItems::Overloaded&) {
    return New<CAddressText>([&](CAddressText* t) {
        t->IDialogText(place.enclosure, dialog, place.width, place.height, place.left, place.top, sizingSticky,
                       sizingSticky, -1);
    });
}

// Initialising this constant is what registers the item, before any dialog asks for it by name;
// the value itself carries no information.
const bool gAddressTextItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("AddressText", &MakeAddressTextItem);
    return true;
}();

}  // namespace
