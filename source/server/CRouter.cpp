/*
 * Implements what devices on a map share: their links, settings, threshold level, last trap text
 * and keyed records. IRouter has to run before links are added, since it creates the link list,
 * while most link queries accept a device without one and answer with nothing. The map is reached
 * through the node list, and a device outside a map skips the steps that need it.
 */
#include "CRouter.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetAttribute.h"
#include "CNetwork.h"
#include "CNodeList.h"
#include "CStream.h"

void CRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    INode(list);
    itsProbeType = type;
    itsUsers = New<CDeviceUserList>(&CDeviceUserList::IDeviceUserList);
    itsLinks = New<CListOfLinks>(&CListOfLinks::IListOfLinks);
}

// The links go first, while the rest of the device still exists for them to call back into; the
// base class ends last.
void CRouter::Dispose() {
    // The links leave this list as they go (RmvLink).
    CObject::ForgetCObject(&itsLinks);
    CObject::ForgetCObject(&itsNetAttributes);
    CObject::ForgetCObject(&itsUsers);
    XForgetHandle(&itsLastTrapMessage);
    ForgetStoredTexts();
    CNode::Dispose();
}

void CRouter::CopyRouter(CRouter* router) {
    XAssertText(router, "router");
    Str255 name;
    router->GetUserDefinedName(name);
    SetUserDefinedName(name);
    router->GetDNSNBPName(name);
    // An empty resolved name is not copied, so this device keeps the one it has; the user-defined
    // name is copied even when empty.
    if (name[0] > 0) SetDNSNBPName(name);
    SetNameQueryHint(router->GetNameQueryHint());
    if (itsUsers && router->itsUsers) itsUsers->CopyUserList(router->itsUsers);
    // Copies the bits directly, without the re-equilibration that SetFunction performs.
    itsAttributes = router->itsAttributes;
}

// Only the type is compared here; port and extra value are ignored.
Boolean CRouter::IsEqualProbe(RProbeTypeID type, UInt16, UInt32) { return type == itsProbeType; }

void CRouter::AddLink(CLink* link) {
    XAssertText(itsLinks, "itsLinks");
    itsLinks->AddLink(link);
}

void CRouter::RmvLink(CLink* link) {
    if (itsLinks) itsLinks->RmvLink(link);
}

CLink* CRouter::FindPortNum(SInt32 port) { return itsLinks ? itsLinks->LookupLink(port) : nullptr; }

CLink* CRouter::GetFirstLink() {
    return itsLinks && itsLinks->GetNumLinks() > 0 ? itsLinks->NthLink(1) : nullptr;
}

// Only bit 0x4 follows the function. Attributes of 0x18 become 0x1C when the device turns into a
// switch and 0x18 again when it turns into a hub.
void CRouter::SetFunction(SInt16 function) {
    if (function == itsFunction) return;
    itsFunction = function;
    // Attribute bit 0x4: display the unnumbered interfaces.
    constexpr UInt32 kDisplayUnnumbered = 0x4;
    if (function == kSwitch)
        itsAttributes |= kDisplayUnnumbered;
    else
        itsAttributes &= ~kDisplayUnnumbered;
    Equilibriate("CRouter::SetFunction");
}

void CRouter::Equilibriate(const char*) {
    CInternet* map = GetNodeList() ? GetNodeList()->GetInternet() : nullptr;
    if (!map) return;
    map->BeginMassiveNetworkChanges();
    map->EndMassiveNetworkChanges();
}

void CRouter::EquilibriateAdd(CNetworkID* netid) { XAssertText(netid, "netid"); }

void CRouter::ResolveEthernetAddresses(SInt32) {}

void CRouter::DoForLinks1(CObjectFunc1 fn, void* data) {
    if (itsLinks) itsLinks->DoForEach1(fn, data);
}

void CRouter::DoForAdjacentNets1(CObjectFunc1 fn, void* data) {
    // Link numbers are 1-based, and the count is read again on each pass. Each link must have a
    // network by now. A network reached through two links is passed to fn twice.
    for (SInt32 n = 1; itsLinks && n <= itsLinks->GetNumLinks(); ++n) {
        CNetwork* net = itsLinks->NthLink(n)->GetNetwork();
        XAssertText(net, "net");
        fn(net, data);
    }
}

CLink* CRouter::FindAddress(CNodeAddr* addr) { return itsLinks ? itsLinks->FindAddress(addr) : nullptr; }

void CRouter::MarkupURLsInString(const char* text, SInt32 len, CStream* s) {
    XAssertText(text, "ptr");
    XAssertText(s, "stream");
    XAssertText(len >= 0, "len >= 0");
    static const char* const kSchemes[] = {"http:", "telnet:", "ftp:", "ping:", "traceroute:"};
    auto startsAt = [&](SInt32 at) {
        for (const char* scheme : kSchemes) {
            SInt32 n = SInt32(strlen(scheme));
            // The length test comes first, so the comparison stays within len and text needs no
            // terminating zero.
            if (at + n <= len && strncasecmp(text + at, scheme, size_t(n)) == 0) return true;
        }
        return false;
    };
    SInt32 p = 0;
    for (SInt32 start = 0; start < len; ++start) {
        // A scheme is recognised at any position, even in the middle of a word.
        if (!startsAt(start)) continue;
        SInt32 end = start;
        while (end < len && !(text[end] == ' ' || (text[end] >= '\t' && text[end] <= '\r'))) ++end;
        s->Put(text + p, start - p);
        s->Put("\xB2U2\xB3", 4);
        s->Put(text + start, end - start);
        s->Put("\xB2P0\xB3", 4);
        p = end;
        // The loop's increment then resumes exactly at end. As end lies at least a scheme's length
        // past start, the scan moves forward.
        start = end - 1;
    }
    s->Put(text + p, len - p);
}

// The test and its broadcasts come with the device's status handling.
void CRouter::TestThresholdNow() {}

void CRouter::SetThreshLevel(ThresholdLevel level) {
    XAssertText(level >= kThresholdOkay && level <= kThresholdAlarm,
                "level >= kThresholdOkay && level <= kThresholdAlarm");
    // The old level is kept so that the node list can move the device from one count to the other.
    // The call is made even when both levels are equal.
    ThresholdLevel old = itsThreshLevel;
    itsThreshLevel = level;
    if (GetNodeList()) GetNodeList()->UpdateThreshCount(SInt16(old), SInt16(level));
}

void CRouter::GetThreshReason(unsigned char* out) { out[0] = 0; }

void CRouter::GetLastTrapMessage(unsigned char* out) const {
    out[0] = 0;
    if (!itsLastTrapMessage) return;
    // Cut to 255 characters, the most a length byte can express.
    SInt32 len = std::min<SInt32>(XGetHandleSize(itsLastTrapMessage), 255);
    memcpy(out + 1, *itsLastTrapMessage, size_t(len));
    out[0] = static_cast<unsigned char>(len);
}

void CRouter::SetLastTrapMessage(const unsigned char* text) {
    XForgetHandle(&itsLastTrapMessage);
    itsLastTrapMessage = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(itsLastTrapMessage);
}

void CRouter::PollCycleFinished() {
    CInternet* map = GetNodeList() ? GetNodeList()->GetInternet() : nullptr;
    // This only switches polling off; enabling the map again does not restart the device here.
    if (map && !map->IsPollingEnabled()) SetPollingEnabled(FALSE);
}

Boolean CRouter::HasAddress(CNodeAddr* addr) {
    CNodeAddr* own = GetAddress();
    // The device's own address counts only while valid; otherwise, or when it differs, the links
    // decide.
    return (own && own->IsValid() && own->IsEqual(addr)) || FindAddress(addr) != nullptr;
}

// The notification lists arrive with the device's status and notification
// handling; until then a device has no queue to run.
void CRouter::PollNotifyQueue() {}

CNetAttribute* CRouter::GetNetAttribute(UInt32 code) {
    return itsNetAttributes ? itsNetAttributes->Find(code) : nullptr;
}

void CRouter::AddNetAttribute(CNetAttribute* attr) {
    XAssert(attr);
    XAssert(attr->IsSingle());
    // The first record becomes the ring, and later ones join through it.
    if (itsNetAttributes)
        itsNetAttributes->Add(attr);
    else
        itsNetAttributes = attr;
}
