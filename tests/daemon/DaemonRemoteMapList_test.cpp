// The daemon's maps as remote clients see them, against the Python client
// of the protocol: maps the application opens, makes, renames and closes
// reach the lists of the users who may see them; the settings editor
// lists recipients' responsibilities for the devices of every open map.
#include <chrono>
#include <string>
#include <vector>

#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CNetworkServices.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CUser.h"
#include "CVertexPane.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XFile.h"
#include "support/DaemonFixture.h"

namespace {

// Checks what separate client processes are told about the daemon's open maps and about the
// recipients of its notifications. Each test builds its users, maps and filters straight on the
// server's objects, then calls StartServer and lets scripted clients log in. Clients print replies
// and updates one per line, and the tests compare those lines by position, so an extra, missing or
// reordered message fails them. Users must exist before a client logs in as them, which is why
// both tests begin with StartWithAnn. The helper for graph ids gives the form in which the
// protocol names a map.
class DaemonRemoteMapListTest : public tqtest::DaemonRemoteTest {
protected:
    static std::string Id(RTQDoc doc) {
        char id[16];
        // The protocol writes a graph id as "g" and lower-case hex without padding, so an id of 26
        // becomes "g1a".
        snprintf(id, sizeof id, "g%x", doc.GetUniqueGraphID());
        return id;
    }
    // The core started, with the administrator ann (password "pw").
    CUsersAndGroupsDatabase* StartWithAnn() {
        Start();
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("ann"_p, "pw"_p);
        // A group ID of 0 means there is no such group yet, so it is made only then and ann is
        // added to whichever group results.
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("ann"_p, "Administrators"_p);
        return users;
    }
};

TEST_F(DaemonRemoteMapListTest, MapsOpenedMadeRenamedAndClosedReachOnlyTheUsersWhoMaySeeThem) {
    CUsersAndGroupsDatabase* users = StartWithAnn();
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
    // The shared file is opened and at once saved under a second path. This leaves an open map
    // called Gate that carries carl's permission, while the file R&D stays free to be opened later
    // as a map of its own.
    ASSERT_EQ(RTQDoc::OpenFile(&gateFile, &gate), 0);
    XFile gateCopy(dir.File("Gate").c_str());
    ASSERT_EQ(gate.SaveFileAs(&gateCopy), 0);
    StartServer();

    // Every client is due exactly five updates: two maps added, one renamed, two removed. Quitting
    // only after the fifth keeps the connection open until the last map is closed.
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
    // All three lists must have been answered before a map changes. A map opened earlier would
    // appear in a client's first list instead of as an update, and the client would wait for a
    // fifth update that never comes.
    ASSERT_TRUE(PollUntil(ann, "KR id=2 response=200")) << ann.Output();
    ASSERT_TRUE(PollUntil(carl, "KR id=2 response=200")) << carl.Output();
    ASSERT_TRUE(PollUntil(old, "KR id=4 response=200")) << old.Output();

    RTQDoc made, shared;
    // The new map has no entry for carl, so at this point only ann, as an administrator, hears of
    // it.
    ASSERT_EQ(RTQDoc::NewFile(&made), 0);
    XFile file(sharedPath.c_str());
    ASSERT_EQ(RTQDoc::OpenFile(&file, &shared), 0);
    // The quotes here and the ampersand in R&D have a meaning in markup; the clients must still
    // print both names unchanged.
    ASSERT_EQ(shared.RenameFile("Lab \"2\""_p), 0);
    // The made map's remote list about to let carl in: only carl hears.
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    // The dispatcher is given the coming list while the map's own list still lacks carl. The same
    // entry then goes into the map's own list, as carl is expected to hear of this map's closing
    // too.
    gTarnDispatcher->TarnAccessListChanged(made, list);
    made.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    list->Dispose();
    // The ids are taken while the maps are still open, for the comparisons made after they are
    // closed.
    std::string m = Id(made), s = Id(shared);
    ASSERT_EQ(shared.CloseFile(), 0);
    ASSERT_EQ(made.CloseFile(), 0);
    for (tqtest::PeerProcess* client : {&ann, &carl, &old}) ASSERT_TRUE(PollUntil(*client, "[closed]")) << client->Output();

    std::vector<std::string> a = tqtest::SplitLines(ann.Output()), c = tqtest::SplitLines(carl.Output()),
                             o = tqtest::SplitLines(old.Output());
    // Nine lines: two from the log-in, the list at index 2, the five updates at 3 to 7 and
    // "[closed]" at 8.
    ASSERT_EQ(a.size(), 9u) << ann.Output();
    const std::string g = Id(gate);
    EXPECT_EQ(a[2], "KR id=2 response=200|[maplist user=ann|[map name=Gate id=" + g + "|]]");
    EXPECT_EQ(a[3], "KU_addmap name=" + m + " user=ann|Untitled");
    EXPECT_EQ(a[4], "KU_addmap name=" + s + " user=ann|R&D");
    EXPECT_EQ(a[5], "KU_renamemap name=" + s + " user=ann|Lab \"2\"");
    EXPECT_EQ(a[6], "KU_removemap name=" + s + " user=ann|");
    EXPECT_EQ(a[7], "KU_removemap name=" + m + " user=ann|");
    // The same five updates as ann's in another order: the made map comes third, when the access
    // list changes, and not first, when it was created.
    const std::vector<std::string> carls = {"KU_addmap name=" + s + " user=carl|R&D",
                                            "KU_renamemap name=" + s + " user=carl|Lab \"2\"",
                                            "KU_addmap name=" + m + " user=carl|Untitled",
                                            "KU_removemap name=" + s + " user=carl|",
                                            "KU_removemap name=" + m + " user=carl|"};
    ASSERT_EQ(c.size(), 9u) << carl.Output();
    EXPECT_EQ(c[2], "KR id=2 response=200|[maplist user=carl|[map name=Gate id=" + g + "|]]");
    EXPECT_EQ(std::vector<std::string>(c.begin() + 3, c.end() - 1), carls);
    // Two lines more than carl's nine, for the refused first request and the reply to the version
    // message at index 3.
    ASSERT_EQ(o.size(), 11u) << old.Output();
    EXPECT_EQ(o[2], "KR id=2 response=405|Not logged in as \"\".");
    EXPECT_EQ(o[4], "KR id=4 response=200|[maplist user=|[map name=Gate id=" + g + "|]]");
    // The old client's list came under an empty name, yet its updates carry user=carl, the user it
    // logged in as.
    EXPECT_EQ(std::vector<std::string>(o.begin() + 5, o.end() - 1), carls);
}

TEST_F(DaemonRemoteMapListTest, ResponsibilitiesListEveryDeviceAnIconShowsForEachRecipientNamed) {
    StartWithAnn();
    CNotifyUserList* recipients = GetNotifyUserList();
    ASSERT_NE(recipients, nullptr);
    CUser* ops = recipients->NewUser("Ops"_p);
    recipients->AddUser(ops);
    CUser* idle = recipients->NewUser("Idle"_p);
    // Idle gets no filter on any device, so its rows show what a recipient without settings looks
    // like.
    recipients->AddUser(idle);

    // Two maps: three devices with icons, one without (no client can name it).
    RTQDoc first, second;
    ASSERT_EQ(RTQDoc::NewFile(&first), 0);
    ASSERT_EQ(RTQDoc::NewFile(&second), 0);
    auto add = [](RTQDoc doc, const char* address, bool icon) -> std::pair<CRouter*, std::string> {
        SKNodeAddr at;
        SInt16 error = 0;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
        // must return a pair.
        EXPECT_TRUE(at->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        // The map view would give every new device an icon: it is held off
        // while the device is made, and the icon added by hand.
        auto* view = static_cast<CInternetPane*>(doc.GetMainGraph());
        view->SetIgnoreChanges(TRUE);
        CRouter* device = doc.GetInternet()->AddRouter(RProbeTypeID("com.quillbay.ping"_p), at, nullptr, 0);
        view->SetIgnoreChanges(FALSE);
        if (!icon) return {device, ""};
        CVertexPane* vertex = view->AddRouter(device, FALSE);
        char id[16];
        snprintf(id, sizeof id, "v%x", vertex->GetObjectID());
        return {device, id};
    };
    auto [d1, v1] = add(first, "10.0.0.1", true);
    auto [d2, v2] = add(first, "10.0.0.2", true);
    auto [d3, v3] = add(second, "10.0.0.3", true);
    auto [d4, none] = add(second, "10.0.0.4", false);
    // The numbers after the flags are the repeat, the delay and the count, in that order: 5, 30, 3
    // is reported as delay=30 repeat=5 count=3.
    RUserFilter downAlarmTrap{0x1 | 0x4 | 0x100, 5, 30, 3};
    d1->GetUserList()->SetUserFilter(ops->GetID(), downAlarmTrap);
    // Four bits are set but the reply shows three flags as true: up, warn and okay. The count
    // 0xFFFF must come back as 65535, not as a negative number.
    RUserFilter upWarnOkay{0x2 | 0x8 | 0x10 | 0x20, 0, 0, 0xFFFF};
    d3->GetUserList()->SetUserFilter(ops->GetID(), upWarnOkay);
    // The device without an icon gets a filter too, so its absence from the reply is due to the
    // missing icon and not to missing settings.
    d4->GetUserList()->SetUserFilter(ops->GetID(), upWarnOkay);
    StartServer();

    const std::string o = std::to_string(ops->GetID()), i = std::to_string(idle->GetID());
    // One send carries three messages. The first asks before the settings are open and is refused;
    // the last asks again afterwards, with a capital in the property name. Its value holds the two
    // real ids among spaces, an unknown id, a word and an empty entry, and only the real ones may
    // produce a list.
    tqtest::PeerProcess ann(Client({"login:1:ann:pw", "send:<KC_getproperty id='2' name='responsibilities' value='" + o +
                                                          "'/><KC_openserversettings id='3'/>"
                                                          "<KC_getproperty id='4' name='Responsibilities' value=' " +
                                                          o + " ,999999,x,, " + i + "'/>",
                                    "recv:3", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();
    std::vector<std::string> lines = tqtest::SplitLines(ann.Output());
    ASSERT_EQ(lines.size(), 6u) << ann.Output();
    EXPECT_EQ(lines[2], "KR id=2 response=407|Server settings not open.");
    EXPECT_EQ(lines[3], "KR id=3 response=200|");
    const std::string g1 = Id(first), g2 = Id(second);
    auto row = [](const std::string& v, const std::string& g, const std::string& flags, const std::string& rest) {
        return "[notify id=" + v + " graphid=" + g + " " + flags + " " + rest + "|]";
    };
    const std::string noFlags = "down=false up=false alarm=false warn=false okay=false trap=false",
                      noTimes = "delay=0 repeat=0 count=0";
    // One list per recipient in the order asked for, and in each a row for every device with an
    // icon, map by map. A device without settings for the recipient is still listed, with all
    // flags false and all numbers 0.
    EXPECT_EQ(lines[4],
              "KR id=4 response=200|[notifylist target=" + o + "|" +
                  row(v1, g1, "down=true up=false alarm=true warn=false okay=false trap=true",
                      "delay=30 repeat=5 count=3") +
                  row(v2, g1, noFlags, noTimes) +
                  row(v3, g2, "down=false up=true alarm=false warn=true okay=true trap=false",
                      "delay=0 repeat=0 count=65535") +
                  "][notifylist target=" + i + "|" + row(v1, g1, noFlags, noTimes) + row(v2, g1, noFlags, noTimes) +
                  row(v3, g2, noFlags, noTimes) + "]");
    ASSERT_EQ(second.CloseFile(), 0);
    ASSERT_EQ(first.CloseFile(), 0);
}

}  // namespace
