// The status of the daemon's maps as another server watches it, against the
// Python client of the protocol: the summary reply, the updates as devices
// change, the close when the map goes, and the refusals.
#include <chrono>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CInternetPane.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XFile.h"
#include "support/DaemonFixture.h"

namespace {

class DaemonRemoteMapStatusTest : public tqtest::DaemonRemoteTest {};

TEST_F(DaemonRemoteMapStatusTest, SummaryUpdatesAndCloseReachTheWatchersAndRefusalsAnswerAlone) {
    Start();
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    users->AddUser("carl"_p, "pw"_p);
    gPrefs->SetPrefString(CTarnServer::kPrefServerName, "Lab <1> & 'B'"_p);

    // Carl may see Public, not Status Map.
    RTQDoc open = NamedMap(dir.File("Public"));
    open.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    RTQDoc doc = NamedMap(dir.File("Status Map"));
    std::vector<CRouter*> devices;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"})
        devices.push_back(AddDevice(doc, address));
    for (int i = 0; i < 3; i++) devices[size_t(i)]->TimerExpired();
    for (int i = 3; i < 5; i++) devices[size_t(i)]->Receive(nullptr);
    char id[16];
    snprintf(id, sizeof id, "m%x", doc.GetUniqueGraphID());
    StartServer();

    // By name in another case and by id: one shared object.
    tqtest::PeerProcess ann(Client({"login:1:ann:pw",
                                    "send:<KC_openmapstatus id='2' name='status MAP'/>"
                                    "<KC_openmapstatus id='3' name='Nowhere'/>"
                                    "<KC_openmapstatus id='4' name='" + std::string(id) + "'/>",
                                    "recv:3", "recv:2", "send:<KC_quit/>", "rest"}));
    tqtest::PeerProcess carl(Client({"login:1:carl:pw", "send:<KC_openmapstatus id='2' name='Status Map'/>",
                                     "recv:1", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(ann, "KR id=4")) << ann.Output();
    ASSERT_TRUE(PollUntil(carl, "[closed]")) << carl.Output();

    // The first change to OK after the level was unknown is silent; the
    // next change is heard with the counts as they are then.
    devices[0]->Receive(nullptr);
    devices[1]->Receive(nullptr);
    ASSERT_EQ(doc.CloseFile(), 0);
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();

    std::vector<std::string> a = tqtest::SplitLines(ann.Output());
    ASSERT_EQ(a.size(), 8u) << ann.Output();
    const std::string summary = "[mapstatus name=" + std::string(id) +
                                " status=down condition=Not implemented. server=Lab <1> & 'B' down=3 okay=2|]";
    EXPECT_EQ(a[2], "KR id=2 response=200|" + summary);
    EXPECT_EQ(a[3], "KR id=3 response=404|Map status 'Nowhere' not found.");
    EXPECT_EQ(a[4], "KR id=4 response=200|" + summary);
    EXPECT_EQ(a[5], "KU_mapstatuschange name=" + std::string(id) + " status=down down=1 okay=4|");
    EXPECT_EQ(a[6], "KU_closemapstatus name=" + std::string(id) + "|");
    std::vector<std::string> c = tqtest::SplitLines(carl.Output());
    ASSERT_EQ(c.size(), 4u) << carl.Output();
    EXPECT_EQ(c[2], "KR id=2 response=401|Denied access to map status 'Status Map'.");
    ASSERT_EQ(open.CloseFile(), 0);
}

}  // namespace
