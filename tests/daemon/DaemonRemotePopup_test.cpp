// The pop-ups of a map's devices, networks and links as remote clients
// open them, on the daemon's own map documents: what each target's
// element holds, the updates connections that have it open receive as the
// target changes, is replaced and goes, and how many one map may hold.
// Connections here never connected: what they are sent stays in their
// output.
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnOpenPopup.h"
#include "CTarnPopupList.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "support/DaemonFixture.h"

namespace {

using tqtest::CountOf;
using tqtest::MakeP;

class DaemonRemotePopupTest : public tqtest::DaemonRemoteTest {
protected:
    void SetUp() override {
        DaemonRemoteTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        doc = NamedMap(dir.File("P"));
        graph = static_cast<CInternetPane*>(doc.GetMainGraph());
        popups = New<CTarnPopupList>(&CTarnPopupList::ITarnPopupList, doc);
        server = New<CStreamServer>(&CStreamServer::IStreamServer);
    }
    void TearDown() override {
        CObject::ForgetCObject(&popups);
        for (CTarnConnection* c : connections) c->Dispose();
        CObject::ForgetCObject(&server);
        if (doc.Exists()) {
            EXPECT_EQ(doc.CloseFile(), 0);
        }
        DaemonRemoteTest::TearDown();
    }
    // "v%lx" of the object's vertex, "e%lx" of the link's edge.
    std::string VertexName(const void* object) {
        char name[16];
        snprintf(name, sizeof name, "v%x", unsigned(graph->FindVertex(object)->GetObjectID()));
        return name;
    }
    std::string EdgeName(const CLink* link) {
        char name[16];
        snprintf(name, sizeof name, "e%x", unsigned(graph->FindLinkEdge(link)->GetObjectID()));
        return name;
    }
    CTarnOpenPopup* Open(const std::string& name) { return popups->NewTarnOpenPopup(MakeP(name).data()); }
    // A connection that has the pop-up open.
    CTarnConnection* Watch(CTarnOpenPopup* popup) {
        auto* c = New<CTarnConnection>(&CTarnConnection::IStreamConnection, server);
        connections.push_back(c);
        c->DependUpon(popup);
        return c;
    }
    static std::string Element(CTarnOpenPopup* popup) {
        SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 256));
        popup->WritePopup(out.Get());
        return tqtest::TakeStreamText(out.Get());
    }
    static std::string Sent(CTarnConnection* c) { return tqtest::TakeStreamText(c->GetOutputStream()); }
    std::string GraphID() const {
        char id[16];
        snprintf(id, sizeof id, "g%x", unsigned(doc.GetUniqueGraphID()));
        return id;
    }

    RTQDoc doc;
    CInternetPane* graph = nullptr;
    CTarnPopupList* popups = nullptr;
    CStreamServer* server = nullptr;
    std::vector<CTarnConnection*> connections;
};

TEST_F(DaemonRemotePopupTest, EachKindOfTargetHasItsTitleAndOtherNamesMakeNoPopup) {
    CRouter* device = AddDevice(doc, "10.0.0.1", "com.quillbay.demo");
    device->SetUserDefinedName("Core <1> & 'x'"_p);
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000u, 0u, 0xFFFFFF00u);
    CLink* link = doc.GetInternet()->CreateLink(device, id, 3);
    id->Dispose();
    ASSERT_NE(link, nullptr);
    CNetwork* network = link->GetNetwork();
    network->SetUserDefinedName("Lab\rsecond line"_p);
    Str255 linkID;
    link->GetIDString(linkID);

    struct Case {
        std::string name;
        std::string title;  // empty: no pop-up
    } cases[] = {
        {VertexName(device), "Core &lt;1&gt; &amp; &apos;x&apos;"},
        {VertexName(network), "Lab"},
        {EdgeName(link), "Core &lt;1&gt; &amp; &apos;x&apos;: " + tqtest::P(linkID)},
        {"v0", ""},
        {"vzz", ""},
        {"x" + VertexName(device).substr(1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTarnOpenPopup* popup = Open(c.name);
        if (c.title.empty()) {
            EXPECT_EQ(popup, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popups->FindTarnOpenPopup(MakeP(c.name).data()), popup);
        std::string element = Element(popup);
        std::string head = "<popup name='" + c.title + "'><TQML>";
        EXPECT_EQ(element.substr(0, head.size()), head) << element;
        EXPECT_EQ(element.substr(element.size() - 15), "</TQML></popup>");
        // The text is the long information in its transfer form, escaped.
        EXPECT_GT(element.size(), head.size() + 15);
        EXPECT_EQ(element.find('\r'), std::string::npos) << element;
    }
}

TEST_F(DaemonRemotePopupTest, ChangesReachEveryWatcherTheReplacementIsFollowedAndTheEndIsSaidOnce) {
    CRouter* device = AddDevice(doc, "10.0.0.1", "com.quillbay.demo");
    device->SetUserDefinedName("Caf\x8e"_p);  // Mac Roman: the e with an acute accent
    const std::string name = VertexName(device);
    CTarnOpenPopup* popup = Open(name);
    ASSERT_NE(popup, nullptr);
    CTarnConnection* one = Watch(popup);
    CTarnConnection* two = Watch(popup);

    // The title's byte is written by the connection as a reference; the
    // text's, already Latin-1 in the transfer form, as one here.
    const std::string unknown = Element(popup), title = "<popup name='Caf\x8e'>";
    EXPECT_EQ(unknown.substr(0, title.size()), title);
    EXPECT_NE(unknown.find("Caf&#233;"), std::string::npos) << unknown;
    for (unsigned char ch : unknown.substr(title.size())) EXPECT_LT(ch, 0x80) << unknown;

    // Each poll of the device sends the whole new element to both.
    device->Receive(nullptr);
    const std::string up = Element(popup);
    EXPECT_NE(up, unknown);
    const std::string change = "<KU_popupchange name='" + GraphID() + "' target='" + name + "'>";
    for (CTarnConnection* c : {one, two}) {
        std::string sent = Sent(c);
        const std::string head = change + "<popup name='Caf&#233;'><TQML>";
        EXPECT_EQ(sent.substr(0, head.size()), head) << sent;
        EXPECT_NE(sent.find("Status:\\0\\    UP"), std::string::npos) << sent;
        EXPECT_EQ(sent.substr(sent.size() - 32), "</TQML></popup></KU_popupchange>") << sent;
    }

    // A new probe kind: the successor is the target from then on.
    CRouter* ping = device->ChangeProtocol(RProbeTypeID("com.quillbay.ping"_p));
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(ping, device);
    EXPECT_FALSE(popup->IsDone());
    EXPECT_EQ(popup->GetTarget(), ping);
    ping->Receive(nullptr);
    std::string sent = Sent(one);
    EXPECT_EQ(CountOf(sent, "<KU_popupchange "), 1u) << sent;
    EXPECT_NE(Element(popup), up);

    // Gone: one close each, nobody holds the pop-up, and the next look-up
    // drops it.
    Sent(two);
    ping->Dispose();
    const std::string close = "<KU_popupclose name='" + GraphID() + "' target='" + name + "'/>";
    EXPECT_EQ(Sent(one), close);
    EXPECT_EQ(Sent(two), close);
    EXPECT_TRUE(popup->IsDone());
    EXPECT_EQ(popup->GetDependentCount(), 0);
    EXPECT_EQ(popups->GetCount(), 1);
    EXPECT_EQ(popups->FindTarnOpenPopup(MakeP(name).data()), nullptr);
    EXPECT_EQ(popups->GetCount(), 0);
}

// The name is kept cut to 31 bytes, so a client that kept reopening with
// a longer name would make a pop-up each time: one map holds 256 that
// connections hold at most; one that nobody holds any more makes room.
TEST_F(DaemonRemotePopupTest, AMapHoldsAtMostTwoHundredFiftySixPopups) {
    std::vector<std::string> names;
    for (int i = 0; i < CTarnPopupList::kMaxPopups + 1; i++) {
        CRouter* device = AddDevice(doc, ("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)).c_str());
        ASSERT_NE(device, nullptr);
        names.push_back(VertexName(device));
    }
    std::vector<CTarnOpenPopup*> opened;
    for (int i = 0; i < CTarnPopupList::kMaxPopups; i++) {
        opened.push_back(Open(names[size_t(i)]));
        ASSERT_NE(opened.back(), nullptr) << i;
    }
    CTarnConnection* holder = Watch(opened[0]);
    for (size_t i = 1; i < opened.size(); i++) holder->DependUpon(opened[i]);
    EXPECT_EQ(Open(names.back()), nullptr);
    EXPECT_EQ(popups->GetCount(), CTarnPopupList::kMaxPopups);
    // One let go (its connection went) makes room.
    holder->CancelDependency(opened[7]);
    EXPECT_NE(Open(names.back()), nullptr);
    EXPECT_EQ(popups->FindTarnOpenPopup(MakeP(names[7]).data()), nullptr);
    EXPECT_EQ(popups->GetCount(), CTarnPopupList::kMaxPopups);
}

// Through the server, against the Python client: a client that has the
// map open opens a device's pop-up, hears it change and close, and an
// empty target is refused while the server runs on; another pop-up is
// closed.
TEST_F(DaemonRemotePopupTest, AClientOpensADevicesPopupHearsItChangeAndCloseAndAnEmptyTargetIsRefused) {
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    CRouter* device = AddDevice(doc, "10.0.0.1", "com.quillbay.demo");
    device->SetUserDefinedName("Caf\x8e <1>"_p);
    const std::string name = VertexName(device), other = VertexName(AddDevice(doc, "10.0.0.2"));
    StartServer();

    // The client holds its end without reading while the device changes
    // and goes, then reads all that came.
    tqtest::PeerProcess ann(Client({"login:1:ann:pw", "send:<KC_openmap id='2' name='P'/>", "recv:1",
                                    "send:<KC_openpopup id='3' name='" + GraphID() + "' target='" + name +
                                        "'/><KC_openpopup id='4' name='P' target=''/>"
                                        "<KC_openpopup id='6' name='P' target='" + other + "'/>"
                                        "<KC_closepopup id='7' name='P' target='" + other + "'/>"
                                        "<KC_closepopup id='8' name='P' target='" + other + "'/>"
                                        "<KC_closepopup id='9' name='Nowhere' target='" + other + "'/>",
                                    "recv:6", "wait:" + dir.File("gone"), "send:<KC_version id='5'>0.5</KC_version>", "recv:1",
                                    "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(ann, "KR id=9")) << ann.Output();
    device->Receive(nullptr);
    PollFor(100);
    device->Dispose();
    tqtest::WriteFileBytes(dir.File("gone"), "");
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();

    std::vector<std::string> lines = tqtest::SplitLines(ann.Output());
    auto line = [&](const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.rfind(start, 0) == 0) found.push_back(l);
        return found;
    };
    // Expat's reading of the element: the title, then the text in its
    // transfer form (line feeds shown as \n).
    const std::string popup = "[popup name=Caf\xc3\xa9 <1>|[TQML|";
    ASSERT_EQ(line("KR id=3 ").size(), 1u) << ann.Output();
    const std::string opened = line("KR id=3 ")[0];
    EXPECT_EQ(opened.rfind("KR id=3 response=200|" + popup, 0), 0u) << opened;
    EXPECT_NE(opened.find("Name:\\0\\      Caf\xc3\xa9 <1>\\n"), std::string::npos) << opened;
    EXPECT_EQ(line("KR id=4 "), std::vector<std::string>{"KR id=4 response=404|Popup '' not found."});
    std::vector<std::string> changes = line("KU_popupchange ");
    ASSERT_EQ(changes.size(), 1u) << ann.Output();
    const std::string target = "name=" + GraphID() + " target=" + name + "|";
    EXPECT_EQ(changes[0].rfind("KU_popupchange " + target + popup, 0), 0u) << changes[0];
    EXPECT_NE(changes[0].find("Status:\\0\\    UP"), std::string::npos) << changes[0];
    EXPECT_EQ(line("KU_popupclose "), std::vector<std::string>{"KU_popupclose " + target});
    EXPECT_EQ(line("KR id=5 "), std::vector<std::string>{"KR id=5 response=200|0.5"});
    // Closed by its one connection, the other pop-up is gone.
    EXPECT_EQ(line("KR id=6 ").size(), 1u);
    EXPECT_EQ(line("KR id=7 "), std::vector<std::string>{"KR id=7 response=200|"});
    EXPECT_EQ(line("KR id=8 "), std::vector<std::string>{"KR id=8 response=404|Popup '" + other + "' not found."});
    EXPECT_EQ(line("KR id=9 "), std::vector<std::string>{"KR id=9 response=200|Map 'Nowhere' not open."});
}

}  // namespace
