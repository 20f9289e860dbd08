// The device's links and what they tell about networks: making links,
// identifiers learned on an interface, the placeholder link, and the walks
// that spread identifiers over networks joined by switches.
#include "CRouter.h"

#include <vector>

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CList.h"
#include "CRouterPane.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

// Answers questions about the device's links and keeps the identifiers of the networks behind them
// in step. A learned identifier comes in through UpdateNetwork, which adds it to the link's
// network or, when the map files it under another network, moves the link or merges the two.
// Equilibriate trims the networks within reach, then has the device, or the switches next to it,
// gather a union of identifiers and spread it back. These passes share WalkSwitchedNetworks, which
// goes from device to network to neighbouring switch and keeps its place with the routers'
// operated-on marks. The marks are shared by the whole map, so one walk must end before another
// starts.
SInt32 CRouter::GetNumLinks() const { return itsLinks ? itsLinks->GetNumLinks() : 0; }

CLink* CRouter::FindLinks1(CObjectTest1 test, void* data) {
    return itsLinks ? static_cast<CLink*>(itsLinks->FindItem1(test, data)) : nullptr;
}

void CRouter::DoForAdjacentNets1(CObjectFunc1 fn, void* data) {
    // GetNumLinks gives 0 without a link list, so the body does not run with a null itsLinks. A
    // network reached over two links is handed to fn twice.
    for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
        CNetwork* net = itsLinks->NthLink(n)->GetNetwork();
        if (!net) {
            gDebug->Printf("CRouter::DoForAdjacentNets1 - link %ld has no network, skipped.\r", long(n));
            continue;
        }
        fn(net, data);
    }
}

CLink* CRouter::CreateLink(CNetworkID* netid, UInt32 port) {
    XAssertText(netid, "linkNetID");
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    CLink* link = map->CreateLink(this, netid, port);
    XAssertText(link, "link");
    return link;
}

CLink* CRouter::CreateUnnumberedLink(UInt32 port) {
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    CLink* link = map->CreateUnnumberedLink(this, port);
    XAssertText(link, "link");
    return link;
}

void CRouter::UpdateNetwork(CLink* link, CNetworkID* netid) {
    XAssertText(link && netid, "link && netid");
    CNetwork* net = link->GetNetwork();
    if (!net) {
        gDebug->Printf("CRouter::UpdateNetwork: link %ld has no network\r", long(link->GetID()));
        return;
    }
    // A repeated report of a known identifier ends here, before the map is searched.
    if (net->FindNetID(netid)) return;
    CInternet* map = GetInternet();
    CNetwork* other = map ? map->LookupNetwork(netid) : nullptr;
    if (other == net) {
        // The map files the identifier under this very network, whose list
        // lacks it: reported, and left for the next look.
        Str255 text;
        netid->GetString(text);
        gDebug->Printf("ASSERT(oldNet != net)#CRouter.cp#UpdateNetwork(%#s)\r", text);
        net->CheckNetIDListInvariant();
        return;
    }
    if (other) {
        // The map knows the identifier under another network. If net already has one that
        // FindNetSameType matches to it, the link moves over to that network; if not, net takes
        // the other one in, and the emptied object is disposed of after the merge.
        if (net->FindNetSameType(netid)) {
            link->ReattachNet(other);
        } else {
            net->Merge(other);
            other->Dispose();
        }
        net->GlobalEquilibriate();
        return;
    }
    // The network's own copy spreads: netid stays the caller's.
    net->GlobalEquilibriateAdd(net->AddID(netid));
}

void CRouter::UpdateFakeLink() {
    // Until the address is known there is nothing to give a placeholder link, so none is made or
    // changed.
    if (!IsAddressKnown()) return;
    if (CLink* fake = itsLinks ? itsLinks->GetFakeLink() : nullptr) {
        fake->UpdateFakeLink(GetAddress());
    } else if (CInternet* map = GetInternet()) {
        map->CreateFakeLink(this);
    }
}

// ---------------------------------------------------------------------------
// Walks across switches

void CRouter::WalkSwitchedNetworks(Boolean markStart, Boolean stepNetsFirst, void (*step)(CNetwork*, void*),
                                   void* data, const char* walkName) {
    CInternet* map = GetInternet();
    if (!map) return;
    // An earlier walk leaves its marks set; without this reset its switches would be passed over.
    map->DoForRouters1([](CObject* r, void*) { static_cast<CRouter*>(r)->SetOperatedOn(FALSE); }, nullptr);
    // Unmarked, a start device that is itself a switch is found again on its own networks and gone
    // through a second time.
    if (markStart) SetOperatedOn(TRUE);

    // A frame is a device whose networks are being gone through, or a
    // network whose devices are; next counts links from 1.
    struct Frame {
        CRouter* device;
        CNetwork* net;
        SInt32 next;
    };
    // An explicit stack gives a depth-first walk whose depth does not use up the call stack on a
    // long chain of switches.
    std::vector<Frame> stack;
    auto networkOf = [walkName](CRouter* device, SInt32 n) {
        CNetwork* net = device->GetLinks()->NthLink(n)->GetNetwork();
        if (!net) gDebug->Printf("CRouter::%s - a link without a network skipped.\r", walkName);
        return net;
    };
    auto enter = [&](CRouter* device) {
        // With stepNetsFirst the networks of a device are all stepped before the walk goes through
        // one of them to the next switch.
        if (stepNetsFirst)
            for (SInt32 n = 1; n <= device->GetNumLinks(); ++n)
                if (CNetwork* net = networkOf(device, n)) step(net, data);
        stack.push_back({device, nullptr, 1});
    };
    enter(this);
    while (!stack.empty()) {
        // This reference points into the vector, and a push may move its storage. So next is
        // advanced before a push, and top is not read after one.
        Frame& top = stack.back();
        if (top.net == nullptr) {
            if (top.next > top.device->GetNumLinks()) {
                stack.pop_back();
                continue;
            }
            // Each network is stepped only in the pass that goes through
            // it; the second look of stepNetsFirst only walks on.
            Boolean stepHere = !stepNetsFirst;
            CNetwork* net = networkOf(top.device, top.next++);
            if (!net) continue;
            if (stepHere) step(net, data);
            // Networks carry no mark, so a step must bear repeats. With switch A on networks 1 and
            // 2 and switch B on 2 and 3, a marked start at A steps 1, 2, 2, 3.
            stack.push_back({nullptr, net, 1});
        } else {
            if (top.next > top.net->GetNumLinks()) {
                stack.pop_back();
                continue;
            }
            CRouter* device = top.net->GetNthLink(top.next++)->GetRouter();
            // Only an unmarked switch carries the walk further. The mark is set before entry, so a
            // ring of switches comes to an end.
            if (!device || device->GetFunction() != kSwitch || device->GetOperatedOn()) continue;
            device->SetOperatedOn(TRUE);
            enter(device);
        }
    }
}

void CRouter::SwitchNetidRemoveNonessential() {
    WalkSwitchedNetworks(
        FALSE, TRUE, [](CNetwork* net, void*) { net->LocalEquilibriate(); }, nullptr,
        "SwitchNetidRemoveNonessential");
}

void CRouter::SwitchNetidPropagateEssential() {
    XAssertText(itsFunction == kSwitch, "itsFunction == kSwitch");
    // Gathering and spreading need two walks: the first network is passed before the identifiers
    // of the later ones are known.
    CList* list = New<CList>(&CList::IList);
    try {
        BuildUnionList(list);
        SpreadUnionList(list);
    } catch (...) {
        list->Dispose();
        throw;
    }
    // The identifiers stay their networks'.
    list->Dispose();
}

void CRouter::BuildUnionList(CList* list) {
    XAssertText(list, "unionList");
    WalkSwitchedNetworks(
        TRUE, FALSE,
        [](CNetwork* net, void* data) {
            // The list gets the networks' own identifier objects, not copies, so they must outlive
            // its use. Networks with A, B and B, C give A, B, C, and a network stepped twice adds
            // nothing new.
            CList* union_ = static_cast<CList*>(data);
            for (SInt32 n = 1; n <= net->NumNetworkID(); ++n) {
                CNetworkID* id = net->GetNetworkID(n);
                if (id->IsSpecialCase()) continue;
                Boolean known = FALSE;
                for (SInt32 k = 1; k <= union_->GetNumItems() && !known; ++k)
                    known = static_cast<CNetworkID*>(union_->NthItem(k))->IsEqual(id);
                if (!known) union_->Append(id);
            }
        },
        list, "BuildUnionList");
}

void CRouter::SpreadUnionList(CList* list) {
    XAssertText(list, "unionList");
    WalkSwitchedNetworks(
        TRUE, FALSE, [](CNetwork* net, void* data) { net->SpreadUnionList(static_cast<CList*>(data)); }, list,
        "SpreadUnionList");
}

void CRouter::SpreadNetid(CNetworkID* netid) {
    XAssertText(netid, "netid");
    WalkSwitchedNetworks(
        TRUE, FALSE, [](CNetwork* net, void* data) { net->SpreadNetid(static_cast<CNetworkID*>(data)); }, netid,
        "SpreadNetid");
}

void CRouter::UnspreadNetid(CNetworkID* netid) {
    XAssertText(netid, "netid");
    WalkSwitchedNetworks(
        TRUE, FALSE, [](CNetwork* net, void* data) { net->UnspreadNetid(static_cast<CNetworkID*>(data)); }, netid,
        "UnspreadNetid");
}

void CRouter::Equilibriate(const char*) {
    CInternet* map = GetInternet();
    // Without links no network is joined to the device: nothing to spread.
    if (!map || GetNumLinks() == 0) return;
    auto stamped = [](const char* text) {
        if ((gDebugFlags & 4) == 0) return;
        Str255 stamp;
        CInternetDispatcher::GetTimestamp(XDateTime(XDateTime::kNow), stamp);
        gDebug->Printf("%#s%s", stamp, text);
    };
    // Begin and End must pair up, so the catch below closes the bracket before it passes the
    // exception on.
    map->BeginMassiveNetworkChanges();
    try {
        stamped(" Start SwitchNetidRemoveNonessential()\r");
        SwitchNetidRemoveNonessential();
        stamped(" End SwitchNetidRemoveNonessential()\r");
        if (itsFunction == kSwitch) {
            SwitchNetidPropagateEssential();
        } else {
            for (SInt32 n = 1; n <= GetNumLinks(); ++n) {
                CNetwork* net = itsLinks->NthLink(n)->GetNetwork();
                if (!net) continue;
                for (SInt32 l = 1; l <= net->GetNumLinks(); ++l) {
                    CRouter* device = net->GetNthLink(l)->GetRouter();
                    // A device that is no switch cannot propagate itself, as the method asserts,
                    // so it asks the switches on its networks in turn. Each call runs its own two
                    // walks to the end.
                    if (device && device->GetFunction() == kSwitch) device->SwitchNetidPropagateEssential();
                }
            }
        }
    } catch (...) {
        map->EndMassiveNetworkChanges();
        throw;
    }
    map->EndMassiveNetworkChanges();
}

void CRouter::EquilibriateAdd(CNetworkID* netid) {
    XAssertText(netid, "netid");
    SpreadNetid(netid);
}

CRouterPane* CRouter::FirstRouterPane() {
    // Dependents count from 1, and the first null ends the search.
    for (SInt32 n = 1; CCollaborator* dependent = GetNthDependent(n); n++)
        if (auto* pane = dynamic_cast<CRouterPane*>(dependent)) return pane;
    return nullptr;
}
