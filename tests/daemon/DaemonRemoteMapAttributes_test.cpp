// The attributes of an open map as the edit lock's holder reads and writes
// them, and maps made and killed by remote clients, against the Python
// client of the protocol.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CDeviceUserList.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStreamAccessList.h"
#include "CTCPProbeInfo.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenMap.h"
#include "CUser.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RTQDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/DaemonFixture.h"

namespace {

// Drives a running daemon with scripted protocol clients and checks both the replies they print
// and the map objects inside the daemon. The fixture supplies accounts, notification recipients
// and the hexadecimal ids by which the protocol names vertices and graphs. Map and users are
// prepared first, then the server starts, then the clients run, and state is compared once they
// have closed. One case sends a single numbered series of reads and writes under the edit lock.
// The other interleaves three clients around the making and killing of an unsaved map, so there
// the order of waits matters.
class DaemonRemoteMapAttributesTest : public tqtest::DaemonRemoteTest {
protected:
    // ann is an administrator, bob may write the maps that let him.
    static void AddUsers() {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("ann"_p, "pw"_p);
        // A group id of 0 means there is no such group yet, so the group is made once and an
        // existing one is reused.
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("ann"_p, "Administrators"_p);
        users->AddUser("bob"_p, "pw"_p);
    }
    // The returned id is what the notify records carry in decimal and what GetUserFilter is asked
    // for later.
    static UInt32 AddRecipient(const unsigned char* name) {
        CNotifyUserList* recipients = GetNotifyUserList();
        CUser* user = recipients->NewUser(name);
        user->SetNotifyMethod(CUser::kMethodSound);
        recipients->AddUser(user);
        return user->GetID();
    }
    // Ids are written in hexadecimal after a one-letter prefix, so object 26 becomes "v1a". A
    // 32-bit id needs at most eight digits, which leaves room in the 16 bytes for a short prefix
    // and the final zero.
    static std::string ID(const char* prefix, UInt32 id) {
        char text[16];
        snprintf(text, sizeof text, "%s%x", prefix, id);
        return text;
    }
    static std::string Vertex(RTQDoc doc, CRouter* device) {
        return ID("v", static_cast<CInternetPane*>(doc.GetMainGraph())->LookupRouter(device)->GetObjectID());
    }
    // The device a vertex shows now (a probe type change replaces it).
    static CRouter* DeviceOf(RTQDoc doc, const std::string& vertex) {
        // The lookup goes by vertex id each time instead of keeping a pointer, because a pointer
        // taken before a probe type change would name the replaced device.
        return doc.FindRouterPtrInstance(tqtest::MakeP(vertex).data());
    }
    // The client's lines after its log-in's two.
    // The client's replies: the map's updates of its devices' labels (which
    // show their DNS names, and follow a name set here) are no replies.
    static std::vector<std::string> Replies(const tqtest::PeerProcess& client) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        std::vector<std::string> out;
        // Starting at min(2, size) keeps the loop in range when the client printed fewer than two
        // lines. A find backwards from position 0 can match only at the start of the line, so a
        // reply that merely contains the word is kept.
        for (size_t n = std::min<size_t>(2, lines.size()); n < lines.size(); ++n)
            if (lines[n].rfind("KU_labelchange ", 0) != 0) out.push_back(lines[n]);
        return out;
    }
};

TEST_F(DaemonRemoteMapAttributesTest, TheLockHolderReadsAndWritesTheDevicesSettings) {
    Start();
    AddUsers();
    const UInt32 bell = AddRecipient("Bell"_p), horn = AddRecipient("Horn"_p);
    RTQDoc doc = NamedMap(dir.File("Attrs"));
    CRouter* devices[] = {AddDevice(doc, "127.0.0.1"), AddDevice(doc, "10.0.0.2"), AddDevice(doc, "10.0.0.3")};
    // The vertex ids are taken once and serve to the end. Step 8 replaces the device behind v1, so
    // from then on devices[0] must not be used, while v1 still finds the replacement.
    const std::string v1 = Vertex(doc, devices[0]), v2 = Vertex(doc, devices[1]), v3 = Vertex(doc, devices[2]);
    // Only the test's recipients subscribe.
    for (CDeviceUserList* list : {devices[0]->GetUserList(), devices[1]->GetUserList(), devices[2]->GetUserList(),
                                  doc.GetInternet()->GetDefaultUserList()}) {
        while (list->GetNumUsers() > 0) list->SetUserFilter(list->NthUserID(1), RUserFilter());
    }
    // Parameters a probe learns for itself are never shown.
    devices[1]->GetTCPProbeInfo()->SetTCPParam("_!TYPE4001"_p, "2"_p);
    // The ampersand has to survive the trip through XML: reply 7 must list this parameter, and no
    // other, as /a&b.
    devices[1]->GetTCPProbeInfo()->SetTCPParam("Path"_p, "/a&b"_p);
    // Markup characters and a carriage return are put in the label directly, since the protocol
    // refuses to write it as an attribute; step 23 reads it back.
    static_cast<CInternetPane*>(doc.GetMainGraph())->LookupRouter(devices[0])->SetLabelFormatString("<b>&\r^0"_p);
    StartServer();

    auto get = [](int id, const std::string& key, const std::string& targets) {
        return "send:<KC_getattribute id='" + std::to_string(id) + "' name='Attrs' key='" + key + "'>" + targets +
               "</KC_getattribute>";
    };
    // The value and content go into the XML as given, the value between single quotes. A caller
    // must therefore escape apostrophes, angle brackets and ampersands itself, as step 19 does.
    auto set = [](int id, const std::string& key, const std::string& value, const std::string& content) {
        return "send:<KC_setattribute id='" + std::to_string(id) + "' name='Attrs' key='" + key + "' value='" + value +
               "'>" + content + "</KC_setattribute>";
    };
    auto on = [](const std::string& targets) { return "<vertices>" + targets + "</vertices>"; };
    auto notify = [](UInt32 user, const std::string& flags) {
        return "<notify id='" + std::to_string(user) + "' " + flags + "/>";
    };
    const std::string probe = "<probedata id='com.quillbay.tcp.http' port='8080' community='pub'><parameters>"
                              "<param name='URL Path'>/x</param></parameters></probedata>";
    // The ids run without a gap from 2 to 32, and the reply lookup depends on that. A step added
    // here changes the recv count of 31, the expected size of 32 and the ids of the steps after
    // it.
    const std::vector<std::string> steps = {
        "login:1:ann:pw",
        "send:<KC_openmap id='2' name='Attrs'/>",
        get(3, "timeout", v1),
        "send:<KC_acquirelock id='4' name='Attrs'/>",
        set(5, "TimeOut", "7", on(v1 + ", " + v2)),
        get(6, "timeout", v1 + ", " + v2 + " ,vfffffff,"),
        get(7, "probedata", v2),
        set(8, "probedata", "", on(v1) + probe),
        get(9, "probedata", v1),
        set(10, "notifylist", "",
            on(v1 + "," + v2 + "," + v3) + "<notifylist>" +
                notify(bell, "down='true' up='true' alarm='' warn='' okay='' trap='' delay='60' repeat='5' count='3'") +
                notify(horn, "alarm='true' delay='' repeat='' count=''") + "</notifylist>"),
        set(11, "notifylist", "",
            on(v1) + "<notifylist>" + notify(bell, "down='' up='TRUE' alarm='true' delay='' repeat='9' count=''") +
                "</notifylist>"),
        set(12, "notifylist", "",
            on(v2) + "<notifylist>" + notify(bell, "down='false'") + notify(999, "down='true'") + "</notifylist>"),
        get(13, "notifylist", v1),
        set(14, "behavior", "", on(v3) + "<behaviorlist><behavior mapping='switch' displayunnumberedinterfaces='true' "
                                         "ignoreerrors='TRUE'/></behaviorlist>"),
        set(15, "behavior", "", on(v2) + "<behaviorlist><behavior mapping='bridge'/></behaviorlist>"),
        get(16, "behavior", v3),
        set(17, "address", "", on(v3) + "<addressdata resolve='Address' name='core.example' address='10.9.9.9'/>"),
        get(18, "address", v3),
        set(19, "community", "a&apos;b&lt;c&amp;", on(v2)),
        get(20, "community", v2),
        set(21, "comment", "", on(v2) + "<comment>x &lt;y&gt; &amp; 'z'</comment>"),
        get(22, "comment", v2),
        get(23, "labelformat", v1),
        get(24, "color", v1),
        set(25, "labelformat", "x", on(v1)),
        set(26, "comment", "", ""),
        set(27, "address", "", on(v3) + "<addressdata address='10.1.1.1.1'/>"),
        set(28, "mapspecificcolors", "TRUE", ""),
        get(29, "mapspecificcolors", ""),
        set(30, "defaultnotifylist", "", "<notifylist>" + notify(horn, "trap='true' delay='5'") + "</notifylist>"),
        get(31, "defaultnotifylist", ""),
        set(32, "address", "", on(v1) + "<addressdata resolve='never' name='' address='12/34'/>"),
        "recv:31",
        "send:<KC_quit/>",
        "rest"};
    tqtest::PeerProcess ann(Client(steps));
    // The checks below run after the last step, so a device is seen with the sum of all edits, not
    // as it was right after one of them.
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();
    std::vector<std::string> got = Replies(ann);
    // 31 replies, for ids 2 to 32, and the closing line make 32.
    ASSERT_EQ(got.size(), 32u) << ann.Output();
    // The open command has id 2 and its reply is at index 0, so reply(13) is got[11].
    auto reply = [&](int id) { return got[size_t(id - 2)]; };
    const std::string ok = "response=200|";
    auto okay = [&](int id) { return "KR id=" + std::to_string(id) + " " + ok; };

    // Without the lock even reading is refused.
    EXPECT_EQ(reply(3), "KR id=3 response=401|Map 'Attrs' is not locked.");
    EXPECT_EQ(reply(4), okay(4));
    // Targets come back as sent, without white space; one naming nothing
    // adds nothing.
    EXPECT_EQ(reply(5), okay(5));
    // The value was written under the key TimeOut and is read under timeout: the case of a key
    // does not matter.
    EXPECT_EQ(reply(6), okay(6) + "[value target=" + v1 + "|7][value target=" + v2 + "|7]");
    EXPECT_EQ(reply(7), okay(7) + "[probedata target=" + v2 +
                            " id=com.quillbay.ping port=0 community=public|[parameters|[param name=Path|/a&b]]]");
    // A ping device turned into a web probe: the device is replaced and
    // takes the port, community and parameters.
    EXPECT_EQ(reply(8), okay(8));
    // Pieces are searched for instead of the whole line, which leaves room for other parameters
    // the web probe may list.
    EXPECT_NE(reply(9).find("[probedata target=" + v1 + " id=com.quillbay.tcp.http port=8080 community=pub|"),
              std::string::npos)
        << reply(9);
    EXPECT_NE(reply(9).find("[param name=URL Path|/x]"), std::string::npos) << reply(9);
    CRouter* web = DeviceOf(doc, v1);
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->GetProbeTypeID().IsEqual("com.quillbay.tcp.http"_p));
    EXPECT_EQ(web->GetTCPPort(), 8080);
    EXPECT_EQ(web->GetTimeout(), 7) << "the replacement keeps the device's settings";

    // Two records on three devices: all three have both; then empty flags
    // keep, "TRUE" clears, exactly "true" sets. A record naming no
    // recipient refuses the whole list.
    EXPECT_EQ(reply(10), okay(10));
    EXPECT_EQ(reply(11), okay(11));
    // Bell's down='false' stands before the unknown 999 in the same list. It must not be applied
    // either, which the filter of v2 shows below: it still has the down event.
    EXPECT_EQ(reply(12), "KR id=12 response=406|Unknown notification recipient '999'.");
    for (const std::string& v : {v1, v2, v3}) {
        CDeviceUserList* list = DeviceOf(doc, v)->GetUserList();
        // The lists were emptied before the server started, so the two users are bell and horn.
        ASSERT_EQ(list->GetNumUsers(), 2) << v;
        RUserFilter filter;
        ASSERT_TRUE(list->GetUserFilter(horn, &filter));
        EXPECT_EQ(filter.itsEventFilter, CUserMessage::kEventAlarm);
        ASSERT_TRUE(list->GetUserFilter(bell, &filter));
        // Step 11 sent an empty delay and count for v1, so the 60 and 3 of step 10 stand on all
        // three devices.
        EXPECT_EQ(filter.itsDelay, 60u);
        EXPECT_EQ(filter.itsRepeatCount, 3u);
        if (v == v1) {
            // Step 10 gave bell down and up. In step 11 the empty down keeps, up='TRUE' clears and
            // alarm='true' sets, which leaves down and alarm; repeat='9' replaces the 5.
            EXPECT_EQ(filter.itsEventFilter, CUserMessage::kEventDown | CUserMessage::kEventAlarm);
            EXPECT_EQ(filter.itsRepeatInterval, 9u);
        } else {
            EXPECT_EQ(filter.itsEventFilter, CUserMessage::kEventDown | CUserMessage::kEventUp) << v;
            EXPECT_EQ(filter.itsRepeatInterval, 5u);
        }
    }
    const std::string off = " warn=false okay=false trap=false ";
    // Recipient ids are written signed, as in every reply.
    EXPECT_EQ(reply(13), okay(13) + "[notifylist target=" + v1 + "|[notify id=" + std::to_string(SInt32(bell)) +
                             " down=true up=false alarm=true" + off + "delay=60 repeat=9 count=3|][notify id=" +
                             std::to_string(SInt32(horn)) + " down=false up=false alarm=true" + off +
                             "delay=0 repeat=0 count=0|]]");

    // Behaviour: the mapping in any case, the flags exactly "true".
    EXPECT_EQ(reply(14), okay(14));
    EXPECT_EQ(reply(15), "KR id=15 response=406|Unknown mapping type 'bridge' sent.");
    EXPECT_EQ(DeviceOf(doc, v3)->GetFunction(), CRouter::kSwitch);
    // The refused mapping leaves v2 a router.
    EXPECT_EQ(DeviceOf(doc, v2)->GetFunction(), CRouter::kRouter);
    // The mapping sent as switch comes back as Switch. The ignoreerrors='TRUE' of step 14 reads
    // false, and so do the flags that were not sent.
    EXPECT_EQ(reply(16), okay(16) + "[behaviorlist target=" + v3 +
                             "|[behavior mapping=Switch displayunnumberedinterfaces=true ignoreappletalk=false "
                             "ignorediscards=false ignoreerrors=false|]]");

    // Address: the hint text matches exactly ("Address" is no hint: never);
    // the name string names the device, the address string addresses it.
    EXPECT_EQ(reply(17), okay(17));
    EXPECT_EQ(DeviceOf(doc, v3)->GetNameQueryHint(), kNameQueryNever);
    EXPECT_EQ(reply(18), okay(18) + "[addressdata target=" + v3 +
                             " resolve=never name=core.example address=10.9.9.9|]");

    // Texts the map holds come back escaped: the client reads what it wrote.
    EXPECT_EQ(reply(19), okay(19));
    EXPECT_EQ(reply(20), okay(20) + "[value target=" + v2 + "|a'b<c&]");
    EXPECT_EQ(reply(21), okay(21));
    EXPECT_EQ(reply(22), okay(22) + "[value target=" + v2 + "|x <y> & 'z']");
    // The target of a label format comes back with a comma behind it, unlike the other values, and
    // the carriage return of the label is printed as \n.
    EXPECT_EQ(reply(23), okay(23) + "[value target=" + v1 + ",|<b>&\\n^0]");

    // Unknown keys, the label format written as an attribute, and badly
    // formed data are refused.
    EXPECT_EQ(reply(24), "KR id=24 response=406|Unrecognized key.");
    EXPECT_EQ(reply(25), "KR id=25 response=406|Unrecognized key.");
    EXPECT_EQ(reply(26),
              "KR id=26 response=406|Badly formed comment XML. Did you forget the vertices tag or comment tag?");
    EXPECT_EQ(reply(27), "KR id=27 response=406|Can't parse address '10.1.1.1.1'.");
    Str255 address;
    DeviceOf(doc, v3)->GetAddressStr(address);
    // The address is still the one step 17 set, so the refused edit changed nothing.
    EXPECT_EQ(tqtest::P(address), "10.9.9.9");
    // Nor does a device take an address its probe cannot poll.
    EXPECT_EQ(reply(32), "KR id=32 response=406|Can't use address '12/34' for " + v1 + ".");
    DeviceOf(doc, v1)->GetAddressStr(address);
    // The replaced device took over the address of the ping device, and the refused 12/34 did not
    // touch it.
    EXPECT_EQ(tqtest::P(address), "127.0.0.1");

    // The map's own colours and its default subscriptions.
    EXPECT_EQ(reply(28), okay(28));
    // Step 28 sent TRUE and the map reads true, so this key accepts capitals where the notify and
    // behavior flags do not.
    EXPECT_EQ(reply(29), okay(29) + "true");
    EXPECT_TRUE(doc.GetMainGraph()->IsUsingColorDefinitions());
    EXPECT_EQ(reply(30), okay(30));
    // The default list belongs to the map and not to a vertex, so the reply names no target.
    EXPECT_EQ(reply(31), okay(31) + "[notifylist|[notify id=" + std::to_string(SInt32(horn)) +
                             " down=false up=false alarm=false warn=false okay=false trap=true delay=5 repeat=0 "
                             "count=0|]]");
    EXPECT_TRUE(doc.GetDirtyBit());
    ASSERT_EQ(doc.CloseFile(), 0);
}

TEST_F(DaemonRemoteMapAttributesTest, AnAdministratorMakesAMapHoldingItsLockAndKillsItUnsaved) {
    Start();
    AddUsers();
    RTQDoc kept = NamedMap(dir.File("Kept"));
    // Bob gets an entry on Kept, yet that does not let him make a map: creation asks for an
    // administrator.
    kept.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    const std::string k = ID("g", kept.GetUniqueGraphID());
    StartServer();
    // Commands only the test learns (the new map's id) come as files.
    auto later = [&](int n, const std::string& text) {
        const std::string path = dir.File("cmd" + std::to_string(n));
        std::ofstream(path + ".tmp") << text;
        // The text is written under another name and then renamed, so the client never reads half
        // a command. The temporary stream is closed at the end of its statement, before the
        // rename.
        ASSERT_EQ(rename((path + ".tmp").c_str(), path.c_str()), 0);
    };
    auto sendLater = [&](int n) { return "sendfile:" + dir.File("cmd" + std::to_string(n)); };

    tqtest::PeerProcess bob(Client({"login:1:bob:pw", "send:<KC_createmap id='2'/>", "recv:1", "send:<KC_quit/>",
                                    "rest"}));
    // Ann addresses the new map as untitled in step 3, before its id is known. The four commands
    // on Kept and g0 go out together; those that need the new id wait for files 1 and 2.
    tqtest::PeerProcess ann(Client(
        {"login:1:ann:pw", "send:<KC_createmap id='2'/>", "recv:1",
         "send:<KC_setattribute id='3' name='untitled' key='mapspecificcolors' value='true'/>", "recv:1",
         "send:<KC_openmap id='4' name='Kept'/><KC_killmap id='5' name='" + k + "' force='true'/>"
         "<KC_closemap id='6' name='Kept'/><KC_killmap id='7' name='g0'/>",
         "recv:4", sendLater(1), "recv:1", sendLater(2), "recv:2", "send:<KC_quit/>", "rest"}));
    // Reply 3 shows that the map exists and that ann's connection holds its lock, so the id can be
    // looked up and the second connection started.
    ASSERT_TRUE(PollUntil(ann, "KR id=3")) << ann.Output();
    RTQDoc made("Untitled"_p);
    ASSERT_TRUE(made.Exists());
    const std::string g = ID("g", made.GetUniqueGraphID());
    // A second connection of the same administrator has the new map open
    // and does not hold its lock.
    tqtest::PeerProcess other(Client({"login:1:ann:pw", "send:<KC_openmap id='2' name='" + g + "'/>", "recv:1",
                                      "send:<KC_setattribute id='3' name='" + g +
                                          "' key='mapspecificcolors' value='false'/>",
                                      "recv:1", sendLater(3), "recv:1", "send:<KC_quit/>", "rest"}));
    // Once its edit has been answered, the second connection surely has the map open, which the
    // refusal of kill 8 depends on.
    ASSERT_TRUE(PollUntil(other, "KR id=3")) << other.Output();
    later(1, "<KC_killmap id='8' name='" + g + "'/>");
    // The second connection may close the map only after this reply. If it closed earlier, kill 8
    // could succeed and the later ids would find no map.
    ASSERT_TRUE(PollUntil(ann, "KR id=8")) << ann.Output();
    later(3, "<KC_closemap id='4' name='" + g + "'/>");
    ASSERT_TRUE(PollUntil(other, "[closed]")) << other.Output();
    // Both kills go in one file, sent after the other connection is gone: the first removes the
    // map, the second must no longer find it.
    later(2, "<KC_killmap id='9' name='" + g + "'/><KC_killmap id='10' name='" + g + "'/>");
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();

    EXPECT_EQ(Replies(bob), (std::vector<std::string>{
                                "KR id=2 response=401|You must be an administrator to create a new map.", "[closed]"}));
    std::vector<std::string> a = Replies(ann);
    // Nine replies, for ids 2 to 10, and the closing line.
    ASSERT_EQ(a.size(), 10u) << ann.Output();
    EXPECT_EQ(a[0].rfind("KR id=2 response=200|[graph id=" + g + " ", 0), 0u) << a[0];
    EXPECT_NE(a[0].find(" title=Untitled|"), std::string::npos) << a[0];
    EXPECT_EQ(a[1], "KR id=3 response=200|") << "the creator holds the lock";
    EXPECT_EQ(a[2].rfind("KR id=4 response=200|", 0), 0u);
    // A map with a file is not killed, and stays open.
    EXPECT_EQ(a[3], "KR id=5 response=406|Map '" + k + "' cannot be killed because it owns a file.");
    // The close succeeds after the forced kill was refused: force='true' does not override the
    // file, and ann still had the map open.
    EXPECT_EQ(a[4], "KR id=6 response=200|");
    EXPECT_EQ(a[5], "KR id=7 response=404|Map 'g0' not found.");
    EXPECT_EQ(a[6], "KR id=8 response=406|Map '" + g + "' cannot be killed because other users have the map open.");
    EXPECT_EQ(a[7], "KR id=9 response=200|");
    EXPECT_EQ(a[8], "KR id=10 response=404|Map '" + g + "' not found.");
    // Opening the map describes it in the same words as making it did, so the text of ann's first
    // reply is reused. The lock belongs to a connection, not to a user: ann is refused on her
    // second connection because of the lock held by her first.
    EXPECT_EQ(Replies(other), (std::vector<std::string>{
                                  "KR id=2 response=200|" + a[0].substr(std::string("KR id=2 response=200|").size()),
                                  "KR id=3 response=401|Map 'Untitled' already locked by ann.",
                                  "KR id=4 response=200|", "[closed]"}));
    // The unsaved map is gone; the saved one stays.
    EXPECT_FALSE(RTQDoc("Untitled"_p).Exists());
    EXPECT_TRUE(kept.Exists());
    ASSERT_EQ(kept.CloseFile(), 0);
}

}  // namespace
