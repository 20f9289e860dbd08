// Edits of an open map from remote clients: the lock holder changes the
// map and every other client of the map hears the change, rebuilt from
// what the server did; refusals go to the sender alone.
#include <fstream>
#include <string>
#include <vector>

#include "CColorDefinitions.h"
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
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/DaemonFixture.h"

namespace {

class DaemonRemoteMapEditsTest : public tqtest::DaemonRemoteTest {
protected:
    // admin (an administrator) and bob, who may change the map.
    void AddUsers(RTQDoc doc) {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("admin"_p, "pw"_p);
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("admin"_p, "Administrators"_p);
        users->AddUser("bob"_p, "pw"_p);
        users->AddUser("carl"_p, "pw"_p);
        doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
        doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, TRUE);
    }
    // What a client printed after its log-in and the map's reply.
    static std::vector<std::string> After(const tqtest::PeerProcess& client, size_t skip) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        return std::vector<std::string>(lines.begin() + std::min(skip, lines.size()), lines.end());
    }
};

TEST_F(DaemonRemoteMapEditsTest, TheLockHoldersEditsReachTheOtherClientsAsTheServerMadeThem) {
    Start();
    RTQDoc doc = NamedMap(dir.File("Backbone"));
    AddUsers(doc);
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

}  // namespace
