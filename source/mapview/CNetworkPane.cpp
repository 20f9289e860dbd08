/*
 * Turns the change codes of one network into the look of its vertex on a map: back colour,
 * flashing and label text. ProviderChanged receives the codes and passes those about discovery to
 * NetworkDiscoveryChange, which sets the colour and then has the graph tell its own dependents.
 * The network pointer may be null by the time a call comes in, so most methods test it before use.
 */
#include "CNetworkPane.h"

#include "CGraphEditPane.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkIDList.h"
#include "CNetworkPaneDefaults.h"
#include "CGraphPane.h"
#include "RTQDoc.h"
#include "UMapLabelVariables.h"

namespace {

constexpr SInt16 kNetworkDownColor = 11, kNetworkDiscoverColor = 14, kNetworkColor = 18;

}  // namespace

void CNetworkPane::INetworkPane(CGraphPane* graph, CNetwork* network) {
    IAnimVertex(graph, kNetworkVertex, network);
    VertexInfo info;
    GetVertexInfo(&info);
    info.shape = CNetworkPaneDefaults::GetDefaultVertexShape();
    // A default shape of 0 counts as unset and gives way to the oval.
    if (info.shape == 0) info.shape = kShapeOval;
    info.color = CNetworkPaneDefaults::GetDefaultVertexColor();
    info.labelFont = CNetworkPaneDefaults::GetDefaultLabelFont();
    info.labelSize = CNetworkPaneDefaults::GetDefaultLabelSize();
    info.labelStyle = CNetworkPaneDefaults::GetDefaultLabelStyle();
    info.labelPosition = CNetworkPaneDefaults::GetDefaultLabelPosition();
    // The record carries an empty format; the default text goes in through StoreLabelFormat, which
    // has to follow SetVertexInfo so that the empty one is not the last given.
    info.labelFormat[0] = 0;
    SetVertexInfo(&info);
    StoreLabelFormat(CNetworkPaneDefaults::GetDefaultLabelFormatString(nullptr));
    SetBackColor(kNetworkColor);
}

CNetwork* CNetworkPane::GetNet() const {
    CNetwork* n = GetNetwork();
    XAssertText(n, "(n) && INSTANCEOF(n, CNetwork)");
    return n;
}

void CNetworkPane::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    CNetwork* network = GetNetwork();
    if (gClicks >= 2 && !CGraphEditPane::IsOptionClick(modifiers) && !IsContextualPress() && network && network->GetInternet()) {
        const RTQDoc doc = network->GetInternet()->GetDocument();
        if (doc.Exists()) {
            doc.DoGetNetworkInfo(network);
            return;
        }
    }
    CAnimVertex::DoClick(point, modifiers, when);
}

void CNetworkPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Codes from another provider, or arriving once the network is gone, are left to the base
    // class, so the cases below can rely on a network.
    if (provider != GetObject() || !GetNetwork()) {
        CAnimVertex::ProviderChanged(provider, reason, info);
        return;
    }
    switch (reason) {
        case CNetwork::kNetIDsChanged:
            InformLabelFormatChange(TRUE);
            NetworkDiscoveryChange();
            break;
        case CNetwork::kLinkAttached:
        case CNetwork::kLinkDetached:
        case CNetwork::kLinkLabelChanged:
            InformLabelFormatChange(TRUE);
            break;
        case CNetwork::kUtilizationHigh:
            StartAnimate(kNetworkDownColor);
            break;
        case CNetwork::kUtilizationNormal:
            StopAnimate();
            SetBackColor(kNetworkColor);
            break;
        case CNetwork::kDiscoveryChanged:
            NetworkDiscoveryChange();
            break;
        default:
            break;
    }
}

void CNetworkPane::NetworkDiscoveryChange() {
    CNetwork* net = GetNetwork();
    XAssertText(net, "net");
    SInt16 wanted = net->IsAnyNetidInDiscovery() ? kNetworkDiscoverColor : kNetworkColor;
    // An unchanged colour ends the call without a broadcast. If one of two numbers leaves
    // discovery while the other stays in it, the wanted colour is 14 before and after, and nothing
    // is announced.
    if (GetBackColor() == wanted) return;
    SetBackColor(wanted);
    NetworkStatusChange();
}

void CNetworkPane::NetworkStatusChange() {
    if (GetGraph()) GetGraph()->BroadcastTarnChange(kStatusBroadcast, this);
}

void CNetworkPane::NetworkLabelChange() {
    if (GetGraph()) GetGraph()->BroadcastTarnChange(kLabelBroadcast, this);
}

// Both tests must hold: no edges, and an identifier list that is null or empty. Otherwise the
// present label format stays.
void CNetworkPane::SetSwitchPortLabel(CRouter*) {
    CNetwork* net = GetNetwork();
    if (!net || GetNumEdges() != 0) return;
    CNetworkIDList* ids = net->GetNetIDList();
    if (ids && ids->GetNumItems() != 0) return;
    SetLabelFormatString("${PORTNUM}"_p);
}

const char* CNetworkPane::GetVertexStatus() const {
    CNetwork* net = GetNetwork();
    return net && net->IsAnyNetidInDiscovery() ? "discover" : "none";
}

void CNetworkPane::GetLabelFormatVariables(unsigned char* text) { UMapLabelVariables::GetNetworkLabelVariables(text); }
