/*
 * Models one network segment: the identifiers it is known by, the links attached to it, and its
 * name, comment and utilization. Identifiers are registered twice, in the segment's own list and
 * with the supervising network list, and MyAddNetID and MyRmvNetID keep the two in step.
 * LocalEquilibriate derives identifiers from the addresses of the links. Dependents hear of
 * changes through BroadcastChange, and BeginNetworkChanges and EndNetworkChanges fold several
 * identifier changes into one notice.
 */
#include "CNetwork.h"

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetworkID.h"
#include "CNetworkIDList.h"
#include "CNetworkList.h"
#include "CLinkAddr.h"
#include "CStream.h"
#include "UString.h"
#include "XPlatform.h"
#include "XMemory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void CNetwork::INetwork(CNetworkList* list, const CNetworkID* netid) {
    XAssertText(list, "aSupervisor");
    INetCollaborator();
    itsNetIDs = New<CNetworkIDList>(&CNetworkIDList::INetworkIDList);
    itsLinks = New<CListOfLinks>(&CListOfLinks::IListOfLinks);
    itsSupervisor = list;
    list->AddNetwork(this);
    // Comes last because MyAddNetID asserts the supervisor and fills itsNetIDs. The flag is
    // cleared afterwards, as the starting identifier is no change to report.
    if (netid) MyAddNetID(New<CNetworkID>(&CNetworkID::INetworkID, netid));
    itsIDsChanged = FALSE;
}

void CNetwork::Dispose() {
    if (itsSupervisor && itsLinks) {
        // The links' RmvLink calls find no list while they go.
        CListOfLinks* links = itsLinks;
        // Meanwhile GetNumLinks gives 0 and RmvLink returns without a kLinkDetached notice. The
        // pointer is put back on failure too, so that the network still has its list when the
        // error reaches the caller.
        itsLinks = nullptr;
        try {
            links->DisposeLinks();
        } catch (...) {
            itsLinks = links;
            throw;
        }
        itsLinks = links;
        // Sent while the identifiers can still be read and the supervisor still knows this
        // network.
        BroadcastChange(kNetworkDisposed, nullptr);
        // This clears only the supervisor's entries; the identifiers stay in itsNetIDs until it is
        // disposed below.
        for (SInt32 n = NumNetworkID(); n >= 1; --n) itsSupervisor->RmvNetworkID(GetNetworkID(n), this);
        itsSupervisor->RmvNetwork(this);
        if (IsBroadcastOn()) {
            if (CInternet* map = itsSupervisor->GetInternet()) map->ComponentChange(CInternet::kNetworkGoing, this);
        }
    }
    // The links belong to their devices: only the list goes.
    if (itsLinks) {
        while (itsLinks->GetNumItems() > 0) itsLinks->Remove(itsLinks->LastItem());
        CObject::ForgetCObject(&itsLinks);
    }
    CObject::ForgetCObject(&itsNetIDs);
    XForgetHandle(&itsUserName);
    XForgetHandle(&itsComment);
    CNetCollaborator::Dispose();
}

void CNetwork::AddLink(CLink* link) {
    itsLinks->AddLink(link);
    BroadcastChange(kLinkAttached, nullptr);
}

void CNetwork::RmvLink(CLink* link) {
    if (!itsLinks) return;
    itsLinks->RmvLink(link);
    BroadcastChange(kLinkDetached, nullptr);
}

SInt32 CNetwork::GetNumLinks() { return itsLinks ? itsLinks->GetNumLinks() : 0; }

CLink* CNetwork::GetNthLink(SInt32 n) { return itsLinks->NthLink(n); }

void CNetwork::DoForLinks1(CObjectFunc1 fn, void* data) {
    if (itsLinks) itsLinks->DoForEach1(fn, data);
}

CLink* CNetwork::FindLink1(CObjectTest1 fn, void* data) {
    return itsLinks ? static_cast<CLink*>(itsLinks->FindItem1(fn, data)) : nullptr;
}

CInternet* CNetwork::GetInternet() {
    XAssertText(itsSupervisor, "itsSupervisor");
    return itsSupervisor->GetInternet();
}

void CNetwork::ProviderChanged(CCollaborator* provider, SInt32 code, void* info) {
    // Passed on under the network's own code, so a dependent of the network learns of label
    // changes without depending on each link.
    if (code == CLink::kLinkLabel) {
        BroadcastChange(kLinkLabelChanged, info);
        return;
    }
    CNetCollaborator::ProviderChanged(provider, code, info);
}

// --- Identifiers

void CNetwork::MyAddNetID(CNetworkID* netid) {
    XAssertText(itsSupervisor && netid, "itsSupervisor && netid");
    // Keeps netid itself, not a copy, and sends no notice; AddID and Load broadcast after the
    // call.
    itsIDsChanged = TRUE;
    itsNetIDs->AddID(netid);
    itsSupervisor->AddNetworkID(netid, this);
}

void CNetwork::MyRmvNetID(CNetworkID* netid, SInt32 index) {
    itsIDsChanged = TRUE;
    itsSupervisor->RmvNetworkID(netid, this);
    // An index of 0 means that the caller has already taken the identifier out of itsNetIDs, as
    // RmvID does.
    if (index > 0) itsNetIDs->RmvIDIndex(index);
}

CNetworkID* CNetwork::AddID(const CNetworkID* netid) {
    CNetworkID* copy = New<CNetworkID>(&CNetworkID::INetworkID, netid);
    MyAddNetID(copy);
    BroadcastChange(kNetIDsChanged, nullptr);
    return copy;
}

Boolean CNetwork::RmvID(const CNetworkID* netid) {
    CNetworkID* stored = itsNetIDs->RmvID(netid);
    if (!stored) return FALSE;
    MyRmvNetID(stored, 0);
    // The argument may be this very object, as when LocalEquilibriate calls, so neither pointer
    // may be used from here on.
    stored->Dispose();
    BroadcastChange(kNetIDsChanged, nullptr);
    return TRUE;
}

CNetworkID* CNetwork::FindNetID(const CNetworkID* netid) const { return itsNetIDs->FindNetID(netid); }

CNetworkID* CNetwork::ContainsAddress(const CNodeAddr* addr) const { return itsNetIDs->ContainsAddress(addr); }

SInt32 CNetwork::NumNetworkID() const { return itsNetIDs ? itsNetIDs->GetNumItems() : 0; }

CNetworkID* CNetwork::GetNetworkID(SInt32 n) const { return itsNetIDs->NthNetworkID(n); }

void CNetwork::BeginNetworkChanges() {
    // Changes made outside such a block set the flag too; left TRUE, it would make
    // EndNetworkChanges announce a change that never happened. Blocks do not nest: an inner end
    // turns notices on again.
    itsIDsChanged = FALSE;
    SetBroadcastOn(FALSE);
}

void CNetwork::EndNetworkChanges() {
    // Has to come first, since BroadcastChange sends nothing while notices are off. Other notices
    // held back meanwhile, such as kNameChanged, are not sent later.
    SetBroadcastOn(TRUE);
    if (itsIDsChanged) {
        BroadcastChange(kNetIDsChanged, nullptr);
        itsIDsChanged = FALSE;
    }
}

void CNetwork::LocalEquilibriate() {
    if (!itsLinks) return;
    // Mark and sweep: identifiers backed by a link address are marked, then unmarked ones go
    // unless the user entered them. With A, B and a user-entered C stored, and links giving A and
    // D, D is added, B is removed, and A, C and D remain.
    for (SInt32 n = 1; n <= NumNetworkID(); ++n) GetNetworkID(n)->SetMarked(FALSE);
    // A scratch object, refilled for each address. AddID stores a copy, so reusing it does not
    // alter stored identifiers.
    CNetworkID* formed = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDAppleTalk, 1u << 16,
                                         1u << 16, UInt32(CNetworkID::kATMask));
    for (SInt32 l = 1; l <= itsLinks->GetNumLinks(); ++l) {
        CLink* link = itsLinks->NthLink(l);
        for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
            // An address whose identifier cannot be formed numbers nothing.
            if (!link->GetNthLinkAddress(a)->GetNetworkID(formed)) continue;
            // An IP mask of 0 or an AppleTalk network of 0 identifies no network, so such an
            // address is passed over.
            if (formed->IsIP() ? formed->GetMask() == 0 : formed->GetATNetLo() == 0) continue;
            CNetworkID* mine = FindNetID(formed);
            if (!mine) mine = AddID(formed);
            mine->SetMarked(TRUE);
        }
    }
    formed->Dispose();
    // Runs from last to first because RmvID shortens the list during the walk.
    for (SInt32 n = NumNetworkID(); n >= 1; --n) {
        CNetworkID* id = GetNetworkID(n);
        if (!id->IsMarked() && !id->IsUserEntered()) RmvID(id);
    }
}

Boolean CNetwork::GetNetTypeInfo(NetTypeInfo* info) {
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CLink* link = GetNthLink(n);
        // The first link with a known type answers for the whole network. If there is none, info
        // is left untouched.
        if (link->GetType() == 0) continue;
        info->type = link->GetType();
        info->speed = link->GetSpeed();
        info->mtu = link->GetMTU();
        return TRUE;
    }
    return FALSE;
}

// --- Names and utilization

void CNetwork::GetUserDefinedName(unsigned char* text) const {
    text[0] = 0;
    if (!itsUserName) return;
    // The handle holds bare characters without a length byte. The cap is the most a Pascal string
    // can hold, so text needs room for 256 bytes.
    SInt32 len = std::min<SInt32>(XGetHandleSize(itsUserName), 255);
    memcpy(text + 1, *itsUserName, size_t(len));
    text[0] = static_cast<unsigned char>(len);
}

void CNetwork::SetUserDefinedName(const unsigned char* text) {
    // An empty name leaves no handle, which GetUserDefinedName reports as an empty string.
    XForgetHandle(&itsUserName);
    if (text[0] > 0) {
        itsUserName = XNewHandle(text + 1, text[0]);
        XThrowIfNULL(itsUserName);
    }
    BroadcastChange(kNameChanged, nullptr);
}

void CNetwork::GetNickName(unsigned char* text) const {
    GetUserDefinedName(text);
    if (text[0] > 0) return;
    if (NumNetworkID() == 0) {
        UString::CopyPString(reinterpret_cast<const unsigned char*>("\x14<Unnumbered Segment>"), text);
        return;
    }
    GetNetworkID(1)->GetString(text);
    // Four more characters must fit the length byte: 251 + 4 gives 255, while 252 + 4 would wrap
    // to 0.
    if (NumNetworkID() > 1 && text[0] <= 251) {
        memcpy(text + 1 + text[0], " ...", 4);
        text[0] = static_cast<unsigned char>(text[0] + 4);
    }
}

Boolean CNetwork::MatchesName(const unsigned char* text) const {
    Str255 name;
    GetUserDefinedName(name);
    // Compares a prefix without regard to case, so "acc" matches "Accounting". An empty text
    // matches any network that has a user-defined name.
    if (name[0] == 0 || text[0] > name[0]) return FALSE;
    for (int i = 1; i <= text[0]; ++i)
        if (std::tolower(name[i]) != std::tolower(text[i])) return FALSE;
    return TRUE;
}

void CNetwork::SetUtilization(UInt16 percent) {
    UInt16 old = itsUtilization;
    itsUtilization = percent;
    // Only crossing the line between 94 and 95 sends a notice: 94 to 95 reports high, 95 to 94
    // normal, and 96 to 99 nothing.
    if (old <= 94 && percent >= 95) BroadcastChange(kUtilizationHigh, nullptr);
    else if (old >= 95 && percent <= 94) BroadcastChange(kUtilizationNormal, nullptr);
}

void CNetwork::SetUserComment(Handle textH) {
    XAssertText(textH, "textH");
    // Copied before the old comment is released, so a failed allocation leaves the old one in
    // place.
    Handle copy = XNewHandle(textH);
    XThrowIfNULL(copy);
    XForgetHandle(&itsComment);
    itsComment = copy;
}

// --- Storage

void CNetwork::Save(CStream* stream) {
    Str255 name;
    GetUserDefinedName(name);
    // Load reads the fields back in this same order: name, count, identifiers, comment.
    stream->PutStr255(name);
    stream->PutLong(NumNetworkID());
    for (SInt32 n = 1; n <= NumNetworkID(); ++n) GetNetworkID(n)->Save(stream);
    stream->PutHandle(itsComment);
}

void CNetwork::Load(CStream* stream, SInt32 version) {
    Str255 name;
    stream->GetStr255(name);
    SetUserDefinedName(name);
    SInt32 count = stream->GetLong();
    if (count < 0) XThrow(kStreamErrBadData);
    for (SInt32 n = 0; n < count; ++n) {
        // Only a placeholder for netid->Load to fill; until MyAddNetID takes it over, each way out
        // has to dispose it.
        CNetworkID* netid = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDAppleTalk, 1u << 16,
                                            1u << 16, UInt32(CNetworkID::kATMask));
        try {
            netid->Load(stream);
        } catch (...) {
            netid->Dispose();
            throw;
        }
        // A map file is outside data: a repeated identifier would break
        // the one-list-per-identifier rule, so it is left out.
        if (FindNetID(netid)) {
            Str255 text;
            netid->GetString(text);
            gDebug->Printf("CNetwork::Load - duplicate network identifier %#s skipped\r", text);
            netid->Dispose();
            continue;
        }
        MyAddNetID(netid);
        BroadcastChange(kNetIDsChanged, nullptr);
    }
    // Older versions hold no comment to read, so the present one stays. The handle from the stream
    // is kept, not copied.
    if (version > 6) {
        Handle comment = stream->GetHandle();
        XForgetHandle(&itsComment);
        itsComment = comment;
    }
}
