// Edits of an open map from remote clients: the lock holder changes the
// map and every other client of the map hears the change, rebuilt from
// what the server did; refusals go to the sender alone.
#include <fstream>
#include <string>
#include <vector>

#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CHandleStream.h"
#include "FakeTicks.h"
#include "CGraphPane.h"
#include "CGraphPaneUtil.h"
#include "CInternetPane.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CTarnOpenMap.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CVertexPane.h"
#include "RTQDoc.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/DaemonFixture.h"

namespace {

class DaemonRemoteMapEditsTest : public tqtest::DaemonRemoteTest {
protected:
    // A logged-in connection without a socket: the test feeds it messages
    // and reads what it wrote.
    class Local : public CTarnConnection {
    public:
        void MarkConnected() { itsState = kStreamConnected; }

    protected:
        ~Local() override = default;
    };
    Local* Connect(const unsigned char* user, Boolean admin) {
        auto* c = New<Local>(&Local::IStreamConnection, static_cast<CStreamServer*>(gTarnServer));
        c->MarkConnected();
        c->SetAuthLevel(kTarnAuthLevelBase);
        c->SetBaseUserName(user);
        c->SetAdminConnection(admin);
        itsLocals.push_back(c);
        return c;
    }
    static void Send(CTarnConnection* c, const std::string& text) {
        std::string bytes = text;
        c->NotifyReceivedData(bytes.data(), SInt16(bytes.size()));
    }
    // What the connection wrote since the last call.
    static std::string Take(CTarnConnection* c) {
        CHandleStream* out = c->GetOutputStream();
        Handle h = out->GetBufferHandle();
        std::string text(*h, size_t(out->Size()));
        out->ThrowAway(out->Size());
        return text;
    }
    void TearDown() override {
        for (Local* c : itsLocals) {
            gTarnDispatcher->CloseAll(c);
            c->Dispose();
        }
        DaemonRemoteTest::TearDown();
    }
    std::vector<Local*> itsLocals;

    // What a client printed after its log-in and the map's reply.
    static std::vector<std::string> After(const tqtest::PeerProcess& client, size_t skip) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        return std::vector<std::string>(lines.begin() + std::min(skip, lines.size()), lines.end());
    }
};

TEST_F(DaemonRemoteMapEditsTest, TheLockHoldersEditsReachTheOtherClientsAsTheServerMadeThem) {
    Start();
    RTQDoc doc = NamedMap(dir.File("Backbone"));
    AddAdminAndWriters(doc, {"bob", "carl"});
    CRouterPane* d1 = PaneOf(doc, AddDevice(doc, "10.0.0.1"));
    CRouterPane* d2 = PaneOf(doc, AddDevice(doc, "10.0.0.2"));
    auto* graph = static_cast<CGraphPaneUtil*>(doc.GetMainGraph());
    CVertexPane* note = graph->AddGenericVertex();
    note->SetShape(CVertexPane::kShapeOval);
    // The map draws with its own colours, so a change of them is told.
    graph->SetUsingColorDefinitions(TRUE);
    const Point before1 = d1->GetUpperLeft(), before2 = d2->GetUpperLeft();
    const SInt16 colorBefore = d1->GetColor();
    const std::string g = ID("g", doc.GetUniqueGraphID()), v1 = ID("v", d1->GetObjectID()),
                      v2 = ID("v", d2->GetObjectID()), v3 = ID("v", note->GetObjectID());
    StartServer();
    auto go = [&](int n) { std::ofstream(dir.File("go" + std::to_string(n))); };
    auto wait = [&](int n) { return "wait:" + dir.File("go" + std::to_string(n)); };
    const std::string open = "send:<KC_openmap id='2' name='Backbone'/>";
    auto edit = [&g](const std::string& element, const std::string& attributes, const std::string& content) {
        return "send:<" + element + " name='" + g + "'" + attributes + ">" + content + "</" + element + ">";
    };
    // Markup a client might try to smuggle into the others' streams.
    const std::string forged = "'/&gt;&lt;KU_goodbye&gt;x&lt;/KU_goodbye&gt;&lt;x a='";
    const std::string red = "<colortable><color name='red' r='200' g='0' b='0'/><color name='nosuch' r='1' g='2' b='3'/>"
                            "</colortable>";

    tqtest::PeerProcess bob(Client({"login:1:bob:pw", open, "recv:1", wait(2), "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(bob, "KR id=2")) << bob.Output();
    tqtest::PeerProcess admin(Client({
        "login:1:admin:pw", open, "send:<KC_acquirelock id='3' name='Backbone'/>", "recv:2",
        edit("KE_colortablechange", "", red),
        // The same colours again change nothing.
        edit("KE_colortablechange", "", red),
        edit("KE_translate", " dx='10' dy='0'", " " + v1 + " ,\n" + v2 + ",vfffffff,e1,zz," + v1 + "x"),
        edit("KE_shapechange", " shape='icon' iconid=''", v3 + ","),
        edit("KE_shapechange", " shape='icon' iconid='no such icon'", v3 + ","),
        edit("KE_shapechange", " shape='hexagon'", v3 + ","),
        edit("KE_fontchange", " font='' size='' style=''", v1 + ","),
        edit("KE_labelformatchange", "", "<labelformat>a\\nb</labelformat><vertices>" + v3 + ",</vertices>"),
        edit("KE_colorchange", " color=\"red" + forged + "\"", v1 + ","),
        edit("KE_colorchange", " color='BLUE'", v2 + ","),
        edit("KE_fontchange", " font=\"F" + forged + "\" size='12' style='BOLD'", v1 + ","),
        edit("KE_shapechange", " shape=\"x" + forged + "\"", v2 + ","),
        edit("KE_showlabel", "", v1 + "'/&gt;&lt;KU_goodbye/&gt;," + v2),
        edit("KE_labelpositionchange", " pos='Top'", v2 + ","),
        edit("KE_hidevertex", "", v3 + ",e1"),
        "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output();
    go(2);
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();

    // The sender hears only its refusals.
    EXPECT_EQ(After(admin, 3), (std::vector<std::string>{"KR id=3 response=200|", "KR id=0 response=406|Invalid shape.",
                                                         "KR id=0 response=406|Invalid shape.",
                                                         "KR id=0 response=406|Invalid color.", "[closed]"}));
    // Every other client hears what changed, with lists of what was found
    // and names as the server read them; the forged markup stays text.
    const std::string text = "'/><KU_goodbye>x</KU_goodbye><x a='";
    std::vector<std::string> heard = After(bob, 3);
    ASSERT_FALSE(heard.empty()) << bob.Output();
    // One colour table, the first; the second change changed nothing.
    EXPECT_EQ(heard[0].rfind("KU_colortablechange name=" + g + "|[colortable|", 0), 0u) << heard[0];
    EXPECT_NE(heard[0].find("[color name=red r=200 g=0 b=0|]"), std::string::npos) << heard[0];
    heard.erase(heard.begin());
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "KU_translate name=" + g + " dx=10 dy=0|" + v1 + "," + v2 + ",",
                  "KU_shapechange name=" + g + " shape=hexagon|" + v3 + ",",
                  "KU_fontchange name=" + g + "|" + v1 + ",",
                  "KU_colorchange name=" + g + " color=blue|" + v2 + ",",
                  "KU_fontchange name=" + g + " font=F" + text + " size=12 style=bold|" + v1 + ",",
                  "KU_shapechange name=" + g + " shape=x" + text + "|" + v2 + ",",
                  "KU_showlabel name=" + g + "|" + v2 + ",",
                  "KU_labelpositionchange name=" + g + " pos=top|" + v2 + ",",
                  "KU_hidevertex name=" + g + "|" + v3 + ",",
                  "[closed]",
              }))
        << bob.Output();

    // What the server made of it.
    EXPECT_EQ(d1->GetUpperLeft().h, before1.h + 10);
    EXPECT_EQ(d1->GetUpperLeft().v, before1.v);
    EXPECT_EQ(d2->GetUpperLeft().h, before2.h + 10);
    EXPECT_EQ(note->GetShape(), CVertexPane::kShapeRect);
    EXPECT_FALSE(note->IsVisible());
    Str255 format;
    note->GetLabelFormatString(format);
    EXPECT_EQ(tqtest::P(format), "a\rb");
    EXPECT_EQ(d1->GetColor(), colorBefore) << "the forged colour changed nothing";
    SInt16 blue = 0;
    ASSERT_TRUE(CColorDefinitions::LookupColorCode("blue", &blue));
    EXPECT_EQ(d2->GetColor(), blue);
    RGBColor now;
    graph->GetPrivateColorDefinitions()->GetColor(3, &now);
    EXPECT_EQ(now.red, 200 * 257);
    EXPECT_TRUE(doc.GetDirtyBit());
    ASSERT_EQ(doc.CloseFile(), 0);
}

TEST_F(DaemonRemoteMapEditsTest, AlarmsAndPollsNeedTheMapOpenAndOtherEditsTheirOwnRules) {
    Start();
    tqtest::FakeTicks clock(1000);
    RTQDoc doc = NamedMap(dir.File("Ring"));
    AddAdminAndWriters(doc, {"bob", "carl"});
    std::vector<CRouter*> devices;
    for (const char* address : {"10.0.1.1", "10.0.1.2", "10.0.1.3"}) devices.push_back(AddDevice(doc, address));
    CRouterPane* d1 = PaneOf(doc, devices[0]);
    CRouterPane* d2 = PaneOf(doc, devices[1]);
    CRouterPane* d3 = PaneOf(doc, devices[2]);
    auto* graph = static_cast<CGraphPaneUtil*>(doc.GetMainGraph());
    d3->SetShape(CVertexPane::kShapeWireFalling);
    CEdge* link = graph->AddEdge(d1, d2);
    graph->SetUsingColorDefinitions(TRUE);
    const std::string g = ID("g", doc.GetUniqueGraphID()), v1 = ID("v", d1->GetObjectID()),
                      v2 = ID("v", d2->GetObjectID()), v3 = ID("v", d3->GetObjectID()),
                      e1 = ID("e", link->GetObjectID());
    StartServer();
    CTarnConnection* a = Connect("admin"_p, TRUE);
    CTarnConnection* b = Connect("bob"_p, FALSE);
    CTarnConnection* c = Connect("carl"_p, FALSE);
    Send(a, "<KC_openmap id='2' name='Ring'/><KC_acquirelock id='3' name='Ring'/>");
    Send(b, "<KC_openmap id='2' name='Ring'/>");
    ASSERT_NE(Take(a).find("<KR id='3' response='200'/>"), std::string::npos);
    Take(b);
    CTarnOpenMap* map = gTarnDispatcher->FindTarnOpenMap("Ring"_p);
    ASSERT_NE(map, nullptr);
    auto edit = [&g](const std::string& element, const std::string& attributes, const std::string& content) {
        return "<" + element + " name='" + g + "'" + attributes + ">" + content + "</" + element + ">";
    };

    // Colours that change nothing: nobody hears of it, and nothing is left to save.
    const std::string red = "<colortable><color name='red' r='200' g='0' b='0'/></colortable>";
    Send(a, edit("KE_colortablechange", "", red));
    ASSERT_NE(Take(b).find("<KU_colortablechange"), std::string::npos);
    ASSERT_EQ(doc.SaveFile(), 0);
    Send(a, edit("KE_colortablechange", "", red));
    EXPECT_EQ(Take(b), "");
    EXPECT_FALSE(doc.GetDirtyBit());

    // A client that has not opened the map acknowledges or refreshes nothing.
    devices[0]->TimerExpired();
    ASSERT_NE(devices[0]->GetStatusLevel(), CRouter::kLevelOK);
    Take(a);
    Take(b);
    Send(c, edit("KE_acknowledge", "", "<msg>mine</msg><vertices>" + v1 + ",</vertices>") +
                edit("KE_refreshdevice", "", "") + edit("KE_unacknowledge", "", v1));
    const std::string notFound = "<KR id='0' response='404'>Map '" + g + "' not found.</KR>";
    EXPECT_EQ(Take(c), notFound + notFound + notFound);
    EXPECT_FALSE(devices[0]->IsAcknowledged());
    EXPECT_EQ(Take(a) + Take(b), "");
    // One that has it open needs no lock; the others hear it.
    Send(b, edit("KE_acknowledge", "", "<msg>on it &lt;&amp;&gt;</msg><vertices>" + v1 + ", vffffff,</vertices>"));
    EXPECT_TRUE(devices[0]->IsAcknowledged());
    std::string heard = Take(a);
    EXPECT_NE(heard.find("<KU_acknowledge name='" + g + "'><msg>on it &lt;&amp;&gt;</msg><vertices>" + v1 +
                         ",</vertices></KU_acknowledge>"),
              std::string::npos)
        << heard;
    EXPECT_EQ(Take(b).find("<KU_acknowledge"), std::string::npos);

    ASSERT_EQ(doc.SaveFile(), 0);
    // Refreshing named devices polls them one after the other; an empty
    // list polls the whole map and spreads its polls out again.
    const UInt32 now = clock.At(0);
    for (CRouter* device : devices) device->SetNextPollTime(1000);
    // A device named again keeps its first turn.
    Send(b, edit("KE_refreshdevice", "", v3 + "," + v1 + ",e1," + v3));
    EXPECT_EQ(devices[2]->GetWakeTick(now), now);
    EXPECT_EQ(devices[0]->GetWakeTick(now), now + 90);
    EXPECT_EQ(devices[1]->GetWakeTick(now), now + 1000);
    for (CRouter* device : devices) device->SetNextPollTime(1000);
    Send(b, edit("KE_refreshdevice", "", ""));
    const UInt32 spread = UInt32(doc.GetInternet()->GetPollingInterval() - 1) * 60;
    EXPECT_EQ(devices[0]->GetWakeTick(now), now);
    for (CRouter* device : devices) EXPECT_LE(device->GetWakeTick(now) - now, spread);
    EXPECT_EQ(Take(a) + Take(b), "") << "a refresh is not mirrored";
    EXPECT_FALSE(doc.GetDirtyBit()) << "polls leave nothing to save";

    // A name whose references make it too long for an attribute is cut
    // before a whole character, never inside the reference for one.
    for (size_t pad : {236u, 245u, 249u, 250u, 251u, 252u}) {
        Send(a, edit("KE_fontchange", " font=\"" + std::string(pad, 'f') + "'''\" size='' style=''", v2));
        std::string font = Take(b);
        size_t from = font.find("font='"), to = font.find("'", from + 6);
        ASSERT_NE(to, std::string::npos) << font;
        std::string value = font.substr(from + 6, to - from - 6);
        EXPECT_LE(value.size(), 255u) << pad;
        EXPECT_EQ(value.substr(0, pad), std::string(pad, 'f')) << pad;
        EXPECT_EQ((value.size() - pad) % 6, 0u) << pad << " " << value;
        for (size_t at = pad; at + 6 <= value.size(); at += 6) EXPECT_EQ(value.substr(at, 6), "&apos;") << pad;
    }
    EXPECT_EQ(Take(a), "");

    // A wire is resized, a device's box is not; the mirror names the wire alone.
    Point start, end;
    d3->GetEndPts(&start, &end);
    Send(a, edit("KE_wireresize", " dsx='5' dsy='0' dex='0' dey='-5'", v3 + "," + v1 + ","));
    Point start2, end2;
    d3->GetEndPts(&start2, &end2);
    // The ends come back leftmost first: the moved end is now the first.
    EXPECT_EQ(std::vector<SInt32>({start2.h, start2.v, end2.h, end2.v}),
              std::vector<SInt32>({end.h, end.v - 5, start.h + 5, start.v}));
    EXPECT_EQ(Take(b), "<KU_wireresize name='" + g + "' dsx='5' dsy='0' dex='0' dey='-5'>" + v3 + ",</KU_wireresize>");
    // The last vertex listed becomes the reference point; removing another leaves it.
    Send(a, edit("KE_addreference", "", v1 + "," + v2));
    EXPECT_EQ(graph->GetReferencePoint(), d2);
    Send(a, edit("KE_removereference", "", v1));
    EXPECT_EQ(graph->GetReferencePoint(), d2);
    Send(a, edit("KE_removereference", "", v2 + ","));
    EXPECT_EQ(graph->GetReferencePoint(), nullptr);
    Send(a, edit("KE_hideedge", "", e1 + "," + v1 + ","));
    EXPECT_FALSE(link->IsVisible());
    heard = Take(b);
    for (const std::string& update :
         {"<KU_addreference name='" + g + "'>" + v1 + "," + v2 + ",</KU_addreference>",
          "<KU_removereference name='" + g + "'>" + v1 + ",</KU_removereference>",
          "<KU_removereference name='" + g + "'>" + v2 + ",</KU_removereference>",
          "<KU_hideedge name='" + g + "'>" + e1 + ",</KU_hideedge>"})
        EXPECT_EQ(tqtest::CountOf(heard, update), 1u) << update << "\n" << heard;
    EXPECT_EQ(Take(a).find("<KU_addreference"), std::string::npos);

    // An edit this server does not know: 500 to a client of the present
    // protocol, nothing to an old one.
    SKForgetObject<CTarnEvent> unknown(New<CTarnEvent>(&CTarnEvent::ITarnEvent, a));
    unknown->SetEventCode(0x8001F);
    unknown->AddParamC(g.c_str());
    map->DoTarnEditEvent(unknown.Get());
    EXPECT_EQ(Take(a), "<KR id='0' response='500'>Unknown edit.</KR>");
    Send(a, "<KC_version id='4'>0.4</KC_version>");
    Take(a);
    map->DoTarnEditEvent(unknown.Get());
    EXPECT_EQ(Take(a) + Take(b), "");
    ASSERT_EQ(doc.CloseFile(), 0);
}

}  // namespace
