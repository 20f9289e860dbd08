// Maps the daemon's remote clients open, against the Python client of the
// protocol: the whole map in the reply, plain and compressed, the names a
// map answers to, closing, and what clients that have a map open hear as
// it changes.
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CDemoRouter.h"
#include "CDeviceUserList.h"
#include "CEdge.h"
#include "CGraphEditTask.h"
#include "CGraphPaneUtil.h"
#include "CInterPaneUtil.h"
#include "CLink.h"
#include "CLinkEdge.h"
#include "CListOfLinks.h"
#include "CMapStatusRouter.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "RPercent.h"
#include "CMapMaker.h"
#include "FakeTicks.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CInternetPane.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenFileList.h"
#include "CTarnServer.h"
#include "CTarnOpenMap.h"
#include "CTarnUpdate.h"
#include "CUser.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "RTQDoc.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMapChangeCodes.h"
#include "UString.h"
#include "support/DaemonFixture.h"

namespace {

// What a connection of protocol 0.4 and one of 0.5 would write for each
// update the open map broadcasts.
class UpdateRecorder : public CCollaborator {
public:
    // Each update is written out while the broadcast is still running, once for each protocol
    // version, so the recorder keeps text and holds no pointer to the update afterwards. One
    // broadcast adds one entry to each list.
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        // The cast below holds for this reason alone. Under another reason, info may point to
        // something else or to nothing.
        if (reason != CTarnConnection::kTarnUpdateChange) return;
        for (UInt32 version : {4u, 5u}) {
            // A fresh stream for each version keeps the two texts apart. The text is taken out
            // before the stream is disposed of.
            CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
            static_cast<CTarnUpdate*>(info)->Write(out, version, "127.0.0.1"_p);
            (version == 4 ? old : now).push_back(tqtest::TakeStreamText(out));
            out->Dispose();
        }
    }
    // Both lists grow in step, so the same index in each is the same update as 0.4 and as 0.5
    // clients would get it. Nothing empties them but the test, which clears both before each
    // change it checks.
    std::vector<std::string> old, now;
};

// The local user's map view as the edit lock sees it: it enters edit mode
// with the console's lock and leaves it when a remote administrator takes
// the lock away.
class FakeMapView : public CCollaborator {
public:
    // Must run before EnterEditMode, since the dispatcher finds the map by the id written here:
    // "g" and the map's unique id in hex, as the clients write it. Depending on the main graph is
    // what brings the view the news that its lock was taken.
    void Watch(RTQDoc doc) {
        UString::Printf(itsID, "g%lx", doc.GetUniqueGraphID());
        DependUpon(doc.GetMainGraph());
    }
    // Asks for the console's lock and takes the answer as the new editing state, so a refused
    // attempt also sets editing to FALSE. With force TRUE the lock is taken from a client that
    // holds it.
    Boolean EnterEditMode(Boolean force) {
        // Byte 0 is the length of the Pascal string, so zero empties the holder's name. Without it
        // a successful attempt could still show the holder left from an earlier refusal.
        itsHolder[0] = 0;
        editing = gTarnDispatcher->ConsoleAcquireLock(itsID, itsHolder, force);
        return editing;
    }
    // May be called when the console doesn't have the lock: the lock test does so while a client
    // holds it and expects the client to keep it.
    void LeaveEditMode() {
        gTarnDispatcher->ConsoleReleaseLock(itsID);
        editing = FALSE;
    }
    std::string Holder() const { return std::string(reinterpret_cast<const char*>(itsHolder) + 1, itsHolder[0]); }
    // The view gives nothing back here: by the time this message comes the lock is already someone
    // else's, so only the flag changes.
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (UInt32(reason) == UMapChangeCodes::kMapConsoleLockReleased) editing = FALSE;
    }
    // Public because the lock test reads it directly to see whether the message arrived, without a
    // call that would ask for the lock again.
    Boolean editing = FALSE;

private:
    // Filled by Watch and empty until then.
    Str255 itsID = {0};
    Str255 itsHolder = {0};
};

class DaemonRemoteOpenMapTest : public tqtest::DaemonRemoteTest {
protected:
    // Gives the log-in steps their administrator, ann with the password pw. A test that logs her
    // in needs this call before its client starts.
    void AddUsers() {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        users->AddUser("ann"_p, "pw"_p);
        // A group id of 0 means there is no such group yet. The check keeps a second group of the
        // same name from being added where the database already has one.
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        users->AddUserToGroup("ann"_p, "Administrators"_p);
    }
    // A recipient told by sound.
    static CUser* AddBell() {
        CNotifyUserList* recipients = GetNotifyUserList();
        // The null goes back to the caller, whose ASSERT_NE then ends the test before the
        // recipient is used.
        if (recipients == nullptr) return nullptr;
        CUser* bell = recipients->NewUser("Bell"_p);
        bell->SetNotifyMethod(CUser::kMethodSound);
        recipients->AddUser(bell);
        return bell;
    }
    // The recipient alone hears of the device, as the filter says.
    static void Subscribe(CRouter* device, CUser* recipient, const RUserFilter& filter) {
        // Silences everyone first and sets the recipient's filter last; the other way round the
        // loop would wipe out the filter just set. The filter's last three numbers come back in
        // the update's delay in the order second, first, third: 30, 5, 3 is heard as 5:30:3.
        CDeviceUserList* subscribers = device->GetUserList();
        // Subscribers are numbered from 1 to GetNumUsers inclusive.
        for (SInt32 n = 1; n <= subscribers->GetNumUsers(); n++) subscribers->SetNthUserFilter(n, 0);
        subscribers->SetUserFilter(recipient->GetID(), filter);
    }
    // The text with every map, vertex and edge id ("g1f", "v2", "e3a" after
    // a blank, "=" or ",") replaced by its order of first appearance.
    static std::string WithoutIDs(const std::string& text) {
        // Makes two runs comparable, since a reloaded map gives its objects new ids. Numbers are
        // shared by all kinds of id and start at 0: " id=g1f start=v2 end=v2" becomes " id=g#0
        // start=v#1 end=v#1", so which element refers to which is still checked.
        std::map<std::string, size_t> seen;
        std::string out;
        for (size_t i = 0; i < text.size();) {
            // The test for i > 0 comes before the look at the preceding character, so an id at the
            // very start of the text is left as it is.
            const bool starts = (text[i] == 'g' || text[i] == 'v' || text[i] == 'e') && i > 0 &&
                                (text[i - 1] == ' ' || text[i - 1] == '=' || text[i - 1] == ',');
            // Runs over the hex digits after the letter and stops at the first character that is
            // not one. The cast keeps a negative char away from isxdigit, which is undefined for
            // it.
            size_t end = i + 1;
            while (starts && end < text.size() && isxdigit(static_cast<unsigned char>(text[end]))) end++;
            // Tells an id from a word that merely begins like one. In " edge" the run stops at
            // "ed", and the "g" after it is no delimiter, so the word is kept.
            const bool ends = end == text.size() || text[end] == ' ' || text[end] == ',' || text[end] == '|';
            // A letter without a single hex digit, as in " elems=5", is no id either. One
            // character is copied and the scan goes on from the next.
            if (!starts || end == i + 1 || !ends) {
                out += text[i++];
                continue;
            }
            // The letter is part of the key, so v2 and e2 are different ids and get different
            // numbers.
            const std::string id = text.substr(i, end - i);
            // The size is read before the insertion, so a new id gets the count of ids before it.
            // For an id already seen, emplace changes nothing and returns the entry with its first
            // number.
            out += text[i] + std::string("#") + std::to_string(seen.emplace(id, seen.size()).first->second);
            i = end;
        }
        return out;
    }
    // The text against a pattern in which "*" stands for any run of text.
    static bool Matches(const std::string& text, const std::string& pattern) {
        // Compares the part before the first "*" literally, then tries every possible length for
        // the star's run and matches the rest of the pattern by recursion. Without a star the two
        // must be equal, so a pattern is tied to both ends of the text.
        size_t star = pattern.find('*');
        if (star == std::string::npos) return text == pattern;
        // A text shorter than this prefix compares unequal and is refused here, so the loop below
        // starts inside the text or right at its end.
        if (text.compare(0, star, pattern, 0, star) != 0) return false;
        // Starts with an empty run and goes up to text.size() inclusive. That last step lets a "*"
        // at the end of the pattern swallow the whole remainder, even an empty one.
        for (size_t at = star; at <= text.size(); at++)
            if (Matches(text.substr(at), pattern.substr(star + 1))) return true;
        return false;
    }
    // Moves on by one character after a hit, so overlapping hits would count separately. The parts
    // asked for here, such as "[edge ", can't overlap themselves.
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    }
};

// The client prints nine lines: two for the log-in, the compressed map with two updates for what
// is hidden, then the replies to requests 3, 4 and 5, and "[closed]". The checks below go by these
// positions.
TEST_F(DaemonRemoteOpenMapTest, TheWholeMapGoesOutPlainOrCompressedAndAMapIsNamedByIdOrName) {
    Start();
    AddUsers();
    // Three devices in a row, the last one hidden with its edge.
    RTQDoc doc = NamedMap(dir.File("Core Map"));
    std::vector<CRouterPane*> panes;
    // The panes keep the order of the addresses, so panes[2] is the last device of the row.
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) panes.push_back(PaneOf(doc, AddDevice(doc, address)));
    CGraphPane* graph = doc.GetMainGraph();
    CEdge* shownEdge = graph->AddEdge(panes[0], panes[1]);
    CEdge* hiddenEdge = graph->AddEdge(panes[1], panes[2]);
    // The edge is not hidden by a call of its own: it goes with the vertex it ends on. The
    // assertion makes sure of this before the replies are judged by it.
    panes[2]->Hide();
    ASSERT_FALSE(hiddenEdge->IsVisible());
    // The second map has nothing hidden, which is the case where a compressed reply has no updates
    // after it.
    RTQDoc plain = NamedMap(dir.File("Flat"));
    AddDevice(plain, "10.0.1.1");
    // A map-status device watching this server: its URL names the server
    // as the client reaches it.
    ASSERT_NE(AddDevice(plain, "127.0.0.1", "com.quillbay.map.status"), nullptr);
    // The id in another case must differ from it: a random id may be all
    // digits, so its first hex digit is made a letter.
    graph->SetUniqueGraphID((graph->GetUniqueGraphID() & 0x0FFFFFFFu) | 0xA0000000u);
    // Taken after the map's id was changed above; read earlier, the requests would name an id the
    // map no longer has.
    const std::string id = ID("g", doc.GetUniqueGraphID()), flat = ID("g", plain.GetUniqueGraphID());
    // The loop starts at 1 to leave the "g" in lower case, so the two ids differ in their hex
    // digits alone: "ga1" becomes "gA1".
    std::string upper = id;
    for (size_t i = 1; i < upper.size(); i++) upper[i] = char(toupper(upper[i]));
    StartServer();

    // The requests also vary the spelling of the flag: "true", "TRUE" and no flag at all. Each
    // reply carries the id of its request, which ties the lines to the steps.
    tqtest::PeerProcess ann(Client({"login:1:ann:pw", "send:<KC_openmap id='2' name='" + id + "' compress='true'/>",
                                    "recv:3", "send:<KC_openmap id='3' name='core MAP'/>", "recv:1",
                                    "send:<KC_openmap id='4' name='" + flat + "' compress='TRUE'/>",
                                    "send:<KC_openmap id='5' name='" + upper + "'/>", "recv:2", "send:<KC_quit/>",
                                    "rest"}));
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();
    std::vector<std::string> lines = tqtest::SplitLines(ann.Output());
    // An exact count, so that an update too many or too few fails here and the indexes below can
    // be relied on.
    ASSERT_EQ(lines.size(), 9u) << ann.Output();
    const std::string v1 = ID("v", panes[0]->GetObjectID()), v3 = ID("v", panes[2]->GetObjectID());
    const std::string e1 = ID("e", shownEdge->GetObjectID()), e2 = ID("e", hiddenEdge->GetObjectID());

    // Compressed: the visible map, then the hidden vertex and its edge.
    const std::string& zipped = lines[2];
    // rfind with position 0 tests for a prefix. The five elements are three vertices and two
    // edges: the hidden ones are counted here although they come in the updates after the reply.
    EXPECT_EQ(zipped.rfind("KR id=2 response=200|[zip|[graph id=" + id + " elems=5 title=Core Map|", 0), 0u) << zipped;
    EXPECT_NE(zipped.find("[vertex id=" + v1), std::string::npos) << zipped;
    EXPECT_NE(zipped.find("[edge id=" + e1), std::string::npos) << zipped;
    // Whole ids only: the random map id may hold "e2" or "v3".
    EXPECT_EQ(zipped.find("id=" + v3 + " "), std::string::npos) << zipped;
    EXPECT_EQ(zipped.find("id=" + e2 + " "), std::string::npos) << zipped;
    // The vertex must come before the edge that ends on it, so the order of these two lines is
    // part of what is checked.
    EXPECT_EQ(lines[3].rfind("KU_addvertex name=" + id + "|[zip|[vertex id=" + v3, 0), 0u) << lines[3];
    EXPECT_EQ(Count(lines[3], "[vertex "), 1u) << lines[3];
    EXPECT_EQ(lines[4].rfind("KU_addedge name=" + id + "|[zip|[edge id=" + e2, 0), 0u) << lines[4];
    EXPECT_EQ(Count(lines[4], "[edge "), 1u) << lines[4];
    // Plain, by name in another case: everything, the hidden ones marked.
    const std::string& whole = lines[5];
    EXPECT_EQ(whole.rfind("KR id=3 response=200|[graph id=" + id + " elems=5 title=Core Map|", 0), 0u) << whole;
    EXPECT_NE(whole.find("[vertex id=" + v3), std::string::npos) << whole;
    EXPECT_NE(whole.find("[edge id=" + e2), std::string::npos) << whole;
    // One mark for the hidden vertex and one for its edge.
    EXPECT_EQ(Count(whole, "visible=false"), 2u) << whole;
    // Nothing hidden: the reply alone. The id in another case names nothing.
    EXPECT_EQ(lines[6].rfind("KR id=4 response=200|[zip|[graph id=" + flat, 0), 0u) << lines[6];
    // The address is the one the client connected to. A loopback name would mean nothing to a
    // client on another machine.
    EXPECT_NE(lines[6].find(" url=topowatcher://127.0.0.1:8181/"), std::string::npos) << lines[6];
    EXPECT_EQ(lines[6].find("LOCALHOST"), std::string::npos) << lines[6];
    EXPECT_EQ(lines[7], "KR id=5 response=404|Map '" + upper + "' not found.");
    ASSERT_EQ(plain.CloseFile(), 0);
    ASSERT_EQ(doc.CloseFile(), 0);
}

// The first client is alone on the map when it asks to close it and is asked about saving; the
// second closes it while the first still has it, and nothing is asked. The first never quits, so
// it is still there to hear the map itself close.
TEST_F(DaemonRemoteOpenMapTest, AnUnsavedMapStaysOpenForItsOnlyClientAndEditsWantTheLock) {
    Start();
    AddUsers();
    RTQDoc scratch;
    ASSERT_EQ(RTQDoc::NewFile(&scratch), 0);
    // The map has no file and is called Untitled, so the clients ask for it by id.
    const std::string id = ID("g", scratch.GetUniqueGraphID());
    StartServer();

    tqtest::PeerProcess ann(Client({"login:1:ann:pw", "send:<KC_openmap id='2' name='" + id + "'/>",
                                    "send:<KC_closemap id='3' name='" + id + "'/>",
                                    "send:<KE_translate name='" + id + "' dx='1' dy='1'>v1,</KE_translate>", "recv:3",
                                    "hold:1", "send:<KC_closemap id='4' name='Nowhere'/>", "rest"}));
    // The second client must not start earlier: with two clients on the map the first would not be
    // the only one, and its close would be answered without the question.
    ASSERT_TRUE(PollUntil(ann, "KR id=3")) << ann.Output();
    tqtest::PeerProcess bob(Client({"login:1:ann:pw", "send:<KC_openmap id='2' name='" + id + "'/>",
                                    "send:<KC_closemap id='3' name='" + id + "'/>", "recv:2", "send:<KC_quit/>",
                                    "rest"}));
    // The second client has to be finished before CloseFile, or its close could meet a map that is
    // already gone.
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();
    ASSERT_TRUE(PollUntil(ann, "KR id=4")) << ann.Output();
    ASSERT_EQ(scratch.CloseFile(), 0);
    ASSERT_TRUE(PollUntil(ann, "KU_closemap")) << ann.Output();

    std::vector<std::string> a = tqtest::SplitLines(ann.Output());
    // At least seven lines, not exactly seven: the output is read as soon as the map's close is
    // heard, and the end of the connection may or may not have been printed by then.
    ASSERT_GE(a.size(), 7u) << ann.Output();
    EXPECT_EQ(a[3], "KR id=3 response=307|Save changes to 'Untitled' before closing?") << ann.Output();
    // The edit carries no id of its own, so its refusal comes back under id 0. Being an
    // administrator doesn't replace holding the lock.
    EXPECT_EQ(a[4], "KR id=0 response=401|Map 'Untitled' is not locked.");
    // Closing a map that isn't open counts as done: the response is 200, with a text that says so.
    EXPECT_EQ(a[5], "KR id=4 response=200|Map 'Nowhere' not open.");
    EXPECT_EQ(a[6], "KU_closemap name=" + id + "|");
    std::vector<std::string> b = tqtest::SplitLines(bob.Output());
    ASSERT_EQ(b.size(), 5u) << bob.Output();
    // Success with no text, because the first client keeps the unsaved map open and nothing would
    // be lost.
    EXPECT_EQ(b[3], "KR id=3 response=200|");
}

// Works without server or client: an open map is made directly on the document and the recorder
// listens to it. The rows run in order on one map and build on each other through selection,
// shapes, links, reference point and acknowledgements, so moving or removing a row can break later
// ones.
TEST_F(DaemonRemoteOpenMapTest, EachChangeOfTheMapReachesTheClientsAsItsUpdate) {
    Start();
    CUser* bell = AddBell();
    ASSERT_NE(bell, nullptr);
    RTQDoc doc = NamedMap(dir.File("Table"));
    std::vector<CRouter*> devices;
    std::vector<CRouterPane*> panes;
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        // devices and panes share their indexes: panes[n] shows devices[n].
        devices.push_back(AddDevice(doc, address));
        panes.push_back(PaneOf(doc, devices.back()));
    }
    auto* watcher = dynamic_cast<CMapStatusRouter*>(AddDevice(doc, "127.0.0.1", "com.quillbay.map.status"));
    ASSERT_NE(watcher, nullptr);
    // Down, then a trap: a sound and its rules for each.
    Subscribe(devices[0], bell, RUserFilter{0x1 | 0x100, 30, 5, 3});
    auto* graph = static_cast<CInterPaneUtil*>(doc.GetMainGraph());
    // The one vertex here that stands for no device. Rows that treat devices differently, such as
    // hiding and acknowledging, use it for contrast.
    CVertexPane* note = graph->AddGenericVertex();
    // Joins the second and third device. Later rows hide it, show it, put it in shadow and move
    // one of its ends, all through this pointer.
    CEdge* wire = graph->AddEdge(panes[1], panes[2]);
    // Made after the first devices, the note and the wire, so none of these is heard as an
    // addition.
    CTarnOpenMap* map = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, doc);
    UpdateRecorder* recorder = New<UpdateRecorder>(&UpdateRecorder::ICollaborator);
    recorder->DependUpon(map);

    const std::string g = ID("g", doc.GetUniqueGraphID());
    const std::string v1 = ID("v", panes[0]->GetObjectID()), v2 = ID("v", panes[1]->GetObjectID()),
                      v3 = ID("v", panes[2]->GetObjectID()), vn = ID("v", note->GetObjectID()),
                      vs = ID("v", PaneOf(doc, watcher)->GetObjectID()), ew = ID("e", wire->GetObjectID());
    // Ids of what a row makes, for the rows after it: "{name}" in an
    // expected update stands for late[name]; "*" matches any text.
    std::map<std::string, std::string> late;
    // Replaces the selection. It lasts beyond the row that sets it, and some rows, such as those
    // for label fonts, sizes and styles, work on what an earlier row selected.
    auto select = [&](std::vector<CVertexPane*> chosen) {
        graph->EmptySelection();
        for (CVertexPane* v : chosen) graph->SelectVertex(v, TRUE);
    };
    // The task has to be made before the colour changes, since Undo brings back what the task
    // found when it was set up.
    auto colorTask = [&]() {
        select({panes[0]});
        return New<CVertexColorTask>([&](CVertexColorTask* t) { t->IVertexTask(3, graph, FALSE); });
    };
    // A label style undone on v1 (v2 recorded too, and unchanged).
    auto styleUndo = [&](SInt16 name, const std::function<void(CVertexPane*)>& change) {
        // Two vertices are recorded but one is changed, so an update that also lists v2 would show
        // that unchanged vertices are not left out.
        select({panes[0], panes[1]});
        auto* task = New<CVertexStyleTask>([&](CVertexStyleTask* t) { t->IVertexTask(name, graph, FALSE); });
        change(panes[0]);
        task->Undo();
        task->Dispose();
    };
    CNetworkID* lan = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000100, 0, 0xFFFFFF00);
    // These four are null until a row creates what they point to; the rows after that one use
    // them.
    CLink* link = nullptr;
    CLinkEdge* linkEdge = nullptr;
    CNetwork* net = nullptr;
    CEdge* leaf = nullptr;
    // The expected texts are built together with the table, before the first row runs. That is why
    // an id made by a row can't be written into them directly and appears as a name in braces.
    struct Row {
        // Printed with the updates received when the row fails.
        const char* what;
        std::function<void()> change;
        // One entry for each update, in the order of arrival. An empty list means that the change
        // must be silent.
        std::vector<std::string> now;
        // Empty: as for 0.5.
        std::vector<std::string> old = {};
    } rows[] = {
        {"the selection moved",
         [&] {
             // The two numbers of MoveSelection come back as dx and dy, with the signs unchanged.
             select({panes[0], panes[1], panes[2]});
             graph->MoveSelection(5, -2);
         },
         {"<KU_translate name='" + g + "' dx='5' dy='-2'>" + v1 + "," + v2 + "," + v3 + ",</KU_translate>"}},
        {"a layout made a rectangle a wire: from the default wire on the old centre",
         [&] {
             // The task is set up while v2 still has its old shape, then handed over as the
             // change's info. The broadcast is made by hand because the task is neither performed
             // nor undone here.
             select({panes[1]});
             auto* task = New<CVertexLayoutTask>([&](CVertexLayoutTask* t) { t->IVertexTask(9, graph, FALSE); });
             panes[1]->SetShape(CVertexPane::kShapeWireFalling);
             graph->BroadcastTarnChange(SInt32(0x12340012), task);
             task->Dispose();
         },
         {"<KU_shapechange name='" + g + "' shape='wire'>" + v2 + ",</KU_shapechange>",
          "<KU_wireresize name='" + g + "' dsx='-2' dsy='-2' dex='2' dey='2'>" + v2 + ",</KU_wireresize>"}},
        {"everything hidden: never a device",
         [&] {
             // The info is a pointer to a local variable, so the change has to be handled before
             // the broadcast returns. With the value 0 it covers the whole map, not just the
             // selection.
             SInt32 selectionOnly = 0;
             graph->BroadcastTarnChange(SInt32(0x12340019), &selectionOnly);
         },
         {"<KU_hidevertex name='" + g + "'>" + vn + ",</KU_hidevertex>"}},
        {"a colour undone to the colour it has: nothing",
         [&] {
             // The task is undone with no change in between, so the colour recorded and the colour
             // present are the same.
             CVertexColorTask* task = colorTask();
             task->Undo();
             task->Dispose();
         },
         {}},
        {"a colour undone to another",
         [&] {
             // Undoing takes the colour from 2 back to the one recorded before, and the update
             // names the colour restored, not the one undone.
             CVertexColorTask* task = colorTask();
             panes[0]->SetColor(2);
             task->Undo();
             task->Dispose();
         },
         {"<KU_colorchange name='" + g + "' color='black'>" + v1 + ",</KU_colorchange>"}},
        {"a device went down: its sound and rules to 0.5 clients only",
         [&] { devices[0]->TimerExpired(); },
         {"<KU_statuschange name='" + g + "' status='down' sound='s" + ID("", bell->GetID()) + "' delay='5:30:3'>" +
          v1 + ",</KU_statuschange>"},
         {"<KU_statuschange name='" + g + "' status='down'>" + v1 + ",</KU_statuschange>"}},
        {"a trap", [&] { panes[0]->RouterTrapReceived(); },
         {"<KU_notify name='" + g + "' sound='s" + ID("", bell->GetID()) + "' delay='0:0:0:trap'>" + v1 +
          ",</KU_notify>"}},
        {"labels shown that show already: nothing",
         [&] {
             select({panes[0]});
             graph->BroadcastTarnChange(SInt32(0x1234001D), nullptr);
         },
         {}},
        {"an edge drawn and removed",
         [&] {
             // The edge's id is noted between the two calls, since the edge can't be asked for it
             // once it has been removed.
             CEdge* spare = graph->AddEdge(panes[0], note);
             late["spare"] = ID("e", spare->GetObjectID());
             graph->RemoveEdge(spare);
         },
         {"<KU_addedge name='" + g + "'><edge id='{spare}'*</edge></KU_addedge>",
          "<KU_removeedge name='" + g + "'>{spare},</KU_removeedge>"}},
        {"the reference point set",
         [&] {
             // Makes v2 the reference point. It stays so until a later row moves it, and the
             // shadow rows depend on it.
             select({panes[1]});
             graph->DoSetReferencePoint();
         },
         {"<KU_addreference name='" + g + "'>" + v2 + ",</KU_addreference>"}},
        {"the polling interval changed", [&] { graph->PollIntervalChanged(); },
         {"<KU_pollintervalchange name='" + g + "' seconds='30'/>"}},
        {"the selection acknowledged: the devices not OK and not acknowledged, the message escaped",
         [&] {
             // The note is selected as well but is no device, so it doesn't appear in the update.
             // The acknowledgement of v2 remains until the row that removes it.
             select({panes[1], note});
             graph->AcknowledgeSelected("ok <now>"_p);
         },
         {"<KU_acknowledge name='" + g + "'><msg>ok &lt;now&gt;</msg><vertices>" + v2 +
          ",</vertices></KU_acknowledge>"}},
        {"a label with markup", [&] { note->SetLabelHandle("a'<&b", 5), graph->BroadcastTarnChange(SInt32(0xDFEF0002), note); },
         {"<KU_labelchange name='" + g + "' target='" + vn + "'>a&apos;&lt;&amp;b</KU_labelchange>"}},
        {"the colour table applied", [&] { graph->ApplyBackgroundColor(); },
         {"<KU_colortablechange name='" + g + "'>*</KU_colortablechange>"}},
        {"a network and its link joined the map",
         [&] {
             // One call adds two elements, the network's vertex and the edge from the device to
             // it. The vertex is expected first, because the edge ends on it.
             link = doc.GetInternet()->CreateLink(devices[0], lan, 4);
             ASSERT_NE(link, nullptr);
             net = link->GetNetwork();
             linkEdge = dynamic_cast<CLinkEdge*>(graph->FindLinkEdge(link));
             ASSERT_NE(linkEdge, nullptr);
             // Both ids are looked up through the link just made and serve as {net} and {link} in
             // most of the rows about links.
             late["net"] = ID("v", graph->LookupNetwork(net)->GetObjectID());
             late["link"] = ID("e", linkEdge->GetObjectID());
         },
         {"<KU_addvertex name='" + g + "'><vertex id='{net}'*</vertex></KU_addvertex>",
          "<KU_addedge name='" + g + "'><edge id='{link}'*</edge></KU_addedge>"}},
        {"a link's line", [&] {
             SInt16 warn, alarm;
             linkEdge->UpdateLinkType(6, 100000000, &warn, &alarm);
         },
         {"<KU_linechange name='" + g + "' width='*' style='*' dimmed='false'>{link},</KU_linechange>"}},
        {"a link's traffic: ants on the left and a circle at the start", [&] {
             // sysUpTime counts hundredths of a second, so 6000 is one minute. Over it 1200
             // packets are 20 a second, 120000 octets are 2000 a second or 100 to a packet, and
             // the 10 errors give the circle at the start something to show.
             LinkTrafficStats prev = {}, now = {};
             prev.sysUpTime = 100;
             now.sysUpTime = 100 + 6000;
             now.inUcastPkts = 60 * 20;
             now.inOctetsLo = 60 * 20 * 100;
             now.inErrors = 10;
             link->SetStatus(kLinkUp);
             link->SetPrevStats(prev);
             link->SetCurrStats(now);
             // Set once more after the current counters, so that the interval runs from prev to
             // now whatever SetCurrStats does to the previous ones.
             link->SetPrevStats(prev);
             linkEdge->LinkUpdate(link);
         },
         {"<KU_antschange name='" + g + "' left='less' start='circle'>{link},</KU_antschange>"}},
        {"a link down: its mark", [&] {
             // The edge takes the new status from the link, so the link is changed before its edge
             // is told to update.
             link->SetStatus(kLinkDown);
             linkEdge->LinkUpdate(link);
         },
         {"<KU_markchange name='" + g + "' type='x' color='down'>{link},</KU_markchange>"}},
        {"a link busy: its halo", [&] {
             // 95 of 100 is above the upper level, 90, which makes the halo that of an alarm. The
             // next row goes to 5, below the lower level of 50, and the halo disappears.
             linkEdge->UpdateLinkUtilization(RPercent(95, 100, 1, 1), 50, 90);
         },
         {"<KU_halochange name='" + g + "' color='alarm'>{link},</KU_halochange>"}},
        {"a link quiet and up again: no halo, no mark", [&] {
             // Both signs set by the rows before are taken back. The halo's update comes first
             // because its call does.
             linkEdge->UpdateLinkUtilization(RPercent(5, 100, 1, 1), 50, 90);
             link->SetStatus(kLinkUp);
             linkEdge->UpdateLinkStatus(link);
         },
         {"<KU_halochange name='" + g + "' color='none'>{link},</KU_halochange>",
          "<KU_markchange name='" + g + "' type='none' color='none'>{link},</KU_markchange>"}},
        {"a link aged out on its own: its edge removed",
         [&] {
             // The network is on the map already, so this second link brings an edge and no
             // vertex.
             CLink* old = doc.GetInternet()->CreateLink(devices[1], lan, 5);
             ASSERT_NE(old, nullptr);
             // Noted before the link goes, for RemoveOldLinks takes the edge with it.
             late["old"] = ID("e", graph->FindLinkEdge(old)->GetObjectID());
             // Marks the link as not seen since the last round, which makes it one of the old
             // links removed by the next call.
             old->SetAgeFlagUpdated(FALSE);
             devices[1]->GetLinks()->RemoveOldLinks(devices[1], TRUE);
         },
         {"<KU_addedge name='" + g + "'><edge id='{old}'*</edge></KU_addedge>",
          "<KU_removeedge name='" + g + "'>{old},</KU_removeedge>"}},
        {"a background image set",
         [&] {
             // The first image creates a background vertex. The next two rows change and remove
             // that same vertex, so its id is kept under {bg}.
             graph->SetBackgroundImage("floor.png");
             late["bg"] = ID("v", graph->NthBackgroundVertex(1)->GetObjectID());
         },
         {"<KU_addvertex name='" + g + "'><vertex id='{bg}' kind='background'><icon *</vertex></KU_addvertex>"}},
        {"the background image replaced", [&] { graph->SetBackgroundImage("roof.png"); },
         {"<KU_shapechange name='" + g + "' shape='icon' iconid='*'>{bg},</KU_shapechange>"}},
        {"the background image removed", [&] { graph->SetBackgroundImage(""); },
         {"<KU_removevertex name='" + g + "'>{bg},</KU_removevertex>"}},
        {"hiding undone, then redone: a device is shown but never hidden",
         [&] {
             // The first Undo shows both vertices again; the second acts as a redo and hides them,
             // but its update lists the note alone. The two Show calls at the end bring both back
             // for later rows and send nothing.
             select({panes[1], note});
             auto* task = New<CVertexHideTask>([&](CVertexHideTask* t) { t->IVertexTask(18, graph, FALSE); });
             panes[1]->Hide();
             note->Hide();
             task->Undo();
             task->Undo();
             task->Dispose();
             panes[1]->Show();
             note->Show();
         },
         {"<KU_showvertex name='" + g + "'>" + v2 + "," + vn + ",</KU_showvertex>",
          "<KU_hidevertex name='" + g + "'>" + vn + ",</KU_hidevertex>"}},
        {"labels shown and hidden undone",
         [&] {
             // The note's label is hidden before the task is made, so the task records one label
             // shown and one hidden. Both are then switched, and a single Undo has to send one
             // update of each kind.
             note->SetLabelVisible(FALSE);
             select({panes[0], note});
             auto* task = New<CVertexLabelTask>([&](CVertexLabelTask* t) { t->IVertexTask(16, graph, FALSE); });
             panes[0]->SetLabelVisible(FALSE);
             note->SetLabelVisible(TRUE);
             task->Undo();
             task->Dispose();
         },
         {"<KU_showlabel name='" + g + "'>" + v1 + ",</KU_showlabel>",
          "<KU_hidelabel name='" + g + "'>" + vn + ",</KU_hidelabel>"}},
        {"an edge removed, and the removal undone",
         [&] {
             // The task hides the edge and doesn't destroy it, so Undo shows the same edge under
             // the same id and the pointer wire stays good for the rows that follow.
             auto* task = New<CGraphEditTask>([&](CGraphEditTask* t) { t->IGraphEditTask(12, graph); });
             task->RmvEdge(wire);
             task->Undo();
             task->Dispose();
         },
         {"<KU_hideedge name='" + g + "'>" + ew + ",</KU_hideedge>",
          "<KU_showedge name='" + g + "'>" + ew + ",</KU_showedge>"}},
        {"label positions set",
         [&] {
             // This selection also serves the three rows that set font, size and style.
             select({panes[0], panes[1]});
             graph->DoSetPosition(1);
         },
         {"<KU_labelpositionchange name='" + g + "' pos='top'>" + v1 + "," + v2 + ",</KU_labelpositionchange>"}},
        {"label fonts set", [&] { graph->DoSetFont(3); },
         {"<KU_fontchange name='" + g + "' font='Geneva'>" + v1 + "," + v2 + ",</KU_fontchange>"}},
        {"label sizes set", [&] { graph->DoSetSize(14); },
         {"<KU_fontchange name='" + g + "' size='14'>" + v1 + "," + v2 + ",</KU_fontchange>"}},
        {"label styles set", [&] { graph->DoSetStyle(1); },
         {"<KU_fontchange name='" + g + "' style='bold'>" + v1 + "," + v2 + ",</KU_fontchange>"}},
        {"a label position undone: only the vertex it changes",
         [&] { styleUndo(15, [](CVertexPane* v) { v->SetLabelPosition(7); }); },
         {"<KU_labelpositionchange name='" + g + "' pos='top'>" + v1 + ",</KU_labelpositionchange>"}},
        {"a label font undone", [&] { styleUndo(6, [](CVertexPane* v) { v->SetLabelParams(4, 14, 1); }); },
         {"<KU_fontchange name='" + g + "' font='Geneva'>" + v1 + ",</KU_fontchange>"}},
        {"a label size undone", [&] { styleUndo(7, [](CVertexPane* v) { v->SetLabelParams(3, 9, 1); }); },
         {"<KU_fontchange name='" + g + "' size='14'>" + v1 + ",</KU_fontchange>"}},
        {"a label style undone", [&] { styleUndo(8, [](CVertexPane* v) { v->SetLabelParams(3, 14, 2); }); },
         {"<KU_fontchange name='" + g + "' style='bold'>" + v1 + ",</KU_fontchange>"}},
        {"the selection shaped",
         [&] {
             // v2 has been a wire since the layout row; here it gets an ordinary shape again, and
             // one update is enough for that.
             select({panes[1]});
             graph->DoShapeVertices(CVertexPane::kShapeOval);
         },
         {"<KU_shapechange name='" + g + "' shape='oval'>" + v2 + ",</KU_shapechange>"}},
        {"a shape undone back to a wire: from the default wire",
         [&] {
             // The note must be a wire when the task records it, so that undoing the rectangle
             // leads back to a wire. It remains a wire, which the next row needs.
             note->SetShape(CVertexPane::kShapeWireFalling);
             select({note});
             auto* task = New<CVertexLayoutTask>([&](CVertexLayoutTask* t) { t->IVertexTask(14, graph, FALSE); });
             note->SetShape(CVertexPane::kShapeRect);
             task->Undo();
             task->Dispose();
         },
         {"<KU_shapechange name='" + g + "' shape='wire'>" + vn + ",</KU_shapechange>",
          "<KU_wireresize name='" + g + "' dsx='-2' dsy='-2' dex='2' dey='2'>" + vn + ",</KU_wireresize>"}},
        {"a wire's free end dragged",
         [&] {
             // A Point holds the vertical value first: adding 30 to v and 40 to h is heard as dey
             // 30 and dex 40. The start isn't moved, so dsx and dsy are 0.
             Point start, end;
             note->GetEndPts(&start, &end);
             auto* task = New<CVertexResizeTask>([&](CVertexResizeTask* t) { t->IVertexResizeTask(graph, note, start); });
             task->MoveFreeEnd(Point{SInt16(end.v + 30), SInt16(end.h + 40)});
             task->Dispose();
         },
         {"<KU_wireresize name='" + g + "' dsx='0' dsy='0' dex='40' dey='30'>" + vn + ",</KU_wireresize>"}},
        {"an edge drawn",
         [&] {
             // The note now hangs on the third device and nothing else. From the reference point
             // v2 it is reached through wire, v3 and this edge, so when v3 goes down both the note
             // and this edge fall into shadow.
             leaf = graph->AddEdge(panes[2], note);
             ASSERT_NE(leaf, nullptr);
             leaf->SetXColor(11);
             late["leaf"] = ID("e", leaf->GetObjectID());
         },
         {"<KU_addedge name='" + g + "'><edge id='{leaf}'*</edge></KU_addedge>"}},
        {"a device down cuts off what lies behind it: the shadow falls",
         [&] { devices[2]->TimerExpired(); },
         {"<KU_shadowchange name='" + g + "' shadow='true'><vertices>" + vn + ",</vertices><edges>{leaf},</edges></KU_shadowchange>",
          "<KU_statuschange name='" + g + "' status='down' sound='s*' delay='0:0:0'>" + v3 + ",</KU_statuschange>"},
         {"<KU_shadowchange name='" + g + "' shadow='true'><vertices>" + vn + ",</vertices><edges>{leaf},</edges></KU_shadowchange>",
          "<KU_statuschange name='" + g + "' status='down'>" + v3 + ",</KU_statuschange>"}},
        {"the reference point moved behind the down device: the shadow turns round",
         [&] {
             // Four updates in a fixed order: the old reference point goes, the shadows lifted and
             // those cast follow, and the new point is named last. Selecting the note also
             // prepares the next row, where the same call on the same vertex clears the point.
             select({note});
             graph->DoSetReferencePoint();
         },
         {"<KU_removereference name='" + g + "'>" + v2 + ",</KU_removereference>",
          "<KU_shadowchange name='" + g + "' shadow='false'><vertices>" + vn + ",</vertices></KU_shadowchange>",
          "<KU_shadowchange name='" + g + "' shadow='true'><edges>" + ew + ",</edges></KU_shadowchange>",
          "<KU_addreference name='" + g + "'>" + vn + ",</KU_addreference>"}},
        {"the reference point cleared", [&] { graph->DoSetReferencePoint(); },
         {"<KU_removereference name='" + g + "'>" + vn + ",</KU_removereference>"}},
        {"an edge's end moved",
         [&] { graph->DoMoveEdge(wire, panes[2], panes[0]); },
         {"<KU_moveedge name='" + g + "' old='" + v3 + "' new='" + v1 + "'>" + ew + "</KU_moveedge>"}},
        {"a map-status device's URL: the server as the client reaches it, no password",
         [&] { watcher->InformUrlChange(); },
         {"<KU_urlchange name='" + g + "' url='topowatcher://127.0.0.1:8181/'>" + vs + ",</KU_urlchange>"}},
        {"acknowledgements removed: the acknowledged devices of the selection",
         [&] {
             // Of the three, v2 alone was acknowledged. v1 is down but was never acknowledged, and
             // the note is no device.
             select({panes[0], panes[1], note});
             graph->DoUnacknowledge();
         },
         {"<KU_unacknowledge name='" + g + "'><vertices>" + v2 + ",</vertices></KU_unacknowledge>"}},
        {"a network hidden by its removal: its link's ants stop with it",
         [&] { graph->RemoveNetworks({net}, TRUE); },
         {"<KU_antschange name='" + g + "'>{link},</KU_antschange>", "<KU_hidevertex name='" + g + "'>{net},</KU_hidevertex>"}},
        {"the selected networks removed",
         [&] {
             // The row before only hid the network, so its vertex can still be looked up. With
             // FALSE it is removed. The selected device stays, as it isn't in the list passed, and
             // the link's edge goes without an update of its own.
             select({graph->LookupNetwork(net), panes[0]});
             graph->RemoveNetworks({net}, FALSE);
         },
         {"<KU_removevertex name='" + g + "'>{net},</KU_removevertex>"}},
        {"the selected devices removed: a drawn edge to one goes with it",
         [&] {
             // The wire was moved off this device earlier, so the leaf is the one drawn edge that
             // goes with it. The note is selected but not passed, and stays.
             select({panes[2], note});
             graph->RemoveDevices({devices[2]});
         },
         {"<KU_removevertex name='" + g + "'>" + v3 + ",</KU_removevertex>",
          "<KU_removeedge name='" + g + "'>{leaf},</KU_removeedge>"}},
        {"the map closed", [&] { ASSERT_EQ(doc.CloseFile(), 0); },
         {"<KU_closemap name='" + g + "'/>"}},
    };
    // The wanted texts come in by value because the names in braces are replaced in them; the
    // table keeps its own.
    auto matches = [&](const std::vector<std::string>& got, std::vector<std::string> want) {
        if (got.size() != want.size()) return false;
        // The counts are equal by now, so both lists can be walked with one index.
        for (size_t i = 0; i < got.size(); i++) {
            // Replaces each name wherever it occurs, before the "*" patterns are applied. The 2
            // added to the key's length covers the two braces: "{net}" is 3 + 2 characters. The
            // search ends because the ids put in contain no braces.
            for (const auto& [key, value] : late)
                for (size_t at; (at = want[i].find("{" + key + "}")) != std::string::npos;)
                    want[i].replace(at, key.size() + 2, value);
            if (!Matches(got[i], want[i])) return false;
        }
        return true;
    };
    // The recorder is emptied before the change, so each row answers for its own updates. The
    // comparison comes after the change, when late holds the ids the row has made.
    for (const Row& row : rows) {
        recorder->now.clear();
        recorder->old.clear();
        row.change();
        EXPECT_TRUE(matches(recorder->now, row.now)) << row.what << "\n" << testing::PrintToString(recorder->now);
        EXPECT_TRUE(matches(recorder->old, row.old.empty() ? row.now : row.old))
            << row.what << "\n" << testing::PrintToString(recorder->old);
    }
    // The last row closed the document under the open map. The map object is still there, but it
    // reports itself done and no longer answers to the name, so a new request can't find it.
    EXPECT_TRUE(map->IsDone());
    EXPECT_FALSE(map->EqualName("Table"_p));
    // The listener goes before the map it depends on.
    recorder->Dispose();
    map->Dispose();
    lan->Dispose();
}

// The demo devices' random values, in the order they are drawn.
std::vector<int> gDemoScript;
// Stands in for the random source of the demo devices. A draw beyond the script fails the test
// through EXPECT, as ASSERT can't be used in a function that returns a value, and gets the highest
// value, which is outside the range that means down.
int ScriptedDemoRandom() {
    EXPECT_FALSE(gDemoScript.empty()) << "a demo device drew an unscripted value";
    if (gDemoScript.empty()) return RAND_MAX;
    // Takes the values from the front, so each is drawn once and what is left shows how many draws
    // there were.
    int value = gDemoScript.front();
    gDemoScript.erase(gDemoScript.begin());
    return value;
}

// Both clients run the same steps and must print the same five lines: two for the log-in, the map,
// the status change and the close.
TEST_F(DaemonRemoteOpenMapTest, BothClientsOfAMapHearADemoDeviceGoDownWithItsSoundRules) {
    Start();
    AddUsers();
    CUser* bell = AddBell();
    ASSERT_NE(bell, nullptr);
    RTQDoc doc = NamedMap(dir.File("Ops '<&"));
    auto* device = dynamic_cast<CDemoRouter*>(AddDevice(doc, "10.0.0.9", "com.quillbay.demo"));
    ASSERT_NE(device, nullptr);
    // The numbers 60, 10, 2 are heard as 10:60:2 in the update.
    Subscribe(device, bell, RUserFilter{0x1, 60, 10, 2});
    const std::string id = ID("g", doc.GetUniqueGraphID()), v = ID("v", PaneOf(doc, device)->GetObjectID());
    StartServer();

    std::vector<std::string> steps = {"login:1:ann:pw", "send:<KC_openmap id='2' name='" + id + "'/>", "recv:1", "recv:1",
                                      "send:<KC_quit/>", "rest"};
    tqtest::PeerProcess first(Client(steps)), second(Client(steps));
    // Both clients must have the map before the device goes down. One that opened it later would
    // find the device down in the reply and wait for an update that doesn't come.
    ASSERT_TRUE(PollUntil(first, "KR id=2")) << first.Output();
    ASSERT_TRUE(PollUntil(second, "KR id=2")) << second.Output();
    // One poll cycle that draws "down" (a value at most 0.3 of the range).
    gDemoScript = {0};
    // The source is put back right after the one poll, with no assertion in between that could
    // leave the test early and keep the script in place for others.
    CDemoRouter::RandomSource previous = CDemoRouter::SetRandomSource(&ScriptedDemoRandom);
    device->ForceImmediateAndCompletePoll();
    device->Poll();
    CDemoRouter::SetRandomSource(previous);
    // The poll drew exactly one value: a second draw would have failed in the source, and an
    // unused value would still be here.
    EXPECT_TRUE(gDemoScript.empty());
    EXPECT_EQ(device->GetStatus(), kNodeDown);
    ASSERT_TRUE(PollUntil(first, "[closed]")) << first.Output();
    ASSERT_TRUE(PollUntil(second, "[closed]")) << second.Output();

    for (tqtest::PeerProcess* client : {&first, &second}) {
        std::vector<std::string> lines = tqtest::SplitLines(client->Output());
        ASSERT_EQ(lines.size(), 5u) << client->Output();
        // The map's name came escaped: the client read it back whole.
        EXPECT_EQ(lines[2].rfind("KR id=2 response=200|[graph id=" + id + " elems=1 title=Ops '<&|", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "KU_statuschange name=" + id + " status=down sound=s" + ID("", bell->GetID()) +
                                " delay=10:60:2|" + v + ",");
    }
    ASSERT_EQ(doc.CloseFile(), 0);
}

// An access list is changed while clients are connected. The reader loses the map and its pop-up,
// the writer is cut down to reading and loses the lock, and the administrator who makes the change
// keeps everything.
TEST_F(DaemonRemoteOpenMapTest, AClientThatMayNoLongerReadAMapLosesItAndOneThatMayNoLongerWriteLosesTheLock) {
    Start();
    AddUsers();
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("bob"_p, "pw"_p);
    users->AddUser("carl"_p, "pw"_p);
    RTQDoc doc = NamedMap(dir.File("Shared"));
    CRouter* device = AddDevice(doc, "10.0.0.5");
    // The last argument grants writing: bob gets it and can take the lock, carl on the next line
    // doesn't.
    doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    const std::string g = ID("g", doc.GetUniqueGraphID()), v = ID("v", PaneOf(doc, device)->GetObjectID());
    // The access list in the administrator's request names its user by id, not by name.
    const std::string bobID = ID("u", users->FindUserID("bob"_p));
    StartServer();
    // All three clients wait for the same file before they quit, which keeps them connected while
    // the list changes and the device goes down.
    const std::string open = "send:<KC_openmap id='2' name='Shared'/>", go = dir.File("go");
    // The minimum stops a short output from putting the start beyond the end. Such an output gives
    // an empty tail, and the size checks below report it.
    auto tail = [](const tqtest::PeerProcess& client) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        // After the log-in's two replies and the map's.
        return std::vector<std::string>(lines.begin() + std::min<size_t>(3, lines.size()), lines.end());
    };

    // carl reads the map and a device's pop-up; bob holds the lock.
    tqtest::PeerProcess carl(Client({"login:1:carl:pw", open, "recv:1",
                                     "send:<KC_openpopup id='3' name='Shared' target='" + v + "'/>", "recv:1",
                                     "wait:" + go, "send:<KC_quit/>", "rest"}));
    tqtest::PeerProcess bob(Client({"login:1:bob:pw", open, "recv:1",
                                    "send:<KC_acquirelock id='3' name='Shared' force='false'/>", "recv:1",
                                    "wait:" + go, "send:<KC_quit/>", "rest"}));
    // The pop-up and the lock must both be in place before the new list comes, or there would be
    // nothing to take away.
    ASSERT_TRUE(PollUntil(carl, "KR id=3")) << carl.Output();
    ASSERT_TRUE(PollUntil(bob, "KR id=3")) << bob.Output();
    // An administrator's new list: bob may only read, carl nothing.
    tqtest::PeerProcess ann(Client(
        {"login:1:ann:pw", open, "recv:1", "send:<KC_openserversettings id='3'/>", "recv:1",
         "send:<KC_setattribute id='4' name='Shared' key='remoteaccess' value=''><accesslist><access allow='true' "
         "address='*.*.*.*' user='" + bobID + "' readwrite='false'/></accesslist></KC_setattribute>",
         "recv:1", "wait:" + go, "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(ann, "KR id=4")) << ann.Output();
    // Whatever happens on the map now reaches bob and ann only.
    device->TimerExpired();
    // Would refresh a pop-up still open on the device. The check that carl's output ends with the
    // map's close shows that his pop-up went too.
    device->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    // Leaves time for an update sent to the wrong client to go out before the clients are told to
    // quit.
    PollFor(200);
    // The open map has outlived the loss of one client, since two others still have it; only its
    // lock is gone.
    ASSERT_NE(gTarnDispatcher->FindTarnOpenMap("Shared"_p), nullptr);
    EXPECT_FALSE(gTarnDispatcher->FindTarnOpenMap("Shared"_p)->IsLocked());
    // The temporary stream creates the file and closes it in the same statement. Its existence is
    // the signal, so it stays empty.
    std::ofstream(go.c_str());
    for (tqtest::PeerProcess* client : {&carl, &bob, &ann}) ASSERT_TRUE(PollUntil(*client, "[closed]")) << client->Output();

    std::vector<std::string> c = tail(carl), b = tail(bob), a = tail(ann);
    ASSERT_EQ(c.size(), 3u) << carl.Output();
    EXPECT_EQ(c[0].rfind("KR id=3 response=200|[popup ", 0), 0u) << c[0];
    EXPECT_EQ(c[1], "KU_closemap name=" + g + "|");
    EXPECT_EQ(c[2], "[closed]");
    // Only the beginning is compared, since sound and delay may follow the status.
    const std::string down = "KU_statuschange name=" + g + " status=down";
    ASSERT_EQ(b.size(), 4u) << bob.Output();
    EXPECT_EQ(b[0], "KR id=3 response=200|");
    EXPECT_EQ(b[1], "KU_releaselock name=" + g + "|");
    EXPECT_EQ(b[2].rfind(down, 0), 0u) << b[2];
    // The administrator's tail begins with the reply about the server settings, so the answer to
    // the changed list is at index 1.
    ASSERT_EQ(a.size(), 4u) << ann.Output();
    EXPECT_EQ(a[1], "KR id=4 response=200|");
    EXPECT_EQ(a[2].rfind(down, 0), 0u) << a[2];
    ASSERT_EQ(doc.CloseFile(), 0);
}

// No server is needed: the recorder hears the open map directly, and the test moves the clock and
// polls the discovery itself.
TEST_F(DaemonRemoteOpenMapTest, ARunningDiscoveryIsReportedAboutOnceASecondUntilItEnds) {
    Start();
    // In place before the discovery starts, so that every time it takes comes from the test and
    // not from the real clock.
    tqtest::FakeTicks clock;
    RTQDoc doc = NamedMap(dir.File("Found"));
    CRouter* start = AddDevice(doc, "127.0.0.1", "com.quillbay.snmp");
    ASSERT_NE(start, nullptr);
    CTarnOpenMap* map = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, doc);
    UpdateRecorder* recorder = New<UpdateRecorder>(&UpdateRecorder::ICollaborator);
    recorder->DependUpon(map);
    auto* view = static_cast<CInterPaneUtil*>(doc.GetMainGraph());
    view->StartAutoDiscovery(start, 1, "public"_p, RNetidDiscFlags());
    // The map maker is asked for after the discovery has started, and the assertion guards the
    // polls below.
    CMapMaker* maker = doc.GetInternet()->GetMapMaker();
    ASSERT_NE(maker, nullptr);
    // Ten seconds of polls every tenth of a second.
    std::vector<UInt32> heard;
    // A second has 60 ticks, so steps of 6 are tenths and 600 is the end of the tenth second, 101
    // polls in all.
    for (UInt32 tick = 0; tick <= 600; tick += 6) {
        clock.Set(tick);
        // The count before the poll tells whether this poll reported, however many updates it
        // sent.
        size_t before = recorder->now.size();
        maker->Poll();
        if (recorder->now.size() > before) heard.push_back(tick);
    }
    // From 0 to 600 inclusive there are 11 multiples of 60. The lower limit leaves room for a
    // discovery that doesn't report at the very first or last poll.
    ASSERT_GE(heard.size(), 9u);
    ASSERT_LE(heard.size(), 11u);
    // Exactly 60, not about 60: the polls come every 6 ticks, so one falls on the very tick where
    // the second is over.
    for (size_t i = 1; i < heard.size(); i++) EXPECT_EQ(heard[i] - heard[i - 1], 60u) << i;
    // Ending the discovery sends one more report without waiting for the second to pass, and the
    // last check expects it with all counts at 0.
    view->EndAutoDiscovery();
    const std::string g = ID("g", doc.GetUniqueGraphID());
    ASSERT_FALSE(recorder->now.empty());
    for (const std::string& update : recorder->now)
        EXPECT_EQ(update.rfind("<KU_autodiscoverystatus name='" + g + "' status='", 0), 0u) << update;
    EXPECT_EQ(recorder->now.back(),
              "<KU_autodiscoverystatus name='" + g + "' status='done' queued='0' subnets='0' left='0' total='0'/>");
    recorder->Dispose();
    map->Dispose();
    ASSERT_EQ(doc.CloseFile(), 0);
}

// One lock passes from hand to hand: admin, bob, admin by force, free by disconnection, bob, the
// console by force, admin by force, free, the console, bob. The clients wait for numbered files,
// so each handover is finished before the next begins.
TEST_F(DaemonRemoteOpenMapTest, OneClientOrTheConsoleHoldsTheEditLock) {
    Start();
    AddUsers();
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("admin"_p, "pw"_p);
    users->AddUserToGroup("admin"_p, "Administrators"_p);
    users->AddUser("bob"_p, "pw"_p);
    users->AddUser("carl"_p, "pw"_p);
    RTQDoc doc = NamedMap(dir.File("Backbone"));
    doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    const std::string g = ID("g", doc.GetUniqueGraphID());
    StartServer();
    // bob connects from a second loopback address, which the server must admit first. It makes the
    // holder's address in the messages differ from client to client.
    ASSERT_TRUE(gTarnServer->GetServerAccessList()->PutPermissionFirst(kAllow, "127.0.0.2"_p));
    SKForgetObject<FakeMapView> view(New<FakeMapView>(&FakeMapView::ICollaborator));
    // The view needs the map's id before its first attempt to enter edit mode.
    view->Watch(doc);
    // No client has the map open: the console needs no lock.
    EXPECT_TRUE(view->EnterEditMode(FALSE));
    EXPECT_EQ(view->Holder(), "");
    view->LeaveEditMode();
    // The clients take their turns when the test lays down these files.
    auto go = [&](int n) { std::ofstream(dir.File("go" + std::to_string(n))); };
    // Gives the client the same path that go(n) creates. The files are not removed, so a client
    // that reaches its wait late goes straight on.
    auto wait = [&](int n) { return "wait:" + dir.File("go" + std::to_string(n)); };
    const std::string open = "send:<KC_openmap id='2' name='Backbone'/>";
    // The flag is passed as text so that the steps can also try "TRUE".
    auto acquire = [](int id, const char* force) {
        return "send:<KC_acquirelock id='" + std::to_string(id) + "' name='Backbone' force='" + force + "'/>";
    };
    auto release = [](int id) { return "send:<KC_releaselock id='" + std::to_string(id) + "' name='Backbone'/>"; };
    // Has no id, so a refusal comes back as id 0. It is sent after each loss of the lock to show
    // that the former holder can't edit any more.
    const std::string edit = "send:<KE_translate name='" + g + "' dx='1' dy='1'>v1,</KE_translate>";
    auto after = [](const tqtest::PeerProcess& client) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        // The log-in's two replies and the map.
        return std::vector<std::string>(lines.begin() + std::min<size_t>(3, lines.size()), lines.end());
    };

    // Read-only: no lock, forced or not.
    tqtest::PeerProcess carl(Client({"login:1:carl:pw", open, "recv:1", acquire(3, "false"), acquire(4, "true"),
                                     "recv:2", "send:<KC_quit/>", "rest"}));
    // Finished before anybody takes the lock, so the refusals are due to the missing right to
    // write and not to another holder.
    ASSERT_TRUE(PollUntil(carl, "[closed]")) << carl.Output();
    EXPECT_EQ(after(carl), (std::vector<std::string>{"KR id=3 response=401|Permission denied.",
                                                      "KR id=4 response=401|Permission denied.", "[closed]"}));

    // The second request for a lock already held is granted again. The steps end without a quit
    // after the last wait, so the client goes away with the lock in its hands.
    tqtest::PeerProcess admin(Client({"login:1:admin:pw", open, "recv:1", acquire(3, "false"), acquire(4, "false"),
                                      "recv:2", wait(1), release(5), "recv:1", wait(3), acquire(6, "TRUE"), "recv:1",
                                      wait(5)}));
    ASSERT_TRUE(PollUntil(admin, "KR id=4")) << admin.Output();
    // The source address goes in at index 2, ahead of the protocol steps, which are added behind
    // everything else.
    std::vector<std::string> argv = Client({});
    argv.insert(argv.begin() + 2, {"--source", "127.0.0.2"});
    // The plain texts are wrapped in std::string because the elements of such a list must all have
    // one type. Where two receives stand together, the second waits for the lock being taken away.
    for (const std::string& step :
         {std::string("login:1:bob:pw"), open, std::string("recv:1"), acquire(3, "false"), acquire(4, "true"),
          std::string("recv:2"), wait(2), acquire(5, "false"), std::string("recv:1"), std::string("recv:1"), edit,
          release(6), std::string("recv:2"), wait(6), acquire(7, "false"), std::string("recv:1"), wait(7),
          std::string("recv:1"), edit, acquire(8, "false"), std::string("recv:2"), wait(9), acquire(9, "false"),
          std::string("recv:1"), wait(10), release(10), std::string("recv:1"), std::string("send:<KC_quit/>"),
          std::string("rest")})
        argv.push_back(step);
    tqtest::PeerProcess bob(argv);
    // Two refusals: force doesn't help a user who is no administrator, even one who may write the
    // map.
    ASSERT_TRUE(PollUntil(bob, "KR id=4")) << bob.Output();
    // The holder lets go: nobody is told, and bob takes it.
    go(1);
    // The release must be answered before bob is sent to ask, or his request could still find the
    // lock held.
    ASSERT_TRUE(PollUntil(admin, "KR id=5")) << admin.Output();
    go(2);
    ASSERT_TRUE(PollUntil(bob, "KR id=5")) << bob.Output();
    // An administrator forces it away from bob, then goes away.
    go(3);
    // By now bob has been told of the loss, and both his edit and his release have been refused in
    // the name of the new holder.
    ASSERT_TRUE(PollUntil(bob, "KR id=6")) << bob.Output();
    go(5);
    CTarnOpenMap* map = gTarnDispatcher->FindTarnOpenMap("Backbone"_p);
    ASSERT_NE(map, nullptr);
    // The disconnection is noticed while the daemon is polled, so the loop keeps polling until the
    // lock is free, for at most 2000 rounds.
    for (int i = 0; i < 2000 && map->IsLocked(); i++) PollFor(10);
    EXPECT_FALSE(map->IsLocked()) << "the holder's disconnection releases the lock";
    // Exactly four replies: the administrator who took the lock is sent no message about it
    // besides the answer to the request.
    EXPECT_EQ(after(admin), (std::vector<std::string>{"KR id=3 response=200|", "KR id=4 response=200|",
                                                       "KR id=5 response=200|", "KR id=6 response=200|"}));
    go(6);
    ASSERT_TRUE(PollUntil(bob, "KR id=7")) << bob.Output();

    // The console: refused while bob holds the lock, then forced.
    EXPECT_FALSE(view->EnterEditMode(FALSE));
    // The refusal filled in the holder, as user and address.
    EXPECT_EQ(view->Holder(), "bob [127.0.0.2]");
    EXPECT_TRUE(view->EnterEditMode(TRUE));
    go(7);
    // Reply 8 is bob's own attempt to get the lock back from the console, so his edit has been
    // refused before it too.
    ASSERT_TRUE(PollUntil(bob, "KR id=8")) << bob.Output();
    // An administrator forces the console's lock: the view leaves edit mode.
    tqtest::PeerProcess chief(Client({"login:1:admin:pw", open, "recv:1", acquire(3, "true"), "recv:1", wait(8),
                                      release(4), "recv:1", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(chief, "KR id=3")) << chief.Output();
    // Read before the next attempt to enter edit mode, which would set the flag itself and hide
    // whether the message had come.
    EXPECT_FALSE(view->editing);
    EXPECT_FALSE(view->EnterEditMode(FALSE));
    EXPECT_EQ(view->Holder(), "admin [127.0.0.1]");
    go(8);
    ASSERT_TRUE(PollUntil(chief, "[closed]")) << chief.Output();
    EXPECT_EQ(after(chief), (std::vector<std::string>{"KR id=3 response=200|", "KR id=4 response=200|", "[closed]"}));
    // Unlocked: the console takes it and gives it back.
    EXPECT_TRUE(view->EnterEditMode(FALSE));
    // Given back before bob is sent on, since his request 9 doesn't use force.
    view->LeaveEditMode();
    go(9);
    ASSERT_TRUE(PollUntil(bob, "KR id=9")) << bob.Output();
    // Leaving edit mode leaves a client's lock alone.
    view->LeaveEditMode();
    // The console's release above reached the dispatcher while bob held the lock, and it made no
    // difference to him.
    EXPECT_TRUE(map->IsLocked());
    go(10);
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();
    // A refused request for the lock answers 402 with the holder's address; a refused edit or
    // release answers 401 with the name alone. The console has no address and is shown as
    // [Console].
    const std::string held = "Map 'Backbone' is already locked by ";
    EXPECT_EQ(after(bob), (std::vector<std::string>{
                              "KR id=3 response=402|" + held + "admin [127.0.0.1].",
                              "KR id=4 response=402|" + held + "admin [127.0.0.1].",
                              "KR id=5 response=200|",
                              "KU_releaselock name=" + g + "|",
                              "KR id=0 response=401|Map 'Backbone' already locked by admin.",
                              "KR id=6 response=401|Map 'Backbone' already locked by admin.",
                              "KR id=7 response=200|",
                              "KU_releaselock name=" + g + "|",
                              "KR id=0 response=401|Map 'Backbone' already locked by [Console].",
                              "KR id=8 response=402|" + held + "[Console].",
                              "KR id=9 response=200|",
                              "KR id=10 response=200|",
                              "[closed]",
                          }));
    ASSERT_EQ(doc.CloseFile(), 0);
}

// Saves in place are tried first, then a new title, and last the renamed map is killed, loaded and
// compared with what a client saw before.
TEST_F(DaemonRemoteOpenMapTest, AMapSavesInPlaceOrAnAdministratorSavesItUnderANewTitle) {
    Start();
    AddUsers();
    CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase()->AddUser("bob"_p, "pw"_p);
    XFile running, disabled;
    ASSERT_TRUE(CTarnOpenFileList::GetRunningMapsFolder(&running));
    ASSERT_TRUE(CTarnOpenFileList::GetDisabledMapsFolder(&disabled));
    XString path("");
    running.GetFullPath(&path);
    // Copied at once, because the same path variable receives the second folder next.
    const std::string folder(path.GetCStr());
    disabled.GetFullPath(&path);
    const std::string old(path.GetCStr());
    RTQDoc doc = NamedMap(folder + "/Core");
    // bob may write the map but is no administrator, which is the difference his two saves are to
    // show.
    doc.GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);
    CRouter* core = AddDevice(doc, "10.0.0.1");
    CRouter* edge = AddDevice(doc, "10.0.0.2");
    // Two vertices and one edge, so the comparison after reloading also covers what the edge
    // connects.
    doc.GetMainGraph()->AddEdge(PaneOf(doc, core), PaneOf(doc, edge));
    // Puts Core on disk before the server starts; the renaming save has to have an old file to
    // move away.
    ASSERT_EQ(doc.SaveFile(), 0);
    std::ofstream(folder + "/Taken") << "another map";
    StartServer();
    // The map is addressed as Core in each request. That works for the whole series because the
    // saves before the last one are refused and leave the name alone.
    auto save = [](int id, const std::string& title) {
        return "send:<KC_savemap id='" + std::to_string(id) + "' name='Core' title='" + title + "'/>";
    };

    // The map's own name in other letters saves in place, for anyone who may write it.
    tqtest::PeerProcess bob(Client({"login:1:bob:pw", save(2, "CORE"), save(3, "Other"), "recv:2", "send:<KC_quit/>",
                                    "rest"}));
    // bob must be done before the map is renamed, as he asks for it by its old name.
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();
    std::vector<std::string> b = tqtest::SplitLines(bob.Output());
    ASSERT_EQ(b.size(), 5u) << bob.Output();
    EXPECT_EQ(b[2], "KR id=2 response=200|");
    EXPECT_EQ(b[3], "KR id=3 response=401|You must be an administrator to change the name of map.");

    // After the renaming save, the map as a client sees it, then through
    // the file list: killed (its file goes to the disabled maps), loaded
    // again, and seen again.
    const std::string commands = dir.File("commands");
    // Three titles are refused, for a file that exists and for two with a path in them, before the
    // fourth is accepted. The later requests need the file's id, which is known only once the list
    // has come, so they are sent from a file the test writes then.
    tqtest::PeerProcess ann(Client({"login:1:ann:pw", save(2, "Taken"), save(3, "../x"), save(4, "a/b"),
                                    save(5, "Edge"), "recv:4", "send:<KC_openmap id='6' name='Edge'/>",
                                    "send:<KC_closemap id='7' name='Edge'/>", "recv:2", "wait:" + commands + ".go",
                                    "send:<KC_openserversettings id='8'/><KC_openfilelist id='9'/>", "recv:2",
                                    "sendfile:" + commands, "send:<KC_quit/>", "rest"}));
    // Checked before the file list is opened, while the other file still lies where the test put
    // it.
    ASSERT_TRUE(PollUntil(ann, "KR id=7")) << ann.Output();
    // The file that was there is untouched (the file list, once open, moves
    // what is not a map out of the running folder).
    EXPECT_EQ(tqtest::ReadFileBytes(folder + "/Taken"), "another map");
    std::ofstream(commands + ".go").close();
    ASSERT_TRUE(PollUntil(ann, "KR id=9")) << ann.Output();
    // Cut off at the reply, so that the earlier lines, which also contain the name Edge, can't be
    // found by mistake.
    const std::string list = ann.Output().substr(ann.Output().find("KR id=9"));
    const size_t named = list.find(" name=Edge running=true");
    ASSERT_NE(named, std::string::npos) << list;
    // Looks back from the name to the nearest "[file id=" and takes what stands between. The 9 is
    // the length of that mark: it is skipped at the start and taken off the length.
    const std::string file = list.substr(list.rfind("[file id=", named) + 9, named - list.rfind("[file id=", named) - 9);
    {
        // The three requests go out together and are answered in order: the map is killed, loaded
        // and opened again. The inner block closes the stream, so the file is complete before it
        // is renamed.
        std::ofstream(commands + ".tmp") << "<KC_killmap id='10' name='" << file << "' force='true'/><KC_loadmap id='11' name='"
                                         << file << "'/><KC_openmap id='12' name='Edge'/>";
    }
    // The client waits for this name, and a rename makes the whole content appear under it at
    // once. Written in place, the file could be read half finished.
    ASSERT_EQ(rename((commands + ".tmp").c_str(), commands.c_str()), 0);
    ASSERT_TRUE(PollUntil(ann, "[closed]")) << ann.Output();
    std::vector<std::string> a = tqtest::SplitLines(ann.Output());
    // Fourteen lines: two for the log-in, four saves, open and close, settings and file list, then
    // kill, load, open and the end. The indexes below follow this order.
    ASSERT_EQ(a.size(), 14u) << ann.Output();
    const std::string illegal = "response=500|Could not save map: Directory non-existent or illegal characters in filename.";
    EXPECT_EQ(a[2], "KR id=2 response=500|Could not save map: File of name Taken already exists.");
    EXPECT_EQ(a[3], "KR id=3 " + illegal);
    EXPECT_EQ(a[4], "KR id=4 " + illegal);
    EXPECT_EQ(a[5], "KR id=5 response=200|");
    // Saved as the new file; the old one is kept among the disabled maps.
    // (The document, now named Edge, closed and came back: see below.)
    EXPECT_TRUE(XFile((folder + "/Edge").c_str()).IsFile());
    // The old file was moved and not copied: it is gone from here and found among the disabled
    // maps.
    EXPECT_FALSE(XFile((folder + "/Core").c_str()).Exists());
    EXPECT_TRUE(XFile((old + "/Core").c_str()).IsFile());
    EXPECT_FALSE(XFile((folder + "/../x").c_str()).Exists());
    // The reloaded map is the saved one: the same map but for the ids a
    // run gives its objects.
    EXPECT_EQ(a[10], "KR id=10 response=200|");
    EXPECT_EQ(a[11], "KR id=11 response=200|");
    // Each text is renumbered on its own, so equal numbers mean the same place in the map and not
    // the same id.
    const std::string before = WithoutIDs(a[6]), after = WithoutIDs(a[12]);
    EXPECT_EQ(before.rfind("KR id=6 response=200|[graph ", 0), 0u) << a[6];
    EXPECT_EQ(Count(before, "[vertex "), 2u) << before;
    // The map takes number 0, the two vertices 1 and 2, and so the edge gets 3. This also shows
    // that the edge kept its direction.
    EXPECT_NE(before.find("[edge id=e#3 start=v#1 end=v#2|"), std::string::npos) << before;
    // The replies differ in their request ids, 6 and 12, so that part is cut off and written anew
    // before the comparison.
    EXPECT_EQ(after, "KR id=12" + before.substr(std::string("KR id=6").size()));
    // The kill closed the document that doc stood for, so the loaded one is looked up by its new
    // name and closed in its place.
    RTQDoc reloaded("Edge"_p);
    ASSERT_TRUE(reloaded.Exists());
    ASSERT_EQ(reloaded.CloseFile(), 0);
}

}  // namespace
