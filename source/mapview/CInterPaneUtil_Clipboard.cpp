// Cut, copy and paste of the map's selection: the selection travels in the
// map file's record form (CTQClipping) through the window's clipboard.
#include "CInterPaneUtil.h"

#include <algorithm>

#include "CEdge.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CTQClipping.h"
#include "RTQDoc.h"
#include "SKForgetObject.h"

namespace {

// What a paste may add to the map, to take back a paste that failed.
struct PastedObjects {
    std::vector<CRouter*> devices;
    std::vector<CNetwork*> networks;
    std::vector<CVertexPane*> vertices;
    std::vector<CEdge*> edges;
};

PastedObjects ObjectsOf(CInterPaneUtil* pane) {
    PastedObjects all;
    pane->GetInternet()->DoForRouters1(
        [](CObject* device, void* list) {
            static_cast<std::vector<CRouter*>*>(list)->push_back(static_cast<CRouter*>(device));
        },
        &all.devices);
    pane->GetInternet()->DoForNetworks1(
        [](CObject* network, void* list) {
            static_cast<std::vector<CNetwork*>*>(list)->push_back(static_cast<CNetwork*>(network));
        },
        &all.networks);
    for (SInt32 n = 1; n <= pane->GetNumVertices(); ++n) all.vertices.push_back(pane->GetNthVertex(n));
    for (SInt32 n = 1; n <= pane->GetNumEdges(); ++n) all.edges.push_back(pane->GetNthEdge(n));
    return all;
}

template <class T>
std::vector<T*> AddedSince(const std::vector<T*>& before, const std::vector<T*>& now) {
    std::vector<T*> added;
    for (T* object : now)
        if (std::find(before.begin(), before.end(), object) == before.end()) added.push_back(object);
    return added;
}

// Devices and networks take their vertices, links and edges with them;
// what is left goes one by one.
void TakeBack(CInterPaneUtil* pane, const PastedObjects& before) {
    for (CRouter* device : AddedSince(before.devices, ObjectsOf(pane).devices)) device->Dispose();
    for (CNetwork* network : AddedSince(before.networks, ObjectsOf(pane).networks)) network->Dispose();
    for (CVertexPane* vertex : AddedSince(before.vertices, ObjectsOf(pane).vertices))
        if (pane->HasVertex(vertex)) pane->RemoveVertex(vertex);
    for (CEdge* edge : AddedSince(before.edges, ObjectsOf(pane).edges)) pane->RemoveEdge(edge);
}

}  // namespace

void CInterPaneUtil::DoCopySelection() {
    Tracker* tracker = GetTracker();
    RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!tracker || !doc.Exists()) return;
    SKForgetObject clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
    for (Boolean asText : {FALSE, TRUE}) {
        Handle block = XNewHandle(512);
        XThrowIfNULL(block);
        try {
            if (asText) {
                clipping->SaveSelectionAsText(doc, block);
                tracker->PutClipboard(kTextType, block, FALSE);
            } else {
                clipping->SaveSelection(doc, block);
                tracker->PutClipboard(kSelectionType, block, TRUE);
            }
        } catch (...) {
            XDisposeHandle(block);
            throw;
        }
        XDisposeHandle(block);
    }
}

void CInterPaneUtil::DoCutSelection() {
    DoCopySelection();
    DoRemoveSelection();
}

void CInterPaneUtil::DoPaste() {
    if (GetTracker() && GetTracker()->ClipboardHas(kSelectionType)) DoPasteSelection();
}

void CInterPaneUtil::DoPasteSelection() {
    Tracker* tracker = GetTracker();
    RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!tracker || !doc.Exists()) return;
    Handle block = nullptr;
    if (!tracker->GetClipboard(kSelectionType, &block) || !block) return;
    EmptySelection();
    const PastedObjects before = ObjectsOf(this);
    try {
        SKForgetObject clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
        clipping->LoadSelection(doc, block);
    } catch (...) {
        XDisposeHandle(block);
        TakeBack(this, before);
        Refresh();
        throw;
    }
    XDisposeHandle(block);
    Notify(nullptr);
    UpdateScrollBars();
    Refresh();
}
