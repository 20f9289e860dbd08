// The map view following its model: announcements that make vertices and
// edges, the device and network status colours with their priorities and
// broadcasts, notifications held back behind the reference point, link
// edges (line, mark, halo, ants and their event lines), placement of new
// vertices and the link style table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CDeviceConditionList.h"
#include "CDeviceUserList.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkDecorator.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CSNMPRouter.h"
#include "CThresholdLevel.h"
#include "CUserMessage.h"
#include "CVertexLabel.h"
#include "RLinkStyleTable.h"
#include "RNetidDiscFlags.h"
#include "RNodeStats.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "support/MapDocFixture.h"

using namespace tqtest;

namespace {

// Every change the graph broadcasts, with what a probe saw at that moment.
class GraphRecorder : public CCollaborator {
public:
    void IGraphRecorder() { ICollaborator(); }
    // The code is recorded before the probe runs, so a probe that counts codes already sees the
    // change it is called for. The probe runs inside the broadcast and can therefore read state
    // that is gone once the broadcast returns.
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        itsCodes.push_back({reason, info});
        if (itsProbe) itsProbe(reason, info);
    }
    SInt32 Count(SInt32 code) const {
        SInt32 n = 0;
        for (auto& c : itsCodes) n += c.first == code;
        return n;
    }
    // Pairs of code and info pointer in the order heard. The info pointers are there for comparing
    // only; the object behind one may have gone since.
    std::vector<std::pair<SInt32, void*>> itsCodes;
    // Empty unless a test sets it. The tests give it lambdas that capture their locals by
    // reference, so nothing may be broadcast through the recorder once the test body has ended.
    std::function<void(SInt32, void*)> itsProbe;

protected:
    // Protected, so a recorder cannot be a local variable or be deleted from outside; it is made
    // with New and let go through the object's own calls.
    ~GraphRecorder() override = default;
};

// A view of the same map that counts its hooks.
class HookPane : public CInternetPane {
public:
    // The three hooks only count and do not call the base class, so a test can tell that a hook
    // ran even when the view adds nothing.
    void RouterCrashed(CRouter*) override { crashed++; }
    void RouterRevived(CRouter*) override { revived++; }
    void PollIntervalChanged() override { intervals++; }
    int crashed = 0, revived = 0, intervals = 0;

protected:
    ~HookPane() override = default;
};

// A Pascal string holds its length in byte 0 and its text from byte 1, with no terminator, so the
// length is taken from p[0] and not searched for.
std::string P2S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Builds the bytes of a link style table: first the leading 32-bit words, then each row with its
// first value as 32 bits and the others as 16 bits. A row of seven values takes 4 + 6 * 2 = 16
// bytes. A row needs at least one value, since row[0] is read without a check.
std::string Bytes(std::initializer_list<UInt32> words32, std::initializer_list<std::vector<SInt32>> rows) {
    std::string b;
    auto put32 = [&b](UInt32 v) {
        // Most significant byte first, whatever the machine's own order: 100000000 is 0x05F5E100
        // and goes out as 05 F5 E1 00.
        for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xFF));
    };
    auto put16 = [&b](SInt32 v) {
        b.push_back(char((v >> 8) & 0xFF));
        b.push_back(char(v & 0xFF));
    };
    for (UInt32 w : words32) put32(w);
    for (const auto& row : rows) {
        put32(UInt32(row[0]));
        for (size_t i = 1; i < row.size(); i++) put16(row[i]);
    }
    return b;
}

class MapViewTest : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        itsDoc = NewDoc();
        itsView = itsDoc->itsGraph;
        // Announcements of the model become vertices and edges only while changes are not ignored.
        // Tests that place vertices by hand turn this back to TRUE before they add to the map.
        itsView->SetIgnoreChanges(FALSE);
        itsGraphRecorder = New<GraphRecorder>(&GraphRecorder::IGraphRecorder);
        // The recorder listens to the view and not to the map, so it hears what the graph
        // announces and not the model's own broadcasts.
        itsGraphRecorder->DependUpon(itsView);
    }
    void TearDown() override {
        // The style table is reached through static calls and belongs to no fixture object, so
        // rows set by one test would carry over into the next.
        RLinkStyleTable::SetTableBytes("");
        // Done before the base fixture takes the document down, so that a probe whose captured
        // locals are gone is not called by broadcasts made during that teardown.
        CObject::ForgetCObject(&itsGraphRecorder);
        MapFileFixture::TearDown();
    }
    CInternet* Map() { return itsDoc->itsInternet; }
    // For tests that use documents besides itsDoc. The error from SpecifyAddress is not looked at,
    // so the address has to be well formed.
    CRouter* AddDeviceTo(MapDoc* doc, const std::string& address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address.c_str()).data(), &error);
        return doc->itsInternet->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    }
    CRouter* AddDevice(const char* address, const char* name = nullptr) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        CRouter* d = Map()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        // The name is set after AddRouter, which means that a following view has already made the
        // device's vertex by then.
        if (name) d->SetUserDefinedName(MakeP(name).data());
        return d;
    }
    CNetworkID* NetID(UInt32 base) {
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, base, 0, 0xFFFFFF00);
        itsIDs.push_back(id);
        return id;
    }
    // A network the model announces.
    CNetwork* AddNet(UInt32 base) { return Map()->AddNetwork(NetID(base)); }
    CLink* Link(CRouter* device, CNetwork* net, SInt32 ifIndex) {
        // Makes the link without announcing it, so a test decides when, or whether, the view hears
        // of it. Map()->CreateLink differs in that its edge appears without a further broadcast.
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }

    // The link's edge once the model announced the link.
    CLinkEdge* Announce(CLink* link) {
        Map()->BroadcastChange(CInternet::kLinkAdded, link);
        // Null when the view made no edge and also when the edge is not a CLinkEdge, so one null
        // check in the test covers both.
        return dynamic_cast<CLinkEdge*>(itsView->FindLinkEdge(link));
    }

    MapDoc* itsDoc = nullptr;
    // The graph of itsDoc, kept here for short; it belongs to the document.
    CInternetPane* itsView = nullptr;
    GraphRecorder* itsGraphRecorder = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Following the model

// The mapping the view looks vertices up in keeps, for each object, the
// first vertex in the order of mapping, through every change of it.
TEST(VertexMapping, AnObjectMapsToItsFirstVertexThroughAddsRekeysAndErasures) {
    struct Object {};
    struct Vertex {};
    Object o1, o2;
    Vertex v1, v2, v3;
    CVertexMapping<Object, Vertex> mapping;
    mapping.Add(&o1, &v1);
    mapping.Add(&o1, &v2);
    // The second Add for o1 is dropped and not queued behind the first: v2 has no entry until it
    // is added under o2 below.
    EXPECT_EQ(mapping.Size(), 1u);
    EXPECT_EQ(mapping.Find(&o1), &v1);
    // A second entry for o1 comes only by a rekey; the first stays found.
    mapping.Add(&o2, &v2);
    mapping.Add(&o2, &v3);
    // The entries are now (o1, v1) and (o1, v2). Rekeying keeps their order, which is why v1 is
    // still found, and v2 takes over once v1 is erased.
    mapping.Rekey(&o2, &o1);
    EXPECT_EQ(mapping.Size(), 2u);
    EXPECT_EQ(mapping.Find(&o1), &v1);
    EXPECT_EQ(mapping.Find(&o2), nullptr);
    mapping.EraseVertex(&v1);
    EXPECT_EQ(mapping.Find(&o1), &v2);
    mapping.Add(&o2, &v3);
    // Removes the entry (o1, v2) and leaves (o2, v3), so the entry that stays has to be found
    // under its own object after the others have moved.
    mapping.EraseObject(&o1);
    EXPECT_EQ(mapping.Find(&o1), nullptr);
    EXPECT_EQ(mapping.Find(&o2), &v3);
    ASSERT_EQ(mapping.Size(), 1u);
    EXPECT_EQ(mapping.Entries()[0].second, &v3);
    mapping.Clear();
    EXPECT_EQ(mapping.Find(&o2), nullptr);
}

TEST_F(MapViewTest, ModelAnnouncementsMakePlacedAnnouncedVerticesAndEdges) {
    CNetwork* net = AddNet(0x0A000000);
    CRouter* device = AddDevice("10.0.0.1", "gw");
    // This NetID is a different object from the one AddNet used, with the same base and mask. The
    // link must land on the existing network, so networks are matched by value and not by pointer.
    CLink* link = Map()->CreateLink(device, NetID(0x0A000000), 4);
    ASSERT_EQ(link->GetNetwork(), net);
    // One vertex each, of the map's own classes, and one edge from the
    // device's vertex to the network's.
    CRouterPane* dv = itsView->LookupRouter(device);
    CNetworkPane* nv = itsView->LookupNetwork(net);
    ASSERT_NE(dv, nullptr);
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(itsView->GetNumRouters(), 1);
    // Counting both vertices and the edge together shows that each was announced once: a second
    // vertex for the network met through the link would make this 3.
    EXPECT_EQ(itsGraphRecorder->Count(CGraphPane::kVertexAdded), 2);
    EXPECT_EQ(itsGraphRecorder->Count(CGraphPane::kEdgeAdded), 1);
    ASSERT_NE(itsView->FindLinkEdge(link), nullptr);
    // A device that was never polled has the colour an unknown one gets, 20 in the status cases
    // further down.
    EXPECT_EQ(dv->GetBackColor(), 20);
    EXPECT_EQ(nv->GetBackColor(), 18);
    EXPECT_EQ(itsView->GetEdgeColor(), 16);
    EXPECT_EQ(device->FirstRouterPane(), dv);

    // The same network announced again: the first vertex, nothing said.
    size_t heard = itsGraphRecorder->itsCodes.size();
    // TRUE asks for a broadcast, yet the vertex exists already, so the call only returns it.
    // Comparing the length of the whole record catches an announcement of any code, not just
    // kVertexAdded.
    EXPECT_EQ(itsView->AddNetwork(net, TRUE), nv);
    EXPECT_EQ(itsGraphRecorder->itsCodes.size(), heard);
    EXPECT_EQ(itsView->GetNumNetworks(), 1);
}

TEST_F(MapViewTest, ALinkAnnouncedByTheModelJoinsTheDeviceToItsNetwork) {
    CNetwork* net = AddNet(0x0A000000);
    CRouter* device = AddDevice("10.0.0.1");
    // Taken before the link is announced, so the checks below depend only on the edge that this
    // link adds.
    SInt32 edges = itsView->GetNumEdges();
    CLink* link = Link(device, net, 4);
    Map()->BroadcastChange(CInternet::kLinkAdded, link);
    ASSERT_EQ(itsView->GetNumEdges(), edges + 1);
    auto* edge = dynamic_cast<CLinkEdge*>(itsView->FindLinkEdge(link));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetRouterPane(), itsView->LookupRouter(device));
    EXPECT_EQ(edge->GetNetworkPane(), itsView->LookupNetwork(net));
    // Announced twice, still one edge.
    Map()->BroadcastChange(CInternet::kLinkAdded, link);
    EXPECT_EQ(itsView->GetNumEdges(), edges + 1);
}

TEST_F(MapViewTest, WhileChangesAreIgnoredNothingIsAddedButTheHooksRun) {
    // A second view on the same map, outside any document. Both views hear each announcement,
    // which lets one test compare an ignoring view with a following one.
    HookPane* hooks = New<HookPane>(&HookPane::IInternetPane, Map());
    hooks->SetIgnoreChanges(TRUE);
    CRouter* device = AddDevice("10.0.0.1");
    AddNet(0x0A000000);
    EXPECT_EQ(hooks->GetNumVertices(), 0);
    // The first device vertex is the following view's.
    EXPECT_EQ(device->FirstRouterPane(), itsView->LookupRouter(device));
    // Sent by the map with the device as info; the status tests below broadcast from the device
    // itself instead. The hooks hang on the map's codes and run even though this view ignores
    // changes.
    Map()->BroadcastChange(CInternet::kRouterDown, device);
    Map()->BroadcastChange(CInternet::kRouterUp, device);
    Map()->BroadcastChange(CInternet::kPollIntervalChanged, nullptr);
    EXPECT_EQ(hooks->crashed, 1);
    EXPECT_EQ(hooks->revived, 1);
    EXPECT_EQ(hooks->intervals, 1);
    // The document's view, following, has both.
    EXPECT_EQ(itsView->GetNumVertices(), 2);
    // No document holds this view, so the test has to dispose of it while the map it follows still
    // exists.
    hooks->Dispose();
}

TEST_F(MapViewTest, ALinkWhoseNetworkHasNoVertexMakesOneOnTheWay) {
    itsView->SetIgnoreChanges(TRUE);
    CRouter* device = AddDevice("10.0.0.1");
    CNetwork* net = AddNet(0x0A000000);
    CLink* link = Link(device, net, 2);
    // Gives a vertex to the device alone. The network came while changes were ignored, so AddLink
    // finds only one of the edge's two ends.
    itsView->RestoreRouter(device);
    ASSERT_EQ(itsView->LookupNetwork(net), nullptr);
    CLinkEdge* edge = itsView->AddLink(link, FALSE, TRUE);
    ASSERT_NE(edge, nullptr);
    CNetworkPane* nv = itsView->LookupNetwork(net);
    ASSERT_NE(nv, nullptr);
    SInt16 font, size, style;
    // A vertex made by this route must still have its label text set up, as no later step of
    // AddLink's caller does it.
    nv->GetVertexLabel()->GetTextParams(&font, &size, &style);
    EXPECT_EQ(font, 3);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 9);
    EXPECT_TRUE(Logged("dbug|CInternetPane::AddLink -- can't find network vertex"));
}

TEST_F(MapViewTest, ADeviceAddedWithoutBroadcastStillAnnouncesItsLinksEdges) {
    itsView->SetIgnoreChanges(TRUE);
    CRouter* device = AddDevice("10.0.0.1");
    CNetwork* a = AddNet(0x0A000000);
    CNetwork* b = AddNet(0x0B000000);
    Link(device, a, 1);
    Link(device, b, 2);
    // The networks get their vertices before the device does, so that each link of the device
    // finds its other end when AddRouter makes the edges.
    itsView->AddNetwork(a, FALSE);
    itsView->AddNetwork(b, FALSE);
    // Drops what the setup announced; the counts below are for AddRouter alone.
    itsGraphRecorder->itsCodes.clear();
    itsView->AddRouter(device, FALSE);
    // FALSE silences the device's own vertex only. Its edges are announced all the same, one for
    // each link the device holds.
    EXPECT_EQ(itsGraphRecorder->Count(CGraphPane::kVertexAdded), 0);
    EXPECT_EQ(itsGraphRecorder->Count(CGraphPane::kEdgeAdded), device->GetNumLinks());
}

TEST_F(MapViewTest, AReplacedDeviceKeepsItsVertexAndALeavingOneTakesItsEntry) {
    CRouter* old = AddDevice("10.0.0.1");
    CRouter* other = AddDevice("10.0.0.2");
    CRouterPane* v = itsView->LookupRouter(old);
    // The two devices differ, so old is passed for both arguments. Rekeying a device to itself
    // must leave an entry that the real change below can still find.
    itsView->ChangeRouterMapping(old, other == old ? nullptr : old);
    // The vertex of other goes first, so that after the change other has a single entry, the one
    // for v, and the count of 0 at the end can only mean that v has gone.
    itsView->RmvRouter(other);
    itsView->ChangeRouterMapping(old, other);
    EXPECT_EQ(itsView->LookupRouter(old), nullptr);
    EXPECT_EQ(itsView->LookupRouter(other), v);
    // The device leaving the map takes its vertex and entry with it.
    other->Dispose();
    EXPECT_EQ(itsView->GetNumRouters(), 0);
    EXPECT_EQ(itsView->FindVertex(other), nullptr);
}

TEST_F(MapViewTest, MarkingTheSelectionSkipsVerticesWithoutAModelObject) {
    CRouter* device = AddDevice("10.0.0.1");
    // A background vertex stands for nothing in the model. It is selected along with the device,
    // so marking has to step over it and still reach the device.
    CVertexPane* background = itsView->AddBackgroundVertex();
    itsView->SelectVertex(background, TRUE);
    itsView->SelectVertex(itsView->LookupRouter(device), TRUE);
    itsView->MarkSelectedInternetItems();
    EXPECT_TRUE(device->IsSelected());
}

// ---------------------------------------------------------------------------
// Device and network status

TEST_F(MapViewTest, DeviceCodesGiveTheStatusColourInPriorityOrder) {
    // Each case puts a new device into a state, broadcasts one code from it and reads the vertex.
    // Taken together the poll rows give the order: acknowledged (13) beats unknown (20), which
    // beats the threshold colours (9 and 10), and 12 shows when none of these applies.
    struct Case {
        const char* name;
        // May itself broadcast, for the cases where the vertex must already show an earlier state
        // when the tested code arrives.
        std::function<void(CRouter*)> before;
        SInt32 code;
        // A new vertex starts at 20, so the last row passes only if the code is left alone. The
        // row in which discovery ends expects 12 although its device was never given a status.
        SInt16 colour;
        bool flashing;
    } cases[] = {
        {"poll, up", [](CRouter* d) { d->SetStatusUP(); }, CRouter::kRouterUpdate, 12, false},
        {"poll, warning", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdWarning); },
         CRouter::kRouterUpdate, 9, false},
        {"poll, alarm", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdAlarm); },
         CRouter::kRouterUpdate, 10, false},
        {"poll, unknown over threshold",
         [](CRouter* d) { d->SetStatusUNKNOWN(), d->SetThreshLevel(kThresholdAlarm); }, CRouter::kRouterUpdate, 20,
         false},
        {"poll, acknowledged over unknown", [](CRouter* d) { d->SetStatusUNKNOWN(), d->Acknowledge("x"_p); },
         CRouter::kRouterUpdate, 13, false},
        {"down", [](CRouter* d) { d->SetStatusDOWN(); }, CRouter::kRouterDown, 11, true},
        {"poll while down keeps the down colour",
         [](CRouter* d) { d->SetStatusDOWN(), d->BroadcastChange(CRouter::kRouterDown, nullptr); },
         CRouter::kRouterUpdate, 11, true},
        {"down while acknowledged", [](CRouter* d) { d->SetStatusDOWN(), d->Acknowledge("x"_p); },
         CRouter::kRouterDown, 13, false},
        {"up after down",
         [](CRouter* d) {
             // Without this broadcast the vertex would not be flashing yet, and the case would not
             // show that kRouterUp stops the flashing.
             d->SetStatusDOWN(), d->BroadcastChange(CRouter::kRouterDown, nullptr);
             d->SetStatusUP();
         },
         CRouter::kRouterUp, 12, false},
        {"unknown", [](CRouter* d) { d->SetStatusUNKNOWN(); }, CRouter::kRouterUnknown, 20, false},
        {"known up", [](CRouter* d) { d->SetStatusUP(); }, CRouter::kRouterKnownUp, 12, false},
        {"threshold warning", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdWarning); },
         CRouter::kRouterThreshChanged, 9, false},
        {"acknowledged while down",
         [](CRouter* d) {
             // The vertex flashes in 11 first; acknowledging must both change the colour to 13 and
             // stop the flashing although the device is still down.
             d->SetStatusDOWN(), d->BroadcastChange(CRouter::kRouterDown, nullptr);
             d->Acknowledge("x"_p);
         },
         CRouter::kRouterAcked, 13, false},
        {"acknowledgement cleared while down",
         [](CRouter* d) {
             // The vertex shows 13 before the acknowledgement is cleared. The device is still
             // down, so clearing brings back 11 and the flashing, not the up colour.
             d->SetStatusDOWN(), d->Acknowledge("x"_p), d->BroadcastChange(CRouter::kRouterAcked, nullptr);
             d->ClearAcknowledge();
         },
         CRouter::kRouterUnacked, 11, true},
        {"discovery begins", [](CRouter* d) { d->SetStatusUP(); }, CRouterPane::kBeginDiscovery, 14, false},
        {"discovery ends", [](CRouter* d) { d->BroadcastChange(CRouterPane::kBeginDiscovery, nullptr); },
         CRouterPane::kEndDiscovery, 12, false},
        {"an unknown code changes nothing", [](CRouter*) {}, 0x3014, 20, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string address = "10.0.1." + std::to_string(++n);
        CRouter* device = AddDevice(address.c_str());
        CRouterPane* v = itsView->LookupRouter(device);
        ASSERT_NE(v, nullptr);
        c.before(device);
        device->BroadcastChange(c.code, nullptr);
        EXPECT_EQ(v->GetBackColor(), c.colour);
        EXPECT_EQ(bool(v->IsAnimated()), c.flashing);
        // The animation colour is looked at only while the vertex flashes; the other cases make no
        // promise about it.
        if (c.flashing) {
            EXPECT_EQ(v->GetAnimColor(), 11);
        }
    }
}

TEST_F(MapViewTest, AThresholdChangeMovesTheVertexOnTopAndAnnouncesItsStatusChange) {
    CRouter* first = AddDevice("10.0.0.1");
    // Vertices are numbered from 1 and the last is on top. This second device puts the first one
    // below, so its later move to the top can be seen.
    AddDevice("10.0.0.2");
    CRouterPane* v = itsView->LookupRouter(first);
    ASSERT_NE(itsView->GetNthVertex(itsView->GetNumVertices()), v);
    CRouterPane::RouterChange during = CRouterPane::kChangeNone;
    UInt16 bits = 0;
    // The vertex holds its change and event bits only for the length of the broadcast, so they are
    // copied here; after it the change reads kChangeNone again. Other vertices and codes are
    // passed over.
    itsGraphRecorder->itsProbe = [&](SInt32 code, void* info) {
        if (code != CRouterPane::kStatusBroadcast || info != v) return;
        during = v->GetStatusChange();
        bits = v->GetStatusEventBits();
    };
    first->SetStatusUP();
    first->SetThreshLevel(kThresholdWarning);
    first->BroadcastChange(CRouter::kRouterThreshChanged, nullptr);
    EXPECT_EQ(during, CRouterPane::kChangeWarning);
    // The same bit that the sound rules test below puts in a filter for warnings, 0x8.
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(v->GetStatusChange(), CRouterPane::kChangeNone);
    EXPECT_EQ(itsView->GetNthVertex(itsView->GetNumVertices()), v);
    // Back to okay: announced as okay (event bit 16), the order stays.
    first->SetThreshLevel(kThresholdOkay);
    first->BroadcastChange(CRouter::kRouterThreshChanged, nullptr);
    EXPECT_EQ(during, CRouterPane::kChangeOkay);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(v->GetBackColor(), 12);
}

// Discovery reads an SNMP device's routes: the map maker starts it on the
// device, which then answers IsAutoDiscover. A poll shows the discovery
// colour over down and thresholds, below unknown and acknowledged.
TEST_F(MapViewTest, ADeviceReadingItsRoutesShowsTheDiscoveryColourBelowUnknownAndAcknowledged) {
    // Makes the map build a real CSNMPRouter for this probe type. The dynamic_cast below confirms
    // it, since the test needs a device that answers IsAutoDiscover.
    itsProbes->itsKinds[kSNMP] = &CSNMPRouter::Alloc;
    // The state is set while discovery runs. The first three rows would show 12, 10 and 11 without
    // it and must show 14; unknown and acknowledged keep their own 20 and 13.
    struct Case {
        const char* name;
        std::function<void(CRouter*)> state;
        SInt16 colour;
    } cases[] = {
        {"up", [](CRouter* d) { d->SetStatusUP(); }, 14},
        {"alarm", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdAlarm); }, 14},
        {"down", [](CRouter* d) { d->SetStatusDOWN(); }, 14},
        {"unknown", [](CRouter* d) { d->SetStatusUNKNOWN(); }, 20},
        {"acknowledged", [](CRouter* d) { d->SetStatusDOWN(), d->Acknowledge("x"_p); }, 13},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP("10.0.2." + std::to_string(++n)).data(), &error);
        CRouter* device = Map()->AddRouter(RProbeTypeID(kSNMP), addr, nullptr, 0);
        ASSERT_NE(dynamic_cast<CSNMPRouter*>(device), nullptr);
        CRouterPane* v = itsView->LookupRouter(device);
        ASSERT_NE(v, nullptr);
        device->StartAutoDiscovery(RNetidDiscFlags());
        // Checked before the poll, because a device that was not discovering would show its plain
        // state and the colours would say nothing about the order.
        ASSERT_TRUE(device->IsAutoDiscover());
        c.state(device);
        device->BroadcastChange(CRouter::kRouterUpdate, nullptr);
        EXPECT_EQ(v->GetBackColor(), c.colour);
        // Discovery over, the next poll shows the state beneath.
        device->EndAutoDiscovery();
        ASSERT_FALSE(device->IsAutoDiscover());
        device->BroadcastChange(CRouter::kRouterUpdate, nullptr);
        // It is enough that 14 has gone. This matters for the up, alarm and down rows, since the
        // other two did not show 14 in the first place.
        EXPECT_NE(v->GetBackColor(), 14);
    }
}

namespace {

// Recipient 7 is notified by sound.
class SoundRecipient : public FakeUserList {
public:
    // One recipient whatever the index, always with id 7. Any other id gets method 0, so a rule
    // can appear only for recipient 7.
    SInt32 GetUserCount() override { return 1; }
    UInt32 GetUserIDAt(SInt32) override { return 7; }
    SInt16 GetUserMethod(UInt32 id) override { return id == 7 ? SInt16(kMethodAudible) : SInt16(0); }

protected:
    ~SoundRecipient() override = default;
};

}  // namespace

// Remote clients read a device vertex's sound rules while its status
// change is broadcast: those of the change's event, and a trap's.
TEST_F(MapViewTest, TheVertexGivesTheSoundRulesOfTheChangeBeingAnnouncedAndATraps) {
    SoundRecipient* sound = New<SoundRecipient>(&SoundRecipient::IUserList);
    // The global is swapped before the device is made and set back at the end, before the
    // recipient list is disposed of, so that it does not point at an object that has gone.
    gUserList = sound;
    CRouter* device = AddDevice("10.0.0.1");
    // Down, warning and trap; down and warning after 60 s, then every
    // 30 s, three times.
    device->GetUserList()->SetUserFilter(7, RUserFilter{0x1 | 0x8 | 0x100, 30, 60, 3});
    CRouterPane* v = itsView->LookupRouter(device);
    ASSERT_NE(v, nullptr);
    // Calls a getter that fills two Pascal strings and joins them with a bar, so one comparison
    // checks both. Two empty strings give "|".
    auto text = [](auto get) {
        Str255 s, r;
        get(s, r);
        return P2S(s) + "|" + P2S(r);
    };
    auto rules = [&] { return text([&](unsigned char* s, unsigned char* r) { v->GetVertexSoundRules(s, r); }); };
    std::string during;
    // The rules depend on the change being announced, so they are read inside the broadcast. The
    // variable keeps the value from the last broadcast of this vertex.
    itsGraphRecorder->itsProbe = [&](SInt32 code, void* info) {
        if (code == CRouterPane::kStatusBroadcast && info == v) during = rules();
    };
    EXPECT_EQ(rules(), "|") << "no change being announced";
    device->SetStatusDOWN();
    device->BroadcastChange(CRouter::kRouterDown, nullptr);
    // The filter lists interval, delay and repeats as 30, 60, 3, while the rule text puts the
    // delay first: 60:30:3.
    EXPECT_EQ(during, "s7|60:30:3");
    device->SetStatusUP();
    device->BroadcastChange(CRouter::kRouterUp, nullptr);
    // The value was "s7|60:30:3" before, so "|" also shows that the probe ran again for the up
    // change.
    EXPECT_EQ(during, "|") << "up is not in the filter";
    device->SetStatusUP(), device->SetThreshLevel(kThresholdWarning);
    device->BroadcastChange(CRouter::kRouterThreshChanged, nullptr);
    EXPECT_EQ(during, "s7|60:30:3");
    // Read outside any broadcast, since a trap is not tied to the status change being announced.
    // The second string is empty: the delay and the repeats do not apply to a trap.
    EXPECT_EQ(text([&](unsigned char* s, unsigned char* r) { v->GetVertexTrapSound(s, r); }), "s7|");

    // The first notification queued for the recipient: how long until it
    // is due, its interval, the repeats after it and its status word.
    auto pending = [&] {
        return text([&](unsigned char* s, unsigned char* r) { v->GetVertexPendingSoundRules(s, r); });
    };
    EXPECT_EQ(pending(), "|") << "nothing queued";
    // The message is the test's own and is disposed of right after Notify, so the queued
    // notification must not depend on it staying in the test's hands.
    CUserMessage* down = New<CUserMessage>(&CUserMessage::IUserMessage, CUserMessage::kEventDown, device, 0);
    device->GetUserList()->Notify(down);
    down->Dispose();
    // The filter asks for three notifications. The one waiting here is the first, so 2 remain
    // after it.
    EXPECT_EQ(pending(), "s7|60:30:2:down");
    gUserList = itsUsers;
    sound->Dispose();
}

TEST_F(MapViewTest, NetworkCodesGiveFlashingAndTheDiscoveryColour) {
    CNetwork* net = AddNet(0x0A000000);
    CNetworkPane* v = itsView->LookupNetwork(net);
    ASSERT_NE(v, nullptr);
    net->BroadcastChange(CNetwork::kUtilizationHigh, nullptr);
    EXPECT_TRUE(v->IsAnimated());
    // Flashing uses the same colour 11 as a device that is down. Once utilisation is normal again
    // the flashing stops and the background is 18, the colour a new network vertex has.
    EXPECT_EQ(v->GetAnimColor(), 11);
    net->BroadcastChange(CNetwork::kUtilizationNormal, nullptr);
    EXPECT_FALSE(v->IsAnimated());
    EXPECT_EQ(v->GetBackColor(), 18);
    // Not discovering: the colour stays and nothing is announced.
    itsGraphRecorder->itsCodes.clear();
    // The record was cleared just before, so a status broadcast caused by the utilisation codes
    // above is not counted against this one.
    net->BroadcastChange(CNetwork::kDiscoveryChanged, nullptr);
    EXPECT_EQ(v->GetBackColor(), 18);
    EXPECT_EQ(itsGraphRecorder->Count(CNetworkPane::kStatusBroadcast), 0);
    EXPECT_STREQ(v->GetVertexStatus(), "none");
}

TEST_F(MapViewTest, LabelVariablesAreListedWithATrailingComma) {
    Str255 text;
    // The list has to fit a Pascal string, which holds 255 characters at most. The device list
    // takes 119 with its last comma, so there is room for more variables, but not without end.
    CRouterPane::GetLabelFormatVariables(text);
    EXPECT_EQ(P2S(text),
              "NICKNAME,SHORTNICKNAME,PERSISTNAME,SYSNAME,SYSLOCATION,SYSDESCR,SYSCONTACT,SHORTNAME,ADDRESS,"
              "PROBETYPE,COMMENT,TCPPORT,");
    CNetworkPane::GetLabelFormatVariables(text);
    EXPECT_EQ(P2S(text),
              "NETID,IPNETID,ATNETID,PORTID,PORTNUM,PORTNAME,PORTADDR,IFNAME,IFALIAS,IP3RDOCTET,");
}

TEST_F(MapViewTest, AnUnnumberedNetworkMetThroughALinkShowsItsPortNumbers) {
    CRouter* device = AddDevice("10.0.0.1");
    // The network comes into being together with the link and not through AddNet, so its vertex is
    // made while the view follows the link. That is where its label format is chosen.
    CLink* link = Map()->CreateUnnumberedLink(device, 7);
    CNetworkPane* nv = itsView->LookupNetwork(link->GetNetwork());
    ASSERT_NE(nv, nullptr);
    Str255 format;
    nv->GetLabelFormatString(format);
    EXPECT_EQ(P2S(format), "${PORTNUM}");
    // A network that already has edges keeps its format.
    nv->SetLabelFormatString("net"_p);
    // The network's vertex has the link's edge by now, so this call must leave the format set
    // above alone and not put the port number back.
    nv->SetSwitchPortLabel(device);
    nv->GetLabelFormatString(format);
    EXPECT_EQ(P2S(format), "net");
}

// ---------------------------------------------------------------------------
// Notifications behind the reference point

// rp - lan - middle - far - behind: with middle down, behind is reached
// only through it.
TEST_F(MapViewTest, ANotificationOfADeviceCutOffBehindADownDeviceIsBlockedAndLogged) {
    CRouter* rp = AddDevice("10.0.0.1", "rp");
    CRouter* middle = AddDevice("10.0.0.2", "middle");
    CRouter* behind = AddDevice("10.0.0.3", "behind");
    CNetwork* lan = AddNet(0x0A000000);
    CNetwork* far = AddNet(0x0B000000);
    // The first tuple fixes the element type for the braced ones after it. The interface numbers
    // run along the chain: rp 1, middle 2 and 3, behind 4.
    for (auto [d, n, i] : {std::tuple{rp, lan, 1}, {middle, lan, 2}, {middle, far, 3}, {behind, far, 4}})
        Map()->BroadcastChange(CInternet::kLinkAdded, Link(d, n, i));
    // The broadcast passes the address of this flag and whoever hears it writes the answer there.
    // 7 is neither of the two answers, so an untouched flag can be told from one set to 0 or 1.
    UInt8 blocked = 7;
    // Without a reference point the flag is left alone.
    behind->BroadcastChange(CDeviceConditionList::kNotificationBlocked, &blocked);
    EXPECT_EQ(blocked, 7);

    itsView->SetReferencePoint(itsView->LookupRouter(rp));
    middle->SetStatusDOWN();
    middle->BroadcastChange(CRouter::kRouterDown, nullptr);
    // Has to follow the change to down: reachability is worked out from the states at the time of
    // the call.
    itsView->CalculateReachableFromRP();
    // Not a plain yes: 1 is what a device gets here when the only way to it leads through one that
    // is down, and its notification is then blocked.
    ASSERT_EQ(itsView->LookupRouter(behind)->GetReachableFromRP(), 1);
    behind->BroadcastChange(CDeviceConditionList::kNotificationBlocked, &blocked);
    EXPECT_EQ(blocked, 1);
    // The name is fetched from RNodeStats and not written out, so the log line is checked against
    // the wording the program itself uses.
    Str255 status;
    RNodeStats::GetNameOfStatus(behind->GetStatus(), status);
    EXPECT_TRUE(Logged("ntfy|Notification blocked for \"behind: " + P2S(status) + "\" event."));
    // A reachable device is not blocked.
    blocked = 1;
    rp->BroadcastChange(CDeviceConditionList::kNotificationBlocked, &blocked);
    // The flag was set to 1 beforehand, so 0 shows that the handler wrote an answer and did not
    // merely leave the flag as it was.
    EXPECT_EQ(blocked, 0);
}

// ---------------------------------------------------------------------------
// Link edges

TEST_F(MapViewTest, UtilisationHaloBoundariesAndTheirEventLines) {
    CRouter* device = AddDevice("10.0.0.1", "edge-dev");
    CNetwork* net = AddNet(0x0A000000);
    CLink* link = Link(device, net, 4);
    link->SetIfDescr("eth0"_p);
    CLinkEdge* e = Announce(link);
    ASSERT_NE(e, nullptr);
    // The rows run in order on the same edge, and each starts from the halo the one before left. A
    // line is written only when the halo changes: 50 raises it to 9, 89 keeps it and stays silent,
    // 90 raises it to 10.
    struct Case {
        UInt32 percent;
        SInt16 halo;
        const char* line;  // the "link" line written, or none
    } cases[] = {
        {49, 0, nullptr},
        {50, 9, "link|util >= 50 (50.0%) : [4] edge-dev - eth0"},
        {89, 9, nullptr},
        {90, 10, "link|util >= 90 (90.0%) : [4] edge-dev - eth0"},
        {95, 10, nullptr},
        {10, 0, "link|util < 50 (9.99%) : [4] edge-dev - eth0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Lines().clear();
        // The row marked 10 is fed 999 of 10000, which is 9.99 %, to show that the log line keeps
        // two decimals and does not round up to 10. The other rows use their number out of 100. 50
        // and 90 are the warning and alarm percentages.
        e->UpdateLinkUtilization(RPercent(c.percent == 10 ? 999 : c.percent, c.percent == 10 ? 10000 : 100, 1, 1), 50,
                                 90);
        EXPECT_EQ(e->GetHaloColor(), c.halo);
        std::vector<std::string> links;
        // Other kinds of lines may be written too; only those that begin with "link|" count as
        // event lines.
        for (const std::string& l : Lines())
            if (l.rfind("link|", 0) == 0) links.push_back(l);
        if (c.line)
            EXPECT_EQ(links, std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(links.empty());
    }
    // Above 110 %: the calculation is logged whether the halo changes or not.
    for (int i = 0; i < 2; i++) {
        Lines().clear();
        // 120 of 100 is 120 %. The first round takes the halo from 0 to 10 and the second leaves
        // it at 10, yet each round logs the calculation once.
        e->UpdateLinkUtilization(RPercent(120, 100, 1, 1), 50, 90);
        int calc = 0;
        for (const std::string& l : Lines()) calc += l.find("UTIL[4]") != std::string::npos;
        EXPECT_EQ(calc, 1);
    }
}

TEST_F(MapViewTest, LineAnimationModesFromRatesAndThresholds) {
    using T = CLinkEdge::Thresholds;
    // The modes are 0 for no animation, 1 for moderate, 2 for heavy and 3 for large packets.
    // Traffic is large when bytes reach packets times the second threshold: 10 packets with 2000
    // bytes reach 10 * 200, with 1000 bytes they do not.
    struct Case {
        const char* name;
        UInt32 packets, bytes;
        // In order: moderate, packet size (F), the error word (E) and heavy. A 0 in the first,
        // second or fourth place switches that test off. Without that rule F = 0 would make all
        // traffic large, as any byte count reaches 0.
        T t;
        // With a top byte in E the bytes are compared, not the packets: 150 bytes lie between 100
        // and 1000 and give 1, where 1 packet would give 0. In the last row 0x10000000 * 200 is
        // 0xC80000000, more than the bytes; cut to 32 bits it would be 0x80000000, and the traffic
        // would wrongly count as large.
        SInt16 mode;
    } cases[] = {
        {"below moderate", 9, 9 * 100, {10, 200, 10, 100}, 0},
        {"moderate", 10, 10 * 100, {10, 200, 10, 100}, 1},
        {"heavy", 100, 100 * 100, {10, 200, 10, 100}, 2},
        {"large packets", 10, 10 * 200, {10, 200, 10, 100}, 3},
        {"no moderate threshold: never", 1000, 1000 * 100, {0, 200, 10, 0}, 0},
        {"heavy without moderate", 1000, 1000 * 100, {0, 200, 10, 100}, 2},
        {"F = 0: never large", 10, 10 * 5000, {10, 0, 10, 100}, 1},
        {"top byte of E: bytes drive", 1, 150, {100, 0, 0x01000000 | 10, 1000}, 1},
        {"packets x F past 32 bits is not large", 0x10000000, 0xFFFFFFFF, {10, 200, 10, 100}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLinkEdge::CalcLineAnimMode(c.packets, c.bytes, c.t), c.mode);
    }
}

TEST_F(MapViewTest, LinkUpdatesSetMarkAntsAndErrorEndsAndSkipUtilisationWhenDown) {
    CRouter* device = AddDevice("10.0.0.1");
    CNetwork* net = AddNet(0x0A000000);
    CLink* link = Link(device, net, 4);
    CLinkEdge* e = Announce(link);
    ASSERT_NE(e, nullptr);
    // One minute between samples: rates per second are counts / 60, error
    // rates per minute are the counts.
    LinkTrafficStats prev = {}, now = {};
    prev.sysUpTime = 100;
    // sysUpTime counts hundredths of a second, so 6000 ticks are the one minute.
    now.sysUpTime = 100 + 6000;
    now.inUcastPkts = 60 * 20;  // 20 packets a second in
    // 100 bytes a packet, below the 200 of the large packet threshold, so 20 packets a second give
    // mode 1 and not 3.
    now.inOctetsLo = 60 * 20 * 100;
    now.inErrors = 6;
    now.inDiscards = 4;  // 10 a minute: the threshold's count
    now.outErrors = 9;   // one short
    link->SetPrevStats(prev);
    link->SetCurrStats(now);
    // Set once more after the current sample, so that the rates are taken against prev whatever
    // SetCurrStats does to the previous sample.
    link->SetPrevStats(prev);
    struct Case {
        const char* name;
        // Same order as CLinkEdge::Thresholds. The third value is the error count a minute: 10
        // marks the incoming end only, as 6 + 4 reaches it and 9 does not.
        SInt32 thresholds[4];
        // Left and end0 follow the incoming traffic and errors, right and end1 the outgoing. An
        // error count of 0 marks both ends, since any rate reaches 0, and 11 marks neither. The
        // error marks do not depend on the packet thresholds, as the second row shows.
        SInt16 left, right, end0, end1;
    } cases[] = {
        {"defaults", {10, 200, 10, 100}, 1, 0, 1, 0},
        {"P1 = 0", {0, 200, 10, 0}, 0, 0, 1, 0},
        {"E count 0 marks both ends", {10, 200, 0, 100}, 1, 0, 1, 1},
        {"E count 11", {10, 200, 11, 100}, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itsGraphRecorder->itsCodes.clear();
        // No LinkUpdate follows, so the view itself has to bring its link edges up to date when
        // the thresholds change.
        itsView->SetLinkThresholds(c.thresholds);
        EXPECT_EQ(e->GetAnimModeLeft(), c.left);
        EXPECT_EQ(e->GetAnimModeRight(), c.right);
        EXPECT_EQ(e->GetAnimModeStart(), c.end0);
        EXPECT_EQ(e->GetAnimModeEnd(), c.end1);
        EXPECT_EQ(e->GetMiscData(), 1);
    }
    // Down: the mark shows it, the halo is not examined.
    e->SetHaloColor(9);
    // The halo was set to 9 by hand just before; a utilisation check at this light traffic would
    // clear it, so the 9 below shows that none was made.
    link->SetStatus(kLinkDown);
    itsGraphRecorder->itsCodes.clear();
    e->LinkUpdate(link);
    EXPECT_EQ(e->GetXColor(), 11);
    EXPECT_EQ(e->GetHaloColor(), 9);
    EXPECT_EQ(itsGraphRecorder->Count(CLinkEdge::kMarkChange), 1);
    EXPECT_TRUE(e->DenyReferencePoint());
    link->SetStatus(kLinkAcked);
    e->LinkUpdate(link);
    // Down and acknowledged links use the same colours, 11 and 13, as devices in those states.
    EXPECT_EQ(e->GetXColor(), 13);
}

TEST_F(MapViewTest, TheStyleTableSetsTheLineAndThePercentages) {
    // Ethernet at 100 Mb/s: thickness 2, dashed, 60 and 80 %; loopback
    // undesirable; a count beyond the rows present reads what is there.
    RLinkStyleTable::SetTableBytes(
        Bytes({5}, {{100000000, 6, 0, 2, 2, 60, 80}, {0, 24, 1, 1, 1, 50, 90}, {0, 6, 0, 5, 0, 10, 20}}));
    EXPECT_EQ(RLinkStyleTable::GetRowCount(), 3);
    // A row's values are speed, type, undesirable, thickness, style, warning and alarm. Speed 0
    // fits any speed, so the second row answers for 123 as well.
    EXPECT_TRUE(CLinkEdge::IsUndesirableLinkType(24, 123));
    EXPECT_FALSE(CLinkEdge::IsUndesirableLinkType(6, 100000000));
    // No row has type 71, and a type without a row is not undesirable.
    EXPECT_FALSE(CLinkEdge::IsUndesirableLinkType(71, 0));

    CRouter* device = AddDevice("10.0.0.1");
    CNetwork* net = AddNet(0x0A000000);
    CLink* link = Link(device, net, 4);
    CLinkEdge* e = Announce(link);
    ASSERT_NE(e, nullptr);
    SInt16 warn = 0, alarm = 0;
    itsGraphRecorder->itsCodes.clear();
    e->UpdateLinkType(6, 100000000, &warn, &alarm);
    // The third row fits this type and speed too, as its speed is 0, but it comes later; otherwise
    // the thickness would be 5.
    EXPECT_EQ(e->GetThickness(), 2);
    EXPECT_EQ(e->GetStyle(), 2);
    EXPECT_EQ(warn, 60);
    EXPECT_EQ(alarm, 80);
    // Thickness and style both change in one call and are announced together, once.
    EXPECT_EQ(itsGraphRecorder->Count(CLinkEdge::kLineChange), 1);
    // The first matching row wins; no row keeps the line, 50 and 90 %.
    e->UpdateLinkType(6, 10, &warn, &alarm);
    // A speed of 10 does not match the first row's 100000000, so the search goes on to the third
    // row.
    EXPECT_EQ(e->GetThickness(), 5);
    EXPECT_EQ(warn, 10);
    e->UpdateLinkType(71, 10, &warn, &alarm);
    EXPECT_EQ(e->GetThickness(), 5);
    EXPECT_EQ(warn, 50);
    EXPECT_EQ(alarm, 90);
}

TEST(RLinkStyleTableShipped, TheProgramsTableHoldsTheEthernetWiFiSerialAndLoopbackRows) {
    std::string path = std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/Link/128";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for 4096 bytes, cut down to what was read. With 4 leading bytes and 16 for each row
    // that is enough for 255 rows; anything further would not be read.
    std::string bytes(4096, '\0');
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    RLinkStyleTable::SetTableBytes(bytes);
    struct Case {
        SInt16 type;
        UInt32 speed;
        SInt16 thickness, style;
        bool undesirable;
    } cases[] = {{6, 10000000, 1, 0, false},  {6, 100000000, 2, 0, false}, {6, 1000000000, 3, 0, false},
                 {6, 10000, 4, 0, false},     {71, 54000000, 1, 2, false}, {22, 64000, 1, 4, false},
                 {24, 10000000, 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RLinkStyleTable::Row row;
        // Stops the test when no row fits, because the row is filled in by FindRow and its fields
        // mean something only after it succeeds.
        ASSERT_TRUE(RLinkStyleTable::FindRow(c.type, c.speed, &row));
        EXPECT_EQ(row.thickness, c.thickness);
        EXPECT_EQ(row.style, c.style);
        EXPECT_EQ(bool(row.undesirable), c.undesirable);
        EXPECT_EQ(row.warnPercent, 50);
        EXPECT_EQ(row.alarmPercent, 90);
    }
    // This test has no fixture whose TearDown would do it, so it puts the shared table back
    // itself.
    RLinkStyleTable::SetTableBytes("");
}

TEST_F(MapViewTest, HidingALinkEdgeStopsPollingAndItsNetworkEndMovesOnlyToNetworks) {
    CRouter* device = AddDevice("10.0.0.1");
    CRouter* other = AddDevice("10.0.0.2");
    CNetwork* a = AddNet(0x0A000000);
    CNetwork* b = AddNet(0x0B000000);
    CLink* link = Link(device, a, 4);
    CLinkEdge* e = Announce(link);
    ASSERT_NE(e, nullptr);
    // Shows that polling was on beforehand; otherwise the check after Hide would prove nothing.
    ASSERT_TRUE(link->IsPolling());
    e->Hide();
    EXPECT_FALSE(link->IsPolling());
    e->Show();
    EXPECT_TRUE(link->IsPolling());
    // Onto a device: nothing changes.
    e->MoveEndpoint(e->GetV2(), itsView->LookupRouter(other), TRUE);
    EXPECT_EQ(e->GetV2(), itsView->LookupNetwork(a));
    // The edge's end and the link's network have to agree at all times, so both are checked after
    // the refused move and after the accepted one.
    EXPECT_EQ(link->GetNetwork(), a);
    // Onto another network: the link moves with it.
    e->MoveEndpoint(e->GetV2(), itsView->LookupNetwork(b), TRUE);
    EXPECT_EQ(e->GetV2(), itsView->LookupNetwork(b));
    EXPECT_EQ(link->GetNetwork(), b);
}

// ---------------------------------------------------------------------------
// Placement

TEST_F(MapViewTest, NetworksStackInTheCentreColumnAndDevicesBesideIt) {
    itsView->SetIgnoreChanges(TRUE);
    CNetworkPane* n[3];
    for (int i = 0; i < 3; i++) n[i] = itsView->AddNetwork(AddNet(0x0A000000u + (UInt32(i) << 16)), FALSE);
    SInt16 w, h;
    n[0]->GetSize(&w, &h);
    // With a height of 0 the positions below would differ by the gap alone and say little about
    // stacking.
    ASSERT_GT(h, 0);
    Point p0 = n[0]->GetUpperLeft(), p1 = n[1]->GetUpperLeft(), p2 = n[2]->GetUpperLeft();
    EXPECT_EQ(p0.v, -(h / 2));
    EXPECT_EQ(p0.h, -(w / 2));
    // Second directly above with a 5-pixel gap, third directly below.
    EXPECT_EQ(p1.v, p0.v - 5 - h);
    EXPECT_EQ(p1.h, p0.h);
    // Were h 20, the tops would be -10 for the first, -35 for the second and 15 for the third:
    // places alternate above and below the centre.
    EXPECT_EQ(p2.v, p0.v + h + 5);

    CRouter* west = AddDevice("10.0.0.1");
    CRouter* east = AddDevice("10.0.0.2");
    // Has to come before AddRouter, which chooses the column: a device with this attribute goes
    // east, one without it west.
    east->SetAttributes(CRouter::kAttrFoundBySubnetScan);
    CRouterPane* wv = itsView->AddRouter(west, FALSE);
    CRouterPane* ev = itsView->AddRouter(east, FALSE);
    SInt16 dw, dh;
    wv->GetSize(&dw, &dh);
    // The columns are aligned on the sides that face the centre, the west one by its right edges
    // and the east one by its left edges, so the labels' widths do not matter.
    EXPECT_EQ(wv->GetLowerRight().h, -100);
    EXPECT_EQ(ev->GetUpperLeft().h, 100);
    EXPECT_EQ(wv->GetUpperLeft().v, -(dh / 2));

    // After a reset the next device starts a new west column on the
    // centre, wherever the others are.
    CRouterPane* second = itsView->AddRouter(AddDevice("10.0.0.3"), FALSE);
    // The east device does not count in the west column, so this one is the second there and goes
    // above the first.
    EXPECT_EQ(second->GetUpperLeft().v, -(dh / 2) - 5 - dh);
    itsView->SetVisibleCenter(Point{300, 400});  // v, h
    // Resets the columns' counts. Without it the next device would take the third place and not
    // the first.
    itsView->LayoutChanged();
    CRouterPane* fresh = itsView->AddRouter(AddDevice("10.0.0.4"), FALSE);
    EXPECT_EQ(fresh->GetLowerRight().h, 400 - 100);
    EXPECT_EQ(fresh->GetUpperLeft().v, 300 - dh / 2);
}

// A new device goes to its column's place unless a device or network
// already takes it, or, in a window, it lies out of view: then to the
// column's next free place, or to the free place nearest the visible
// centre. In a window of 800 x 600 around (400, 300) the west column's
// first place is free; a device already there sends the next one above
// it, with or without a window; in a window 150 wide the column's line
// (100 left of the centre) is out of view and the device is centred in
// it; in a window 60 high whose part of the column three devices fill,
// it goes beside them.
TEST_F(MapViewTest, ANewDeviceTakesNoPlaceAnotherHasAndStaysInView) {
    struct Case {
        const char* what;
        SInt16 width, height;  // the window's map pane; 0: none (the daemon's)
        Point centre;          // v, h
        int taken;             // devices placed in the column before a reset
    };
    const Case cases[] = {
        {"free place, in a window", 800, 600, {300, 400}, 0},
        {"place taken, in a window", 800, 600, {300, 400}, 1},
        {"place taken, no window", 0, 0, {0, 0}, 1},
        {"column out of view", 150, 400, {200, 75}, 0},
        {"column full in view", 800, 60, {300, 400}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDoc* doc = NewDoc();
        CInternetPane* view = doc->itsGraph;
        view->SetIgnoreChanges(TRUE);
        if (c.width > 0) {
            // A Rect lists top, left, bottom and right, so the height comes before the width.
            const Rect grow = {0, 0, c.height, c.width};
            view->ChangeSize(&grow, FALSE);
        }
        view->SetVisibleCenter(c.centre);
        LongRect frame;
        // Read after size and centre are both set, since the frame depends on the two; the new
        // device is held against it below.
        view->GetFrame(&frame);
        std::vector<CRouterPane*> placed;
        for (int n = 0; n < c.taken; ++n)
            placed.push_back(view->AddRouter(AddDeviceTo(doc, "10.1.0." + std::to_string(n + 1)), FALSE));
        // The next device is offered the column's first place again, which the earlier ones may
        // hold. It therefore has to look at the vertices that are there and cannot rely on a
        // count.
        view->LayoutChanged();
        CRouterPane* fresh = view->AddRouter(AddDeviceTo(doc, "10.1.1.1"), FALSE);
        SInt16 w, h;
        fresh->GetSize(&w, &h);
        const Point at = fresh->GetUpperLeft();
        for (CRouterPane* other : placed) {
            const Point o = other->GetUpperLeft();
            // Two rectangles are apart when one lies wholly to the left, right, above or below the
            // other; touching edges count as apart. Both are taken to have the new device's size.
            const bool apart = at.h + w <= o.h || o.h + w <= at.h || at.v + h <= o.v || o.v + h <= at.v;
            EXPECT_TRUE(apart) << "at " << at.h << "," << at.v << " over " << o.h << "," << o.v;
        }
        if (c.width > 0) {
            EXPECT_GE(at.h, frame.left);
            EXPECT_GE(at.v, frame.top);
            EXPECT_LE(at.h + w, frame.right);
            EXPECT_LE(at.v + h, frame.bottom);
        }
        if (c.taken == 0 && c.width == 800) {
            // The right edge is at 400 - 100 = 300 and the device is centred on 300 vertically.
            EXPECT_EQ(at.h + w, c.centre.h - 100);
            EXPECT_EQ(at.v, c.centre.v - h / 2);
        } else if (c.taken == 1) {
            EXPECT_EQ(at.h, placed[0]->GetUpperLeft().h);
            EXPECT_EQ(at.v, placed[0]->GetUpperLeft().v - 5 - h);
        } else if (c.width == 150) {
            // The column's line would be at 75 - 100 = -25, left of a window that runs from 0 to
            // 150, so the device is centred on 75 instead.
            EXPECT_EQ(at.h, c.centre.h - w / 2);
        } else if (c.taken == 3) {
            // The window shows only 270 to 330, which the three devices fill. The free place
            // nearest the centre is then at the same height but off the column's line at 300.
            EXPECT_EQ(at.v, c.centre.v - h / 2);
            EXPECT_NE(at.h + w, c.centre.h - 100);
        }
    }
}

TEST_F(MapViewTest, AColumnThatWouldPassTheSixteenBitPlaneStartsAnotherFurtherOut) {
    itsView->SetIgnoreChanges(TRUE);
    itsView->SetVisibleCenter(Point{32740, 0});  // v, h
    CNetworkPane* first = itsView->AddNetwork(AddNet(0x0A000000), FALSE);
    CNetworkPane* above = itsView->AddNetwork(AddNet(0x0A010000), FALSE);
    CNetworkPane* below = itsView->AddNetwork(AddNet(0x0A020000), FALSE);
    SInt16 w, h;
    first->GetSize(&w, &h);
    // Makes sure that the case arises: with h = 20 the third network would end at 32740 + 10 + 5 +
    // 20 = 32775, past the largest 16-bit value.
    ASSERT_GT(32740 + h / 2 + 5 + h, 32767);
    // The place above has room, so the second network stays in the first column.
    EXPECT_EQ(above->GetUpperLeft().h, first->GetUpperLeft().h);
    // Not wrapped to the top of the plane: a new column 200 pixels east.
    EXPECT_EQ(below->GetUpperLeft().v, first->GetUpperLeft().v);
    EXPECT_EQ(below->GetUpperLeft().h, first->GetUpperLeft().h + 200);
}
