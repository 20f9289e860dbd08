// The server core's start-up, poll and shut-down, read from one shared call
// log: every subsystem is a recording fake that logs its steps together
// with which of the real singletons exist at that moment:
//
//     A gUtilAddress   P gPrefs   N the shared sockets   R gNameResolverTasks
//     G gXGraphics and gUtilRgn
//
// and the event-line dispatcher logs each line with "L" when the event log
// list exists.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "CEventLogFileList.h"
#include "CInternetDispatcher.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "TestSupport.h"
#include "UCollabDestroyer.h"
#include "UTQGlobals.h"
#include "UString.h"
#include "support/FakeTCPProbeServer.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::P;
using Kind = UTQGlobals::SubsystemKind;

// One entry per step in the form "step name state". With no singleton alive the state is empty and
// the entry ends in a blank, as in "make stats ", so the expected strings must keep that blank.
std::vector<std::string> gCalls;
std::string gVersion;

// The letters come out in this fixed order whatever order the singletons were made in, so a state
// can be compared as plain text. G needs both graphics objects; with only one of them alive the
// letter is missing.
std::string RealState() {
    std::string s;
    if (gUtilAddress) s += "A";
    if (gPrefs) s += "P";
    if (CNetworkServices::GetUDPSocket()) s += "N";
    if (gNameResolverTasks) s += "R";
    if (gXGraphics && gUtilRgn) s += "G";
    return s;
}

// Indexed by Kind, so the names must stand in the order of the enum. The assertion below checks
// only the count and would not notice two names swapped.
const char* const kNames[] = {"stats", "dispatcher", "users",  "devices", "colours", "icons", "probes", "mail",
                              "snpp",  "telnet",     "files", "web",    "tarn",    "modem",   "sounds", "charts"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == UTQGlobals::kSubsystemCount);

// The state is read at the moment of the call, so callers record before they create or dispose
// anything and the entry shows what the step found.
void Record(const std::string& what, Kind kind) { gCalls.push_back(what + " " + kNames[kind] + " " + RealState()); }

// A singleton of a subsystem not built here.
class FakeSingleton : public CObject {
public:
    void IFakeSingleton() {}

protected:
    ~FakeSingleton() override = default;
};

// The owning pointers of the fakes, by kind. Null means not made or already disposed of, and both
// Make and Dispose rely on that.
CObject* gFake[UTQGlobals::kSubsystemCount];
// The kind whose Make throws. kSubsystemCount matches no kind and so means that none fails.
Kind gThrowAt = UTQGlobals::kSubsystemCount;
// The ports that Port reports to the server core. The fixture does not reset them, so a test that
// depends on a port sets it itself.
SInt32 gPort[UTQGlobals::kSubsystemCount];

class RecordingDispatcher : public CInternetDispatcher {
public:
    void IRecordingDispatcher() { ICollaborator(); }
    void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) override {
        std::string text;
        // The formatter hands its output to a callback, which appends to the string passed as
        // data. The text is therefore complete however many pieces it arrives in.
        UPrintf::VFormat(
            [](void* data, const char* bytes, SInt32 len) { static_cast<std::string*>(data)->append(bytes, size_t(len)); },
            &text, format, args);
        // L is added here and not in RealState, so it appears on event lines only. It follows the
        // other letters without a blank, as in "APL".
        gCalls.push_back("line " + P(kind) + " " + text + " " + RealState() + (gEventLogList ? "L" : ""));
    }

protected:
    ~RecordingDispatcher() override = default;
};

template <Kind K>
void Make() {
    // Recorded before the throw, so a failed make still leaves its entry, while gFake[K] stays
    // null because nothing has been created yet.
    Record("make", K);
    if (K == gThrowAt) XThrow(-42);
    // A second make without a dispose between would overwrite the owning pointer and leak the
    // first fake.
    EXPECT_EQ(gFake[K], nullptr) << "made twice: " << kNames[K];
    if constexpr (K == UTQGlobals::kInternetDispatcher) {
        RecordingDispatcher* d = New<RecordingDispatcher>(&RecordingDispatcher::IRecordingDispatcher);
        // The server core sends its event lines through this global, so it must be set for the
        // "line" entries to appear. gFake holds the same object and is the pointer Dispose
        // releases.
        gInternetDispatcher = d;
        gFake[K] = d;
    } else if constexpr (K == UTQGlobals::kStripChartPaneDefaults) {
        // Settings loaded into class fields: nothing to dispose.
    } else {
        gFake[K] = New<FakeSingleton>(&FakeSingleton::IFakeSingleton);
    }
}

// The polls of the TCP probe server so far, which runs before the servers.
int gTCPPolls = 0;

template <Kind K>
void Poll() {
    Record("poll", K);
    // Adds the probe server's polls since the test last set gTCPPolls. With a baseline of 5 and a
    // count of 6 the entry ends in "t1", which proves that the probe server was polled once before
    // this subsystem.
    gCalls.back() += " t" + std::to_string(tqtest::TCPProbeCalls().polls - gTCPPolls);
}

template <Kind K>
void Dispose() {
    // Returning before Record keeps subsystems that were not made out of the log. This is why the
    // charts have no dispose entry and why a second shut-down logs nothing.
    if (gFake[K] == nullptr) return;
    Record("dispose", K);
    // Cleared before the object is released, so that the global does not point at a disposed
    // dispatcher during the rest of the shut-down.
    if (K == UTQGlobals::kInternetDispatcher) gInternetDispatcher = nullptr;
    CObject::ForgetCObject(&gFake[K]);
}

template <Kind K>
SInt32 Port() {
    return gPort[K];
}

template <Kind K>
void Reload() {
    Record("reload", K);
}

template <Kind K>
void Install() {
    UTQGlobals::Subsystem s;
    s.make = &Make<K>;
    s.poll = &Poll<K>;
    s.dispose = &Dispose<K>;
    // Only these three get a port and a reload function; for the others both members keep their
    // defaults. DumpConfig shows the difference: "port 8080" for the web server, but plain
    // "installed" for the user list.
    if (K == UTQGlobals::kWebServer || K == UTQGlobals::kTelnetServer || K == UTQGlobals::kTarnServer) {
        s.configuredPort = &Port<K>;
        s.loadPrefSettings = &Reload<K>;
    }
    UTQGlobals::InstallSubsystem(K, s);
}

// Each kind must be a template argument, because the installed functions are plain pointers with
// no data of their own. The fold expression calls Install once for each number from 0 to
// kSubsystemCount - 1.
template <int... K>
void InstallAll(std::integer_sequence<int, K...>) {
    (Install<Kind(K)>(), ...);
}

class ServerCore : public testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the configuration is installed, so the server core finds its
        // settings in the test's temporary directory.
        config.SetSettingsFolder(dir.File("settings").c_str());
        RTQDaemonConfig::Install(&config);
        InstallAll(std::make_integer_sequence<int, UTQGlobals::kSubsystemCount>());
        gCalls.clear();
        Str255 version;
        XGetApplicationVersionStr(version);
        // The form in which the event lines name the program: version "1.0" gives "1.0/daemon".
        gVersion = P(version) + "/daemon";
    }
    void TearDown() override {
        gThrowAt = UTQGlobals::kSubsystemCount;
        // Must run while the fakes are still installed, since their dispose functions release what
        // gFake owns. After a test that has already shut down it finds nothing to do.
        UTQGlobals::DestroyGlobals();
        for (int k = 0; k < UTQGlobals::kSubsystemCount; ++k) UTQGlobals::InstallSubsystem(Kind(k), {});
        // The installed pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        RTQDaemonConfig::Install(nullptr);
    }

    // The log from the first entry that starts with `from` up to the one
    // that starts with `to`, both included.
    static std::vector<std::string> Between(const std::string& from, const std::string& to) {
        // Both arguments are prefixes. Without a match for `from` the result is empty; without one
        // for `to` it runs to the end of the log.
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& c : gCalls) {
            if (!in && c.rfind(from, 0) == 0) in = true;
            if (in) out.push_back(c);
            if (in && c.rfind(to, 0) == 0) break;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the configuration goes before the directory that
    // holds its settings.
    tqtest::TempDir dir;
    RTQDaemonConfig config;
};

TEST_F(ServerCore, StartsPollsAndStopsInItsOrder) {
    UTQGlobals::InitGlobals();
    const std::vector<std::string> init = gCalls;
    // The letters pin the real singletons between the fakes: address and preferences come after
    // the stats, the sockets before the users, the name resolver before the devices, and the
    // graphics between tarn and modem.
    EXPECT_EQ(init, (std::vector<std::string>{
                        "make stats ",
                        "make dispatcher AP",
                        "line **** Starting Topowatcher " + gVersion + " APL",
                        "make users APN",
                        "make devices APNR",
                        "make colours APNR",
                        "make icons APNR",
                        "make probes APNR",
                        "make mail APNR",
                        "make snpp APNR",
                        "make telnet APNR",
                        "make files APNR",
                        "make web APNR",
                        "make tarn APNR",
                        "make modem APNRG",
                        "make sounds APNRG",
                        "make charts APNRG",
                    }));
    EXPECT_NE(gXGraphics, nullptr);

    gCalls.clear();
    // The baseline is taken directly before the poll, so polls from earlier tests do not count.
    gTCPPolls = tqtest::TCPProbeCalls().polls;
    UTQGlobals::PollGlobals();
    // Every kind has a poll function installed, so the exact list also proves that the other
    // subsystems are not polled.
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "poll mail APNRG t1",
                          "poll snpp APNRG t1",
                          "poll telnet APNRG t1",
                          "poll web APNRG t1",
                          "poll tarn APNRG t1",
                          "poll users APNRG t1",
                          "poll stats APNRG t1",
                          "poll modem APNRG t1",
                      }));

    gCalls.clear();
    UTQGlobals::DestroyGlobals();
    // This is not the plain reverse of the start: icons go before probes, and sounds, dispatcher,
    // stats and modem follow the quit line. That line needs the dispatcher and the event log list
    // alive, while the resolver (R) and the sockets (N) are already gone.
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "dispose tarn APNRG",
                          "dispose web APNRG",
                          "dispose files APNRG",
                          "dispose telnet APNRG",
                          "dispose snpp APNRG",
                          "dispose mail APNRG",
                          "dispose icons APNRG",
                          "dispose probes APNRG",
                          "dispose devices APNRG",
                          "dispose colours APNRG",
                          "dispose users APNG",
                          "line **** Quitting Topowatcher " + gVersion + " APGL",
                          "dispose sounds APG",
                          "dispose dispatcher APG",
                          "dispose stats G",
                          "dispose modem ",
                      }));
    EXPECT_EQ(gUtilAddress, nullptr);
    EXPECT_EQ(gPrefs, nullptr);
    EXPECT_EQ(gXGraphics, nullptr);
    EXPECT_EQ(gUtilRgn, nullptr);

    // A second shut-down finds nothing to do.
    gCalls.clear();
    UTQGlobals::DestroyGlobals();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ServerCore, TheDeferredDisposalsRunInThePoll) {
    UTQGlobals::InitGlobals();
    struct Collab : CCollaborator {
        void ICollab() { ICollaborator(); }
        void Dispose() override {
            gCalls.push_back("deferred");
            CCollaborator::Dispose();
        }
    };
    Collab* c = New<Collab>(&Collab::ICollab);
    // From here the deferred disposal owns the object, so the test does not release it.
    UCollabDestroyer::DisposeSoon(c);
    // Cleared after DisposeSoon, so a disposal that ran at once would lose its entry and the
    // comparison below would fail.
    gCalls.clear();
    gTCPPolls = tqtest::TCPProbeCalls().polls;
    UTQGlobals::PollGlobals();
    const std::vector<std::string> want = {"poll users APNRG t1", "deferred", "poll stats APNRG t1"};
    EXPECT_EQ(Between("poll users", "poll stats"), want);
}

TEST_F(ServerCore, AFailedStartKeepsWhatItMadeAndShutDownCleansIt) {
    gThrowAt = UTQGlobals::kIconDatabase;  // step 9
    // The exception reaches the caller and nothing is rolled back: what was made before the icons
    // stays, and what comes after them was never started.
    EXPECT_XTHROW(UTQGlobals::InitGlobals(), -42);
    EXPECT_NE(gFake[UTQGlobals::kMachineStats], nullptr);
    EXPECT_NE(gUtilAddress, nullptr);
    EXPECT_NE(gPrefs, nullptr);
    EXPECT_NE(gInternetDispatcher, nullptr);
    EXPECT_NE(gEventLogList, nullptr);
    EXPECT_NE(CNetworkServices::GetUDPSocket(), nullptr);
    EXPECT_NE(gFake[UTQGlobals::kUserList], nullptr);
    EXPECT_NE(gNameResolverTasks, nullptr);
    EXPECT_NE(gFake[UTQGlobals::kDeviceList], nullptr);
    EXPECT_NE(gFake[UTQGlobals::kColorDefs], nullptr);
    EXPECT_EQ(gFake[UTQGlobals::kIconDatabase], nullptr);
    EXPECT_EQ(gFake[UTQGlobals::kProbeTypeDatabase], nullptr);
    EXPECT_EQ(gFake[UTQGlobals::kWebServer], nullptr);
    EXPECT_EQ(gXGraphics, nullptr);

    // Without this reset the later InitGlobals calls in this test would throw again.
    gThrowAt = UTQGlobals::kSubsystemCount;
    gCalls.clear();
    UTQGlobals::DestroyGlobals();
    // Only what exists is disposed of, in the same relative order as after a full start. G is
    // missing throughout because the start failed before the graphics were made.
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "dispose devices APNR",
                          "dispose colours APNR",
                          "dispose users APN",
                          "line **** Quitting Topowatcher " + gVersion + " APL",
                          "dispose dispatcher AP",
                          "dispose stats ",
                      }));
    for (CObject* fake : gFake) EXPECT_EQ(fake, nullptr);
    EXPECT_EQ(CNetworkServices::GetUDPSocket(), nullptr);
    EXPECT_EQ(gNameResolverTasks, nullptr);
    // The next wake starts cleanly again (the leak check sees both rounds).
    UTQGlobals::InitGlobals();
    UTQGlobals::DestroyGlobals();
    UTQGlobals::InitGlobals();
    UTQGlobals::DestroyGlobals();
    for (CObject* fake : gFake) EXPECT_EQ(fake, nullptr);
}

// The reporter the program installs hears of a listener that cannot open
// its port; without one nothing is told.
TEST_F(ServerCore, TheInstalledReporterHearsOfSocketsThatCannotBeOpened) {
    std::vector<tqtest::Report>& reports = tqtest::RecordingReporter::Reports();
    // Occupies a port for the whole test, so that the listener's attempt to open the same one
    // fails with EADDRINUSE.
    tqtest::PlainUDP holder;
    tqtest::DatagramLog* listener = New<tqtest::DatagramLog>(&tqtest::DatagramLog::IDatagramLog);
    for (bool installed : {true, false}) {
        reports.clear();
        UTQGlobals::SocketErrorMaker maker = []() -> CSocketError* {
            return New<tqtest::RecordingReporter>(&tqtest::RecordingReporter::IRecordingReporter);
        };
        // Set before InitGlobals in each round; the second round passes null and expects no
        // report.
        UTQGlobals::SetSocketErrorMaker(installed ? maker : nullptr);
        UTQGlobals::InitGlobals();
        CSocketEnvelope* held = CNetworkServices::DependsOnIP_UDP_Custom(listener, 0, holder.Port(), 6);
        if (installed)
            EXPECT_EQ(reports, (std::vector<tqtest::Report>{{held, EADDRINUSE, kSocketErrorUDPOpen}}));
        else
            EXPECT_TRUE(reports.empty());
        // The envelope comes back even though its port could not be opened, and the report names
        // it. It is cancelled before the shut-down, and the same listener serves the next round.
        CNetworkServices::CancelIP_UDP_Custom(listener, held);
        UTQGlobals::DestroyGlobals();
    }
    UTQGlobals::SetSocketErrorMaker(nullptr);
    CObject::ForgetCObject(&listener);
}

TEST_F(ServerCore, PrivilegesReopenOnlyListenersOnPrivilegedPorts) {
    // The boundary lies between 1023 and 1024: in the third case web (1023) and tarn (1) are
    // reloaded and telnet (1024) is not. An empty list marks the round that runs without a
    // dispatcher.
    struct Case {
        SInt32 web, telnet, tarn;
        std::vector<std::string> reloaded;
    } cases[] = {
        {80, 8023, 8181, {"web"}},
        {8080, 23, 8181, {"telnet"}},
        {1023, 1024, 1, {"web", "tarn"}},
        {1023, 1024, 1, {}},
    };
    UTQGlobals::InitGlobals();
    for (const Case& c : cases) {
        gPort[UTQGlobals::kWebServer] = c.web;
        gPort[UTQGlobals::kTelnetServer] = c.telnet;
        gPort[UTQGlobals::kTarnServer] = c.tarn;
        gCalls.clear();
        if (c.reloaded.empty()) {
            // Without a dispatcher there is no line, and reloading still
            // follows the ports.
            CObject* saved = gFake[UTQGlobals::kInternetDispatcher];
            gInternetDispatcher = nullptr;
            UTQGlobals::NotifySetuidChange();
            // Put back so that the shut-down in TearDown again finds the dispatcher that gFake
            // still owns.
            gInternetDispatcher = static_cast<CInternetDispatcher*>(saved);
            EXPECT_EQ(gCalls, (std::vector<std::string>{"reload web APNRG", "reload tarn APNRG"}));
            continue;
        }
        UTQGlobals::NotifySetuidChange();
        std::vector<std::string> want = {"line **** Topowatcher " + gVersion +
                                         " has been given permission to use privileged sockets APNRGL"};
        for (const std::string& r : c.reloaded) want.push_back("reload " + r + " APNRG");
        EXPECT_EQ(gCalls, want) << c.web << " " << c.telnet << " " << c.tarn;
    }
}

TEST_F(ServerCore, TheRealDispatcherWritesTheLinesIntoTheEventLog) {
    // An empty entry removes the fake, and InitGlobals then makes the real dispatcher itself.
    UTQGlobals::InstallSubsystem(UTQGlobals::kInternetDispatcher, {});
    UTQGlobals::InitGlobals();
    EXPECT_NE(gInternetDispatcher, nullptr);
    UTQGlobals::NotifySetuidChange();
    UTQGlobals::DestroyGlobals();
    EXPECT_EQ(gInternetDispatcher, nullptr);

    // The log's current file (its name carries the rotation's start), each
    // line after its 14-character time stamp and two blanks.
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("settings/Topowatcher Logs")))
        if (entry.path().filename().string().rfind("Event Log", 0) == 0) log = tqtest::ReadFileBytes(entry.path());
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start).substr(std::min<size_t>(16, end - start)));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "****  Starting Topowatcher " + gVersion,
                         "****  Topowatcher " + gVersion + " has been given permission to use privileged sockets",
                         "****  Quitting Topowatcher " + gVersion,
                     }))
        << log;
}

TEST_F(ServerCore, EventLinesNeedTheDispatcher) {
    // InitGlobals has not run, so gInternetDispatcher is null and the three calls must return
    // without logging.
    UTQGlobals::LogStartupMessage();
    UTQGlobals::LogQuitMessage();
    UTQGlobals::LogSetuidMessage();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ServerCore, DumpConfigListsTheConfiguration) {
    // Removed before the start, so that the dump has one subsystem to list as "not installed".
    UTQGlobals::InstallSubsystem(UTQGlobals::kSoundDatabase, {});
    gPort[UTQGlobals::kWebServer] = 8080;
    UTQGlobals::InitGlobals();
    // Created after the start, so it captures the dump and not the output of InitGlobals. The
    // search below accepts further lines and any order.
    tqtest::CapturingDebug debug;
    UTQGlobals::DumpConfig();
    for (const std::string& want :
         {"Configuration of Topowatcher " + gVersion + "\r", "  SettingsFolder: " + dir.File("settings") + "\r",
          std::string("  gPrefs: made\r"), std::string("  gEventLogList: made\r"),
          std::string("  gInternetDispatcher: made\r"), std::string("  gWebServer: port 8080\r"),
          std::string("  gSoundDatabase: not installed\r"), std::string("  gUserList: installed\r")})
        EXPECT_NE(debug.itsText.find(want), std::string::npos) << want << "\nin:\n" << debug.itsText;
}

}  // namespace
