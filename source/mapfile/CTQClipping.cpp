// Map selections to and from blocks of memory (see CTQClipping.h).
#include "CTQClipping.h"

#include <algorithm>
#include <vector>

#include "CEdge.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "SKForgetObject.h"

namespace {

// What a paste may add to the map, to take back a paste that failed.
struct RClippingObjects {
    std::vector<CRouter*> devices;
    std::vector<CNetwork*> networks;
    std::vector<CVertexPane*> vertices;
    std::vector<CEdge*> edges;
};

// Lists what the map and its view hold at this moment. The lists carry pointers only and own
// nothing.
RClippingObjects ClippingObjectsOf(CInternet* internet, CGraphPane* graph) {
    RClippingObjects all;
    // The callback captures nothing, so the list travels through the untyped argument; the cast
    // inside must match the type of the vector passed below.
    internet->DoForRouters1(
        [](CObject* device, void* list) {
            static_cast<std::vector<CRouter*>*>(list)->push_back(static_cast<CRouter*>(device));
        },
        &all.devices);
    internet->DoForNetworks1(
        [](CObject* network, void* list) {
            static_cast<std::vector<CNetwork*>*>(list)->push_back(static_cast<CNetwork*>(network));
        },
        &all.networks);
    // The graph numbers its vertices and edges from 1.
    for (SInt32 n = 1; n <= graph->GetNumVertices(); ++n) all.vertices.push_back(graph->GetNthVertex(n));
    for (SInt32 n = 1; n <= graph->GetNumEdges(); ++n) all.edges.push_back(graph->GetNthEdge(n));
    return all;
}

// Returns what is in now but not in before, in the order of now: {A, B} against {A, B, C} gives
// {C}. Objects are compared by address, which holds as long as nothing in before is disposed in
// between, since a new object could take over its address.
template <class T>
std::vector<T*> ClippingAddedSince(const std::vector<T*>& before, const std::vector<T*>& now) {
    std::vector<T*> added;
    for (T* object : now)
        if (std::find(before.begin(), before.end(), object) == before.end()) added.push_back(object);
    return added;
}

// Devices and networks take their vertices, links and edges with them;
// what is left goes one by one, each list taken afresh after the step
// before it.
void TakeBackPaste(CInternet* internet, CGraphPane* graph, const RClippingObjects& before) {
    // The list of additions is finished before the first Dispose, so the loop does not walk the
    // map's own list while that shrinks.
    for (CRouter* device : ClippingAddedSince(before.devices, ClippingObjectsOf(internet, graph).devices))
        device->Dispose();
    for (CNetwork* network : ClippingAddedSince(before.networks, ClippingObjectsOf(internet, graph).networks))
        network->Dispose();
    for (CVertexPane* vertex : ClippingAddedSince(before.vertices, ClippingObjectsOf(internet, graph).vertices))
        if (graph->HasVertex(vertex)) graph->RemoveVertex(vertex);
    // What remains are mainly edges between vertices that were there before the paste. RemoveEdge
    // ignores an edge that has already gone, so no test is needed here.
    for (CEdge* edge : ClippingAddedSince(before.edges, ClippingObjectsOf(internet, graph).edges))
        graph->RemoveEdge(edge);
}

}  // namespace

void CTQClipping::ITQClipping() {}

void CTQClipping::SaveSelection(RTQDoc doc, Handle block) {
    XAssertText(block, "theData");
    SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
    // Declared after the stream it writes to, so it is disposed first, while the stream still
    // exists.
    SKForgetObject saver(New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream.Get()));
    saver->SaveSelection(doc);
}

void CTQClipping::LoadSelection(RTQDoc doc, Handle block) {
    XAssertText(block, "theData");
    CInternet* internet = doc.GetInternet();
    XAssertText(internet, "internet");
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(graph, "graph");
    // Must be taken before the loader adds anything, as it is the only record of what belonged to
    // the map before the paste.
    const RClippingObjects before = ClippingObjectsOf(internet, graph);
    // The stream and loader live inside the try block, so both are disposed before the handler
    // starts to take the paste back.
    try {
        SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
        SKForgetObject loader(New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, stream.Get(), "<Clipboard>"_p));
        loader->LoadSelection(doc);
    } catch (...) {
        // A block refused part-way leaves devices, vertices and edges half
        // read: none of them stays.
        TakeBackPaste(internet, graph, before);
        // Passes the original exception on to the caller once the map is as it was.
        throw;
    }
}

void CTQClipping::SaveSelectionAsText(RTQDoc doc, Handle block) {
    XAssertText(doc.Exists(), "doc.Exists()");
    CInternet* internet = doc.GetInternet();
    XAssertText(internet, "internet");
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(graph, "graph");
    XAssertText(block, "theData");

    SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
    stream->Open(WriteStream);
    // Selection is kept on the vertices and edges, while the loop below asks the devices, so the
    // flags are copied over first. If the main graph is no map view, the devices' flags count as
    // they stand.
    if (CInternetPane* view = dynamic_cast<CInternetPane*>(graph)) view->MarkSelectedInternetItems();
    internet->DoForRouters1(
        [](CObject* object, void* data) {
            CRouter* router = static_cast<CRouter*>(object);
            if (!router->IsSelected()) return;
            Str255 name;
            router->GetUserDefinedName(name);
            // The first byte of the string is its length, so 0 means that no user-defined name is
            // set.
            if (name[0] == 0) router->GetSmartName(name);
            static_cast<CStream*>(data)->Printf("%#s\r", static_cast<const unsigned char*>(name));
        },
        stream.Get());
    // Cuts off whatever the block held beyond the new text: 40 bytes written into a block of 500
    // leave 40. With no device selected the block ends up empty.
    stream->Truncate(stream->Position());
    stream->Close();
}
