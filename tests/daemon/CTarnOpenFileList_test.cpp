// The map-file list over the daemon's own maps and the three map folders
// of a settings folder of the test's own: what opening the list tidies and
// skips, each command's reply and the folders after it, moves that find
// the file system changed by someone else, and imports.
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenFileList.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RTQDoc.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "XFile.h"
#include "support/DaemonFixture.h"

namespace {

const char kRunning[] = "Maps";
const char kDisabled[] = "Maps (Disabled)";
const char kDeleted[] = "Maps (Deleted)";

class CTarnOpenFileListTest : public tqtest::DaemonRemoteTest {
protected:
    void SetUp() override {
        DaemonRemoteTest::SetUp();
        if (HasFatalFailure()) return;
        // An empty "Maps": the daemon fills a missing one with its sample.
        mkdir(Settings().c_str(), 0700);
        mkdir(Folder(kRunning).c_str(), 0700);
        Start();
        itsServer = New<CStreamServer>(&CStreamServer::IStreamServer);
        itsConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, itsServer);
        itsEvent = New<CTarnEvent>(&CTarnEvent::ITarnEvent, itsConnection);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsEvent);
        CloseList();
        if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseAll(itsConnection);
        CObject::ForgetCObject(&itsConnection);
        CObject::ForgetCObject(&itsServer);
        DaemonRemoteTest::TearDown();
    }

    std::string Folder(const char* name) const { return Settings() + "/" + name; }
    // A map file in the folder; the map stays open when asked.
    RTQDoc MakeMap(const char* folder, const char* name, bool keepOpen) {
        RTQDoc doc;
        EXPECT_EQ(RTQDoc::NewFile(&doc), 0);
        mkdir(Folder(folder).c_str(), 0700);
        XFile file((Folder(folder) + "/" + name).c_str());
        EXPECT_EQ(doc.SaveFileAs(&file), 0);
        if (!keepOpen) {
            EXPECT_EQ(doc.CloseFile(), 0);
        }
        return doc;
    }
    // The folder's names, sorted, joined by "|".
    std::string Ls(const char* folder) const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(Folder(folder).c_str())) {
            while (dirent* e = readdir(dir)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : "|") + n;
        return text;
    }
    std::string Folders() const { return Ls(kRunning) + " / " + Ls(kDisabled) + " / " + Ls(kDeleted); }

    void OpenList() {
        CloseList();
        itsList = New<CTarnOpenFileList>(&CTarnOpenFileList::ITarnOpenFileList);
        itsConnection->DependUpon(itsList);
    }
    void CloseList() {
        if (itsList == nullptr) return;
        itsConnection->CancelDependency(itsList);
        CObject::ForgetCObject(&itsList);
    }
    // What the connection was given since the last look (taken away).
    std::string Output() { return tqtest::TakeStreamText(itsConnection->GetOutputStream()); }
    std::string Listing() {
        itsList->WriteFileList(itsConnection);
        return Output();
    }
    // The list's ids in list order.
    std::vector<std::string> Ids() {
        std::string listing = Listing();
        std::vector<std::string> ids;
        for (size_t at = listing.find(" id='"); at != std::string::npos; at = listing.find(" id='", at + 1))
            ids.push_back(listing.substr(at + 5, listing.find('\'', at + 5) - at - 5));
        return ids;
    }
    // The command through the list's handler; the output it left.
    std::string Command(void (CTarnOpenFileList::*handler)(CTarnEvent*), const std::vector<std::string>& params) {
        itsEvent->Reset();
        itsEvent->SetEventID(++itsID);
        for (const std::string& p : params) itsEvent->AddParam(p.data(), SInt32(p.size()));
        (itsList->*handler)(itsEvent);
        return Output();
    }
    std::string Reply(int code, const std::string& text) const {
        return "<KR id='" + std::to_string(itsID) + "' response='" + std::to_string(code) + "'>" + text + "</KR>";
    }

    // The remote-access server on a free port, with administrators ann and
    // bob and the user carl (password "pw").
    void StartRemoteServer() {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        for (const char* name : {"ann", "bob", "carl"}) users->AddUser(tqtest::MakeP(name).data(), "pw"_p);
        users->AddUserToGroup("ann"_p, "Administrators"_p);
        users->AddUserToGroup("bob"_p, "Administrators"_p);
        StartServer();
    }
    // The client's steps run to their end while the server is polled; its
    // lines.
    std::vector<std::string> Run(const std::vector<std::string>& steps) {
        tqtest::PeerProcess client(Client(steps));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (client.Running() && std::chrono::steady_clock::now() < end) PollFor(1);
        EXPECT_FALSE(client.Running()) << steps.back();
        return tqtest::SplitLines(client.Output());
    }

    CStreamServer* itsServer = nullptr;
    CTarnConnection* itsConnection = nullptr;
    CTarnEvent* itsEvent = nullptr;
    CTarnOpenFileList* itsList = nullptr;
    UInt32 itsID = 0;
};

using Handler = void (CTarnOpenFileList::*)(CTarnEvent*);

TEST_F(CTarnOpenFileListTest, OpeningTidiesTheRunningFolderAndListsOnlyMapFiles) {
    RTQDoc core = MakeMap(kRunning, "Core", true);
    MakeMap(kRunning, "Orphan", false);
    MakeMap(kDisabled, "Lab <1>", false);
    MakeMap(kDisabled, "Orphan", false);
    // Not map files of the list: a link, a dot-file, a folder, what a
    // killed safe save left.
    ASSERT_EQ(symlink("/etc/passwd", (Folder(kDisabled) + "/passwd").c_str()), 0);
    tqtest::WriteFileBytes(Folder(kRunning) + "/.hidden", "x");
    tqtest::WriteFileBytes(Folder(kRunning) + "/TQtmpAbC123", "x");
    mkdir((Folder(kDisabled) + "/sub").c_str(), 0700);

    OpenList();
    // The orphan gave way to the disabled file of its name, renamed, not
    // replaced; its entry learnt the new name.
    EXPECT_EQ(Folders(), ".hidden|Core|TQtmpAbC123 / Lab <1>|Orphan|Orphan.1|passwd|sub / ");
    std::vector<std::string> ids = Ids();
    ASSERT_EQ(ids.size(), 4u) << Listing();
    UInt32 first = UInt32(std::stoul(ids[0].substr(1), nullptr, 16));
    auto id = [&](UInt32 n) {
        char text[16];
        snprintf(text, sizeof text, "f%x", first + n);
        return std::string(text);
    };
    EXPECT_EQ(Listing(), "<filelist><file id='" + id(0) + "' name='Core' running='true'/><file id='" + id(1) +
                             "' name='Orphan' running='false'/><file id='" + id(2) +
                             "' name='Lab &lt;1&gt;' running='false'/><file id='" + id(3) +
                             "' name='Orphan.1' running='false'/></filelist>");
    // Ids are never reused: the same files listed again get new ones.
    OpenList();
    EXPECT_EQ(Ids(), (std::vector<std::string>{id(4), id(5), id(6), id(7)}));
    EXPECT_TRUE(core.Exists());
}

TEST_F(CTarnOpenFileListTest, CommandsAnswerOnceAndMoveFilesBetweenTheFolders) {
    RTQDoc net = MakeMap(kRunning, "Net", true);
    MakeMap(kDisabled, "Net", false);  // loading it renames the running one
    MakeMap(kDisabled, "Spare", false);
    MakeMap(kDeleted, "Spare", false);  // deleting Spare keeps both
    tqtest::WriteFileBytes(Folder(kDisabled) + "/notes", "not a map");
    tqtest::WriteFileBytes(Folder(kRunning) + "/Stray", "");  // moved aside at opening
    OpenList();
    tqtest::WriteFileBytes(Folder(kDisabled) + "/late", "");  // not in the list
    const std::vector<std::string> ids = Ids();
    ASSERT_EQ(ids.size(), 5u) << Listing();
    const std::string runningNet = ids[0], stray = ids[1], disabledNet = ids[2], spare = ids[3], notes = ids[4];
    ASSERT_EQ(Folders(), "Net / Net|Spare|Stray|late|notes / Spare");

    struct Step {
        Handler handler;
        std::vector<std::string> params;
        std::string update;  // written before the reply
        int code;
        std::string text;  // the reply's; none for a plain 200
        std::string folders;  // after the step
    };
    const std::string unchanged = "Net / Net|Spare|Stray|late|notes / Spare";
    const std::vector<Step> steps = {
        // Names that are no single legal file name, and names taken in any
        // case or by a file the list does not know, change nothing; the
        // text is escaped.
        {&CTarnOpenFileList::DoTarnRenameMap, {runningNet, "../x"}, "", 406, "\"../x\" is not a legal file name.",
         unchanged},
        {&CTarnOpenFileList::DoTarnRenameMap, {runningNet, "a/b"}, "", 406, "\"a/b\" is not a legal file name.",
         unchanged},
        {&CTarnOpenFileList::DoTarnRenameMap, {spare, "sPARE"}, "", 406, "A file named \"sPARE\" already exists.",
         unchanged},
        {&CTarnOpenFileList::DoTarnRenameMap, {notes, "late"}, "", 406, "A file named \"late\" already exists.",
         unchanged},
        {&CTarnOpenFileList::DoTarnLoadMap, {"f0"}, "", 404, "File 'f0' can't be found.", unchanged},
        {&CTarnOpenFileList::DoTarnRenameMap, {"g<1>", "x"}, "", 404, "File \"g&lt;1&gt;\" can't be found.",
         unchanged},
        // Not a map: the file goes back where it was.
        {&CTarnOpenFileList::DoTarnLoadMap, {notes}, "", 409, "File 'notes' can't be opened. The format is unknown.",
         unchanged},
        {&CTarnOpenFileList::DoTarnSaveMap, {spare, "Spare"}, "", 500, "File '" + spare + "' is not open.", unchanged},
        {&CTarnOpenFileList::DoTarnSaveMap, {runningNet, "Net"}, "", 200, "", unchanged},
        // The running "Net" gives way under a new name, through its map.
        {&CTarnOpenFileList::DoTarnLoadMap, {disabledNet},
         "<KU_renamefile name='" + runningNet + "'>Net.1</KU_renamefile>", 200, "",
         "Net|Net.1 / Spare|Stray|late|notes / Spare"},
        {&CTarnOpenFileList::DoTarnLoadMap, {disabledNet}, "", 200, "", "Net|Net.1 / Spare|Stray|late|notes / Spare"},
        // Unsaved changes: asked first, then closed with force.
        {&CTarnOpenFileList::DoTarnKillMap, {runningNet, "false"}, "", 307, "Save changes to 'Net.1' before closing?",
         "Net|Net.1 / Spare|Stray|late|notes / Spare"},
        {&CTarnOpenFileList::DoTarnKillMap, {runningNet, "TRUE"}, "", 200, "", "Net / Net.1|Spare|Stray|late|notes / Spare"},
        {&CTarnOpenFileList::DoTarnKillMap, {runningNet, "TRUE"}, "", 200, "", "Net / Net.1|Spare|Stray|late|notes / Spare"},
        {&CTarnOpenFileList::DoTarnDeleteMap, {spare}, "", 200, "", "Net / Net.1|Stray|late|notes / Spare|Spare.1"},
        {&CTarnOpenFileList::DoTarnDeleteMap, {spare}, "", 404, "File '" + spare + "' can't be found.",
         "Net / Net.1|Stray|late|notes / Spare|Spare.1"},
        // A running map is closed first.
        {&CTarnOpenFileList::DoTarnDeleteMap, {disabledNet}, "", 200, "", " / Net.1|Stray|late|notes / Net|Spare|Spare.1"},
        {&CTarnOpenFileList::DoTarnRenameMap, {notes, "Notes <old>"}, "", 200, "",
         " / Net.1|Notes <old>|Stray|late / Net|Spare|Spare.1"},
        {&CTarnOpenFileList::DoTarnRenameMap, {stray, "Stray 2"}, "", 200, "",
         " / Net.1|Notes <old>|Stray 2|late / Net|Spare|Spare.1"},
    };
    for (const Step& step : steps) {
        if (step.code == 307) net.SetDirtyBit();
        std::string plain = "<KR id='" + std::to_string(itsID + 1) + "' response='200'/>";
        std::string out = Command(step.handler, step.params);
        EXPECT_EQ(out, step.update + (step.text.empty() ? plain : Reply(step.code, step.text))) << step.params[0];
        EXPECT_EQ(Folders(), step.folders) << step.params[0] << " " << out;
    }
    EXPECT_EQ(Listing(), "<filelist><file id='" + runningNet + "' name='Net.1' running='false'/><file id='" + stray +
                             "' name='Stray 2' running='false'/><file id='" + notes +
                             "' name='Notes &lt;old&gt;' running='false'/></filelist>");
}

// Someone else moved or removed the files: nothing more changes, the error
// is answered, and an open map stays open.
TEST_F(CTarnOpenFileListTest, MovesThatFindTheFilesGoneAnswerTheError) {
    RTQDoc core = MakeMap(kRunning, "Core", true);
    MakeMap(kDisabled, "Lab", false);
    OpenList();
    const std::vector<std::string> ids = Ids();
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(rename((Folder(kRunning) + "/Core").c_str(), (Folder(kRunning) + "/Core moved").c_str()), 0);
    ASSERT_EQ(unlink((Folder(kDisabled) + "/Lab").c_str()), 0);
    const struct {
        Handler handler;
        std::vector<std::string> params;
        int code;
        std::string text;
    } cases[] = {
        {&CTarnOpenFileList::DoTarnKillMap, {ids[0], "true"}, 500, "An error occurred. (-43)"},
        {&CTarnOpenFileList::DoTarnDeleteMap, {ids[0]}, 500, "An error occurred. (-43)"},
        {&CTarnOpenFileList::DoTarnRenameMap, {ids[1], "Lab 2"}, 500, "An error occurred. (-43)"},
        {&CTarnOpenFileList::DoTarnDeleteMap, {ids[1]}, 500, "An error occurred. (-43)"},
        {&CTarnOpenFileList::DoTarnLoadMap, {ids[1]}, 500, "File 'Lab' can't be opened."},
    };
    for (const auto& c : cases) {
        std::string out = Command(c.handler, c.params);
        EXPECT_EQ(out, Reply(c.code, c.text)) << c.params[0];
    }
    EXPECT_EQ(Folders(), "Core moved /  / ");
    EXPECT_TRUE(RTQDoc(core.GetUniqueGraphID()).Exists());
    EXPECT_EQ(Listing(), "<filelist><file id='" + ids[0] + "' name='Core' running='true'/><file id='" + ids[1] +
                             "' name='Lab' running='false'/></filelist>");
}

TEST_F(CTarnOpenFileListTest, ImportsTakeAFreeNameInTheDisabledFolderAndJoinTheList) {
    MakeMap(kDisabled, "Lab", false);
    OpenList();
    std::string upload = dir.File("upload");
    const struct {
        std::string name;
        SInt32 result;
        std::string stored;  // "" when refused
    } cases[] = {
        {"Lab", 0, "Lab.1"}, {"New <map>", 0, "New <map>"}, {"../x", -37, ""}, {"a/b", -37, ""}, {"", -37, ""},
        {std::string(32, 'x'), -37, ""},
    };
    for (const auto& c : cases) {
        tqtest::WriteFileBytes(upload, "bytes of " + c.name);
        Str255 name;
        UString::CtoPcopy(c.name.c_str(), name);
        EXPECT_EQ(CTarnOpenFileList::ImportMapFile(upload, name), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(tqtest::ReadFileBytes(upload), "bytes of " + c.name) << "the caller's to remove";
            continue;
        }
        EXPECT_EQ(tqtest::P(name), c.stored);
        EXPECT_EQ(tqtest::ReadFileBytes(Folder(kDisabled) + "/" + c.stored), "bytes of " + c.name);
        Str255 id;
        itsList->UpdateTarnImportMap(name, id);
        std::string escaped = c.stored == "Lab.1" ? "Lab.1" : "New &lt;map&gt;";
        EXPECT_EQ(Output(), "<KU_addfile name='" + tqtest::P(id) + "'>" + escaped + "</KU_addfile>");
        EXPECT_EQ(Ids().back(), tqtest::P(id));
    }
    EXPECT_EQ(Folders(), " / Lab|Lab.1|New <map> / ");
}

// The file list reached through the protocol by the administrator holding
// the editor; imports refused to others leave no file anywhere.
TEST_F(CTarnOpenFileListTest, TheEditorsOwnerManagesMapFilesThroughTheProtocol) {
    // carl logs in through the running map's access list.
    MakeMap(kRunning, "Core", true).GetTarnAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p,
                                                                       FALSE);
    MakeMap(kDisabled, "Lab", false);
    StartRemoteServer();
    if (HasFatalFailure()) return;
    // Another administrator's session holds the editor: bob's import is
    // refused, and carl may not import at all.
    itsConnection->SetBaseUserName("ann"_p);
    itsConnection->SetAdminConnection(TRUE);
    itsConnection->SetAuthLevel(kTarnAuthLevelBase);
    itsEvent->Reset();
    itsEvent->SetEventID(1);
    itsEvent->SetEventCode(0x10007);
    gTarnDispatcher->DoTarnEvent(itsEvent);
    ASSERT_EQ(Output(), "<KR id='1' response='200'/>");
    const std::vector<std::string> tail = {"send:<KC_quit/>", "rest"};
    std::vector<std::string> bob = Run({"login:1:bob:pw", "upload:2:Sneak:100", "recv:1", "send:<KC_quit/>", "rest"});
    std::vector<std::string> carl = Run({"login:1:carl:pw", "upload:2:Sneak:100", "recv:1", "send:<KC_quit/>", "rest"});
    ASSERT_GE(bob.size(), 3u);
    EXPECT_EQ(bob[2], "KR id=2 response=401|Denied access to import; server settings open by someone else.");
    ASSERT_GE(carl.size(), 3u);
    EXPECT_EQ(carl[2],
              "KR id=2 response=401|You are not allowed to import map files because you are not logged in as an "
              "Administrator.");
    gTarnDispatcher->CloseAll(itsConnection);

    // The ids the next list gives: the counter's next values.
    OpenList();
    std::vector<std::string> before = Ids();
    CloseList();
    UInt32 last = UInt32(std::stoul(before.back().substr(1), nullptr, 16));
    auto id = [&](UInt32 n) {
        char text[16];
        snprintf(text, sizeof text, "f%x", last + n);
        return std::string(text);
    };
    std::vector<std::string> ann = Run({"login:1:ann:pw", "send:<KC_openserversettings id='2'/>", "recv:1",
                                           "send:<KC_openfilelist id='3'/>", "recv:1", "upload:4:Lab:3000", "recv:2",
                                           "send:<KC_exportmap id='5' name='" + id(3) + "'/>", "recv:1",
                                           "send:<KC_loadmap id='6' name='" + id(2) + "'/>", "recv:1",
                                           "send:<KC_renamemap id='7' name='" + id(3) + "' title='core'/>", "recv:1",
                                           "send:<KC_closefilelist id='8'/><KC_killmap id='9' name='" + id(1) +
                                               "' force='true'/>",
                                           "recv:2", "send:<KC_quit/>", "rest"});
    std::string all;
    for (const std::string& line : ann) all += line + "\n";
    ASSERT_EQ(ann.size(), 12u) << all;
    EXPECT_EQ(ann[2], "KR id=2 response=200|");
    EXPECT_EQ(ann[3], "KR id=3 response=200|[filelist|[file id=" + id(1) + " name=Core running=true|][file id=" +
                          id(2) + " name=Lab running=false|]]");
    EXPECT_EQ(ann[4], "KU_addfile name=" + id(3) + "|Lab.1");
    EXPECT_EQ(ann[5], "KR id=4 response=200|" + id(3));
    std::string imported = tqtest::ReadFileBytes(Folder(kDisabled) + "/Lab.1");
    EXPECT_EQ(imported.size(), 3000u);
    std::string sum = tqtest::OracleLine("sha256sum '" + Folder(kDisabled) + "/Lab.1'");
    EXPECT_EQ(ann[6], "KR id=5 response=200 base64 name=Lab.1 bytes=3000 sha256=" + sum.substr(0, 64));
    EXPECT_EQ(ann[7], "KR id=6 response=200|");
    EXPECT_EQ(ann[8], "KR id=7 response=406|A file named \"core\" already exists.");
    EXPECT_EQ(ann[9], "KR id=8 response=200|");
    EXPECT_EQ(ann[10], "KR id=9 response=500|File list is not open.");
    EXPECT_EQ(Folders(), "Core|Lab / Lab.1 / ");
    EXPECT_EQ(Ls("Remote Uploads"), "");
}

}  // namespace
