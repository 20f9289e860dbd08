// libFuzzer entry point for the graph records of pasted blocks. The input
// drives a small writer of records: vertex and edge records with their
// identities and reference classes (mostly the right class, sometimes
// another), paste rectangles, icon file maps, and now and then raw bytes.
// They follow the devices, network, vertices, links and edges of a block
// copied from a fixed map, so that mutations reach the references,
// identities and offsets instead of the framing. The block is pasted into
// a map that already holds that fixed map.
//
// Besides the checks of every load (FuzzMapFile.h), a paste that loaded
// must have made one vertex for each vertex record and one edge for each
// edge record; every edge must join two different vertices of the graph,
// which both list it (a link edge may lack the ends its view does not
// show); every vertex must lie within the 16-bit plane; and
// what was pasted must copy, paste again and copy to the same bytes.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>

#include "FuzzMapFile.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "UTQFileFormat.h"

using namespace tqfuzz;
using namespace UTQFileFormat;

namespace {

// Reads the input front to back; past its end every value is 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    bool More() const { return itsAt < itsSize; }
    uint8_t Byte() { return itsAt < itsSize ? itsData[itsAt++] : 0; }
    uint16_t Short() {
        uint16_t high = Byte();
        return uint16_t(high << 8 | Byte());
    }
    uint32_t Long() {
        uint32_t high = Short();
        return high << 16 | Short();
    }

private:
    const uint8_t* itsData;
    size_t itsSize;
    size_t itsAt = 0;
};

class Block {
public:
    explicit Block(std::string base) : itsBytes(std::move(base)) {}
    void Byte(uint8_t v) { itsBytes += char(v); }
    void Short(uint16_t v) { Byte(uint8_t(v >> 8)), Byte(uint8_t(v)); }
    void Long(uint32_t v) { Short(uint16_t(v >> 16)), Short(uint16_t(v)); }
    void Code(UInt32 code) { Long(code); }
    void Record(UInt32 code) { Byte(kStreamTagLong), Long(code); }
    void Tagged(uint8_t tag) { Byte(tag); }
    const std::string& Bytes() const { return itsBytes; }
    std::string& Raw() { return itsBytes; }

private:
    std::string itsBytes;
};

const UInt32 kClasses[] = {kTypeVertex, kTypeRouter, kTypeNetwork, kTypeLink, kTypeEdge, 0, FourCC("tVtY")};

// A reference of the expected class seven times in eight; identities stay
// small so that they meet the block's own (1 to 4) and each other.
void Reference(Input& in, Block& out, UInt32 type) {
    uint8_t pick = in.Byte();
    out.Code(pick % 8 != 0 ? type : kClasses[(pick >> 3) % std::size(kClasses)]);
    uint8_t number = in.Byte();
    out.Long(number < 0xF0 ? number % 9 : 0xFFFFFFF0u + (number & 0x0F));
}

void VertexPayload(Input& in, Block& out, SInt32 version) {
    for (int i = 0; i < 4; i++) out.Tagged(0xF5), out.Short(in.Short());  // h, v, width, height
    out.Tagged(0xF9), out.Byte(in.Byte() & 1);
    const SInt16 shapes[] = {-1, -2, -3, -4, -5, -6, 128, 133, 7, 0, 0x7FFF, -4000, -4095};
    uint8_t pick = in.Byte();
    SInt16 shape = pick < 0xF0 ? shapes[pick % std::size(shapes)] : SInt16(in.Short());
    out.Tagged(0xF5), out.Short(uint16_t(shape));
    for (int i = 0; i < 5; i++) out.Tagged(0xF5), out.Short(in.Short() % 24);  // colour, position, font, size, style
    uint8_t length = in.Byte();
    out.Tagged(0xF3), out.Byte(length);
    for (int i = 0; i < length; i++) out.Byte(uint8_t('a' + i % 26));
    if (version >= 15) out.Tagged(0xF9), out.Byte(in.Byte() & 1);
    if (ShapeNamesIcon(shape)) {
        if (version >= 14) out.Tagged(0xF5), out.Short(in.Byte() % 4);
        if (version >= 32) out.Tagged(0xF5), out.Short(in.Byte() % 4);
    }
}

void CodeTable(Input& in, Block& out) {
    // Up to three codes with short names, as the code-to-name map keeps
    // them; a count of 0xFF is no table.
    uint8_t count = in.Byte();
    if (count == 0xFF) return out.Long(0xFFFFFFFFu);
    count %= 4;
    std::string names;
    std::vector<uint32_t> offsets;
    for (uint8_t i = 0; i < count; i++) {
        offsets.push_back(uint32_t(4 + 8 * count + names.size()));
        names += char(1), names += char('A' + i);
    }
    out.Long(uint32_t(4 + 8 * count + names.size()));
    out.Long(count);
    for (uint8_t i = 0; i < count; i++) out.Long(i + 1);
    for (uint32_t offset : offsets) out.Long(offset);
    out.Raw() += names;
}

// The fixed map: two devices and a network with their vertices, a
// background vertex, a link for each device with its edge, and an edge
// between the background vertex and the first device's.
FuzzDoc* MakeFixedMap() {
    FuzzDoc* doc = New<FuzzDoc>(&FuzzDoc::IMapDoc);
    CInternet* map = doc->itsInternet;
    CInternetPane* view = doc->itsGraph;
    CNetworkList* list = map->GetNetworkList();
    CNetwork* network = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000u, 0u, 0xFF000000u);
    network->AddID(id);
    id->Dispose();
    CRouter* routers[2] = {map->AddRouter(RProbeTypeID(3), nullptr, "a"_p, 0),
                           map->AddRouter(RProbeTypeID(3), nullptr, "b"_p, 0)};
    CVertexPane* first = view->RestoreRouter(routers[0]);
    view->RestoreRouter(routers[1]);
    view->RestoreNetwork(network);
    CVertexPane* background = view->AddBackgroundVertex();
    for (CRouter* router : routers) {
        CLink* link = New<CLink>([router, network](CLink* l) { l->ILink(router, network, 1); });
        map->CountLoadedLink();
        view->RestoreLink(link);
    }
    view->AddEdge(background, first);
    return doc;
}

// The fixed map's block without its icon file maps and its end: the
// input's records follow it.
std::string FixedBlock(FuzzDoc* doc) {
    std::string block = Copy(doc);
    size_t icons = block.find("\xF7Icf0");
    size_t next = block.find("\xF7Rtr1");
    if (icons == std::string::npos || next == std::string::npos || block.size() < 5 ||
        block.compare(block.size() - 5, 5, "\xF7" "END0") != 0)
        Finding("the fixed map's block is not as expected");
    block.erase(block.size() - 5);
    block.erase(icons, next - icons);
    return block;
}

// Every edge between two different vertices of the graph that list it (a
// link edge may lack an end); every vertex inside the plane.
void CheckGraph(CGraphPane* graph) {
    std::vector<CVertexPane*> vertices;
    for (SInt32 i = 1; i <= graph->GetNumVertices(); i++) {
        CVertexPane* v = graph->GetNthVertex(i);
        vertices.push_back(v);
        Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
        if (lr.h < ul.h || lr.v < ul.v) Finding("a pasted vertex wraps around the plane");
    }
    auto inGraph = [&vertices](CVertexPane* v) { return std::find(vertices.begin(), vertices.end(), v) != vertices.end(); };
    for (SInt32 i = 1; i <= graph->GetNumEdges(); i++) {
        CEdge* e = graph->GetNthEdge(i);
        CVertexPane* v1 = e->GetV1();
        CVertexPane* v2 = e->GetV2();
        // A link edge lacks the ends the view does not show.
        if ((v1 && v1 == v2) || (!e->GetLink() && (!v1 || !v2))) Finding("an edge without two different ends");
        for (CVertexPane* end : {v1, v2}) {
            if (!end) continue;
            if (!inGraph(end)) Finding("an edge to a vertex the graph does not hold");
            bool listed = false;
            for (SInt32 k = 1; k <= end->GetNumEdges(); k++) listed |= end->NthEdge(k) == e;
            if (!listed) Finding("an edge its end does not list");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string gFixedBlock;
    if (gFixedBlock.empty()) {
        SetUpMapFile("MapRecords_fuzz");
        FuzzDoc* fixed = MakeFixedMap();
        gFixedBlock = FixedBlock(fixed);
        fixed->Dispose();
    }
    if (size > 4096) return 0;
    Input in(data, size);
    // The version of the block's header: the fixed records read alike in
    // these; the input's records follow it.
    const SInt32 versions[] = {15, 31, 32, 33};
    SInt32 version = versions[in.Byte() % 4];
    Block out(gFixedBlock);
    out.Raw()[6] = char(version >> 24), out.Raw()[7] = char(version >> 16);
    out.Raw()[8] = char(version >> 8), out.Raw()[9] = char(version);
    SInt32 vertexRecords = 0, edgeRecords = 0;
    // Raw bytes or an early end: the records read are no longer the ones
    // counted.
    bool counted = true;
    while (in.More()) {
        switch (in.Byte() % 10) {
            case 0: out.Record(kRouterVertex), Reference(in, out, kTypeVertex), Reference(in, out, kTypeRouter);
                    VertexPayload(in, out, version), vertexRecords++; break;
            case 1: out.Record(kNetworkVertex), Reference(in, out, kTypeVertex), Reference(in, out, kTypeNetwork);
                    VertexPayload(in, out, version), vertexRecords++; break;
            case 2: out.Record(kBackgroundVertex), Reference(in, out, kTypeVertex);
                    VertexPayload(in, out, version), vertexRecords++; break;
            case 3: out.Record(kGenericVertex), Reference(in, out, kTypeVertex);
                    VertexPayload(in, out, version), vertexRecords++; break;
            case 4: out.Record(kGenericEdge), Reference(in, out, kTypeEdge), Reference(in, out, kTypeVertex);
                    Reference(in, out, kTypeVertex), out.Long(in.Long()), out.Byte(in.Byte());
                    edgeRecords++; break;
            case 5: out.Record(kLinkEdge), Reference(in, out, kTypeEdge), Reference(in, out, kTypeLink);
                    out.Long(in.Long()), out.Byte(in.Byte()), edgeRecords++; break;
            case 6: out.Record(kSelectionRect); for (int i = 0; i < 4; i++) out.Short(in.Short()); break;
            case 7: out.Record(kIconFileMap), CodeTable(in, out); if (version >= 32) CodeTable(in, out); break;
            case 8: {
                // Raw bytes: a record cut short, a wrong tag, a block
                // longer than what is left.
                uint8_t n = in.Byte() % 16;
                for (uint8_t i = 0; i < n; i++) out.Byte(in.Byte());
                counted = false;
                break;
            }
            default: out.Record(kEndOfMain), counted = false; break;
        }
    }
    out.Record(kEndOfMain);

    FuzzDoc* doc = MakeFixedMap();
    CGraphPane* graph = doc->itsGraph;
    SInt32 vertices = graph->GetNumVertices(), edges = graph->GetNumEdges();
    const std::string& block = out.Bytes();
    SInt32 code = Load(doc, reinterpret_cast<const uint8_t*>(block.data()), block.size(), true, true);
    if (code == 0) {
        CheckGraph(graph);
        if (graph->GetNumVertices() < vertices + 4 || graph->GetNumEdges() < edges + 3)
            Finding("the fixed part of a pasted block did not paste");
        // The map held the fixed map already, and the block brought it again.
        if (counted && (graph->GetNumVertices() != 2 * vertices + vertexRecords ||
                        graph->GetNumEdges() != 2 * edges + edgeRecords))
            Finding("a pasted record made no object, or more than one");
        // The map the block went into holds vertices as the view made
        // them and as the block brought them: the reader sizes rectangles
        // and ovals from their labels, which moves the selection's centre
        // once more. From the third copy on, pasted into views with the
        // same centre, a copy pastes and copies to the same bytes.
        CheckCopiesSettle(doc, 3, CheckGraph);
    } else {
        // What a failed paste made stays in the graph until the document
        // goes: it must still hold together.
        CheckGraph(graph);
    }
    doc->Dispose();
    return 0;
}
