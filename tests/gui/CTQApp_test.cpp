// The application object's start-up walk over a folder of maps and its
// neighbours, the folders it opens at start, and its exit's last word to
// the daemon.
#include "CTQApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CAppleEvent.h"
#include "CStartupScreenDialog.h"
#include "ControlSocketListener.h"
#include "NullMapDoc.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "ULocalClient.h"
#include "XAppleEvents.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XFile.h"
#include "support/DialogKit.h"
#include "support/QtTestInput.h"
#include "support/SettingsFolder.h"

namespace {

const std::string kMapBytes("\xF7TQh0 and the rest of a map", 27);

// The application with OpenMapDocument recording what it is asked to open; a
// file whose name begins with "bad" fails to open, as a damaged map does.
class WalkApp : public CTQApp {
public:
    void IWalkApp() { IGenericApp(kCreator, -1); }
    CTQMapDoc* OpenMapDocument(XFile* file) override {
        Str255 name;
        file->GetName(name);
        opened.push_back(tqtest::P(name));
        if (opened.back().rfind("bad", 0) == 0) XThrow(kErrParam);
        return nullptr;
    }
    // As the event loop leaves it when Ctrl+. waited as it started.
    void SetStartupCancel() { startupCancel = 1; }
    std::vector<std::string> opened;

protected:
    ~WalkApp() override = default;
};

class TQApplication : public testing::Test {
protected:
    void SetUp() override {
        qttest::Source();
        app = New<WalkApp>(&WalkApp::IWalkApp);
    }
    void TearDown() override {
        CObject::ForgetCObject(&app);
        CView::ForceNextPrepare();
    }
    std::vector<std::string> Opened() const {
        std::vector<std::string> names = app->opened;
        std::sort(names.begin(), names.end());
        return names;
    }
    WalkApp* app = nullptr;
    tqtest::TempDir dir;
};

}  // namespace

// Every kind of entry a maps folder may hold, and which of them open.
TEST_F(TQApplication, OnlyMapFilesAndLinksToThemOpenAndALinkToAFolderCounts) {
    const std::string maps = dir.File("Maps"), elsewhere = dir.File("elsewhere");
    ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((elsewhere + "/folder").c_str(), 0755), 0);
    tqtest::WriteFileBytes(elsewhere + "/linked", kMapBytes);
    tqtest::WriteFileBytes(elsewhere + "/linked.txt", "no map");
    enum Kind { kFile, kMap, kFolder, kLink };
    struct Entry {
        const char* name;
        Kind kind;
        const char* target;  // links
        bool opens;
    } entries[] = {
        {"suffix.map", kFile, nullptr, true},          // the suffix alone is enough
        {"suffix.topmap", kFile, nullptr, true},
        {"Suffix.MAP", kFile, nullptr, false},         // suffixes are exact
        {"first-bytes", kMap, nullptr, true},          // no suffix, a map's first record
        {"notes.txt", kFile, nullptr, false},
        {"short", kFile, nullptr, false},              // shorter than the first record
        {".hidden.map", kMap, nullptr, false},
        {"folder.map", kFolder, nullptr, false},
        {"to-map", kLink, "elsewhere/linked", true},   // opens what it leads to
        {"to-folder", kLink, "elsewhere/folder", false},
        {"to-text", kLink, "elsewhere/linked.txt", false},
    };
    for (const Entry& e : entries) {
        const std::string path = maps + "/" + e.name;
        if (e.kind == kFile) tqtest::WriteFileBytes(path, std::string(e.name) == "short" ? "\xF7TQ" : "text");
        if (e.kind == kMap) tqtest::WriteFileBytes(path, kMapBytes);
        if (e.kind == kFolder) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (e.kind == kLink) {
            ASSERT_EQ(symlink(dir.File(e.target).c_str(), path.c_str()), 0);
        }
    }
    XFile folder(maps.c_str());
    MyStartupIter walk(app);
    folder.DoForFiles(&walk);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"first-bytes", "linked", "suffix.map", "suffix.topmap"}));
    EXPECT_EQ(walk.GetCount(), 5) << "the four maps and the link to a folder";
}

// A map that fails to open ends the walk there: its exception goes on to
// the caller, and no map after it is asked for.
TEST_F(TQApplication, AMapThatFailsToOpenEndsTheWalk) {
    const std::string maps = dir.File("Maps");
    ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
    for (const char* name : {"a.map", "bad.map", "c.map", "d.map", "e.map"}) tqtest::WriteFileBytes(maps + "/" + name, "x");
    XFile folder(maps.c_str());
    MyStartupIter walk(app);
    EXPECT_XTHROW(folder.DoForFiles(&walk), kErrParam);
    ASSERT_FALSE(app->opened.empty());
    EXPECT_EQ(app->opened.back(), "bad.map");
    EXPECT_LT(app->opened.size(), 5u);
}

// "Maps (Disabled)" is made when missing, as the daemon makes it (0700
// without a group), and never opened; "Maps" keeps the access it has and
// its maps open; the answer counts them.
TEST_F(TQApplication, TheMapsFolderOpensAndTheDisabledOneNever) {
    tqtest::SettingsFolder settings;
    const std::string maps = settings.Item("Maps"), disabled = settings.Item("Maps (Disabled)");
    ASSERT_EQ(mkdir(maps.c_str(), 0700), 0);
    tqtest::WriteFileBytes(maps + "/one.map", kMapBytes);
    tqtest::WriteFileBytes(maps + "/two", kMapBytes);
    EXPECT_EQ(app->OpenStartupItems(), 2);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"one.map", "two"}));
    struct stat info;
    ASSERT_EQ(stat(disabled.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(maps.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    tqtest::WriteFileBytes(disabled + "/kept-aside.map", kMapBytes);
    app->opened.clear();
    EXPECT_EQ(app->OpenStartupItems(), 2);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"one.map", "two"}));
}

// The last step of the exit wakes the daemon; an exit after a start that
// never made the preference store sends nothing at all.
TEST_F(TQApplication, ExitWakesTheDaemonOnlyAfterTheServerCoreExisted) {
    const std::string socketPath = dir.File("topowatcherd_ipc");
    ULocalClient::SetSocketPath(socketPath.c_str());
    {
        tqtest::TestListener daemon(socketPath, std::string("tq-awakened", 12));
        app->Exit();
        EXPECT_EQ(daemon.Received(), "");
    }
    unlink(socketPath.c_str());
    {
        // The exit disposes of the preference store with the server core.
        RTQDaemonConfig config;
        config.SetSettingsFolder(dir.File("settings").c_str());
        config.SetGroup("");
        RTQDaemonConfig::Install(&config);
        XFile defaults(dir.File("defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        gPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        tqtest::TestListener daemon(socketPath, std::string("tq-awakened", 12));
        app->Exit();
        EXPECT_EQ(gPrefs, nullptr);
        EXPECT_EQ(daemon.Received(), std::string("tq-wake", 8));
        RTQDaemonConfig::Install(nullptr);
    }
    ULocalClient::SetSocketPath(nullptr);
}

// Quitting asks first only with preference 1026 on and a map open; the
// answer "Quit" (item 1) goes on, "Cancel" stops the quit.
TEST_F(TQApplication, QuittingAsksOnlyWithThePreferenceOnAndAMapOpen) {
    tqtest::SettingsFolder settings;
    auto* map = New<tqtest::NullMapDoc>([](tqtest::NullMapDoc* d) { d->IDirectorOwner(nullptr); });
    struct Case {
        bool ask, mapOpen;
        SInt16 answer;  // 0: no alert expected
        bool quits;
    } cases[] = {
        {false, true, 0, true},
        {true, false, 0, true},
        {true, true, 1, true},
        {true, true, 2, false},
    };
    for (const Case& c : cases) {
        settings.Prefs()->SetPrefBoolean(1026, c.ask);
        if (c.mapOpen) app->AddMapDocument(map);
        guitest::AlertHook alerts(c.answer ? std::vector<SInt16>{c.answer} : std::vector<SInt16>{});
        EXPECT_EQ(bool(app->ConfirmQuitting()), c.quits) << c.ask << c.mapOpen << c.answer;
        EXPECT_EQ(alerts.Lists(), c.answer ? std::vector<SInt16>{7104} : std::vector<SInt16>{});
        if (c.mapOpen) app->RemoveMapDocument(map);
    }
    map->Dispose();
}

// Ctrl+. typed while the program started (the loop's start-up cancel) opens
// no map, once; Ctrl+. waiting in the queue does the same while it waits.
TEST_F(TQApplication, ACancelAtTheStartOpensNoMapOnce) {
    tqtest::SettingsFolder settings;
    ASSERT_EQ(mkdir(settings.Item("Maps").c_str(), 0700), 0);
    tqtest::WriteFileBytes(settings.Item("Maps/one.map"), kMapBytes);

    app->SetStartupCancel();
    EXPECT_EQ(app->OpenStartupItems(), 0);
    EXPECT_TRUE(app->opened.empty());
    EXPECT_EQ(app->OpenStartupItems(), 1) << "the cancel was used up";

    app->opened.clear();
    GetEventSource()->Post(EventRecord{keyDown, '.', 0, Point{0, 0}, cmdKey});
    EXPECT_EQ(app->OpenStartupItems(), 0);
    EXPECT_TRUE(app->opened.empty());
    GetEventSource()->Queue().Flush(everyEvent);
    EXPECT_EQ(app->OpenStartupItems(), 1);
}

// Every Apple event takes the start-up screen away, also one whose handling
// throws (the exception goes on to the event loop). A message for a
// recipient nobody knows is answered with error -1 and "User not found!".
TEST_F(TQApplication, AnAppleEventHidesTheStartUpScreenHoweverItEnds) {
    // The event handled as the switchboard hands it over: the exception's
    // code (0 for none) and the event's error result.
    auto dispatch = [&](AEEventClass eventClass, AEEventID eventID, const AppleEvent& event, AppleEvent* reply) {
        CAppleEvent* ae =
            New<CAppleEvent>(&CAppleEvent::IAppleEvent, &event, reply, SInt32(0), eventClass, eventID);
        SInt32 code = 0;
        try {
            app->DoAppleEvent(ae);
        } catch (...) {
            code = XCaughtException();
        }
        const OSErr result = ae->GetErrorResult();
        ae->Dispose();
        return std::make_pair(code, result);
    };

    CStartupScreenDialog::ShowStartupScreen(FALSE);
    AppleEvent notify = XAEMakeEvent(CTQApp::kCreator, FourCC("Ntfy"));
    XAEPutParam(&notify, keyDirectObject, XAEMakeText("Nobody"));
    XAEPutParam(&notify, FourCC("Mesg"), XAEMakeText("Router down"));
    AppleEvent reply = XAEMakeEvent(FourCC("aevt"), FourCC("ansr"));
    const auto [notifyCode, notifyResult] = dispatch(CTQApp::kCreator, FourCC("Ntfy"), notify, &reply);
    EXPECT_EQ(notifyCode, 0);
    EXPECT_EQ(notifyResult, -1);
    char text[64] = {0};
    DescType type;
    SInt32 size = 0;
    EXPECT_EQ(AEGetParamPtr(&reply, FourCC("errs"), typeChar, &type, text, sizeof text - 1, &size), 0);
    EXPECT_EQ(std::string(text, size_t(size)), "User not found!");
    EXPECT_FALSE(CStartupScreenDialog::IsStartupVisible());

    const std::string maps = dir.File("Maps");
    ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
    tqtest::WriteFileBytes(maps + "/bad.map", kMapBytes);
    CStartupScreenDialog::ShowStartupScreen(FALSE);
    AppleEvent open = XAEMakeEvent(kCoreEventClass, kAEOpenDocuments);
    XAEPutParam(&open, keyDirectObject, XAEMakeList({XAEMakeFilePath(maps + "/bad.map")}));
    AppleEvent noReply;
    const auto [openCode, ignored] = dispatch(kCoreEventClass, kAEOpenDocuments, open, &noReply);
    EXPECT_EQ(openCode, kErrParam);
    EXPECT_EQ(app->opened, std::vector<std::string>{"bad.map"});
    EXPECT_FALSE(CStartupScreenDialog::IsStartupVisible());
}

// Option (Alt here) held as the program opens: no start-up map opens, and
// "Maps (Disabled)" is not even looked for; let go, the maps open.
TEST_F(TQApplication, AltHeldAtTheStartOpensNoMap) {
    tqtest::SettingsFolder settings;
    ASSERT_EQ(mkdir(settings.Item("Maps").c_str(), 0700), 0);
    tqtest::WriteFileBytes(settings.Item("Maps/one.map"), kMapBytes);
    CStartupScreenDialog::ShowStartupScreen(FALSE);
    auto* canvas =
        static_cast<XCanvasWindow*>(CStartupScreenDialog::GetStartupScreen()->GetWindow()->GetWindowPtr());
    constexpr SInt32 kQtKeyAlt = 0x01000023;
    constexpr UInt32 kQtAltModifier = 0x08000000;
    qttest::KeyPress(canvas, kQtKeyAlt, kQtAltModifier);
    EXPECT_EQ(app->OpenStartupItems(), 0);
    EXPECT_TRUE(app->opened.empty());
    struct stat info;
    EXPECT_NE(stat(settings.Item("Maps (Disabled)").c_str(), &info), 0);
    qttest::KeyRelease(canvas, kQtKeyAlt, 0);
    EXPECT_EQ(app->OpenStartupItems(), 1);
    CStartupScreenDialog::HideStartupScreen();
    GetEventSource()->Queue().Flush(everyEvent);
}
