/*
 * Makes, finds and disposes the pop-ups of one map, kept as raw pointers that this list owns. A
 * look-up first sweeps out pop-ups that are done, and a creation resolves the name against the map
 * document. LetGo ends one connection's hold and disposes what no one holds after that. ClosePopup
 * only raises a flag, and RemoveClosedPopups does the disposing later.
 */
#include "CTarnPopupList.h"

#include <algorithm>

#include "CNetwork.h"
#include "CRouter.h"
#include "CLink.h"
#include "CTarnOpenPopup.h"
#include "UString.h"
#include "XMemory.h"

// ---------------------------------------------------------------------------
// Life

void CTarnPopupList::ITarnPopupList(RTQDoc doc) {
    XAssertText(doc.Exists(), "doc.Exists()");
    itsDoc = doc;
    itsGraphID = doc.GetUniqueGraphID();
}

void CTarnPopupList::Dispose() {
    // The list is emptied before the first Dispose, so a call back into it from a pop-up finds
    // nothing to dispose twice.
    std::vector<CTarnOpenPopup*> popups;
    popups.swap(itsPopups);
    for (CTarnOpenPopup* popup : popups) popup->Dispose();
    itsDoc = RTQDoc();
    CObject::Dispose();
}

void CTarnPopupList::GetGraphID(unsigned char* id) const { UString::Printf(id, "g%lx", itsGraphID); }

// ---------------------------------------------------------------------------
// Look-up

CTarnOpenPopup* CTarnPopupList::FindTarnOpenPopup(const unsigned char* name) {
    RemoveClosedPopups();
    for (CTarnOpenPopup* popup : itsPopups)
        if (popup->EqualName(name)) return popup;
    return nullptr;
}

CTarnOpenPopup* CTarnPopupList::NewTarnOpenPopup(const unsigned char* name) {
    XAssertText(name[0] > 0, "name[0] > 0");
    if (!itsDoc.Exists()) return nullptr;
    // The sweep runs only at the cap. With 256 pop-ups, 3 of them without dependents, it leaves
    // 253 and creation goes on; with all 256 held, the second test gives NULL.
    if (GetCount() >= kMaxPopups) DisposeUnheldPopups();
    if (GetCount() >= kMaxPopups) return nullptr;
    CNetCollaborator* target = nullptr;
    if (name[1] == 'v') {
        if (CRouter* device = itsDoc.FindRouterPtrInstance(name))
            target = device;
        else
            target = itsDoc.FindNetworkPtrInstance(name);
    } else if (name[1] == 'e') {
        target = itsDoc.FindLinkPtrInstance(name);
    }
    if (target == nullptr) return nullptr;
    auto* popup = New<CTarnOpenPopup>(&CTarnOpenPopup::ITarnOpenPopup, this, target, name);
    itsPopups.push_back(popup);
    return popup;
}

// ---------------------------------------------------------------------------
// Removal

void CTarnPopupList::DisposeTarnOpenPopup(CTarnOpenPopup* popup) {
    auto at = std::find(itsPopups.begin(), itsPopups.end(), popup);
    if (at == itsPopups.end()) return;
    itsPopups.erase(at);
    popup->Dispose();
}

void CTarnPopupList::LetGo(CCollaborator* connection) {
    XAssertText(connection, "conn");
    // Walks a copy, because DisposeTarnOpenPopup erases from itsPopups and would invalidate the
    // loop's iterators.
    for (CTarnOpenPopup* popup : std::vector<CTarnOpenPopup*>(itsPopups)) {
        if (!connection->IsProvider(popup)) continue;
        connection->CancelDependency(popup);
        if (popup->GetDependentCount() == 0) DisposeTarnOpenPopup(popup);
    }
}

void CTarnPopupList::ClosePopup(CTarnOpenPopup* popup) {
    XAssertText(popup, "popup");
    itsPopupClosed = TRUE;
}

void CTarnPopupList::RemoveClosedPopups() {
    if (!itsPopupClosed) return;
    itsPopupClosed = FALSE;
    // Backwards, so an erase shifts only entries already visited. The test comes before the
    // decrement, so the unsigned index ends at 0 without wrapping.
    for (size_t i = itsPopups.size(); i-- > 0;) {
        CTarnOpenPopup* popup = itsPopups[i];
        XAssertText(popup, "popup");
        if (!popup->IsDone()) continue;
        itsPopups.erase(itsPopups.begin() + SInt32(i));
        popup->Dispose();
    }
}

void CTarnPopupList::DisposeUnheldPopups() {
    for (size_t i = itsPopups.size(); i-- > 0;) {
        CTarnOpenPopup* popup = itsPopups[i];
        if (popup->GetDependentCount() > 0) continue;
        itsPopups.erase(itsPopups.begin() + SInt32(i));
        popup->Dispose();
    }
}

void CTarnPopupList::DoCmdList(CStream* out) {
    for (CTarnOpenPopup* popup : itsPopups) popup->DoCmdList(out);
}
