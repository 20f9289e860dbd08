// The map view of one map model: a graph whose vertices show the map's
// devices (CRouterPane) and networks (CNetworkPane) and whose edges show
// its links (CLinkEdge, from the device's vertex to the network's).
//
// It depends on its map and follows its announcements:
//   0x2000, 0x2001, 0x2002  a device, network or link added: a vertex or
//       edge is made, placed by the decorator and announced (0x12340014,
//       0x12340017), unless changes are ignored (SetIgnoreChanges)
//   0x2003, 0x2004, 0x2005  a device, network or link leaves: the vertices
//       and edges that show it are disposed
//   0x2006  the map goes: every vertex and edge forgets what it showed
//   0x2008, 0x2009, 0x2011  RouterCrashed, RouterRevived,
//       PollIntervalChanged (hooks that do nothing here)
// The view does not own the map. It keeps one vertex per device and per
// network in its mappings (the first made; a file may hold more, which
// are drawn but not mapped). The map file reader builds the view with the
// Restore calls, which neither place nor announce anything.
//
// Link thresholds (GetLinkThresholds): a change updates every link edge.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "CAnimGraphPane.h"
#include "CLinkEdge.h"
#include "CNetworkPane.h"
#include "CRouterPane.h"

class CInternet;
class CNetwork;
class CNetworkDecorator;
class CRouter;

// Objects and the vertices that show them, in the order they were mapped,
// with an index by object: an object maps to its first vertex. A map file
// of many devices looks each one up as it is read.
template <typename Object, typename Vertex>
class CVertexMapping {
public:
    using Entry = std::pair<Object*, Vertex*>;
    const std::vector<Entry>& Entries() const { return itsEntries; }
    size_t Size() const { return itsEntries.size(); }
    Vertex* Find(const Object* object) const {
        auto it = itsIndex.find(object);
        return it == itsIndex.end() ? nullptr : it->second;
    }
    // Nothing when the object is mapped already.
    void Add(Object* object, Vertex* vertex) {
        if (itsIndex.emplace(object, vertex).second) itsEntries.emplace_back(object, vertex);
    }
    void EraseObject(const Object* object) {
        std::erase_if(itsEntries, [object](const Entry& e) { return e.first == object; });
        itsIndex.erase(object);
    }
    // vertex: this mapping's kind or one of its bases.
    template <typename Shown>
    void EraseVertex(const Shown* vertex) {
        std::vector<const Object*> objects;
        for (const Entry& e : itsEntries)
            if (e.second == vertex) objects.push_back(e.first);
        if (objects.empty()) return;
        std::erase_if(itsEntries, [vertex](const Entry& e) { return e.second == vertex; });
        for (const Object* object : objects) Reindex(object);
    }
    // The first entry of from now shows to.
    void Rekey(const Object* from, Object* to) {
        for (Entry& e : itsEntries)
            if (e.first == from) {
                e.first = to;
                Reindex(from);
                Reindex(to);
                return;
            }
    }
    void Clear() {
        itsEntries.clear();
        itsIndex.clear();
    }

private:
    void Reindex(const Object* object) {
        itsIndex.erase(object);
        for (const Entry& e : itsEntries)
            if (e.first == object) {
                itsIndex.emplace(object, e.second);
                return;
            }
    }
    std::vector<Entry> itsEntries;
    std::unordered_map<const Object*, Vertex*> itsIndex;
};

class CInternetPane : public CAnimGraphPane {
public:
    void IInternetPane(CInternet* internet);
    void Dispose() override;

    CInternet* GetInternet() const { return itsInternet; }
    // The map's name (its document's), for the printed footer.
    void GetDocumentName(unsigned char* name) override;

    // --- Building from the model
    // A vertex for the device, placed, announced when asked, then an edge
    // for each of its links (announced).
    CRouterPane* AddRouter(CRouter* router, Boolean broadcast);
    // The network's vertex; a new one is placed and announced when asked.
    CNetworkPane* AddNetwork(CNetwork* network, Boolean broadcast);
    // An edge from the device's vertex to the network's; a missing network
    // vertex is made on the way (label parameters 3, 14, 9).
    CLinkEdge* AddLink(CLink* link, Boolean setPortLabel, Boolean broadcast);
    // Every network, then every device (with its links), announced.
    void ConstructGraph();
    // The map file reader's forms: a vertex or edge as the file has it;
    // nothing placed, nothing announced, no links added.
    CRouterPane* RestoreRouter(CRouter* router);
    CNetworkPane* RestoreNetwork(CNetwork* network);
    CLinkEdge* RestoreLink(CLink* link);
    // While on, 0x2000 to 0x2002 add nothing.
    void SetIgnoreChanges(Boolean on) { isIgnoringChanges = on; }
    Boolean IsIgnoringChanges() const { return isIgnoringChanges; }

    // --- Mappings
    CRouterPane* LookupRouter(CRouter* router) const;
    CNetworkPane* LookupNetwork(CNetwork* network) const;
    // The device's or network's entry goes; its vertex stays.
    void RmvRouter(CRouter* router);
    void RmvNetwork(CNetwork* network);
    void ChangeRouterMapping(CRouter* oldDevice, CRouter* newDevice);
    SInt32 GetNumRouters() const { return SInt32(itsRouters.Size()); }
    SInt32 GetNumNetworks() const { return SInt32(itsNetworks.Size()); }
    // In the mappings' order (the order the vertices were made).
    void DoForRouterPane1(CObjectFunc1 fn, void* data);
    void DoForNetworkPane1(CObjectFunc1 fn, void* data);
    void DoForLinkEdges1(CObjectFunc1 fn, void* data);
    // The first vertex showing the object; NULL when none.
    CVertexPane* FindVertex(const void* object) const;
    CEdge* FindLinkEdge(const CLink* link) const;

    // --- Placement
    CNetworkDecorator* GetNetworkDecorator() const { return itsDecorator; }
    // The view owns the new one and disposes the old.
    void SetNetworkDecorator(CNetworkDecorator* decorator);
    // Installs decorator for a while and hands back the one it replaces,
    // which is the caller's again (to put back later); NULL when there was
    // none.
    CNetworkDecorator* ExchangeNetworkDecorator(CNetworkDecorator* decorator);
    // After vertices were removed: the next one is placed from scratch.
    void LayoutChanged() override;

    // --- Link thresholds
    void SetLinkThresholds(const SInt32 values[4]);
    void UpdateLinkEdges();

    // Sets the selected flag of every device, network and link whose
    // vertex or edge is selected, and clears it on the others; vertices
    // without a model object (backgrounds) are skipped.
    void MarkSelectedInternetItems();

    virtual void RouterCrashed(CRouter*) {}
    virtual void RouterRevived(CRouter*) {}
    virtual void PollIntervalChanged() {}

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The map's poll interval in seconds (0 while polling is off).
    void SaveSubclassXML(CStream* stream) override;
    void RmvVertexFromList(CVertexPane* vertex) override;

protected:
    ~CInternetPane() override = default;

    // Device and network vertices and link edges of the map file, made
    // with the Restore calls; the rest as any graph makes them.
    CVertexPane* MakeVertexOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) override;
    CEdge* MakeEdgeOfRecord(UInt32 code, CStream* stream, CTQFileLoader* loader) override;

private:
    // fillLabel: the label filled from the default format (a new object's
    // vertex); a vertex restored from a record gets the record's.
    CRouterPane* MakeRouterPane(CRouter* router, Boolean fillLabel);
    CNetworkPane* MakeNetworkPane(CNetwork* network, Boolean fillLabel);
    CLinkEdge* MakeLinkEdge(CLink* link, CVertexPane* routerPane, CVertexPane* networkPane);

    CInternet* itsInternet = nullptr;
    CVertexMapping<CRouter, CRouterPane> itsRouters;
    CVertexMapping<CNetwork, CNetworkPane> itsNetworks;
    CNetworkDecorator* itsDecorator = nullptr;
    Boolean isIgnoringChanges = FALSE;
};
