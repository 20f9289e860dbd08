// The map's commands without a screen: finding, refreshing, the reference
// point, acknowledging, discovery with its status, removing and hiding
// devices and networks for remote callers, and the questions the commands
// ask (answered by a test view).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDiscoverStatus.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CLink.h"
#include "CMapMaker.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CPktTimer.h"
#include "CRouter.h"
#include "CVertexLabel.h"
#include "SKNodeAddr.h"
#include "UCollabDestroyer.h"
#include "UMapChangeCodes.h"
#include "support/MapDocFixture.h"

using namespace tqtest;
using namespace UMapChangeCodes;

namespace {

// A view whose questions a test answers, counting them.
class AnsweringPane : public CInterPaneUtil {
public:
    // Gives the preset answer without asking anyone. The count lets a test tell a refusal apart
    // from a question that was never put.
    Boolean VerifyRemoveDevice() override {
        ++deviceQuestions;
        return removeDevices;
    }
    // Writes through hide on each call, also when the answer is a refusal, so the caller has to
    // pass a real Boolean.
    Boolean VerifyRemoveNetwork(Boolean* hide) override {
        ++networkQuestions;
        *hide = hideNetworks;
        return removeNetworks;
    }
    // Running totals over the life of the pane; nothing here sets them back. A test that issues
    // several commands compares against the sum so far.
    int deviceQuestions = 0, networkQuestions = 0;
    // With these defaults the pane agrees to everything and has networks removed rather than
    // hidden. A test changes them before the command it wants refused or answered differently.
    Boolean removeDevices = TRUE, removeNetworks = TRUE, hideNetworks = FALSE;

protected:
    // Protected, so a test cannot put a pane on the stack or delete it directly; it goes through
    // New and ForgetCObject.
    ~AnsweringPane() override = default;
};

// Each test works on a fresh map with a second view, itsPane, attached to it. Helpers add devices,
// networks and links to the model and the view grows matching vertices and edges. Commands are
// then given to the view, and a recorder depending on it keeps what it announces, in order.
class MapCommandsTest : public MapFileFixture {
protected:
    // The document comes first because Map() reads it. The recorder is attached after the pane has
    // been initialised, so nothing announced during that initialisation is in its list.
    void SetUp() override {
        MapFileFixture::SetUp();
        itsDoc = NewDoc();
        // The document's own view stays deaf; this one follows the model.
        itsPane = New<AnsweringPane>(&AnsweringPane::IInterPaneUtil, Map());
        itsHeard = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
        itsHeard->DependUpon(itsPane);
    }
    // The pane goes while the recorder still exists, since disposing it makes announcements. Poll
    // then carries out disposals that were put off, before the base fixture takes down the rest. A
    // test may already have forgotten the pane itself.
    void TearDown() override {
        CObject::ForgetCObject(&itsPane);
        CObject::ForgetCObject(&itsHeard);
        UCollabDestroyer::Poll();
        MapFileFixture::TearDown();
    }
    CInternet* Map() { return itsDoc->itsInternet; }
    // The pane follows the model, so V() finds a vertex for the new device as soon as this
    // returns.
    CRouter* Device(const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        return Map()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    }
    CNetwork* Net(UInt32 base) {
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, base, 0, 0xFFFFFF00);
        itsIDs.push_back(id);
        return Map()->AddNetwork(id);
    }
    // The link is built directly instead of through a call on the map, so its arrival is announced
    // by hand. That broadcast is what the pane has to hear to draw an edge. The lambda is there to
    // pass ILink its arguments.
    CLink* Link(CRouter* d, CNetwork* net, SInt32 ifIndex) {
        CLink* link = New<CLink>([d, net, ifIndex](CLink* l) { l->ILink(d, net, ifIndex); });
        Map()->BroadcastChange(CInternet::kLinkAdded, link);
        return link;
    }
    // Looked up afresh on each use, so after a removal it gives null rather than a stale pointer;
    // the removal tests rely on that.
    CVertexPane* V(CNetCollaborator* object) { return itsPane->FindVertex(object); }
    // Leaves exactly the given objects selected, whatever was selected before. Each of them needs
    // a vertex in itsPane, because the result of V() is passed on unchecked.
    void Select(std::initializer_list<CNetCollaborator*> objects) {
        itsPane->EmptySelection();
        for (CNetCollaborator* o : objects) itsPane->SelectVertex(V(o), TRUE);
    }
    // A family is the upper 16 bits of a code: 0xBF010002, for instance, masks to 0xBF010000. The
    // code is held signed and such values have the top bit set, hence the cast before masking. The
    // order of hearing is kept.
    std::vector<ChangeRecorder::Change> Heard(UInt32 family) const {
        std::vector<ChangeRecorder::Change> out;
        for (const ChangeRecorder::Change& c : itsHeard->itsChanges)
            if ((UInt32(c.code) & 0xFFFF0000u) == family) out.push_back(c);
        return out;
    }
    // Drops the info pointers so that a whole sequence of announcements can be compared in one
    // expectation.
    std::vector<UInt32> HeardCodes(UInt32 family) const {
        std::vector<UInt32> codes;
        for (const ChangeRecorder::Change& c : Heard(family)) codes.push_back(UInt32(c.code));
        return codes;
    }

    // Made by the base fixture's NewDoc and not disposed in this class.
    MapDoc* itsDoc = nullptr;
    AnsweringPane* itsPane = nullptr;
    ChangeRecorder* itsHeard = nullptr;
};

// ---------------------------------------------------------------------------
// Finding

TEST_F(MapCommandsTest, FindNextWalksLabelsAddressesAndNamesThenStartsAgain) {
    // The order of adding matters: the search is expected to meet a before c.
    CRouter* a = Device("10.0.0.1");
    CRouter* b = Device("10.0.0.2");
    CRouter* c = Device("10.0.0.3");
    CRouter* hidden = Device("10.0.0.4");
    V(a)->SetLabelFormatString("core-a"_p);
    V(b)->SetLabelFormatString("edge-b"_p);
    V(hidden)->SetLabelFormatString("core-hidden"_p);
    // c is found by its resolved name alone: its label does not show it.
    c->SetDNSNBPName("Core-C.example"_p);
    // Set after the name, so that the label text is known to be without it. The assertion below
    // proves this; otherwise a match on c could come from the label.
    V(c)->SetLabelFormatString("plain"_p);
    V(hidden)->Hide();
    ASSERT_FALSE(V(c)->GetVertexLabel()->ContainsSubstring("core"_p));

    // The capitals also show that case is ignored, as the stored texts are "core-a" and
    // "Core-C.example". Each call goes on from the vertex found last; b is passed over because
    // neither its label nor its address matches.
    EXPECT_EQ(itsPane->FindNext("CORE"_p, nullptr), V(a));
    EXPECT_EQ(itsPane->FindNext("CORE"_p, nullptr), V(c));
    EXPECT_EQ(itsPane->FindNext("CORE"_p, nullptr), nullptr) << "the hidden one is never found";
    EXPECT_EQ(itsPane->FindNext("CORE"_p, nullptr), V(a)) << "starts again at the first";

    // By address, whatever the text.
    itsPane->FindReset();
    SKNodeAddr addr;
    SInt16 error = 0;
    addr->SpecifyAddress("10.0.0.2"_p, &error);
    // No label contains this text, so b can be found by its address alone.
    EXPECT_EQ(itsPane->FindNext("nothing"_p, addr), V(b));

    // An empty text would match every label: it finds nothing at all.
    itsPane->FindReset();
    EXPECT_EQ(itsPane->FindNext(""_p, nullptr), nullptr);
    EXPECT_EQ(itsPane->FindNext(nullptr, nullptr), nullptr);

    // The last found vertex going is forgotten.
    EXPECT_EQ(itsPane->FindNext("core"_p, nullptr), V(a));
    // a was the last vertex found and so marks where the search stands. With it gone the next call
    // must not touch it, and arrives at c, the one visible match left.
    a->Dispose();
    EXPECT_EQ(itsPane->FindNext("core"_p, nullptr), V(c));
}

// ---------------------------------------------------------------------------
// Refreshing

TEST_F(MapCommandsTest, RefreshSchedulesSelectedDevicesNinetyTicksApartAndSpreadsAboveFive) {
    // Three and six lie on either side of the limit of five.
    struct Case {
        int selected;
        bool spreads;
    } cases[] = {{3, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        std::vector<CRouter*> devices;
        for (int i = 0; i <= c.selected; ++i)
            devices.push_back(Device(("10.1.0." + std::to_string(i + 1)).c_str()));
        CRouter* other = devices.back();
        other->SetNextPollTime(500);
        // Read back rather than taken to be 500, so the check does not depend on how the timer
        // turns that argument into a time.
        const UInt32 before = other->GetTimer()->GetNextPollTime();
        itsPane->EmptySelection();
        for (int i = 0; i < c.selected; ++i) itsPane->SelectVertex(V(devices[size_t(i)]), TRUE);
        // The schedule counts from this tick. The first device is polled at once, the second is
        // due at now + 90 and the third at now + 180; at 60 ticks a second that is 1.5 seconds
        // apart.
        const UInt32 now = XTickCount();
        itsPane->DoRefreshMap();
        EXPECT_EQ(devices[0]->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
        if (!c.spreads) {
            EXPECT_EQ(devices[1]->GetTimer()->GetNextPollTime(), now + 90);
            EXPECT_EQ(devices[2]->GetTimer()->GetNextPollTime(), now + 180);
        }
        // Only spreading reaches a device that was not selected.
        EXPECT_EQ(other->GetTimer()->GetNextPollTime() != before, c.spreads);
        // Empties the map again, so the next case can use the same addresses and starts without
        // leftover devices.
        for (CRouter* d : devices) d->Dispose();
    }
}

// ---------------------------------------------------------------------------
// Reference point

TEST_F(MapCommandsTest, ReferencePointTogglesWithItsBadgeAndAnnouncements) {
    CRouter* a = Device("10.0.0.1");
    CRouter* b = Device("10.0.0.2");
    // The steps run in sequence on one pane and the reference carries over: none to a, a to b,
    // unchanged with two selected, then cleared by choosing b again. When it moves, the old one is
    // announced as cleared before the new one is set.
    struct Step {
        std::vector<CNetCollaborator*> selection;
        CVertexPane* reference;
        std::vector<std::pair<UInt32, CVertexPane*>> heard;
    } steps[] = {
        {{a}, V(a), {{kGraphReferenceSet, V(a)}}},
        {{b}, V(b), {{kGraphReferenceCleared, V(a)}, {kGraphReferenceSet, V(b)}}},
        {{a, b}, V(b), {}},
        {{b}, nullptr, {{kGraphReferenceCleared, V(b)}}},
    };
    for (const Step& s : steps) {
        itsPane->EmptySelection();
        for (CNetCollaborator* o : s.selection) itsPane->SelectVertex(V(o), TRUE);
        // Cleared after selecting and before the command, so each step sees its own announcements
        // alone.
        itsHeard->itsChanges.clear();
        itsPane->DoSetReferencePoint();
        EXPECT_EQ(itsPane->GetReferencePoint(), s.reference);
        std::vector<std::pair<UInt32, CVertexPane*>> heard;
        for (const ChangeRecorder::Change& c : itsHeard->itsChanges)
            if (UInt32(c.code) == kGraphReferenceSet || UInt32(c.code) == kGraphReferenceCleared)
                heard.push_back({UInt32(c.code), static_cast<CVertexPane*>(c.info)});
        EXPECT_EQ(heard, s.heard);
        // In the third step both are selected but b keeps the badge, as the command does nothing
        // with two vertices.
        EXPECT_EQ(V(a)->GetBadge(), s.reference == V(a) ? 1 : 0);
        EXPECT_EQ(V(b)->GetBadge(), s.reference == V(b) ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Acknowledging

TEST_F(MapCommandsTest, AcknowledgeAndUnacknowledgeReachTheSelectedDevicesAlone) {
    CRouter* a = Device("10.0.0.1");
    CRouter* b = Device("10.0.0.2");
    CRouter* c = Device("10.0.0.3");
    // All three get the same state, so c differs from the others just in not being selected.
    for (CRouter* d : {a, b, c}) d->SetStatusDOWN();
    Select({a, b});
    itsPane->AcknowledgeSelected("on it"_p);
    ASSERT_EQ(HeardCodes(0xBF010000u), (std::vector<UInt32>{kMapAcknowledge}));
    // The announcement carries the message itself as a Pascal string, length byte first, hence the
    // unsigned char pointer.
    EXPECT_EQ(P(static_cast<const unsigned char*>(Heard(0xBF010000u)[0].info)), "on it");
    EXPECT_TRUE(a->IsAcknowledged());
    EXPECT_TRUE(b->IsAcknowledged());
    EXPECT_FALSE(c->IsAcknowledged());
    Str255 message;
    a->GetAckMessage(message);
    EXPECT_EQ(P(message), "on it");

    Select({b});
    itsPane->DoUnacknowledge();
    // The recorder was not cleared, so the earlier acknowledgement is still at the front of the
    // list.
    EXPECT_EQ(HeardCodes(0xBF010000u), (std::vector<UInt32>{kMapAcknowledge, kMapUnacknowledge}));
    EXPECT_TRUE(a->IsAcknowledged());
    EXPECT_FALSE(b->IsAcknowledged());
}

// ---------------------------------------------------------------------------
// Discovery and its status

TEST_F(MapCommandsTest, DiscoveryStartEndAndRestartAreAnnouncedAndTheStatusFollows) {
    CRouter* start = Device("10.0.0.1");
    itsPane->StartAutoDiscovery(start, 2, "public"_p, RNetidDiscFlags());
    CMapMaker* first = Map()->GetMapMaker();
    ASSERT_NE(first, nullptr);
    CDiscoverStatus* status = itsPane->GetDiscoverStatus();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetMapMaker(), first);
    // Started from a device, no subnet scan is counted yet; starting from a network gives 1, as
    // the next test shows.
    EXPECT_EQ(status->GetSubnetCount(), 0);
    ASSERT_EQ(Heard(0xBF010000u).size(), 1u);
    EXPECT_EQ(Heard(0xBF010000u)[0].code, SInt32(kMapDiscoveryBegun));
    EXPECT_EQ(Heard(0xBF010000u)[0].info, first);

    // The add-devices and discovery commands ask to cancel; no one agrees.
    itsPane->DoAddDevices();
    itsPane->DoAutoDiscover();
    EXPECT_EQ(itsPane->GetDiscoverStatus(), status);
    EXPECT_EQ(Map()->GetMapMaker(), first);

    // A second start ends the first, then begins.
    itsPane->StartAutoDiscovery(start, 1, "public"_p, RNetidDiscFlags());
    // The list covers both starts. The first discovery must be announced as ended before the
    // second begins, or a listener would briefly have two.
    EXPECT_EQ(HeardCodes(0xBF010000u), (std::vector<UInt32>{kMapDiscoveryBegun, kMapDiscoveryEnded, kMapDiscoveryBegun}));
    // Fetched again, because the status held above belonged to the first discovery.
    ASSERT_NE(itsPane->GetDiscoverStatus(), nullptr);
    EXPECT_EQ(itsPane->GetDiscoverStatus()->GetMapMaker(), Map()->GetMapMaker());

    // Stopping from the status reaches the map maker at once: nothing to
    // confirm here.
    itsPane->GetDiscoverStatus()->DoCommand(CDiscoverStatus::kCmdStop);
    // Gone without a Poll, unlike when the map maker ends by itself.
    EXPECT_EQ(itsPane->GetDiscoverStatus(), nullptr);
    EXPECT_EQ(Map()->GetMapMaker(), nullptr);
    EXPECT_TRUE(Map()->IsPollingEnabled());
    EXPECT_EQ(HeardCodes(0xBF010000u).back(), kMapDiscoveryEnded);
    UCollabDestroyer::Poll();
    // Begun, ended, begun, ended: the Poll must not add a second ending for the same discovery.
    EXPECT_EQ(HeardCodes(0xBF010000u).size(), 4u) << "ended once";
}

TEST_F(MapCommandsTest, AMapMakerThatGoesTakesItsStatusWithItOnTheNextPoll) {
    CNetwork* net = Net(0x0A000000);
    itsPane->StartAutoDiscovery(net->GetNetworkID(1), -1, "public"_p, RNetidDiscFlags());
    CDiscoverStatus* status = itsPane->GetDiscoverStatus();
    ASSERT_NE(status, nullptr);
    CMapMaker* maker = Map()->GetMapMaker();
    // The starting subnet's scan began before the status listened.
    EXPECT_EQ(status->GetSubnetCount(), 1);
    // Each queued address adds one and each taken one subtracts one: 2 - 1 = 1.
    maker->BroadcastChange(CMapMaker::kAddressQueued, nullptr);
    maker->BroadcastChange(CMapMaker::kAddressQueued, nullptr);
    maker->BroadcastChange(CMapMaker::kAddressTaken, nullptr);
    EXPECT_EQ(status->GetQueueCount(), 1);
    // Still a subnet counted: not finished.
    maker->BroadcastChange(CMapMaker::kDiscoveryDone, nullptr);
    EXPECT_FALSE(status->IsFinished());
    maker->BroadcastChange(CMapMaker::kSubnetScanEnded, nullptr);
    EXPECT_EQ(status->GetSubnetCount(), 0);
    // Needs both the done announcement and a subnet count of zero. It does not wait for the queue:
    // one address was queued above that was never reported as taken.
    EXPECT_TRUE(status->IsFinished());
    EXPECT_FALSE(status->IsAdvancing());

    Map()->EndAutoDiscovery();
    EXPECT_EQ(itsPane->GetDiscoverStatus(), status) << "disposed only after the broadcast";
    UCollabDestroyer::Poll();
    EXPECT_EQ(itsPane->GetDiscoverStatus(), nullptr);
    EXPECT_EQ(HeardCodes(0xBF010000u), (std::vector<UInt32>{kMapDiscoveryBegun, kMapDiscoveryEnded}));
}

TEST_F(MapCommandsTest, DisposeAnnouncesTheCloseAndEndsTheDiscovery) {
    CRouter* start = Device("10.0.0.1");
    itsPane->StartAutoDiscovery(start, 2, "public"_p, RNetidDiscFlags());
    ASSERT_NE(Map()->GetMapMaker(), nullptr);
    itsHeard->itsChanges.clear();
    CObject::ForgetCObject(&itsPane);
    // The closing comes first, so listeners hear of it before the discovery ends. The recorder
    // outlives the pane and can still be read.
    EXPECT_EQ(HeardCodes(0xBF010000u), (std::vector<UInt32>{kMapClosing, kMapDiscoveryEnded}));
    EXPECT_EQ(Map()->GetMapMaker(), nullptr);
    UCollabDestroyer::Poll();
}

// ---------------------------------------------------------------------------
// Settings with a network selected

TEST_F(MapCommandsTest, EditingDeviceSettingsWithANetworkSelectedChangesNothing) {
    CRouter* d = Device("10.0.0.1");
    // Known values, so that a command which wrote to the device would show in the comparison at
    // the end.
    d->SetCommunity("secret"_p);
    d->SetTimeout(7);
    CNetwork* net = Net(0x0A000000);
    for (auto selection : {std::vector<CNetCollaborator*>{net}, std::vector<CNetCollaborator*>{d}}) {
        itsPane->EmptySelection();
        for (CNetCollaborator* o : selection) itsPane->SelectVertex(V(o), TRUE);
        EXPECT_NO_THROW(itsPane->DoEditCommunity());
        EXPECT_NO_THROW(itsPane->DoEditTimeout());
        EXPECT_NO_THROW(itsPane->DoEditComment());
    }
    Str255 community;
    d->GetCommunity(community);
    EXPECT_EQ(P(community), "secret");
    EXPECT_EQ(d->GetTimeout(), 7);
}

// ---------------------------------------------------------------------------
// Removing and hiding

TEST_F(MapCommandsTest, RemoveDevicesDisposesExactlyThoseGivenAndTheirEdgesFollow) {
    CNetwork* net = Net(0x0A000000);
    CRouter* a = Device("10.0.0.1");
    CRouter* b = Device("10.0.0.2");
    CLink* la = Link(a, net, 1);
    Link(b, net, 1);
    ASSERT_EQ(itsPane->GetNumEdges(), 2);
    ASSERT_NE(itsPane->FindLinkEdge(la), nullptr);
    // A device of another map is passed over.
    MapDoc* other = NewDoc();
    SKNodeAddr addr;
    SInt16 error = 0;
    addr->SpecifyAddress("10.0.0.9"_p, &error);
    CRouter* foreign = other->itsInternet->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);

    itsHeard->itsChanges.clear();
    // a is listed twice but may be disposed just once. What stays is b, the network and the one
    // edge between them, which gives the counts below.
    itsPane->RemoveDevices({a, a, foreign});
    EXPECT_EQ(Map()->GetNumRouters(), 1);
    EXPECT_EQ(other->itsInternet->GetNumRouters(), 1);
    EXPECT_EQ(V(a), nullptr);
    EXPECT_NE(V(b), nullptr);
    EXPECT_NE(V(net), nullptr);
    EXPECT_EQ(itsPane->GetNumEdges(), 1);
    EXPECT_EQ(itsPane->GetNumVertices(), 2);
    auto removed = Heard(0x12340000u);
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed.front().code, SInt32(kGraphRemoveVertices));
    // A plain C string naming the kind of object removed, not a Pascal string like the
    // acknowledgement message.
    EXPECT_STREQ(static_cast<const char*>(removed.front().info), "device");
}

TEST_F(MapCommandsTest, RemoveNetworksHidesAsOneUndoableTaskOrDisposes) {
    CNetwork* n1 = Net(0x0A000000);
    CNetwork* n2 = Net(0x0A000100);
    CRouter* d = Device("10.0.0.1");
    Link(d, n1, 1);
    Link(d, n2, 2);
    ASSERT_EQ(itsPane->GetNumEdges(), 2);

    itsPane->RemoveNetworks({n2}, TRUE);
    EXPECT_FALSE(V(n2)->IsVisible());
    EXPECT_TRUE(V(n1)->IsVisible());
    EXPECT_TRUE(V(d)->IsVisible());
    // Hiding n2 also hides its edge to d, while the edge between d and n1 stays in view.
    EXPECT_EQ(itsPane->GetNumHiddenEdges(), 1);
    EXPECT_EQ(Map()->GetNumNetworks(), 2) << "hidden, not removed";
    auto hidden = Heard(0x12340000u);
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.back().code, SInt32(kGraphHideTaskUndo));
    EXPECT_NE(hidden.back().info, nullptr);

    itsHeard->itsChanges.clear();
    itsPane->RemoveNetworks({n1}, FALSE);
    EXPECT_EQ(Map()->GetNumNetworks(), 1);
    EXPECT_EQ(V(n1), nullptr);
    EXPECT_NE(V(d), nullptr);
    // The edge left is the hidden one between d and n2, so GetNumEdges counts hidden edges too.
    EXPECT_EQ(itsPane->GetNumEdges(), 1);
    ASSERT_FALSE(Heard(0x12340000u).empty());
    EXPECT_STREQ(static_cast<const char*>(Heard(0x12340000u).front().info), "network");
}

TEST_F(MapCommandsTest, RemovingTheSelectionAsksAsTheLinksRequireAndARefusalStopsAll) {
    CNetwork* linked = Net(0x0A000000);
    CNetwork* bare = Net(0x0A000100);
    CRouter* d = Device("10.0.0.1");
    Link(d, linked, 1);

    // Unlinked networks go without a question; the devices are asked.
    Select({bare, d});
    itsPane->removeDevices = FALSE;
    itsPane->DoRemoveSelection();
    EXPECT_EQ(itsPane->networkQuestions, 0);
    EXPECT_EQ(itsPane->deviceQuestions, 1);
    // Networks are handled before devices: bare is already gone when the question about d is
    // refused, and that refusal does not bring it back.
    EXPECT_EQ(Map()->GetNumNetworks(), 1);
    EXPECT_EQ(Map()->GetNumRouters(), 1);

    // A refused question about a linked network stops the devices too.
    Select({linked, d});
    itsPane->removeNetworks = FALSE;
    itsPane->removeDevices = TRUE;
    itsPane->DoRemoveSelection();
    EXPECT_EQ(itsPane->networkQuestions, 1);
    // Still 1 from the first command. The devices were not asked about again, although the answer
    // would now have been yes.
    EXPECT_EQ(itsPane->deviceQuestions, 1);
    EXPECT_EQ(Map()->GetNumNetworks(), 1);
    EXPECT_EQ(Map()->GetNumRouters(), 1);

    // Answered with hide: the network stays in the model, hidden, and the
    // device goes.
    itsPane->removeNetworks = TRUE;
    itsPane->hideNetworks = TRUE;
    // Nothing is selected anew here, so the refused command must have left linked and d selected.
    itsPane->DoRemoveSelection();
    EXPECT_EQ(Map()->GetNumNetworks(), 1);
    EXPECT_FALSE(V(linked)->IsVisible());
    EXPECT_EQ(Map()->GetNumRouters(), 0);
}

TEST_F(MapCommandsTest, TheDaemonsOwnQuestionsAnswerNo) {
    // A pane of the base class, with its own vertices on the same map, so they are looked up
    // through plain and not through V().
    CInterPaneUtil* plain = New<CInterPaneUtil>(&CInterPaneUtil::IInterPaneUtil, Map());
    CRouter* d = Device("10.0.0.1");
    CNetwork* net = Net(0x0A000000);
    // Without a link the network would be removed unasked, and the refusal could not be tested.
    Link(d, net, 1);
    plain->SelectVertex(plain->FindVertex(net), TRUE);
    plain->SelectVertex(plain->FindVertex(d), TRUE);
    plain->DoRemoveSelection();
    EXPECT_EQ(Map()->GetNumRouters(), 1);
    EXPECT_EQ(Map()->GetNumNetworks(), 1);
    // Both kinds selected: the label question has no answer either.
    SInt32 list = -1;
    EXPECT_FALSE(plain->GetVertexVarListID(&list));
    // Started at -1 to show that the call writes 0 even when it reports failure.
    EXPECT_EQ(list, 0);
    // TearDown knows nothing of this pane, so it is disposed here.
    plain->Dispose();
}

}  // namespace
