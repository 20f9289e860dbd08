// The daemon's maps as remote clients' map lists see them: maps the
// application opens, makes, renames and closes reach the lists of the
// users who may see them, against the Python client of the protocol.
#include <chrono>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RTQDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XFile.h"
#include "support/DaemonFixture.h"

namespace {

class DaemonRemoteMapListTest : public tqtest::DaemonRemoteTest {
protected:
    bool PollUntil(tqtest::PeerProcess& client, const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (client.Output().find(text) == std::string::npos && std::chrono::steady_clock::now() < end) PollFor(10);
        return client.Output().find(text) != std::string::npos;
    }
    static std::string Id(RTQDoc doc) {
        char id[16];
        snprintf(id, sizeof id, "g%x", doc.GetUniqueGraphID());
        return id;
    }
};

TEST_F(DaemonRemoteMapListTest, MapsOpenedMadeRenamedAndClosedReachOnlyTheUsersWhoMaySeeThem) {
    Start();
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    users->AddUser("carl"_p, "pw"_p);
    // A map file that carl may see, and an open map that lets him log in.
    std::string sharedPath = dir.File("R&D");
    {
        RTQDoc doc;
        ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
        doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
        XFile file(sharedPath.c_str());
        ASSERT_EQ(doc.SaveFileAs(&file), 0);
        ASSERT_EQ(doc.CloseFile(), 0);
    }
    RTQDoc gate;
    XFile gateFile(sharedPath.c_str());
    ASSERT_EQ(RTQDoc::OpenFile(&gateFile, &gate), 0);
    XFile gateCopy(dir.File("Gate").c_str());
    ASSERT_EQ(gate.SaveFileAs(&gateCopy), 0);
    StartServer();

    const std::vector<std::string> tail = {"recv:5", "send:<KC_quit/>", "rest"};
    auto steps = [&](std::vector<std::string> s) {
        s.insert(s.end(), tail.begin(), tail.end());
        return Client(s);
    };
    tqtest::PeerProcess ann(steps({"login:1:ann:pw", "send:<KC_openmaplist id='2' user='ann'/>", "recv:1"}));
    tqtest::PeerProcess carl(steps({"login:1:carl:pw", "send:<KC_openmaplist id='2' user='carl'/>", "recv:1"}));
    // An old client naming nobody gets the list of the user it logged in
    // as, under an empty name; a new one naming nobody is refused.
    tqtest::PeerProcess old(steps({"login:1:carl:pw", "send:<KC_openmaplist id='2' user=''/>", "recv:1",
                                   "send:<KC_version id='3'>0.4</KC_version>", "recv:1",
                                   "send:<KC_openmaplist id='4' user=''/>", "recv:1"}));
    ASSERT_TRUE(PollUntil(ann, "KR id=2 response=200")) << ann.Output();
    ASSERT_TRUE(PollUntil(carl, "KR id=2 response=200")) << carl.Output();
    ASSERT_TRUE(PollUntil(old, "KR id=4 response=200")) << old.Output();

    RTQDoc made, shared;
    ASSERT_EQ(RTQDoc::NewFile(&made), 0);
    XFile file(sharedPath.c_str());
    ASSERT_EQ(RTQDoc::OpenFile(&file, &shared), 0);
    ASSERT_EQ(shared.RenameFile("Lab \"2\""_p), 0);
    // The made map's remote list about to let carl in: only carl hears.
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    gTarnDispatcher->TarnAccessListChanged(made, list);
    made.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    list->Dispose();
    std::string m = Id(made), s = Id(shared);
    ASSERT_EQ(shared.CloseFile(), 0);
    ASSERT_EQ(made.CloseFile(), 0);
    for (tqtest::PeerProcess* client : {&ann, &carl, &old}) ASSERT_TRUE(PollUntil(*client, "[closed]")) << client->Output();

    std::vector<std::string> a = tqtest::SplitLines(ann.Output()), c = tqtest::SplitLines(carl.Output()),
                             o = tqtest::SplitLines(old.Output());
    ASSERT_EQ(a.size(), 9u) << ann.Output();
    const std::string g = Id(gate);
    EXPECT_EQ(a[2], "KR id=2 response=200|[maplist user=ann|[map name=Gate id=" + g + "|]]");
    EXPECT_EQ(a[3], "KU_addmap name=" + m + " user=ann|Untitled");
    EXPECT_EQ(a[4], "KU_addmap name=" + s + " user=ann|R&D");
    EXPECT_EQ(a[5], "KU_renamemap name=" + s + " user=ann|Lab \"2\"");
    EXPECT_EQ(a[6], "KU_removemap name=" + s + " user=ann|");
    EXPECT_EQ(a[7], "KU_removemap name=" + m + " user=ann|");
    const std::vector<std::string> carls = {"KU_addmap name=" + s + " user=carl|R&D",
                                            "KU_renamemap name=" + s + " user=carl|Lab \"2\"",
                                            "KU_addmap name=" + m + " user=carl|Untitled",
                                            "KU_removemap name=" + s + " user=carl|",
                                            "KU_removemap name=" + m + " user=carl|"};
    ASSERT_EQ(c.size(), 9u) << carl.Output();
    EXPECT_EQ(c[2], "KR id=2 response=200|[maplist user=carl|[map name=Gate id=" + g + "|]]");
    EXPECT_EQ(std::vector<std::string>(c.begin() + 3, c.end() - 1), carls);
    ASSERT_EQ(o.size(), 11u) << old.Output();
    EXPECT_EQ(o[2], "KR id=2 response=405|Not logged in as \"\".");
    EXPECT_EQ(o[4], "KR id=4 response=200|[maplist user=|[map name=Gate id=" + g + "|]]");
    EXPECT_EQ(std::vector<std::string>(o.begin() + 5, o.end() - 1), carls);
}

}  // namespace
