/*
 * Keeps a link tied to its device, its network and the map while its addresses, type, status and
 * chart sets change. ILink enters the link in the lists of the device and the network, and Dispose
 * takes it out of both before freeing what it owns. Changes to the address list are passed on to
 * the device, and moves or removals end in GlobalEquilibriate on the networks concerned. Addresses
 * are refreshed by a fixed sequence: AgeLinkAddressList, AddLinkAddress for those still seen, then
 * CleanLinkAddressList. Save and Load have to agree on field order, with Load skipping fields
 * newer than the file's version.
 */
#include "CLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CInternet.h"
#include "CLinkAddr.h"
#include "CLinkChartData.h"
#include "CList.h"
#include "CNetwork.h"
#include "CTQFileLoader.h"
#include "CNetworkID.h"
#include "CNodeList.h"
#include "CRouter.h"
#include "CStream.h"
#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "UCollabDestroyer.h"
#include "XMemory.h"
#include "XPlatform.h"

Boolean CLink::cDisposingOfLinks = FALSE;
Boolean CLink::cCopyingOfRouter = FALSE;

void CLink::ILink(CRouter* router, CNetwork* network, SInt32 ifIndex) {
    XAssertText(network, "aNetwork");
    INetCollaborator();
    itsID = ifIndex;
    // A whole-word assignment, 0x104: the status bits become 0 (up) and the remaining flags go
    // off.
    itsFlags = kPolling | kConnector;
    itsRouter = router;
    itsNetwork = network;
    itsUniqueID = 0;
    ClearTrafficStats();
    // Both lists exist before the link joins its device and network, so whatever these ask of it
    // during AddLink finds an empty list and not a null one.
    itsAddresses = New<CList>(&CList::IList);
    itsCharts = New<CStripChartDataList>(&CStripChartDataList::IStripChartDataList);
    if (router) router->AddLink(this);
    network->AddLink(this);
}

void CLink::Dispose() {
    // A placeholder link may wait for deferred disposal when its device
    // takes it first.
    UCollabDestroyer::Remove(this);
    // Sent while the device, network and addresses are still in place, so a listener can still ask
    // the link about them.
    BroadcastChange(kLinkDisposed, nullptr);
    if (IsBroadcastOn()) {
        // GetInternet reaches the map through the device, so this has to come before the link
        // leaves it.
        if (CInternet* map = GetInternet()) map->ComponentChange(CInternet::kLinkGoing, this);
    }
    if (itsRouter) {
        itsRouter->RmvLink(this);
        // Off the device's list: its addresses are the device's no more.
        if (GetLinkAddressCount() > 0) itsRouter->AddressesChanged();
        // The address list is disposed further down, so the count here still tells what the device
        // has just lost.
        if (IsBroadcastOn() && GetLinkAddressCount() > 0 && itsRouter->GetFunction() == CRouter::kSwitch)
            itsRouter->Equilibriate("CLink::Dispose");
    }
    if (itsNetwork) {
        // Removal first, so that the network is worked out again without this link.
        itsNetwork->RmvLink(this);
        if (IsBroadcastOn()) itsNetwork->GlobalEquilibriate();
    }
    // The addresses are reached through the list, so they go before the list itself is forgotten.
    if (itsAddresses) itsAddresses->DisposeItems();
    CObject::ForgetCObject(&itsCharts);
    CObject::ForgetCObject(&itsAddresses);
    XForgetHandle(&itsIfDescr);
    XForgetHandle(&itsIfName);
    XForgetHandle(&itsIfAlias);
    CNetCollaborator::Dispose();
}

// Walks from device to node list to map on each call and keeps no copy, so the answer follows the
// device.
CInternet* CLink::GetInternet() const {
    if (!itsRouter || !itsRouter->GetNodeList()) return nullptr;
    return itsRouter->GetNodeList()->GetInternet();
}

// Looks in the list first; on a miss it gets the file, builds the set on it and appends it only
// once it is complete. A failed attempt therefore leaves the list as it was, and the next call
// tries again.
CStripChartData* CLink::GetChartDataSet(OSType stat) {
    if (CStripChartData* set = itsCharts->FindDataSet(stat)) return set;
    XFile file;
    if (!CStripChartDataFile::GetLinkChartFile(this, stat, &file)) return nullptr;
    CLinkChartData* set = nullptr;
    try {
        set = New<CLinkChartData>(&CLinkChartData::ILinkChartData, this, stat, &file);
    } catch (...) {
        XCatchLog();
        return nullptr;
    }
    itsCharts->Append(set);
    return set;
}

void CLink::SetDirtyBit() {
    if (CInternet* map = GetInternet()) map->SetDirtyBit();
}

// 0 doubles as "none yet": a call without a document returns 0 and a later one can still assign,
// and a link whose stored number the loader reset to 0 draws a fresh one here.
UInt32 CLink::GetUniqueID() {
    if (itsUniqueID == 0) {
        CInternet* map = GetInternet();
        // A map on the clipboard has no document to number its links.
        if (map && map->GetDocument().Exists()) {
            itsUniqueID = map->AssignUniqueID();
            gDebug->Printf("Assign uniqueID %ld\r", long(itsUniqueID));
        }
    }
    return itsUniqueID;
}

Boolean CLink::IgnoreErrors() { return itsRouter && itsRouter->HasAttribute(CRouter::kAttrIgnoreErrors); }

Boolean CLink::IgnoreDiscards() { return itsRouter && itsRouter->HasAttribute(CRouter::kAttrIgnoreDiscards); }

void CLink::ReattachNet(CNetwork* net) {
    XAssertText(itsNetwork && net, "itsNetwork && net");
    if (net == itsNetwork) return;
    CNetwork* old = itsNetwork;
    old->RmvLink(this);
    itsNetwork = net;
    net->AddLink(this);
    // Sent once both networks' lists are right, so listeners already find the link in its new
    // place.
    BroadcastChange(kLinkMoved, nullptr);
    old->GlobalEquilibriate();
    net->GlobalEquilibriate();
}

void CLink::Update() {
    if (IsPolling()) BroadcastChange(kLinkUpdate, nullptr);
}

void CLink::Crash() {
    // Cleared before the broadcast, so views that redraw on it find no old figures.
    ClearTrafficStats();
    Update();
}

void CLink::InformNetworkLabelUpdate() {
    if (itsNetwork) itsNetwork->ProviderChanged(this, kLinkLabel, nullptr);
}

Boolean CLink::IsLinkTypeFullDuplex(SInt16 type) {
    // The types list 702 marks with "#": point-to-point lines and circuits,
    // where both directions run at full speed at once. They are kept here
    // as well because every program that loads a map sets link types, and
    // not every one carries the program's resources (a test keeps the two
    // equal).
    static constexpr SInt16 kFullDuplexTypes[] = {18, 19, 20, 21, 22, 23, 28, 30, 31, 32, 33, 37,
                                                  39, 45, 46, 48, 49, 59, 60, 63, 81, 118, 131, 171};
    // A type missing from the table gives FALSE: 23 is found, while 6, 0 and negative types are
    // not.
    return std::find(std::begin(kFullDuplexTypes), std::end(kFullDuplexTypes), type) !=
           std::end(kFullDuplexTypes);
}

void CLink::SetType(SInt16 type) {
    // An unchanged type leaves a full-duplex flag set by hand alone; a real change overwrites it
    // with the type's default.
    if (type == itsType) return;
    itsType = type;
    SetFullDuplex(IsLinkTypeFullDuplex(type));
}

void CLink::GetText(Handle h, unsigned char* text) {
    text[0] = 0;
    if (!h) return;
    // The handle holds bare bytes without a length. One length byte counts to 255 at most, so a
    // 300-byte handle yields its first 255 bytes, and text needs room for 256.
    SInt32 len = std::min<SInt32>(XGetHandleSize(h), 255);
    memcpy(text + 1, *h, size_t(len));
    text[0] = static_cast<unsigned char>(len);
}

void CLink::SetText(Handle* h, const unsigned char* text) {
    // The old handle goes first, so text must not point into it. If the new one cannot be made,
    // the field is left null and reads as empty after the throw.
    XForgetHandle(h);
    *h = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(*h);
}

void CLink::GetPhysAddress(UInt8* octets) const {
    XAssertText(octets, "octets");
    memcpy(octets, itsPhysAddress, sizeof itsPhysAddress);
}

void CLink::SetPhysAddress(const UInt8* octets) {
    XAssertText(octets, "octets");
    memcpy(itsPhysAddress, octets, sizeof itsPhysAddress);
}

// Six zero bytes mean "no address"; a single nonzero octet is enough to count as one.
Boolean CLink::HasPhysAddress() const {
    return std::any_of(std::begin(itsPhysAddress), std::end(itsPhysAddress), [](UInt8 b) { return b != 0; });
}

void CLink::GetPhysAddressString(unsigned char* text) const {
    const UInt8* a = itsPhysAddress;
    // Six octets of two digits and five hyphens make 17 characters. With the length byte and
    // snprintf's closing zero, text needs 19 bytes.
    int n = snprintf(reinterpret_cast<char*>(text + 1), 255, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", a[0], a[1],
                     a[2], a[3], a[4], a[5]);
    text[0] = static_cast<unsigned char>(n);
}

LinkStatus CLink::GetStatus() const {
    UInt32 status = itsFlags & kStatusMask;
    // Nothing stores 3, but a flag word is data: read it as acknowledged.
    return status == 3 ? kLinkAcked : LinkStatus(status);
}

void CLink::SetStatus(SInt32 operStatus, SInt32 adminStatus) {
    // The administrative state is tested first, so 2 and 2 give acknowledged, not down. With
    // adminStatus 1, an operStatus of 2 gives down and any other value, such as 3, gives up.
    LinkStatus status = adminStatus == 2 ? kLinkAcked : operStatus == 2 ? kLinkDown : kLinkUp;
    if (status == GetStatus()) return;
    SetStatus(status);
    ClearTrafficStats();
}

void CLink::SetPolling(Boolean on) {
    // on is reduced to 0 or 1 before comparing; otherwise a 2 would look like a change and cost
    // the samples.
    if (Boolean(on != 0) != IsPolling()) {
        ClearTrafficStats();
        // Runs under the old setting: switching off still tells the views.
        Update();
    }
    SetFlag(kPolling, on);
}

// --- Addresses

CLinkAddr* CLink::AddLinkAddress() {
    // The device is not told here, as the address is still blank; Load reports the whole batch
    // once.
    CLinkAddr* addr = New<CLinkAddr>([](CLinkAddr* a) { a->INodeAddr(); });
    itsAddresses->Append(addr);
    return addr;
}

CLinkAddr* CLink::AddLinkAddress(CNodeAddr* addr, UInt32 maskOrRange) {
    // An equal address is reused, so repeated polls make no duplicates. Its mask is replaced and
    // its age set to 1, which saves it from the next CleanLinkAddressList.
    CLinkAddr* linkAddr = FindLinkAddress(addr);
    if (!linkAddr) {
        linkAddr = New<CLinkAddr>([addr](CLinkAddr* a) { a->ILinkAddr(addr->GetTransport(), addr->GetAddress(), 0); });
        itsAddresses->Append(linkAddr);
        if (itsRouter) itsRouter->AddressesChanged();
    }
    linkAddr->SetIPMask(maskOrRange);
    linkAddr->SetAge(1);
    return linkAddr;
}

CLinkAddr* CLink::AddLinkAddress(CNodeAddr* addr, UInt32 netStart, UInt32 netEnd) {
    // Packs the range into one long, start in the high half: 10 to 12 becomes 655372. netEnd must
    // stay below 65536 or it spills into the start.
    return AddLinkAddress(addr, netStart * 65536 + netEnd);
}

CLinkAddr* CLink::FindLinkAddress(CNodeAddr* addr) {
    return static_cast<CLinkAddr*>(itsAddresses->FindItem1(
        [](CObject* item, void* data) -> Boolean {
            // data was passed in as a CNodeAddr pointer and has to be cast back to just that type.
            return static_cast<CLinkAddr*>(item)->IsEqual(static_cast<CNodeAddr*>(data));
        },
        addr));
}

CLinkAddr* CLink::FindLinkAddress(CNetworkID* netid) {
    return static_cast<CLinkAddr*>(itsAddresses->FindItem1(
        [](CObject* item, void* data) -> Boolean {
            return static_cast<CNetworkID*>(data)->EqualsAddr(static_cast<CLinkAddr*>(item));
        },
        netid));
}

SInt32 CLink::GetLinkAddressCount() const { return itsAddresses ? itsAddresses->GetNumItems() : 0; }

// n runs from 1 to GetLinkAddressCount; unlike the count, this needs the list to exist.
CLinkAddr* CLink::GetNthLinkAddress(SInt32 n) const { return static_cast<CLinkAddr*>(itsAddresses->NthItem(n)); }

void CLink::DoForLinkAddress1(CObjectFunc1 fn, void* data) {
    if (itsAddresses) itsAddresses->DoForEach1(fn, data);
}

// Marks the addresses as unseen. Cleaning right after this, with no AddLinkAddress between, would
// empty the list.
void CLink::AgeLinkAddressList() {
    for (SInt32 n = 1; n <= GetLinkAddressCount(); ++n) GetNthLinkAddress(n)->SetAge(0);
}

void CLink::CleanLinkAddressList() {
    Boolean removed = FALSE;
    // Runs backwards because a removal moves later items down: when item 2 of 3 goes, the old item
    // 3 becomes 2 and has already been checked.
    for (SInt32 n = GetLinkAddressCount(); n >= 1; --n) {
        CLinkAddr* addr = GetNthLinkAddress(n);
        if (addr->GetAge() != 0) continue;
        itsAddresses->Remove(addr);
        addr->Dispose();
        removed = TRUE;
    }
    if (removed && itsRouter) itsRouter->AddressesChanged();
    if (removed && itsNetwork) itsNetwork->GlobalEquilibriate();
}

void CLink::UpdateFakeLink(CNodeAddr* addr) {
    if (!itsNetwork->ContainsAddress(addr)) {
        CInternet* map = GetInternet();
        CNetwork* net = map ? map->ContainsAddress(addr) : nullptr;
        if (!net) {
            // Disposal is deferred, so the link stays valid for callers still working with it.
            UCollabDestroyer::DisposeSoon(this);
            return;
        }
        ReattachNet(net);
    }
    NetTypeInfo info;
    // Asks the network the link is on now, after any move. Without an answer the link keeps its
    // values, and an equal answer causes no broadcast.
    if (itsNetwork->GetNetTypeInfo(&info) &&
        (info.type != itsType || info.speed != itsReportedSpeed || info.mtu != itsMTU)) {
        SetType(info.type);
        itsReportedSpeed = info.speed;
        itsMTU = info.mtu;
        Update();
    }
    // With A and B listed and addr equal to B, both ages drop to 0, B returns to 1 and A is
    // removed.
    AgeLinkAddressList();
    AddLinkAddress(addr, 0);
    CleanLinkAddressList();
}

// --- Storage

void CLink::Save(CStream* stream) {
    // Field order here is the order Load reads; a new field needs the same place there, behind a
    // new version test. The ID is written as stored, so a link not yet numbered saves 0.
    stream->PutLong(SInt32(itsUniqueID));
    stream->PutLong(itsID);
    stream->PutLong(itsType);
    stream->PutLong(SInt32(itsReportedSpeed));
    stream->PutLong(SInt32(itsMTU));
    Str255 text;
    GetIfDescr(text);
    stream->PutStr255(text);
    stream->Put(itsPhysAddress, sizeof itsPhysAddress);
    stream->PutShort(SInt16(GetLinkAddressCount()));
    for (SInt32 n = 1; n <= GetLinkAddressCount(); ++n) GetNthLinkAddress(n)->Save(stream);
    stream->PutLong(SInt32(itsPreferredSpeed));
    for (Boolean b : {IsPolling(), IsFullDuplex(), HasIfGroup(), Has64BitCounters(), HasPromiscuousMode(),
                      HasConnector(), HasHighSpeedLink()})
        stream->PutBoolean(b ? 1 : 0);
    stream->PutBoolean(static_cast<unsigned char>(itsFlags & kStatusMask));
    GetIfName(text);
    stream->PutStr255(text);
    GetIfAlias(text);
    stream->PutStr255(text);
}

void CLink::Load(CStream* stream, CTQFileLoader* loader) {
    Load(stream, loader->GetFileFormatVersion());
    itsUniqueID = loader->VerifyLinkUniqueID(itsUniqueID);
}

void CLink::Load(CStream* stream, SInt32 version) {
    // Has to precede the common fields: in files before version 19 the first long is already the
    // interface ID.
    if (version >= 19) itsUniqueID = UInt32(stream->GetLong());
    itsID = stream->GetLong();
    // Also sets the duplex default, which stands for files before version 3; later ones overwrite
    // it with the stored flag below.
    SetType(SInt16(stream->GetLong()));
    itsReportedSpeed = UInt32(stream->GetLong());
    itsMTU = UInt32(stream->GetLong());
    Str255 text;
    stream->GetStr255(text);
    SetIfDescr(text);
    stream->Get(itsPhysAddress, sizeof itsPhysAddress);
    SInt16 count = stream->GetShort();
    if (count < 0) XThrow(kStreamErrBadData);
    // The device's address index learns of them once they are read, also
    // when a damaged file stops the reading part way.
    try {
        for (SInt16 n = 0; n < count; ++n) AddLinkAddress()->Load(stream);
    } catch (...) {
        if (itsRouter) itsRouter->AddressesChanged();
        throw;
    }
    if (count > 0 && itsRouter) itsRouter->AddressesChanged();
    if (version >= 1) itsPreferredSpeed = UInt32(stream->GetLong());
    if (version >= 2) SetPolling(stream->GetBoolean() != 0);
    if (version >= 3) SetFullDuplex(stream->GetBoolean() != 0);
    if (version >= 23) {
        SetHasIfGroup(stream->GetBoolean() != 0);
        SetHas64BitCounters(stream->GetBoolean() != 0);
        SetHasPromiscuousMode(stream->GetBoolean() != 0);
        SetHasConnector(stream->GetBoolean() != 0);
        SetHighSpeedLink(stream->GetBoolean() != 0);
        // Not reduced with != 0 like its neighbours: the byte holds both status bits, and 2
        // (acknowledged) would turn into 1 (down).
        SetStatus(LinkStatus(stream->GetBoolean() & kStatusMask));
        stream->GetStr255(text);
        SetIfName(text);
        stream->GetStr255(text);
        SetIfAlias(text);
    }
}
