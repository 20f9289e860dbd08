// The map view of one map model: a graph whose vertices show the map's
// devices and networks and whose edges show its links.
//
// It depends on its map: when a device, network or link leaves the map
// (0x2003, 0x2004, 0x2005) the vertices and edges that show it are
// disposed; when the map goes (0x2006) every vertex and edge forgets what
// it showed. The view does not own the map.
#pragma once

#include "CGraphPane.h"

class CInternet;
class CNetwork;
class CRouter;

class CInternetPane : public CGraphPane {
public:
    void IInternetPane(CInternet* internet);

    CInternet* GetInternet() const { return itsInternet; }
    // A new vertex or edge that shows the object, announced.
    CVertexPane* AddRouter(CRouter* router);
    CVertexPane* AddNetwork(CNetwork* network);
    CEdge* AddLink(CLink* link);
    // The first vertex showing the object; NULL when none.
    CVertexPane* FindVertex(const void* object) const;
    CEdge* FindLinkEdge(const CLink* link) const;
    // Sets the selected flag of every device, network and link whose
    // vertex or edge is selected, and clears it on the others.
    void MarkSelectedInternetItems();

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The map's poll interval in seconds (0 while polling is off).
    void SaveSubclassXML(CStream* stream) override;

protected:
    ~CInternetPane() override = default;

private:
    CInternet* itsInternet = nullptr;
};
