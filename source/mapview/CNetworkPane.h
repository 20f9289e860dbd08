// The vertex of one network on a map view (CInternetPane). It depends upon
// its network:
//
//   0x5001 network numbers changed   label refilled, discovery colour
//   0x5002, 0x5003, 0x5007           label refilled (announced)
//   0x5005 utilisation at 95 %+      flashing in colour 11
//   0x5006 utilisation at 94 % or less  flashing stops, colour 18
//   0x5008 discovery state changed   discovery colour
// Any other code is ignored; removal is the map view's business (0x2004).
//
// Colours: 18 (networks), 14 while any network number is being
// discovered; a colour change is announced as 0xDFEF0001.
#pragma once

#include "CAnimVertex.h"

class CNetworkPane : public CAnimVertex {
public:
    enum : SInt32 { kStatusBroadcast = SInt32(0xDFEF0001), kLabelBroadcast = SInt32(0xDFEF0002) };

    // The network defaults (CNetworkPaneDefaults) and back colour 18.
    void INetworkPane(CGraphPane* graph, CNetwork* network);

    // The vertex's network; an assertion when it has none.
    CNetwork* GetNet() const;

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // A double click without Option (or Ctrl+Shift) opens the network's
    // info window through its map document; any other click is the
    // vertex's own.
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;

    void NetworkDiscoveryChange();
    void NetworkStatusChange();
    void NetworkLabelChange();
    // A network without edges and without network numbers (a switch port
    // segment) takes the label format "${PORTNUM}".
    void SetSwitchPortLabel(CRouter* device);

    const char* GetVertexStatus() const;

    // "NETID,IPNETID,...,IP3RDOCTET," (each name ends with a comma).
    static void GetLabelFormatVariables(unsigned char* text);

protected:
    ~CNetworkPane() override = default;
};
