// A populated map for the map file's tests: three devices of three probe
// kinds, an IP and an AppleTalk network, three links, device, network and
// background vertices interleaved, link edges and a drawn edge, a
// reference point, a chart with a link and a device data set, both access
// lists, a web folder, polling every 60 s.
#pragma once

#include "CDeviceUserList.h"
#include "CEdge.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CVertexPane.h"
#include "MapDocFixture.h"

namespace tqtest {

// Plain pointers to what BuildSampleMap made, each array in order of creation. The struct has no
// destructor and disposes of nothing.
struct SampleMap {
    CRouter* routers[3] = {};
    CNetwork* networks[2] = {};
    CLink* links[3] = {};
    CVertexPane* vertices[6] = {};
};

// The list is fetched before New, because INetwork needs it and is called through the lambda. The
// ID is a separate object: this function gives up its own reference as soon as AddID has returned.
inline CNetwork* AddSampleNetwork(MapDoc* doc, const char* name, CNetworkID::NetIDType type, UInt32 low, UInt32 high,
                                  UInt32 mask) {
    CNetworkList* list = doc->itsInternet->GetNetworkList();
    CNetwork* net = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
    net->SetUserDefinedName(MakeP(name).data());
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, type, low, high, mask);
    net->AddID(id);
    id->Dispose();
    return net;
}

// Every sample vertex gets colour 12. The label is cut at 255 characters, the most that the length
// byte of a Pascal string can hold.
inline void SetVertex(CVertexPane* v, SInt16 left, SInt16 top, SInt16 shape, const char* label) {
    VertexInfo info;
    info.left = left;
    info.top = top;
    info.shape = shape;
    info.color = 12;
    UString::CopyCStringToP(label, info.labelFormat, 255);
    v->SetVertexInfo(&info);
}

// IMapDoc must have run on the document, since its map, view and access lists are used at once.
// Devices and networks come first, then the links that join them, then the vertices and edges that
// show them. MapDoc's view ignores model changes by default, so the vertices come from the
// explicit Restore and Add calls below and their order is under control.
inline SampleMap BuildSampleMap(MapDoc* doc, MapFixture* fixture, FakeUserList* users) {
    (void)fixture;
    // 77 is the number that the user filter on the first device refers to.
    users->itsUsers["ops"] = 77;
    SampleMap m;
    CInternet* map = doc->itsInternet;
    auto add = [map](const char* address, SInt32 probe) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        return map->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
    };
    m.routers[0] = add("10.0.0.1", 3);
    m.routers[1] = add("10.0.0.2", 4);
    m.routers[2] = add("10.0.0.3", 7);
    CRouter* r = m.routers[0];
    r->SetUniqueID(101);
    r->SetUserDefinedName("alpha"_p);
    r->SetCommunity("public"_p);
    r->SetSysText(CRouter::kSysName, "alpha.example"_p);
    r->SetSysText(CRouter::kSysLocation, "rack 4"_p);
    r->SetSysEnterprise(63);
    r->SetSysServices(72);
    // The length is given without a terminator: "first floor" is 11 bytes. The handle stays the
    // caller's, so it is disposed of after SetUserComment; the other handles here follow the same
    // pattern.
    Handle comment = XNewHandle("first floor", 11);
    r->SetUserComment(comment);
    XDisposeHandle(comment);
    r->SetAttributes(0x20);
    r->GetUserList()->AddUserFilter(77, RUserFilter{3, 10, 60, 2});
    r->Acknowledge("on it"_p);
    m.routers[1]->SetUniqueID(102);
    // One parameter pair: the count word (2 strings), "k", "v".
    Handle data = XNewHandle("\x00\x02\x01k\x01v", 6);
    // The device's present probe type is read and passed back in, so this call brings only a port
    // and the parameter data as new values.
    m.routers[1]->SetTCPProbeInfo(8080, m.routers[1]->GetProbeTypeID(), data);
    XDisposeHandle(data);
    m.routers[2]->SetUniqueID(103);
    // The rest of the stored device fields, so a save compared byte for
    // byte covers each.
    CRouter* t = m.routers[2];
    t->SetDNSNBPName("gamma.example"_p);
    t->SetSysText(CRouter::kSysDescr, "Switch OS"_p);
    t->SetSysText(CRouter::kSysContact, "noc"_p);
    t->SetTimeout(7);
    t->SetMaxLostPkts(4);
    t->SetFunction(CRouter::kHub);
    t->SetNameQueryHint(kNameQueryName);

    m.networks[0] = AddSampleNetwork(doc, "lan", CNetworkID::kNetIDIP, 0x0A000000, 0, 0xFFFFFF00);
    Handle netComment = XNewHandle("core", 4);
    m.networks[0]->SetUserComment(netComment);
    XDisposeHandle(netComment);
    // The network numbers sit in the upper 16 bits, hence the shifts and the mask: this is the
    // range 5 to 10.
    m.networks[1] = AddSampleNetwork(doc, "talk", CNetworkID::kNetIDAppleTalk, 5u << 16, 10u << 16, 0xFFFF0000);

    // Each row is a device index, a network index and an interface index. The second device is on
    // both networks, by interfaces 2 and 3. The third has no link at all, so the drawn edge below
    // is its only connection.
    const int linkEnds[3][3] = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}};
    for (int i = 0; i < 3; i++) {
        CRouter* router = m.routers[linkEnds[i][0]];
        CNetwork* net = m.networks[linkEnds[i][1]];
        SInt32 ifIndex = linkEnds[i][2];
        m.links[i] = New<CLink>([router, net, ifIndex](CLink* l) { l->ILink(router, net, ifIndex); });
        m.links[i]->SetReportedSpeed(100000000);
        m.links[i]->SetIfDescr("eth"_p);
    }

    CInternetPane* view = doc->itsGraph;
    // The indexes matter: shapes and labels below are matched to the vertices by position. 0, 3
    // and 5 are devices, 2 and 4 networks, 1 the background.
    m.vertices[0] = view->RestoreRouter(m.routers[0]);
    m.vertices[1] = view->AddBackgroundVertex();
    m.vertices[2] = view->RestoreNetwork(m.networks[0]);
    m.vertices[3] = view->RestoreRouter(m.routers[1]);
    m.vertices[4] = view->RestoreNetwork(m.networks[1]);
    m.vertices[5] = view->RestoreRouter(m.routers[2]);
    const SInt16 shapes[6] = {-2, 128, -3, 300, -3, 128};
    // Each label's first line is its object's name, so the names stay.
    const char* labels[6] = {"alpha\r${ADDRESS}", "note", "lan\r${NETID}", "${ADDRESS}", "talk\r${ATNETID}",
                             "${SHORTNAME}\r${SYSDESCR}"};
    // Each vertex gets a place of its own, so mixed-up positions would show: vertex 3 lands at
    // left 120, top 50.
    for (int i = 0; i < 6; i++) SetVertex(m.vertices[i], SInt16(40 * i), SInt16(20 + 10 * i), shapes[i], labels[i]);
    // The vertices with a positive shape, 1, 3 and 5, also get an icon, with the same number as
    // their shape.
    m.vertices[1]->SetIcon(128, "Shapes", "sky.png");
    m.vertices[3]->SetIcon(300, "Devices", "");
    m.vertices[5]->SetIcon(128, "Shapes", "");
    for (CLink* link : m.links) view->RestoreLink(link)->SetThickness(2);
    // Joins the background vertex to the third device; no link stands behind this edge.
    view->AddEdge(m.vertices[1], m.vertices[5])->SetStyle(3);
    view->SetReferencePoint(m.vertices[1]);
    view->SetUniqueGraphID(4242);
    view->SetUsingColorDefinitions(TRUE);
    // The three components follow different rules, so a swapped component or index can be noticed:
    // colour 2 is 2000, 65533, 2.
    for (SInt32 i = 0; i < CGraphPane::kColorCount; i++)
        view->SetColor(i, RGBColor{UInt16(i * 1000), UInt16(0xFFFF - i), UInt16(i)});
    const SInt32 marks[4] = {20, 300, 15, 90};
    view->SetLinkThresholds(marks);

    CStripChartWindow* chart = doc->NewChartWindow();
    chart->SetUniqueID(300);
    chart->SetTitle("Load");
    chart->Settings().hidden = TRUE;
    // The data sets point straight at a link and a device of the map. MapDoc::Dispose disposes of
    // the charts before the map, so the pointers do not outlive their objects there.
    chart->DataSets().push_back({m.links[0], TRUE, 3, {0xFFFF, 0, 0}, 2, "in"});
    chart->DataSets().push_back({m.routers[1], FALSE, 5, {0, 0, 0xFFFF}, 1, ""});
    chart->SetEventLogName("Chart Log");

    // Emptying first leaves the added permission as the list's one entry, whatever a new list
    // starts with.
    doc->itsWeb->EmptyContents();
    doc->itsWeb->AddPermission(kAllow, "10.*.*.*"_p);
    doc->itsTarn->EmptyContents();
    doc->itsTarn->AddPermission(kAllow, "192.168.1-5.*"_p);
    doc->itsFolder = "MyMap";
    // Above the IDs given out here to devices (101 to 103) and to the chart (300), so a counter
    // going on from 500 does not meet them.
    doc->itsLastID = 500;
    map->SetPollingInterval(60);
    return m;
}

}  // namespace tqtest
