/*
 * Keeps a device's or network's links in the inherited 1-based list and searches, sorts, ages and
 * disposes them there. AgeLinks marks each link unseen before a poll, and RemoveOldLinks drops
 * links by that same flag afterwards, so the two must run in that order around the poll. Lookups
 * are linear and return the first match.
 */
#include "CListOfLinks.h"

#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetworkID.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

void CListOfLinks::Dispose() {
    DisposeLinks();
    CList::Dispose();
}

void CListOfLinks::DisposeLinks() {
    // The former value is put back on both ways out, so a nested call does not clear the flag for
    // an outer one.
    Boolean was = CLink::cDisposingOfLinks;
    CLink::cDisposingOfLinks = TRUE;
    try {
        // A link's Dispose may take it off this very list (its device's).
        while (GetNumItems() > 0) {
            CObject* link = LastItem();
            // Taken off before its Dispose, so a link that calls RmvLink meanwhile finds itself
            // absent and is not removed twice.
            Remove(link);
            link->Dispose();
        }
    } catch (...) {
        CLink::cDisposingOfLinks = was;
        throw;
    }
    CLink::cDisposingOfLinks = was;
}

void CListOfLinks::AddLink(CLink* link) { Append(link); }

void CListOfLinks::RmvLink(CLink* link) {
    if (Includes(link)) Remove(link);
}

CLink* CListOfLinks::NthLink(SInt32 n) const { return static_cast<CLink*>(NthItem(n)); }

CLink* CListOfLinks::GetFakeLink() const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        if (NthLink(n)->IsFakeLink()) return NthLink(n);
    return nullptr;
}

CLink* CListOfLinks::LookupLink(SInt32 id) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        if (NthLink(n)->GetID() == id) return NthLink(n);
    return nullptr;
}

CLink* CListOfLinks::FindAddress(CNodeAddr* addr) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        if (NthLink(n)->FindLinkAddress(addr)) return NthLink(n);
    return nullptr;
}

Boolean CListOfLinks::OldNetworkID(CNetworkID* netid) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n)
        if (NthLink(n)->FindLinkAddress(netid)) return FALSE;
    return TRUE;
}

void CListOfLinks::SortByID() {
    // Insertion sort: device link lists are short and nearly always sorted.
    for (SInt32 n = 2; n <= GetNumItems(); ++n) {
        CLink* link = NthLink(n);
        // With IDs 1, 3, 2 the third link's place goes from 3 to 2 and stops there, as 1 is not
        // greater. Equal IDs keep their order.
        SInt32 to = n;
        while (to > 1 && NthLink(to - 1)->GetID() > link->GetID()) --to;
        if (to != n) MoveToIndex(link, to);
    }
}

void CListOfLinks::AgeLinks(CRouter* router) {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        CLink* link = NthLink(n);
        XAssertText(link->GetRouter() == router, "link->GetRouter() == r");
        link->SetAgeFlagUpdated(FALSE);
        link->AgeLinkAddressList();
    }
}

void CListOfLinks::RemoveOldLinks(CRouter*, Boolean all) {
    Boolean trace = (gDebugFlags & 0x20) != 0;
    if (trace) gDebug->Printf("CListOfLinks::RemoveOldLinks *** Begin\r");
    // Backwards, so a removal shifts only links already visited.
    for (SInt32 n = GetNumItems(); n >= 1; --n) {
        CLink* link = NthLink(n);
        link->CleanLinkAddressList();
        if (link->GetAgeFlagUpdated()) continue;
        if (all || link->GetLinkAddressCount() > 0) {
            Remove(link);
            link->Dispose();
        }
    }
    if (trace) gDebug->Printf("CListOfLinks::RemoveOldLinks *** End\r");
}
