// The daemon's map documents in process, on a real server core: the
// start-up maps of the settings folder, reload, finding documents, the
// document handle's file operations, look-ups by identifier and the map's
// web methods; and a daemon started while another program holds the
// preferences.
#include <gd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CChore.h"
#include "CDeviceUserList.h"
#include "CNotifyUserList.h"
#include "CUser.h"
#include "CUserMessage.h"
#include "CEdge.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CLocalServer.h"
#include "CRouter.h"
#include "CStripChartData.h"
#include "CStripChartDataList.h"
#include "CStripChartFrame.h"
#include "CStripChartWindow.h"
#include "CNodeList.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CPktTimer.h"
#include "CTQDaemonApplication.h"
#include "CTQMapDocument.h"
#include "CTQPrefs.h"
#include "CVertexPane.h"
#include "CWebDispatcher.h"
#include "FakeTicks.h"
#include "FakeWebStream.h"
#include "LineRecorder.h"
#include "RTQDaemonConfig.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "SysLogMessages.h"
#include "TestSupport.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "UProgress.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XGraphics.h"
#include "XString.h"
#include "XSysLog.h"
#include "XWaitSet.h"
#include "support/DaemonFixture.h"

namespace {

namespace fs = std::filesystem;

// Raises SIGTERM's flag: the loop ends after the turn that ran it.
class StopChore : public CChore {
public:
    void IStopChore() {}
    void Perform(SInt32*) override { CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm); }
};

// Ends the loop after the turn that ran it, as a stop that is no signal:
// the turn's other work (a reload) is done whole.
class QuitChore : public CChore {
public:
    void IQuitChore(CTQDaemonApplication* app) { itsApp = app; }
    void Perform(SInt32*) override { itsApp->Quit(); }

private:
    CTQDaemonApplication* itsApp = nullptr;
};

// A device that only notes the ticks at which it sends.
class TimerNode : public CRouter {
public:
    void ITimerNode(CNodeList* list) {
        IRouter(list, RProbeTypeID(3));
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, 0x0A000001);
        SetAddress(addr);
        SetNameQueryHint(kNameQueryNever);
    }
    void Send(SInt16, SInt16) override { itsSends.push_back(XTickCount()); }
    std::vector<UInt32> itsSends;

protected:
    ~TimerNode() override = default;
};

UInt64 gFakeNanoseconds = 0;
UInt64 FakeClock() { return gFakeNanoseconds; }

class DaemonDocTest : public tqtest::DaemonCoreTest {
protected:
    std::string Maps() const { return Settings() + "/Maps"; }
    // A map file written by the daemon's own save-as: an empty map.
    void WriteMap(const std::string& path) {
        RTQDoc doc;
        ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
        XFile file(path.c_str());
        ASSERT_EQ(doc.SaveFileAs(&file), 0);
        ASSERT_EQ(doc.CloseFile(), 0);
    }
    std::vector<std::string> DocumentNames() {
        std::vector<std::string> names;
        app->DoForDocuments1(
            [](CTQMapDoc* doc, void* data) {
                Str255 name;
                doc->GetName(name);
                static_cast<std::vector<std::string>*>(data)->push_back(tqtest::P(name));
            },
            &names);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DaemonDocTest, StartupMapsOpenOnlyMapFilesAndSkipTheRest) {
    Start();
    fs::create_directories(Maps() + "/sub");
    fs::create_directories(Settings() + "/Maps (Disabled)");
    WriteMap(Maps() + "/alpha");
    WriteMap(Maps() + "/beta");
    WriteMap(Maps() + "/sub/inner");
    WriteMap(Maps() + "/.hidden");
    WriteMap(Settings() + "/Maps (Disabled)/resting");
    tqtest::WriteFileBytes(Maps() + "/notes.txt", "These are not a map.\n");
    tqtest::WriteFileBytes(Maps() + "/short", std::string("\xF7TQh", 4));
    tqtest::WriteFileBytes(Maps() + "/empty", "");
    std::string whole = tqtest::ReadFileBytes(Maps() + "/alpha");
    tqtest::WriteFileBytes(Maps() + "/cut", whole.substr(0, whole.size() / 2));
    fs::create_symlink("alpha", Maps() + "/link");  // relative, as people make them
    fs::create_symlink("sub", Maps() + "/folder-link");
    fs::create_symlink("gone", Maps() + "/dangling");
    ASSERT_EQ(app->CountDocuments(), 0);
    recorder->itsLines.clear();

    tqtest::CapturingDebug debug;
    app->OpenStartupItems();
    // The link opens the map it names, under that map's name.
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"alpha", "alpha", "beta"}));
    // The cut map's opening begins before its reading fails; it never
    // opened, so nothing is closed.
    EXPECT_EQ(CountLines("Opening map"), 4u);
    EXPECT_EQ(CountLines("Closing map"), 0u);
    EXPECT_NE(debug.itsText.find("Failed to open \"notes.txt\"\r"), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("Failed to open \"empty\""), std::string::npos);
    // The empty and the short file are logged as exceptions of the read.
    size_t reads = 0;
    for (size_t at = 0; (at = debug.itsText.find("file=source/daemon/CTQDaemonApp, line=417", at)) != std::string::npos;
         ++at)
        ++reads;
    EXPECT_EQ(reads, 2u) << debug.itsText;
    // Each file left closed has an event line with its name and why.
    std::vector<std::string> failed;
    for (const std::string& line : recorder->itsLines)
        if (line.find("Cannot open map") != std::string::npos) failed.push_back(line.substr(line.find("Cannot")));
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"Cannot open map \"cut\": the file is damaged or cut short",
                                                "Cannot open map \"empty\": the file is empty or cut short",
                                                "Cannot open map \"notes.txt\": it is not a map file",
                                                "Cannot open map \"short\": the file is empty or cut short"}));
    // Folders found keep the access they have.
    EXPECT_EQ(fs::status(Maps()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(Settings() + "/Maps (Disabled)").permissions() & fs::perms::all, fs::perms(0755));
}

// SIGTERM while the start-up maps open: the map being read is given up at
// its next record and no map after it opens; the Debug log says so, the
// event log names no failure. Steps outside the open never throw.
TEST_F(DaemonDocTest, AStopGivesUpTheMapBeingOpenedAndTheMapsAfterIt) {
    Start();
    fs::create_directories(Maps());
    WriteMap(Maps() + "/alpha");
    WriteMap(Maps() + "/beta");
    recorder->itsLines.clear();
    tqtest::CapturingDebug debug;
    testing::internal::CaptureStderr();
    CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
    EXPECT_XTHROW(app->OpenStartupItems(), UProgress::kErrStopped);
    // The stop, then the name of the one map whose open began.
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(console == "TQ> Stopping: closing 0 maps and saving the settings.\nTQ> alpha\n" ||
                console == "TQ> Stopping: closing 0 maps and saving the settings.\nTQ> beta\n")
        << console;
    EXPECT_EQ(app->CountDocuments(), 0);
    // The map whose open was given up never opened: nothing closed.
    EXPECT_EQ(CountLines("Opening map"), 1u);
    EXPECT_EQ(CountLines("Closing map"), 0u);
    EXPECT_EQ(CountLines("Cannot open map"), 0u);
    EXPECT_NE(debug.itsText.find("Gave up opening map \""), std::string::npos) << debug.itsText;
    EXPECT_NO_THROW(UProgress::UpdateDelta(1));
    app->HandleSignals();  // the flag no loop took
}

// Marking a map changed leaves a trace for the Debug log alone: a console
// that shows what the operator reads leaves it out.
TEST_F(DaemonDocTest, AChangedMapIsTracedInTheDebugLogOnly) {
    Start();
    CTQMapDoc* doc = app->CreateMapDocument();
    tqtest::CapturingDebug debug;
    debug.SetEchoToStderr(TRUE);
    doc->SetChanged();
    EXPECT_EQ(debug.itsText.find("SetChanged"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.TakeHeldLines().find("CTQDaemonDoc::SetChanged\r"), std::string::npos);
}

TEST_F(DaemonDocTest, AMissingMapsFolderIsFilledFromTheProgramAndDisabledMapsIsMade) {
    Start();
    ASSERT_FALSE(fs::exists(Maps()));
    app->OpenStartupItems();
    ASSERT_TRUE(fs::is_directory(Maps()));
    ASSERT_TRUE(fs::is_directory(Settings() + "/Maps (Disabled)"));
    // Maps hold SNMP communities: with no group sharing the settings, the
    // daemon's user alone reads them.
    EXPECT_EQ(fs::status(Maps()).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::status(Settings() + "/Maps (Disabled)").permissions() & fs::perms::all, fs::perms(0700));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Maps())) {
        files += entry.is_regular_file();
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms(0600)) << entry.path();
    }
    EXPECT_GT(files, 0u) << "the program ships at least one map";
    EXPECT_EQ(size_t(app->CountDocuments()), files);
    EXPECT_EQ(CountLines("Opening map"), files);
}

// The sample map of a settings folder made by an earlier build stores
// "^A" as each device's and "^N" as the network's label format. Opened at
// the next start, every device and the network keep their names.
TEST_F(DaemonDocTest, ASampleMapOfAnEarlierBuildKeepsItsNamesWhenOpened) {
    Start();
    app->OpenStartupItems();
    const std::string path = Maps() + "/Sample Map";
    // "R name" or "N name" per vertex, in map order.
    auto names = [](const RTQDoc& doc) {
        std::vector<std::string> all;
        CGraphPane* graph = doc.GetMainGraph();
        for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
            CVertexPane* v = graph->GetNthVertex(i);
            Str255 name;
            name[0] = 0;
            if (CRouter* device = v->GetRouter()) {
                device->GetUserDefinedName(name);
                all.push_back("R " + tqtest::P(name));
            } else if (CNetwork* network = v->GetNetwork()) {
                network->GetUserDefinedName(name);
                all.push_back("N " + tqtest::P(name));
            }
        }
        return all;
    };
    RTQDoc doc("Sample Map"_p);
    const std::vector<std::string> shipped = names(doc);
    ASSERT_EQ(shipped.size(), 12u);
    EXPECT_EQ(shipped[0], "R This Computer");
    // The formats of the earlier build, the names as it set them.
    CGraphPane* graph = doc.GetMainGraph();
    for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
        CVertexPane* v = graph->GetNthVertex(i);
        CRouter* device = v->GetRouter();
        CNetwork* network = v->GetNetwork();
        Str255 name;
        if (device)
            device->GetUserDefinedName(name);
        else if (network)
            network->GetUserDefinedName(name);
        else
            continue;
        VertexInfo info;
        v->GetVertexInfo(&info);
        UString::CopyCStringToP(device ? "^A" : "^N", info.labelFormat, 255);
        v->SetVertexInfo(&info);
        if (device)
            device->SetUserDefinedName(name);
        else
            network->SetUserDefinedName(name);
    }
    ASSERT_EQ(doc.SaveFile(), 0);
    ASSERT_EQ(doc.CloseFile(), 0);
    const std::string bytes = tqtest::ReadFileBytes(path);
    ASSERT_NE(bytes.find(std::string("\x02^A", 3)), std::string::npos);
    ASSERT_NE(bytes.find(std::string("\x02^N", 3)), std::string::npos);

    app->OpenStartupItems();
    EXPECT_EQ(names(RTQDoc("Sample Map"_p)), shipped);
}

// The device a vertex of the map shows under that name.
CRouter* FindDevice(const RTQDoc& doc, const std::string& name) {
    CGraphPane* graph = doc.GetMainGraph();
    for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
        CRouter* device = graph->GetNthVertex(i)->GetRouter();
        Str255 text;
        if (device && (device->GetUserDefinedName(text), tqtest::P(text) == name)) return device;
    }
    return nullptr;
}

// A chart the map file keeps takes its data sets as the map opens, not at
// the first picture: the round-trip chart of a demo device of the shipped
// map records at once and at each answered poll, over its file of the
// map's chart folder, and the chart log the record names writes the
// chart's line. The daemon's chart log command leaves no log and no file.
TEST_F(DaemonDocTest, AMapsChartsRecordFromItsOpeningAndWriteTheirLog) {
    Start();
    app->OpenStartupItems();
    auto* chartLog = New<CEventLogFile>(
        [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, "Demo Chart"_p,
        UInt32(CEventLogFile::kChartLog));
    gEventLogList->AddEventLog(chartLog);
    {
        RTQDoc doc("Sample Map"_p);
        CRouter* demo = FindDevice(doc, "Demo Device 1");
        ASSERT_NE(demo, nullptr);
        CStripChartWindow* chart = doc.NewChartWindow();
        chart->SetUniqueID(1);
        chart->SetTitle("Demo RTT");
        chart->SetEventLogName("Demo Chart");
        chart->DataSets().push_back({demo, FALSE, SInt32(FourCC("BiRt")), {0xFFFF, 0, 0}, 1, "RTT"});
        ASSERT_EQ(doc.SaveFile(), 0);
        ASSERT_EQ(doc.CloseFile(), 0);
    }
    app->OpenStartupItems();
    RTQDoc doc("Sample Map"_p);
    CRouter* demo = FindDevice(doc, "Demo Device 1");
    ASSERT_NE(demo, nullptr);
    CStripChartData* set = demo->GetChartDataList()->FindDataSet(FourCC("BiRt"));
    ASSERT_NE(set, nullptr) << "no data set until a picture is asked for";
    // The break marker and the value at opening, then one more a poll;
    // a demo device measures no round-trip time.
    EXPECT_EQ(set->GetDataCount(), 2);
    demo->Receive(nullptr);
    ASSERT_EQ(set->GetDataCount(), 3);
    CStripChartData::DataPoint last;
    ASSERT_TRUE(set->GetOneDataPoint(3, &last));
    EXPECT_EQ(last.value, 0);
    XString setPath(256);
    set->GetFile().GetFullPath(&setPath);
    EXPECT_EQ(std::string(setPath.GetCStr()), Settings() + "/Chart Data/g1/R6-BiRt");

    // The chart's line as it is now: date, time and the last value.
    auto expected = [](XDateTime when) {
        Str255 date, time;
        when.GetString_MMDD(date);
        when.GetString_HHMMSS(time);
        return tqtest::P(date) + "\t" + tqtest::P(time) + "\t0\n";
    };
    const std::string early = expected(XDateTime(XDateTime::kNow));
    chartLog->Poll();  // its first poll writes the line
    chartLog->Flush();
    const std::string late = expected(XDateTime(XDateTime::kNow));
    XFile logFile;
    ASSERT_TRUE(chartLog->GetEventLogFile(&logFile));
    XString logPath(256);
    logFile.GetFullPath(&logPath);
    std::string text = tqtest::ReadFileBytes(logPath.GetCStr());
    ASSERT_FALSE(text.empty());
    const std::string line = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_TRUE(line == early || line == late) << line;

    // Made unique against the list, and given up at once.
    auto* taken = New<CEventLogFile>(
        [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, "Untitled Chart"_p,
        UInt32(CEventLogFile::kChartLog));
    gEventLogList->AddEventLog(taken);
    const SInt32 logs = gEventLogList->GetNumItems();
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Settings())) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    Str255 name;
    doc.FindChartByTitle("Demo RTT"_p)->GetChart()->EditChartLogFile(name);
    EXPECT_EQ(tqtest::P(name), "Untitled Chart1");
    EXPECT_EQ(gEventLogList->GetNumItems(), logs);
    EXPECT_EQ(gEventLogList->FindEventLog(name, FALSE), nullptr);
    EXPECT_EQ(files(), before);
}

// The recipients are the server core's: a device of the shipped map that
// goes down tells its pop-up recipient, which this platform cannot reach;
// the failure is in the Event Log, and the preferences keep the list.
TEST_F(DaemonDocTest, ADeviceGoingDownTellsItsRecipientThroughTheEventLog) {
    Start();
    app->OpenStartupItems();
    CNotifyUserList* list = GetNotifyUserList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->FindUserByID(374036), nullptr) << "a new settings folder has the built-in list";
    CUser* desk = list->NewUser("Front Desk"_p);
    desk->SetNotifyMethod(CUser::kMethodWinPopup);
    list->AddUser(desk);
    CRouter* device = nullptr;
    app->DoForDocuments1(
        [](CTQMapDoc* doc, void* data) {
            auto* found = static_cast<CRouter**>(data);
            if (*found) return;
            RTQDoc(doc).GetInternet()->DoForRouters1(
                [](CObject* node, void* out) {
                    auto* r = static_cast<CRouter**>(out);
                    if (!*r) *r = dynamic_cast<CRouter*>(node);
                },
                found);
        },
        &device);
    ASSERT_NE(device, nullptr);
    device->GetUserList()->AddUserFilter(desk->GetID(), RUserFilter{CUserMessage::kEventDown, 0, 0, 0});
    for (int i = 0; i < 50 && device->GetStatus() != kNodeDown; ++i) device->TimerExpired();
    ASSERT_EQ(device->GetStatus(), kNodeDown);
    Str255 name;
    device->GetNickName(name);
    const std::string line = "ERR!  Failed to send WinPopup notification to \"Front Desk\" for \"Down: " +
                             tqtest::P(name) + "\". (err = -1)";
    EXPECT_EQ(CountLines(line), 1u);
    app->Exit();
    CObject::ForgetCObject(&app);
    gDaemon = nullptr;
    std::string eventLog;
    for (const auto& entry : fs::recursive_directory_iterator(Settings()))
        if (entry.path().filename().string().rfind("Event Log", 0) == 0) eventLog = entry.path().string();
    ASSERT_FALSE(eventLog.empty());
    EXPECT_NE(tqtest::ReadFileBytes(eventLog).find(line), std::string::npos);
    std::string prefs;
    for (const auto& entry : fs::recursive_directory_iterator(Settings()))
        if (entry.is_regular_file() && tqtest::ReadFileBytes(entry.path()).find("<notificationlist>") != std::string::npos)
            prefs = tqtest::ReadFileBytes(entry.path());
    EXPECT_NE(prefs.find("name='Front Desk' method='winpopup'"), std::string::npos);
    EXPECT_NE(prefs.find("name='Default Sounds' method='audible'"), std::string::npos);
}

TEST_F(DaemonDocTest, ReloadClosesAndReopensEveryMapOnceEvenWhenAskedTwice) {
    Start();
    fs::create_directories(Maps());
    WriteMap(Maps() + "/alpha");
    WriteMap(Maps() + "/beta");
    recorder->itsLines.clear();
    app->AssignUrgentChore(New<QuitChore>(&QuitChore::IQuitChore, app));
    app->Reload();
    app->Reload();
    app->Run();  // opens the maps, then one turn with its reload
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"alpha", "beta"}));
    // Two opened at start, then the two closed and opened again. The
    // placeholder that keeps the list from going empty meanwhile is no map
    // anyone opened: it has no event line.
    std::vector<std::string> order;
    for (const std::string& line : recorder->itsLines)
        if (line.find(" map \"") != std::string::npos) order.push_back(line.substr(line.find("  ****  ") + 8));
    std::vector<std::string> opening(order.begin(), order.begin() + std::min<size_t>(2, order.size()));
    std::sort(opening.begin(), opening.end());
    EXPECT_EQ(opening, (std::vector<std::string>{"Opening map \"alpha\"", "Opening map \"beta\""}));
    EXPECT_EQ(order.size(), 6u);
    EXPECT_EQ(CountLines("Opening map \"alpha\""), 2u);
    EXPECT_EQ(CountLines("Closing map \"alpha\""), 1u);
    EXPECT_EQ(CountLines("Closing map \"beta\""), 1u);
    EXPECT_EQ(CountLines("Untitled"), 0u) << "the placeholder was logged";
}

TEST_F(DaemonDocTest, SleepClosesTheMapsAndTheLoopReopensThemAfterWaking) {
    Start();
    fs::create_directories(Maps());
    WriteMap(Maps() + "/alpha");
    recorder->itsLines.clear();
    app->OpenStartupItems();
    ASSERT_EQ(app->CountDocuments(), 1);
    app->DaemonSleep();
    EXPECT_EQ(app->CountDocuments(), 0);
    ASSERT_EQ(CountLines("Closing map \"alpha\""), 1u);
    // The quit line follows the closing.
    EXPECT_NE(recorder->itsLines.back().find("Quitting Topowatcher"), std::string::npos);
    app->DaemonWakeUp();
    Listen();
    app->AssignUrgentChore(New<StopChore>(&StopChore::IStopChore));
    app->Run();
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"alpha"}));
}

TEST_F(DaemonDocTest, DocumentsAreFoundByGraphIDByNameInAnyCaseAndByNamesBeginningWithG) {
    Start();
    fs::create_directories(Maps());
    WriteMap(Maps() + "/gateway");
    WriteMap(Maps() + "/Backbone");
    app->OpenStartupItems();
    RTQDoc gateway("gateway"_p), backbone("BACKBONE"_p);
    ASSERT_TRUE(gateway.Exists());
    ASSERT_TRUE(backbone.Exists());
    EXPECT_NE(gateway, backbone);
    char id[32];
    snprintf(id, sizeof id, "g%lx", static_cast<unsigned long>(backbone.GetUniqueGraphID()));
    ASSERT_NE(backbone.GetUniqueGraphID(), 0u);
    EXPECT_EQ(RTQDoc(tqtest::MakeP(id).data()), backbone);
    EXPECT_EQ(RTQDoc(backbone.GetUniqueGraphID()), backbone);
    EXPECT_EQ(RTQDoc("GateWay"_p), gateway);
    EXPECT_FALSE(RTQDoc("g"_p).Exists());
    EXPECT_FALSE(RTQDoc(""_p).Exists());
    XFile file((Maps() + "/Backbone").c_str());
    EXPECT_EQ(RTQDoc(&file), backbone);
}

// Maps hold SNMP communities: a new map file is the daemon user's alone
// (no group shares these settings), and a link or FIFO planted where a map
// is to be saved is refused and left as it is.
TEST_F(DaemonDocTest, AMapIsSavedPrivateAndNeverThroughALinkOrIntoAFifo) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    XFile fresh(dir.File("fresh map").c_str());
    ASSERT_EQ(doc.SaveFileAs(&fresh), 0);
    EXPECT_EQ(fs::status(dir.File("fresh map")).permissions() & fs::perms::all, fs::perms(0600));
    doc.SetDirtyBit();
    ASSERT_EQ(doc.SaveFile(), 0);
    EXPECT_EQ(fs::status(dir.File("fresh map")).permissions() & fs::perms::all, fs::perms(0600));

    std::string target = dir.File("root-only");
    tqtest::WriteFileBytes(target, "secret");
    chmod(target.c_str(), 0600);
    fs::create_symlink(target, dir.File("linked"));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
    for (const char* name : {"linked", "fifo"}) {
        XFile planted(dir.File(name).c_str());
        EXPECT_NE(doc.SaveFileAs(&planted), 0) << name;
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("linked")));
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(app->CountDocuments(), 1);
}

TEST_F(DaemonDocTest, TheHandlesFileOperationsAnswerCodesAndRestoreTheRemoteFlag) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    ASSERT_TRUE(doc.Exists());
    EXPECT_FALSE(RTQDoc::gInRemoteEventHandler);
    Str255 name;
    doc.GetName(name);
    EXPECT_EQ(tqtest::P(name), "Untitled");
    EXPECT_FALSE(doc.HasFile());
    EXPECT_EQ(doc.SaveFile(), -1) << "untitled";
    EXPECT_EQ(fs::exists(dir.File("saved")), false);

    XFile missing(dir.File("missing").c_str());
    RTQDoc none;
    {
        tqtest::CapturingDebug debug;
        EXPECT_EQ(RTQDoc::OpenFile(&missing, &none), -43);
        EXPECT_NE(debug.itsText.find("file=source/daemon/RTQDoc, line=1577"), std::string::npos) << debug.itsText;
    }
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(app->CountDocuments(), 1) << "the half-made document is gone";

    // A file that is not a map: the reader throws; the flag comes back to
    // what it was, also when it was set.
    tqtest::WriteFileBytes(dir.File("junk"), std::string(64, 'x'));
    XFile junk(dir.File("junk").c_str());
    RTQDoc::gInRemoteEventHandler = TRUE;
    EXPECT_NE(RTQDoc::OpenFile(&junk, &none), 0);
    EXPECT_TRUE(RTQDoc::gInRemoteEventHandler);
    RTQDoc::gInRemoteEventHandler = FALSE;
    EXPECT_NE(RTQDoc::OpenFile(&junk, &none), 0);
    EXPECT_FALSE(RTQDoc::gInRemoteEventHandler);
    EXPECT_EQ(app->CountDocuments(), 1);

    // Saved under a name, changed, saved again, reopened.
    XFile saved(dir.File("saved").c_str());
    doc.SetDirtyBit();
    EXPECT_TRUE(doc.GetDirtyBit());
    ASSERT_EQ(doc.SaveFileAs(&saved), 0);
    EXPECT_FALSE(doc.GetDirtyBit());
    doc.GetName(name);
    EXPECT_EQ(tqtest::P(name), "saved");
    std::string first = tqtest::ReadFileBytes(dir.File("saved"));
    EXPECT_EQ(first.substr(0, 5), "\xF7TQh0");
    doc.SetDirtyBit();
    EXPECT_EQ(doc.SaveFile(), 0);
    EXPECT_FALSE(doc.GetDirtyBit());
    RTQDoc again;
    ASSERT_EQ(RTQDoc::OpenFile(&saved, &again), 0);
    EXPECT_EQ(app->CountDocuments(), 2);

    // A save-as into a folder that does not exist leaves the map untitled.
    XFile nowhere(dir.File("no/such/folder/map").c_str());
    EXPECT_NE(doc.SaveFileAs(&nowhere), 0);
    EXPECT_FALSE(doc.HasFile());

    // Renames stay in the map's folder.
    EXPECT_EQ(again.RenameFile("renamed"_p), 0);
    EXPECT_TRUE(fs::exists(dir.File("renamed")));
    EXPECT_FALSE(fs::exists(dir.File("saved")));
    EXPECT_NE(again.RenameFile("../escaped"_p), 0);
    EXPECT_FALSE(fs::exists(dir.Path() + "/../escaped"));
    EXPECT_EQ(doc.RenameFile("untitled"_p), 0) << "nothing to rename";

    EXPECT_EQ(again.CloseFile(), 0);
    EXPECT_FALSE(again.Exists());
    EXPECT_EQ(app->CountDocuments(), 1);
}

TEST_F(DaemonDocTest, VerticesAndEdgesAreFoundByTheirIdentifiersOnly) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    CGraphPane* graph = doc.GetMainGraph();
    CVertexPane* v1 = graph->AddGenericVertex();
    CVertexPane* v2 = graph->AddGenericVertex();
    CEdge* edge = graph->AddEdge(v1, v2);
    Str255 id;
    CTQMapDocument::VertexIdentifier(v2, id);
    EXPECT_EQ(doc.FindVertexPtrInstance(id), v2);
    EXPECT_EQ(doc.FindRouterPtrInstance(id), nullptr) << "not a device's vertex";
    EXPECT_EQ(doc.FindNetworkPtrInstance(id), nullptr);
    std::string upper = tqtest::P(id);
    std::transform(upper.begin() + 1, upper.end(), upper.begin() + 1, ::toupper);
    EXPECT_EQ(doc.FindVertexPtrInstance(tqtest::MakeP(upper).data()), v2);
    CTQMapDocument::EdgeIdentifier(edge, id);
    EXPECT_EQ(doc.FindEdgePtrInstance(id), edge);
    EXPECT_EQ(doc.FindLinkPtrInstance(id), nullptr) << "a drawn edge";
    std::string edgeText = tqtest::P(id);
    // A number no vertex of this map has.
    char unknown[16];
    snprintf(unknown, sizeof unknown, "v%x", unsigned(std::max(v1->GetObjectID(), v2->GetObjectID()) + 1));
    for (const std::string& bad : {std::string("v"), std::string("v0"), std::string("vxyz"), std::string(unknown),
                                   edgeText + "0", std::string("e-").append(edgeText, 1), std::string("v00000000000000001"),
                                   std::string("v100000000"), std::string("q1"), std::string("")}) {
        EXPECT_EQ(doc.FindVertexPtrInstance(tqtest::MakeP(bad).data()), nullptr) << bad;
        EXPECT_EQ(doc.FindEdgePtrInstance(tqtest::MakeP(bad).data()), nullptr) << bad;
    }
    EXPECT_EQ(doc.FindRouterInstance("nothing"_p), nullptr);
    EXPECT_EQ(doc.FindNetworkInstance("nothing:NA"_p), nullptr);
    EXPECT_EQ(doc.FindChartByTitle(""_p), nullptr);
    EXPECT_EQ(doc.FindChartByID(0), nullptr);
}

// The identifiers that leave the daemon are the objects' map XML counters,
// never their addresses, and an identifier outlives its object only as a
// name of nothing.
TEST_F(DaemonDocTest, IdentifiersAreCountersAndStaleOnesFindNothing) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    CGraphPane* graph = doc.GetMainGraph();
    CVertexPane* a = graph->AddGenericVertex();
    CVertexPane* b = graph->AddGenericVertex();
    CVertexPane* c = graph->AddGenericVertex();
    CEdge* ab = graph->AddEdge(a, b);
    CEdge* bc = graph->AddEdge(b, c);
    EXPECT_EQ(b->GetObjectID(), a->GetObjectID() + 1);
    EXPECT_EQ(bc->GetObjectID(), ab->GetObjectID() + 1);
    struct Named {
        std::string id;
        UInt32 counter;
        const void* address;
    };
    std::vector<Named> named;
    for (CVertexPane* v : {a, b, c}) {
        Str255 id;
        CTQMapDocument::VertexIdentifier(v, id);
        named.push_back({tqtest::P(id), v->GetObjectID(), v});
    }
    for (CEdge* e : {ab, bc}) {
        Str255 id;
        CTQMapDocument::EdgeIdentifier(e, id);
        named.push_back({tqtest::P(id), e->GetObjectID(), e});
    }
    for (const Named& n : named) {
        char counter[16], address[32];
        snprintf(counter, sizeof counter, "%x", unsigned(n.counter));
        snprintf(address, sizeof address, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n.address)));
        EXPECT_NE(n.counter, 0u);
        EXPECT_EQ(n.id.substr(1), counter);
        EXPECT_EQ(n.id.find(address), std::string::npos) << n.id;
    }

    // Gone: the vertex and the edges that ended at it.
    Str255 aID, abID, bcID;
    CTQMapDocument::VertexIdentifier(a, aID);
    CTQMapDocument::EdgeIdentifier(ab, abID);
    CTQMapDocument::EdgeIdentifier(bc, bcID);
    graph->RemoveVertex(a);
    EXPECT_EQ(doc.FindVertexPtrInstance(aID), nullptr);
    EXPECT_EQ(doc.FindEdgePtrInstance(abID), nullptr);
    EXPECT_EQ(doc.FindEdgePtrInstance(bcID), bc);
    // A new object takes a new number, not the old one's.
    CVertexPane* d = graph->AddGenericVertex();
    EXPECT_GT(d->GetObjectID(), c->GetObjectID());
    EXPECT_EQ(doc.FindVertexPtrInstance(aID), nullptr);
}

TEST_F(DaemonDocTest, WebMethodsForFormsNotMadeAreNotFoundPicturesComeAsPngOrJpegAndOthersWriteTheMapsPage) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    auto* stream = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    // Not found, so that the web server answers (a method answered with
    // nothing written would close the connection without a reply).
    for (const char* method : {"*map.pict", "*Devices.xls", "*links.xls"}) {
        EXPECT_FALSE(doc.DoHTMLMethod(stream, tqtest::MakeP(method).data())) << method;
        EXPECT_TRUE(stream->itsPages.empty()) << method;
        EXPECT_EQ(stream->itsHeader, "") << method;
    }
    // The empty map's image map: an HTML reply without areas.
    auto* areas = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_TRUE(doc.DoHTMLMethod(areas, "*imagemap.html"_p));
    EXPECT_EQ(areas->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: text/html\r\n\r\n");
    EXPECT_EQ(areas->Body(), "");
    areas->Dispose();
    // The map picture, in any case, and with a context that names no
    // device of the map: the whole (empty) map as PNG, the surface put back.
    XGraphics* surface = gXGraphics;
    std::vector<std::string> bodies;
    for (const char* params : {"", "", "context=/Untitled/device/10.9.9.9:ping/"}) {
        auto* picture = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
        picture->itsParams = params;
        EXPECT_TRUE(doc.DoHTMLMethod(picture, bodies.empty() ? "*MAP.PNG"_p : "*map.png"_p));
        EXPECT_EQ(picture->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: image/png\r\n\r\n");
        bodies.push_back(picture->Body());
        picture->Dispose();
        EXPECT_EQ(gXGraphics, surface);
    }
    ASSERT_GT(bodies[0].size(), 24u);
    EXPECT_EQ(bodies[0].substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The header chunk: 21 x 21, the empty map's picture.
    EXPECT_EQ(tqtest::Hex(bodies[0].substr(16, 8)), "0000001500000015");
    EXPECT_EQ(bodies[1], bodies[0]);
    EXPECT_EQ(bodies[2], bodies[0]);
    // The JPEG name, which the pages give browsers that do not say they
    // take PNG: the same picture as JPEG (libgd reads it back).
    auto* jpeg = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_TRUE(doc.DoHTMLMethod(jpeg, "*Map.JPEG"_p));
    EXPECT_EQ(jpeg->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: image/jpeg\r\n\r\n");
    const std::string jpegBody = jpeg->Body();
    jpeg->Dispose();
    EXPECT_EQ(gXGraphics, surface);
    gdImagePtr decoded = gdImageCreateFromJpegPtr(int(jpegBody.size()), const_cast<char*>(jpegBody.data()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(gdImageSX(decoded), 21);
    EXPECT_EQ(gdImageSY(decoded), 21);
    gdImageDestroy(decoded);
    EXPECT_TRUE(doc.DoHTMLMethod(stream, "status.html"_p));
    EXPECT_EQ(stream->itsPages, (std::vector<std::string>{"status.html"}));
    Str255 title;
    stream->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Untitled");
    stream->Dispose();
    doc.SetWebFolderName(tqtest::MakeP(std::string(80, 'w')).data());
    doc.GetWebFolderName(title);
    EXPECT_EQ(tqtest::P(title), std::string(63, 'w'));
}

// The map XML, as the GUI serves it: the XML header, the declaration, then
// the document of every object, unlocked and without a title; a hidden
// vertex is in it. xmllint validates it against the test tree's DTD.
TEST_F(DaemonDocTest, TheMapXMLIsServedWithEveryObject) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    CGraphPane* graph = doc.GetMainGraph();
    CVertexPane* a = graph->AddGenericVertex();
    CVertexPane* b = graph->AddGenericVertex();
    graph->AddEdge(a, b);
    b->Hide();
    auto* stream = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_TRUE(doc.DoHTMLMethod(stream, "*MAP.XML"_p));
    EXPECT_EQ(stream->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: text/xml\r\n\r\n");
    const std::string body = stream->Body();
    stream->Dispose();
    char start[128];
    snprintf(start, sizeof start, "<?xml version='1.0' encoding='iso-8859-1' ?><graph id='g%x' elems='3' title=''><pollinterval",
             unsigned(graph->GetUniqueGraphID()));
    EXPECT_EQ(body.rfind(start, 0), 0u) << body;
    char hidden[64];
    snprintf(hidden, sizeof hidden, "<vertex id='v%x' kind='none' visible='false'>", unsigned(b->GetObjectID()));
    EXPECT_NE(body.find(hidden), std::string::npos) << body;
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("map.xml"), body);
    tqtest::RunOracle("xmllint --noout --dtdvalid '" TQ_SOURCE_DIR "/tests/mapview/data/mapxml.dtd' '" + dir.File("map.xml") + "'");
}

// A context naming a device of the map: the picture is that device's
// vertex with its neighbours, not the whole map and not a vertex that is
// not joined to it.
TEST_F(DaemonDocTest, AMapPictureWithAContextShowsTheDeviceAndItsNeighbours) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    auto* graph = dynamic_cast<CInternetPane*>(doc.GetMainGraph());
    ASSERT_NE(graph, nullptr);
    CVertexPane* vertices[3];
    CRouter* routers[3];
    const SInt16 places[3][2] = {{100, 60}, {180, 140}, {400, 300}};
    for (int i = 0; i < 3; i++) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(tqtest::MakeP("10.0.0." + std::to_string(i + 1)).data(), &error);
        routers[i] = doc.GetInternet()->AddRouter(RProbeTypeID("com.quillbay.ping"_p), addr, nullptr, 0);
        ASSERT_NE(routers[i], nullptr);
        // The document's view made the device's vertex when the map announced it.
        vertices[i] = graph->LookupRouter(routers[i]);
        ASSERT_NE(vertices[i], nullptr);
        VertexInfo info;
        vertices[i]->GetVertexInfo(&info);
        info.left = places[i][0];
        info.top = places[i][1];
        vertices[i]->SetVertexInfo(&info);
    }
    graph->AddEdge(vertices[0], vertices[1]);
    // Shapes take their size from their filled label: read back what each
    // vertex became.
    VertexInfo second, lone;
    vertices[1]->GetVertexInfo(&second);
    vertices[2]->GetVertexInfo(&lone);
    // The area the picture should cover: where both joined vertices sit,
    // a picture's side counting both edges.
    const SInt32 width = places[1][0] + second.width - places[0][0] + 1;
    const SInt32 height = places[1][1] + second.height - places[0][1] + 1;
    auto pictureSize = [&doc](const std::string& params) {
        auto* picture = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
        picture->itsParams = params;
        EXPECT_TRUE(doc.DoHTMLMethod(picture, "*map.png"_p));
        std::string body = picture->Body();
        picture->Dispose();
        return body.size() > 24 ? tqtest::Hex(body.substr(16, 8)) : "no picture";
    };
    auto hexSize = [](SInt32 w, SInt32 h) {
        char text[17];
        snprintf(text, sizeof text, "%08X%08X", unsigned(w), unsigned(h));
        return std::string(text);
    };
    Str255 url;
    for (int i : {0, 1}) {
        CWebDispatcher::ConstructDeviceURL(routers[i], url);
        ASSERT_GT(url[0], 0);
        EXPECT_EQ(pictureSize("context=" + tqtest::P(url)), hexSize(width, height)) << tqtest::P(url);
    }
    // The lone vertex: itself only.
    CWebDispatcher::ConstructDeviceURL(routers[2], url);
    EXPECT_EQ(pictureSize("context=" + tqtest::P(url)), hexSize(lone.width + 1, lone.height + 1));
    // No context: the whole map, larger than either.
    std::string whole = pictureSize("");
    EXPECT_NE(whole, hexSize(width, height));
    EXPECT_NE(whole, "no picture");
}

// The image map: one RECT per visible device, then one per visible
// network with a page, then one POLY per visible link, each ended by a
// carriage return alone, in the picture's coordinates (the content area's
// top-left is 0, 0); no memory address in any line.
TEST_F(DaemonDocTest, TheImageMapListsDevicesNetworksAndLinksInThePicturesCoordinates) {
    Start();
    RTQDoc doc;
    ASSERT_EQ(RTQDoc::NewFile(&doc), 0);
    auto* graph = dynamic_cast<CInternetPane*>(doc.GetMainGraph());
    ASSERT_NE(graph, nullptr);
    CInternet* map = doc.GetInternet();
    CRouter* routers[3];
    for (int i = 0; i < 3; i++) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(tqtest::MakeP("10.0.0." + std::to_string(i + 1)).data(), &error);
        routers[i] = map->AddRouter(RProbeTypeID("com.quillbay.ping"_p), addr, nullptr, 0);
        ASSERT_NE(routers[i], nullptr);
    }
    CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0x0A000000u, 0u, 0xFFFFFF00u);
    CLink* links[2] = {map->CreateLink(routers[0], id, 1), map->CreateLink(routers[1], id, 2)};
    CNetwork* lonely = map->AddNetwork(nullptr);  // no links: no page
    id->Dispose();
    ASSERT_NE(graph->LookupNetwork(lonely), nullptr);
    graph->LookupRouter(routers[2])->CVertexPane::Hide();
    ASSERT_FALSE(graph->LookupRouter(routers[2])->IsVisible());

    auto* stream = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_TRUE(doc.DoHTMLMethod(stream, "*ImageMap.html"_p));
    std::string body = stream->Body();
    stream->Dispose();
    EXPECT_EQ(body.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = body.find('\r', at)) != std::string::npos; at = end + 1)
        lines.push_back(body.substr(at, end - at));
    ASSERT_EQ(body.back(), '\r');

    LongRect content;
    graph->GetContentArea(&content);
    std::vector<std::string> expected;
    auto rect = [&](CVertexPane* v, const unsigned char* url) {
        Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
        char text[512];
        snprintf(text, sizeof text, "<AREA SHAPE=RECT COORDS=\"%d,%d,%d,%d\" HREF=\"%s\">", int(ul.h - content.left),
                 int(ul.v - content.top), int(lr.h - content.left), int(lr.v - content.top), tqtest::P(url).c_str());
        expected.push_back(text);
    };
    Str255 url;
    for (int i : {0, 1}) {
        CWebDispatcher::ConstructDeviceURL(routers[i], url);
        rect(graph->LookupRouter(routers[i]), url);
    }
    CWebDispatcher::ConstructNetworkURL(links[0]->GetNetwork(), url);
    ASSERT_GT(url[0], 0);
    rect(graph->LookupNetwork(links[0]->GetNetwork()), url);
    ASSERT_EQ(lines.size(), expected.size() + 2) << body;
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(lines[i], expected[i]);
    // Each link's band: four corners around its line, between its ends.
    for (int i : {0, 1}) {
        const std::string& line = lines[expected.size() + size_t(i)];
        int c[8];
        char href[256] = {};
        ASSERT_EQ(sscanf(line.c_str(), "<AREA SHAPE=POLY COORDS=\"%d,%d,%d,%d,%d,%d,%d,%d\" HREF=\"%255[^\"]\">", &c[0],
                         &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], href),
                  9)
            << line;
        CWebDispatcher::ConstructLinkURL(links[i], url);
        EXPECT_EQ(std::string(href), tqtest::P(url));
        Point a = graph->LookupRouter(routers[i])->GetCenter();
        Point b = graph->LookupNetwork(links[i]->GetNetwork())->GetCenter();
        int minH = std::min(a.h, b.h) - content.left - 5, maxH = std::max(a.h, b.h) - content.left + 5;
        for (int k = 0; k < 8; k += 2) {
            EXPECT_GE(c[k], minH) << line;
            EXPECT_LE(c[k], maxH) << line;
        }
        EXPECT_FALSE(c[0] == c[2] && c[1] == c[3]) << line;
    }
}

// Another program (here an open file of this process, whose write lock
// conflicts like another program's) holds the preferences at start.
TEST_F(DaemonDocTest, StartedWhileThePreferencesAreLockedItSleepsAndLaterWakesByItself) {
    Start();  // makes the preferences file
    CObject::ForgetCObject(&recorder);
    app->Exit();
    CObject::ForgetCObject(&app);
    XFile prefs((Settings() + "/Topowatcher Prefs").c_str());
    auto holder = std::make_unique<XFileHandle>();
    holder->Open(&prefs, "rw");
    ASSERT_TRUE(holder->SetWriteLock(TRUE));
    tqtest::FakeTicks ticks(0xFFFFF000);  // across the wrap
    Start();
    EXPECT_TRUE(app->IsSleeping());
    EXPECT_FALSE(app->IsAwake());
    EXPECT_EQ(gPrefs, nullptr) << "no server core against another program's settings";
    EXPECT_EQ(gInternetDispatcher, nullptr);
    CLocalServer* server = app->GetLocalServer();
    EXPECT_EQ(server->GetWakeDeadline(), ticks.At(2700));
    server->SetBlockSecs(0);  // the test polls without waiting for clients
    holder->SetWriteLock(FALSE);
    ticks.Set(2699);
    server->Poll();
    EXPECT_TRUE(app->IsSleeping()) << "free, but before the deadline";
    ASSERT_TRUE(holder->SetWriteLock(TRUE));
    ticks.Set(2700);
    server->Poll();
    EXPECT_TRUE(app->IsSleeping()) << "locked again";
    holder.reset();
    ticks.Set(2701);
    server->Poll();
    EXPECT_FALSE(app->IsSleeping());
    EXPECT_TRUE(app->IsAwake());
    EXPECT_NE(gPrefs, nullptr);
}

}  // namespace

TEST_F(DaemonDocTest, TheLoopSleepsUntilTheNextTimerWithoutTurnsInBetween) {
    fs::create_directories(Maps());  // no start-up maps
    gFakeNanoseconds = 1000000000;
    XTickClock previous = XSetTickClock(FakeClock);
    Start();
    gFakeNanoseconds += 1000000000;  // away from tick 0, which is never past
    UInt32 start = XTickCount();
    auto* doc = static_cast<CTQMapDocument*>(app->CreateMapDocument());
    TimerNode* node = New<TimerNode>(&TimerNode::ITimerNode, doc->GetInternet()->GetNodeList());
    node->GetTimer()->SetNextPollTime(30);  // due in 500 ms

    // Each wait is one turn: it lets the fake clock run for its time-out
    // and ends the loop after three seconds.
    static std::vector<std::pair<UInt32, int>> sWaits;  // tick of the wait, time-out
    static UInt32 sStart;
    sWaits.clear();
    sStart = start;
    XWaitSet::SetPollFunction([](pollfd*, nfds_t, int ms) {
        sWaits.push_back({XTickCount(), ms});
        gFakeNanoseconds += UInt64(ms) * 1000000;
        if (XTickCount() - sStart >= 180 || sWaits.size() > 100)
            CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
        return 0;
    });
    app->Run();
    XWaitSet::SetPollFunction(nullptr);
    XSetTickClock(previous);

    // One turn before the device's, which came when its tick did.
    ASSERT_FALSE(node->itsSends.empty());
    EXPECT_EQ(node->itsSends.front() - start, 30u);
    size_t before = 0;
    while (before < sWaits.size() && sWaits[before].first < node->itsSends.front()) ++before;
    EXPECT_EQ(before, 1u);
    ASSERT_FALSE(sWaits.empty());
    EXPECT_EQ(sWaits[0].second, 500);
    // No busy turns later either: a few timers (the request's time-out,
    // the notification queues, the statistics) in three seconds.
    EXPECT_LE(sWaits.size(), 8u);
    for (auto& w : sWaits) EXPECT_GT(w.second, 0) << "a turn without a wait at tick " << w.first - start;
}
