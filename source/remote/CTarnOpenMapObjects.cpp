// The edits of an open map that add, remove and rewire its objects, poll
// and discover, set its background, and copy and paste selections (see
// CTarnOpenMap.h). Host names never stop the main loop: an added device's
// name, or a discovery's start, is looked up on a worker while its sender's
// later commands wait. Literal addresses are used at once.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTCPStringMap.h"
#include "CTQClipping.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CTarnOpenFileList.h"
#include "CTarnOpenMap.h"
#include "CVertexPane.h"
#include "RNetidDiscFlags.h"
#include "RProbeTypeID.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "UMapChangeCodes.h"
#include "UBase64.h"
#include "UString.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XGetAddrInfoIP.h"
#include "XPlatform.h"

using namespace UMapChangeCodes;

namespace {

enum : TarnEventCode { kObjectsRemoveVertex = 0x40019, kObjectsRemoveEdge = 0x4001B, kObjectsMoveEdge = 0x4002E };

constexpr SInt32 kMaxProbeParams = 20;
constexpr SInt32 kLinkedEdgeStyle = 0;
constexpr SInt16 kAddedEdgeThickness = 2;

// A client's text as a length-prefixed string; FALSE when it does not fit.
Boolean ToPString(const std::string& text, unsigned char* out) {
    if (text.size() > 255) return FALSE;
    out[0] = static_cast<unsigned char>(text.size());
    memcpy(out + 1, text.data(), text.size());
    return TRUE;
}

// What `after` holds that `before` does not, in after's order.
template <class T>
std::vector<T*> NewOnes(const std::vector<T*>& before, const std::vector<T*>& after) {
    std::vector<T*> added;
    for (T* object : after)
        if (std::find(before.begin(), before.end(), object) == before.end()) added.push_back(object);
    return added;
}

// The ids of an id list's text ("v1,v2,") one by one.
std::vector<std::string> Tokens(const std::string& list) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', start)) {
        if (comma > start) tokens.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < list.size()) tokens.push_back(list.substr(start));
    return tokens;
}

// The probe parameters a client sent, kept only when they are a sound
// list of at most kMaxProbeParams pairs that the probe type's defaults
// name (by their names or their former ones, RProbeTypeID::FindParameter);
// anything else becomes the empty list. The caller's block.
Handle CleanProbeParameters(CTarnEvent* event, RProbeTypeID probe) {
    Handle sent = event->GetNthParam(6);
    Handle defaults = probe.GetDefaultParameters();
    if (XGetHandleSize(sent) < 2 || !CTCPStringMap::IsValidHandle(sent) ||
        CTCPStringMap::GetNumItemsInHandle(sent) > kMaxProbeParams || defaults == nullptr)
        return CTCPStringMap::NewEmptyHandle();
    Handle kept = CTCPStringMap::NewEmptyHandle();
    try {
        const SInt32 count = CTCPStringMap::GetNumItemsInHandle(defaults);
        for (SInt32 n = 1; n <= count; n++) {
            Str255 name, value;
            if (!CTCPStringMap::FindNthItemInHandle(defaults, n, name, value)) break;
            if (RProbeTypeID::FindParameter(sent, name, value)) CTCPStringMap::AddToHandle(kept, name, value);
        }
    } catch (...) {
        XDisposeHandle(kept);
        throw;
    }
    return kept;
}

}  // namespace

// ---------------------------------------------------------------------------
// Edges

CVertexPane* CTarnOpenMap::OneVertex(CTarnEvent* event, SInt32 n) const {
    IDList listed = ResolveIDParam(event, n, kVertexIDs);
    return listed.vertices.size() == 1 ? listed.vertices.front() : nullptr;
}

void CTarnOpenMap::TarnEditMoveEdge(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CVertexPane* from = OneVertex(event, 2);
    CVertexPane* to = OneVertex(event, 3);
    IDList edges = ResolveIDParam(event, 4, kEdgeIDs);
    if (from == nullptr || to == nullptr || from == to || edges.edges.size() != 1) return;
    CEdge* edge = edges.edges.front();
    // Only an edge that ends at the old vertex and not yet at the new one
    // moves; anything else leaves the map as it is.
    if (!edge->IsConnected(from) || edge->IsConnected(to) || edge->GetV1() == nullptr || edge->GetV2() == nullptr)
        return;
    edge->MoveEndpoint(from, to, FALSE);
    TarnSetDirtyBit();
    // As the graph's own announcement of a move reads: each id alone.
    auto alone = [](std::string list) { return list.substr(0, list.size() - 1); };
    DoReflectUpdate(event, kObjectsMoveEdge, {alone(VertexIDList(from)), alone(VertexIDList(to)), alone(edges.text)});
}

void CTarnOpenMap::TarnEditAddEdge(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CVertexPane* start = OneVertex(event, 2);
    CVertexPane* end = OneVertex(event, 3);
    // The graph refuses an edge from a vertex to itself.
    if (start == nullptr || end == nullptr || start == end) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Invalid vertex.");
        return;
    }
    CEdge* edge = itsGraph->NewEdge(start, end);
    edge->SetStyle(kLinkedEdgeStyle);
    edge->SetThickness(kAddedEdgeThickness);
    // Announced by the graph to every client, the sender too.
    itsGraph->AddEdgeObject(edge, TRUE);
    TarnSetDirtyBit();
}

void CTarnOpenMap::TarnEditRemoveEdge(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    IDList edges = ResolveIDParam(event, 2, kEdgeIDs);
    if (edges.edges.size() != 1) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Invalid edge.");
        return;
    }
    CEdge* edge = edges.edges.front();
    // A link's edge goes with its link; the mirror is the only announcement.
    edge->SetNotifyOnDispose(FALSE);
    if (CLink* link = edge->GetLink())
        link->Dispose();
    else
        itsGraph->RemoveEdge(edge);
    TarnSetDirtyBit();
    DoReflectUpdate(event, kObjectsRemoveEdge, {edges.text});
}

// ---------------------------------------------------------------------------
// Vertices, networks and devices

void CTarnOpenMap::TarnEditRemoveVertex(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    IDList listed = ResolveIDParam(event, 2, kVertexIDs);
    if (!listed.present) return;
    // Each id is looked up again when its turn comes: a device or network
    // that goes takes vertices and edges with it.
    std::string removed;
    for (const std::string& token : Tokens(listed.text)) {
        CVertexPane* vertex = FindVertexToken(token);
        if (vertex == nullptr) continue;
        removed += token + ",";
        RemoveVertexObject(vertex);
    }
    TarnSetDirtyBit();
    if (!removed.empty()) DoReflectUpdate(event, kObjectsRemoveVertex, {removed});
}

void CTarnOpenMap::TarnEditAddNetwork(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    std::string text = ParamText(event, 2);
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    CInternet* internet = itsDoc.GetInternet();
    XAssertText(internet, "internet");
    if (text.empty()) {
        internet->AddNetwork(nullptr);
    } else {
        Str255 typed;
        SKForgetObject<CNetworkID> id(New<CNetworkID>(
            [](CNetworkID* fresh) { fresh->INetworkIDOld(CNetworkID::kNetIDIP, 0, 0, 0); }));
        if (!ToPString(text, typed) || memchr(typed + 1, 0, typed[0]) != nullptr || !id->ParseNetworkID(typed)) {
            event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Can't parse network ID.");
            return;
        }
        CNetwork* network = internet->AddNetwork(id.Get());
        XAssertText(network && network->NumNetworkID() == 1, "net->NumNetworkID() == 1");
        // Typed in: it stays when no link of the network uses it.
        network->GetNetworkID(1)->SetUserEntered(TRUE);
    }
    TarnSetDirtyBit();
}

struct CTarnOpenMap::PendingAdd {
    struct Line {
        std::string name, address;
        Boolean byName = FALSE;
        std::unique_ptr<XGetAddrInfoIP> lookup;
    };
    UInt32 sender = 0;
    UInt32 started = 0;
    RProbeTypeID probe;
    UInt16 port = 0;
    std::string community;
    Handle params = nullptr;
    std::vector<Line> lines;
    // A discovery's start (KE_autodiscover): its one line, then the hops
    // and filters.
    Boolean discover = FALSE;
    SInt32 hops = 0;
    std::string filters;
    ~PendingAdd() {
        if (params != nullptr) XDisposeHandle(params);
    }
};

void CTarnOpenMap::TarnEditAddDevice(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (event->GetParamCount() != 6) {
        event->Print();
        c->KRMessageC(event, kTarnRespBadParameter, "Wrong number of parameters.");
        return;
    }
    std::string probeName = ParamText(event, 3);
    if (probeName.empty()) probeName = "com.quillbay.automatic";
    Str255 probeText = {0};
    RProbeTypeID probe;
    if (ToPString(probeName, probeText) && memchr(probeText + 1, 0, probeText[0]) == nullptr)
        probe = RProbeTypeID(probeText);
    if (!probe.Exists()) {
        c->KRMessageC(event, kTarnRespBadParameter,
                      ("Unrecognized probe type \"" + AttributeText(probeName) + "\".").c_str());
        return;
    }
    SInt32 port = 0;
    const std::string portText = ParamText(event, 4);
    if (!portText.empty() && !event->GetNthParamNumber(4, &port)) {
        c->KRMessageC(event, kTarnRespBadParameter, ("Illegal port number \"" + AttributeText(portText) + "\".").c_str());
        return;
    }
    if (port < 0 || port >= 65536) {
        c->KRMessageC(event, kTarnRespBadParameter, ("Illegal port number \"" + std::to_string(port) + "\".").c_str());
        return;
    }
    const std::string addresses = ParamText(event, 2);
    if (addresses.empty()) {
        c->KRMessageC(event, kTarnRespBadParameter, "Empty address list.");
        return;
    }
    std::string community = ParamText(event, 5);
    if (community.empty()) community = "public";
    // The lines: "name=address" split at the last "=", else an address.
    std::unique_ptr<PendingAdd> add(new PendingAdd);
    add->probe = probe;
    add->port = UInt16(port);
    add->community = community;
    Boolean names = FALSE;
    size_t start = 0;
    while (start <= addresses.size()) {
        size_t end = addresses.find('\n', start);
        if (end == std::string::npos) end = addresses.size();
        const std::string line = addresses.substr(start, end - start);
        start = end + 1;
        if (line.empty() && end == addresses.size()) break;
        const size_t equals = line.rfind('=');
        PendingAdd::Line one;
        one.name = equals == std::string::npos ? std::string() : line.substr(0, equals);
        one.address = equals == std::string::npos ? line : line.substr(equals + 1);
        one.byName = IsHostName(one.address);
        names = names || one.byName;
        add->lines.push_back(std::move(one));
    }
    add->params = CleanProbeParameters(event, probe);
    if (!names) {
        FinishAdd(add.release());
        return;
    }
    WaitForLookups(add.release(), c);
}

void CTarnOpenMap::WaitForLookups(PendingAdd* add, CTarnConnection* sender) {
    std::unique_ptr<PendingAdd> owned(add);
    add->sender = sender->GetSerial();
    add->started = XTickCount();
    itsPendingAdds.push_back(add);
    owned.release();
    sender->Hold();
    Poll();
}

Boolean CTarnOpenMap::IsHostName(const std::string& address) {
    Str255 text;
    if (address.empty() || address.size() > 255 || memchr(address.data(), 0, address.size()) != nullptr) return FALSE;
    ToPString(address, text);
    return CNodeAddr::DetermineTransport(text) == kIPTransport && !CNodeAddr::IsIPAddressStr(text, nullptr) &&
           CNodeAddr::IsValidDNSNBPName(text);
}

void CTarnOpenMap::Poll() {
    for (size_t i = 0; i < itsPendingAdds.size();) {
        PendingAdd* add = itsPendingAdds[i];
        if (IsDone()) {
            // The map closed under the edit: nothing to add to.
            itsPendingAdds.erase(itsPendingAdds.begin() + SInt32(i));
            const UInt32 sender = add->sender;
            delete add;
            ReleaseSender(sender);
            continue;
        }
        SInt32 running = 0;
        Boolean waiting = FALSE;
        for (PendingAdd::Line& line : add->lines) {
            if (!line.byName) continue;
            if (line.lookup == nullptr && running < kMaxLookupsAtOnce) {
                Str255 host;
                ToPString(line.address, host);
                line.lookup = std::make_unique<XGetAddrInfoIP>(host);
            }
            if (line.lookup == nullptr || !line.lookup->IsDone()) {
                waiting = TRUE;
                if (line.lookup != nullptr) running++;
            }
        }
        if (waiting && XTickCount() - add->started < kLookupTicks) {
            i++;
            continue;
        }
        itsPendingAdds.erase(itsPendingAdds.begin() + SInt32(i));
        FinishAdd(add);
    }
}

void CTarnOpenMap::FinishAdd(PendingAdd* add) {
    std::unique_ptr<PendingAdd> owned(add);
    try {
        for (PendingAdd::Line& line : add->lines) {
            if (!line.byName) {
                DoAddOneDevice(add->probe, line.name, line.address, add->port, add->community, add->params);
                continue;
            }
            FoundHost found;
            if (line.lookup != nullptr && line.lookup->IsDone()) {
                found.address = line.lookup->GetAddress();
                line.lookup->GetCanonicalName(found.name);
            }
            if (found.address == 0) {
                Str255 shown;
                ToPString(line.address, shown);
                gDebug->Printf(add->discover ? "CTarnOpenMap::DoAutoDiscoverOneDevice: bad address: %#s\r"
                                             : "CTarnOpenMap::DoAddOneDevice: bad address: %#s\r",
                               shown);
                continue;
            }
            if (found.name[0] == 0) ToPString(line.address, found.name);
            if (add->discover)
                DoAutoDiscoverOneDevice(line.name, line.address, add->community, add->hops, add->filters, &found);
            else
                DoAddOneDevice(add->probe, line.name, line.address, add->port, add->community, add->params, &found);
        }
    } catch (...) {
        // What was added before stays, as it is.
        TarnSetDirtyBit();
        ReleaseSender(add->sender);
        throw;
    }
    TarnSetDirtyBit();
    ReleaseSender(add->sender);
}

void CTarnOpenMap::ReleaseSender(UInt32 serial) {
    if (serial != 0 && gTarnDispatcher != nullptr) gTarnDispatcher->ReleaseLater(serial);
}

CRouter* CTarnOpenMap::DoAddOneDevice(RProbeTypeID probe, const std::string& name, const std::string& address,
                                      UInt16 port, const std::string& community, Handle params,
                                      const FoundHost* found) {
    Str255 addressText, nameText, communityText;
    CInternet* internet = itsDoc.GetInternet();
    XAssertText(internet, "internet");
    SKNodeAddr addr;
    Boolean byName = FALSE;
    Boolean ok = !address.empty() && ToPString(address, addressText) && ToPString(name, nameText) &&
                 ToPString(community, communityText) && memchr(addressText + 1, 0, addressText[0]) == nullptr &&
                 memchr(nameText + 1, 0, nameText[0]) == nullptr;
    if (ok) {
        const NodeAddrType transport = CNodeAddr::DetermineTransport(addressText);
        if (transport == kIPTransport && !CNodeAddr::IsIPAddressStr(addressText, nullptr)) {
            byName = CNodeAddr::IsValidDNSNBPName(addressText);
            ok = byName;
            // The look-up's address and name, as Add Device(s)... takes
            // them; without, the name-resolution tasks look the name up.
            addr->SetNodeAddr(kIPTransport, found != nullptr ? found->address : 0);
            if (found != nullptr) UString::CopyPString(found->name, addressText);
        } else {
            SInt16 error = 0;
            ok = addr->SpecifyAddress(addressText, &error);
        }
    }
    if (ok && addr->IsCampus()) probe = RProbeTypeID("com.quillbay.camar"_p);
    if (ok) ok = probe.Exists() && probe.IsAddressLegal(addr->GetTransport());
    if (!ok) {
        Str255 shown = {0};
        ToPString(address.substr(0, 255), shown);
        gDebug->Printf("CTarnOpenMap::DoAddOneDevice: bad address: %#s\r", shown);
        return nullptr;
    }
    CRouter* router = internet->AddRouter(probe, addr.Get(), byName ? addressText : nameText, 0);
    XAssertText(router != nullptr, "router != NULL");
    // A name that the lookups do not take is the device's own name, and
    // its vertex shows it: a vertex names its device after its label's
    // first line, and the default label (the DNS name or the address)
    // would take the name away again.
    if (nameText[0] > 0 && (byName || !CNodeAddr::IsValidDNSNBPName(nameText))) {
        auto* view = dynamic_cast<CInternetPane*>(itsGraph);
        if (CVertexPane* vertex = view ? view->LookupRouter(router) : nullptr) vertex->SetLabelFormatString(nameText);
        router->SetUserDefinedName(nameText);
    }
    router->SetCommunity(communityText);
    if (probe.HasSettableParameters()) router->SetTCPProbeInfo(port, probe, params);
    router->ForceImmediateAndCompletePoll();
    return router;
}

// ---------------------------------------------------------------------------
// Polling and discovery

void CTarnOpenMap::TarnEditAutoDiscover(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (event->GetParamCount() != 5) {
        c->KRMessageC(event, kTarnRespBadParameter, "Wrong number of parameters.");
        return;
    }
    // A discovery sends probes from this server: the holder must still be
    // allowed to change the map now, not only when it took the lock.
    Boolean readWrite = FALSE;
    Str255 user;
    if (!c->IsAccessPermitted(itsDoc.GetTarnAccessList(), &readWrite, user) || !readWrite) {
        c->KRMessageC(event, kTarnRespPermissionDenied, "Permission denied.");
        return;
    }
    if (dynamic_cast<CInterPaneUtil*>(itsGraph) == nullptr) return;
    const std::string text = ParamText(event, 2);
    const size_t equals = text.rfind('=');
    const std::string name = equals == std::string::npos ? std::string() : text.substr(0, equals);
    const std::string address = equals == std::string::npos ? text : text.substr(equals + 1);
    std::string community = ParamText(event, 3);
    if (community.empty()) community = "public";
    SInt32 hops = 0;
    const std::string hopsText = ParamText(event, 4);
    if (!hopsText.empty() && !event->GetNthParamNumber(4, &hops)) {
        c->KRMessageC(event, kTarnRespBadParameter, ("Illegal hop count \"" + AttributeText(hopsText) + "\".").c_str());
        return;
    }
    if (IsHostName(address)) {
        // Its address first: the sender's later commands wait meanwhile.
        std::unique_ptr<PendingAdd> add(new PendingAdd);
        add->discover = TRUE;
        add->community = community;
        add->hops = hops;
        add->filters = ParamText(event, 5);
        PendingAdd::Line line;
        line.name = name;
        line.address = address;
        line.byName = TRUE;
        add->lines.push_back(std::move(line));
        WaitForLookups(add.release(), c);
        return;
    }
    DoAutoDiscoverOneDevice(name, address, community, hops, ParamText(event, 5), nullptr);
}

void CTarnOpenMap::DoAutoDiscoverOneDevice(const std::string& name, const std::string& address,
                                           const std::string& community, SInt32 hops, const std::string& filterText,
                                           const FoundHost* found) {
    auto* view = dynamic_cast<CInterPaneUtil*>(itsGraph);
    if (view == nullptr) return;
    Str255 addressText = {0}, communityText, filters = {0};
    ToPString(address.substr(0, 255), addressText);
    ToPString(filterText.substr(0, 255), filters);
    ToPString(community.substr(0, 255), communityText);
    CInternet* internet = itsDoc.GetInternet();
    XAssertText(internet, "internet");

    CRouter* start = nullptr;
    SKNodeAddr addr;
    SInt16 error = 0;
    const Boolean literal = CNodeAddr::IsFixedAddress(addressText) ||
                            CNodeAddr::DetermineTransport(addressText) != kIPTransport;
    if (found != nullptr) {
        addr->SetNodeAddr(kIPTransport, found->address);
        start = internet->FindAddress(addr.Get());
    } else if (literal && memchr(addressText + 1, 0, addressText[0]) == nullptr &&
               addr->SpecifyAddress(addressText, &error)) {
        start = internet->FindAddress(addr.Get());
    } else {
        gDebug->Printf("CTarnOpenMap::DoAutoDiscoverOneDevice: bad address: %#s\r", addressText);
        return;
    }
    RProbeTypeID automatic("com.quillbay.automatic"_p);
    if (start == nullptr || !start->GetProbeTypeID().IsDiscoveryLegal()) {
        start = DoAddOneDevice(automatic, name, address, 0, community, nullptr, found);
        if (start == nullptr) return;
        TarnSetDirtyBit();
    }
    // The pane's owner hears of a change it cannot undo; the daemon's
    // panes have none.
    if (view->GetSupervisor() != nullptr) view->Notify(nullptr);
    if (!start->GetProbeTypeID().IsDiscoveryLegal() || hops == 0) return;
    view->StartAutoDiscovery(start, hops, communityText, RNetidDiscFlags::ParseNetworkDiscoverFlagList(filters));
}

void CTarnOpenMap::TarnEditAutoDiscoveryCancel(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    if (auto* view = dynamic_cast<CInterPaneUtil*>(itsGraph)) view->EndAutoDiscovery();
}

void CTarnOpenMap::TarnEditPollIntervalChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    SInt32 seconds = -1;
    if (event->GetParamCount() != 2 || !event->GetNthParamNumber(2, &seconds) || seconds < 0 || seconds > 0x7FFF) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Illegal polling interval.");
        return;
    }
    CInternet* internet = itsDoc.GetInternet();
    XAssertText(internet, "internet");
    internet->ChangePollingInterval(seconds, true);
    TarnSetDirtyBit();
}

// ---------------------------------------------------------------------------
// Background

void CTarnOpenMap::TarnEditSetBackground(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    Str255 name = {0};
    if (event->GetParamCount() == 2 && event->GetNthParamSize(2) <= 255) event->GetNthParam(2, name);
    auto* pane = dynamic_cast<CGraphEditPane*>(itsGraph);
    if (name[0] == 0 || event->GetUpload().empty() || !XFile::IsLegalFileName(name) || pane == nullptr) {
        c->KRMessageC(event, kTarnRespBadParameter, "Expected one named background file.");
        return;
    }
    XFile folder;
    if (gPrefs == nullptr) return;
    CIconDatabase::GetIconFolder(&folder);
    if (!folder.LocateDirectory(TRUE)) {
        c->KRMessageC(event, kTarnRespFailed, "Can't find the custom icons folder.");
        return;
    }
    // A file of that name is kept: the upload takes a new name beside it.
    XFile target(&folder, name);
    try {
        if (target.Exists() || target.IsSymbolicLink()) target.GenerateUniqueFileName();
        CTarnOpenFileList::MoveWithoutReplacing(XFile(event->GetUpload().c_str()), target);
    } catch (...) {
        XCatchLog();
        c->KRMessageC(event, kTarnRespFailed, "Could not store the background file.");
        return;
    }
    event->TakeUpload();
    target.GetName(name);
    pane->SetBackgroundImage(std::string(reinterpret_cast<const char*>(name) + 1, name[0]));
    TarnSetDirtyBit();
}

// ---------------------------------------------------------------------------
// Copy and paste

void CTarnOpenMap::TarnEditCopy(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    CTarnConnection* c = event->GetConnection();
    if (event->GetParamCount() != 2) {
        c->KRMessageC(event, kTarnRespBadParameter, "Wrong number of parameters.");
        return;
    }
    IDList listed = ResolveIDParam(event, 2, kVertexIDs);
    // The listed vertices, and the edges between them, are the selection.
    std::vector<CEdge*> edges;
    itsGraph->EmptySelection();
    for (CVertexPane* vertex : listed.vertices)
        if (!vertex->IsSelected()) itsGraph->SelectVertex(vertex, TRUE);
    for (SInt32 n = 1; n <= itsGraph->GetNumEdges(); n++) {
        CEdge* edge = itsGraph->GetNthEdge(n);
        if (edge->GetV1() && edge->GetV2() && edge->GetV1()->IsSelected() && edge->GetV2()->IsSelected() &&
            !edge->IsSelected()) {
            edge->SetSelected(TRUE);
            edges.push_back(edge);
        }
    }
    std::string records, text;
    try {
        SKForgetObject<CTQClipping> clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
        for (Boolean asText : {FALSE, TRUE}) {
            Handle block = XNewHandle(512);
            XThrowIfNULL(block);
            try {
                if (asText)
                    clipping->SaveSelectionAsText(itsDoc, block);
                else
                    clipping->SaveSelection(itsDoc, block);
            } catch (...) {
                XDisposeHandle(block);
                throw;
            }
            (asText ? text : records).assign(*block, size_t(XGetHandleSize(block)));
            XDisposeHandle(block);
        }
    } catch (...) {
        for (CEdge* edge : edges) edge->SetSelected(FALSE);
        itsGraph->EmptySelection();
        throw;
    }
    for (CEdge* edge : edges) edge->SetSelected(FALSE);
    itsGraph->EmptySelection();
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::string base64(size_t(UBase64::LengthAsBase64(SInt32(records.size()))), '\0');
    base64.resize(size_t(UBase64::EncodeBase64(records.data(), SInt32(records.size()), base64.data(),
                                               SInt32(base64.size()))));
    const std::string body = "<flavor type='tQ!r'>" + base64 + "</flavor><flavor type='text'>" + Escaped(text.c_str()) +
                             "</flavor>";
    c->KROpen(event, kTarnRespOkay);
    c->WriteTarn(body.data(), SInt32(body.size()));
    c->KRClose();
}

void CTarnOpenMap::TarnEditPaste(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    if (event->GetParamCount() % 2 == 0) return;
    for (SInt32 n = 2; n + 1 <= event->GetParamCount(); n += 2) {
        if (ParamText(event, n) != "tQ!r" || event->GetNthParamSize(n + 1) == 0) continue;
        SInt32 error = PasteRecords(event->GetNthParam(n + 1));
        if (error != 0) {
            event->GetConnection()->KRMessageC(
                event, kTarnRespBadParameter,
                ("Could not paste: the clipboard data is damaged. (" + std::to_string(error) + ")").c_str());
            return;
        }
        TarnSetDirtyBit();
    }
}

// The records are read with the clients told nothing: a vertex is
// announced as it is made, before its record has been read. Read whole,
// every new vertex and edge is announced as it now is; the reading takes
// back everything a damaged block made, so a refused paste leaves the map
// as it was for the clients and the document alike.
SInt32 CTarnOpenMap::PasteRecords(Handle records) {
    CInternet* internet = itsDoc.GetInternet();
    XAssertText(internet, "internet");
    MapObjects before = CurrentObjects();
    // The clipboard reader reads its own copy of the block.
    Handle block = XNewHandle(records);
    XThrowIfNULL(block);
    SInt32 error = 0;
    itsQuiet = TRUE;
    try {
        SKForgetObject<CTQClipping> clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
        clipping->LoadSelection(itsDoc, block);
    } catch (const XPlatform_Exception&) {
        // 1: the reader has already reported what it could not read.
        error = XCaughtException() == 1 ? SInt32(kStreamErrBadData) : XCaughtException();
    }
    XDisposeHandle(block);
    // A refused block was taken back by the reading, still quietly.
    itsQuiet = FALSE;
    if (error != 0) return error;
    MapObjects after = CurrentObjects();
    for (CVertexPane* vertex : NewOnes(before.vertices, after.vertices)) HandleChange(kGraphVertexAdded, vertex);
    for (CEdge* edge : NewOnes(before.edges, after.edges)) HandleChange(kGraphEdgeAdded, edge);
    return 0;
}

CTarnOpenMap::MapObjects CTarnOpenMap::CurrentObjects() const {
    MapObjects all;
    for (SInt32 n = 1; n <= itsGraph->GetNumVertices(); n++) all.vertices.push_back(itsGraph->GetNthVertex(n));
    for (SInt32 n = 1; n <= itsGraph->GetNumEdges(); n++) all.edges.push_back(itsGraph->GetNthEdge(n));
    return all;
}

void CTarnOpenMap::RemoveVertexObject(CVertexPane* vertex) {
    CRouter* device = vertex->GetKind() == CVertexPane::kRouterVertex ? vertex->GetRouter() : nullptr;
    CNetwork* network = vertex->GetKind() == CVertexPane::kNetworkVertex ? vertex->GetNetwork() : nullptr;
    // Disposing a device or network removes its vertex with it.
    if (device != nullptr)
        device->Dispose();
    else if (network != nullptr)
        network->Dispose();
    else
        itsGraph->RemoveVertex(vertex);
}
