// The device's links and what they tell about networks: the placeholder
// link and the networks of the identifiers a probe learns.
#include "CRouter.h"

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "XPlatform.h"

// Keeps the placeholder link in step with the device's address; does nothing until that address is
// known.
void CRouter::UpdateFakeLink() {
    if (!IsAddressKnown()) return;
    // A device with no link list counts as having no fake link, so both cases fall through to
    // creating one, provided the device is on a map.
    if (CLink* fake = itsLinks ? itsLinks->GetFakeLink() : nullptr) {
        fake->UpdateFakeLink(GetAddress());
    } else if (CInternet* map = GetInternet()) {
        map->CreateFakeLink(this);
    }
}

void CRouter::UpdateNetwork(CLink* link, CNetworkID* netid) {
    XAssertText(link, "link");
    XAssertText(netid, "netid");
    CNetwork* net = link->GetNetwork();
    if (!net) {
        gDebug->Printf("CRouter::UpdateNetwork: link %ld has no network\r", link->GetID());
        return;
    }
    if (net->FindNetID(netid)) return;
    CInternet* map = GetInternet();
    if (!map) return;
    CNetwork* other = map->LookupNetwork(netid);
    // The map finds the identifier in net although FindNetID just missed it, so the two lookups
    // disagree. Leaving here keeps net from being merged with itself and then disposed.
    if (other == net) {
        Str255 text;
        netid->GetString(text);
        gDebug->Printf("ASSERT(oldNet != net)#CRouter.cp#UpdateNetwork(%#s)\r", text);
        net->CheckNetIDListInvariant();
        return;
    }
    if (other) {
        // When net already has an identifier of this type, the networks stay separate and only the
        // link moves. Otherwise net absorbs other, which is disposed only after Merge has read it.
        if (net->FindNetSameType(netid)) {
            link->ReattachNet(other);
        } else {
            net->Merge(other);
            other->Dispose();
        }
        net->GlobalEquilibriate();
        return;
    }
    net->GlobalEquilibriateAdd(net->AddID(netid));
}
