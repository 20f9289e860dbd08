// The daemon's application object in process: the server core it starts
// and stops, its urgent chores, the signal flags its loop turns into log
// lines and a quit, and finding documents by identifier.
#include "CTQDaemonApplication.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CChore.h"
#include "CLocalServer.h"
#include "CTQPrefs.h"
#include "FakeTicks.h"
#include "RTQDaemonConfig.h"
#include "NullMapDoc.h"
#include "SysLogMessages.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XSysLog.h"
#include "support/DaemonFixture.h"

namespace {

std::vector<std::string> gRan;

class RecordingChore : public CChore {
public:
    void IRecordingChore(CTQDaemonApplication* app, const std::string& name, bool throws, bool addsAnother) {
        itsApp = app;
        itsName = name;
        itsThrows = throws;
        itsAddsAnother = addsAnother;
    }
    void Perform(SInt32*) override {
        gRan.push_back(itsName);
        if (itsAddsAnother)
            itsApp->AssignUrgentChore(
                New<RecordingChore>(&RecordingChore::IRecordingChore, itsApp, itsName + "+", false, false));
        if (itsName == "stop") CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
        if (itsThrows) XThrow(-50);
    }
    void Dispose() override {
        gRan.push_back("~" + itsName);
        CChore::Dispose();
    }

private:
    CTQDaemonApplication* itsApp = nullptr;
    std::string itsName;
    bool itsThrows = false;
    bool itsAddsAnother = false;
};

// A document with a name and a graph ID; nothing else is asked of it here.
class NamedDoc : public tqtest::NullMapDoc {
public:
    void INamedDoc(CTQDaemonApplication* app, const std::string& name, UInt32 graphID) {
        IDirectorOwner(nullptr);
        itsApp = app;
        itsName = name;
        itsGraphID = graphID;
        app->AddMapDocument(this);
    }
    void Dispose() override {
        itsApp->RemoveMapDocument(this);
        NullMapDoc::Dispose();
    }
    void GetName(unsigned char* name) override {
        name[0] = UInt8(itsName.size());
        memcpy(name + 1, itsName.data(), itsName.size());
    }
    CGraphPane* GetMainGraph() override { return reinterpret_cast<CGraphPane*>(this); }  // never dereferenced
    UInt32 GetUniqueGraphID() override { return itsGraphID; }

private:
    CTQDaemonApplication* itsApp = nullptr;
    std::string itsName;
    UInt32 itsGraphID = 0;
};

class DaemonAppTest : public tqtest::DaemonLogTest {
protected:
    void SetUp() override {
        DaemonLogTest::SetUp();
        if (HasFatalFailure()) return;
        app = New<CTQDaemonApplication>(&CTQDaemonApplication::ITQDaemonApp);
        gRan.clear();
    }
    void TearDown() override {
        if (app) {
            app->Exit();
            CObject::ForgetCObject(&app);
        }
        DaemonLogTest::TearDown();
    }

    CTQDaemonApplication* app = nullptr;
};

TEST_F(DaemonAppTest, StartsTheServerCoreAndStopsItTwiceWithoutHarm) {
    EXPECT_NE(gPrefs, nullptr);
    EXPECT_TRUE(app->IsAwake());
    EXPECT_FALSE(app->IsSleeping());
    app->Exit();
    EXPECT_EQ(gPrefs, nullptr);
    app->Exit();  // as after SIGTERM while asleep
}

TEST_F(DaemonAppTest, SignalsBecomeLogLinesAndSigtermEndsTheLoop) {
    CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigHup);
    CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigChld);
    CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigHup);  // one line for both
    app->HandleSignals();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"sig_hup called.", "sig_chld called."}));
    EXPECT_TRUE(app->IsAwake());
    // Run's first turn sees the flag and ends.
    CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
    app->Run();
    EXPECT_FALSE(app->IsAwake());
    EXPECT_FALSE(app->IsSleeping());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"sig_term called."}));
}

// SIGTERM says on the console, from the handler itself, that the daemon
// stops, with the count of its maps: the loop may be busy (opening a big
// map) and look only later. Another SIGTERM (a second Ctrl-C) is answered
// too and changes nothing else; the loop's own look adds no line.
TEST_F(DaemonAppTest, StoppingIsSaidAtOnceFromTheSignalAndAnotherSigtermIsAnswered) {
    const std::string still =
        "TQ> Still stopping: the maps are closing and the settings being saved; the daemon ends by itself.\n";
    struct Case {
        int maps;
        const char* line;
    } cases[] = {{0, "TQ> Stopping: closing 0 maps and saving the settings.\n"},
                 {1, "TQ> Stopping: closing 1 map and saving the settings.\n"},
                 {2, "TQ> Stopping: closing 2 maps and saving the settings.\n"},
                 {12, "TQ> Stopping: closing 12 maps and saving the settings.\n"}};
    for (const Case& c : cases) {
        if (!app) app = New<CTQDaemonApplication>(&CTQDaemonApplication::ITQDaemonApp);
        for (int i = 0; i < c.maps; ++i)
            New<NamedDoc>(&NamedDoc::INamedDoc, app, "map " + std::to_string(i), UInt32(i + 1));
        testing::internal::CaptureStderr();
        CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        testing::internal::CaptureStderr();
        app->HandleSignals();
        CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
        CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), still + still) << c.maps << " maps";
        EXPECT_FALSE(app->IsAwake());
        app->HandleSignals();  // the flag those raised, which no loop took
        app->Exit();
        CObject::ForgetCObject(&app);
    }
}

TEST_F(DaemonAppTest, UrgentChoresRunOnceInOrderAndAreDisposedEvenWhenTheyThrow) {
    auto chore = [&](const std::string& name, bool throws, bool adds) {
        app->AssignUrgentChore(New<RecordingChore>(&RecordingChore::IRecordingChore, app, name, throws, adds));
    };
    chore("a", false, true);
    chore("b", true, false);
    chore("c", false, false);
    chore("stop", false, false);  // raises SIGTERM's flag: the loop ends after its turn
    tqtest::CapturingDebug debug;
    app->Run();
    // Turn 1 ends when "b" throws (logged, the loop goes on); turn 2 runs
    // the rest, "a+" (assigned while "a" ran) included, each once.
    EXPECT_EQ(gRan, (std::vector<std::string>{"a", "~a", "b", "~b", "c", "~c", "stop", "~stop", "a+", "~a+"}));
    EXPECT_NE(debug.itsText.find("file=source/daemon/CTQDaemonApp, line=147"), std::string::npos) << debug.itsText;
    EXPECT_ASSERTION(app->AssignUrgentChore(nullptr), "chore");
}

TEST_F(DaemonAppTest, FindsDocumentsByGraphIDThenByNameInAnyCase) {
    NamedDoc* first = New<NamedDoc>(&NamedDoc::INamedDoc, app, std::string("Backbone"), UInt32(0x2a));
    NamedDoc* second = New<NamedDoc>(&NamedDoc::INamedDoc, app, std::string("g2a"), UInt32(0x10));
    NamedDoc* third = New<NamedDoc>(&NamedDoc::INamedDoc, app, std::string("gateway"), UInt32(0x11));
    EXPECT_EQ(app->FindDocumentInstance("g2a"_p), first);  // the graph ID wins in list order
    EXPECT_EQ(app->FindDocumentInstance("G2A"_p), second);
    EXPECT_EQ(app->FindDocumentInstance("BACKBONE"_p), first);
    EXPECT_EQ(app->FindDocumentInstance("Gateway"_p), third);
    EXPECT_EQ(app->FindDocumentInstance("gateway2"_p), nullptr);
    EXPECT_EQ(app->FindDocumentInstance(""_p), nullptr);
    int count = 0;
    app->DoForDocuments1([](CTQMapDoc*, void* n) { ++*static_cast<int*>(n); }, &count);
    EXPECT_EQ(count, 3);
    app->CloseAllDocuments(FALSE);
    EXPECT_EQ(app->FindDocumentInstance("Backbone"_p), nullptr);
}

TEST_F(DaemonAppTest, SleepStopsTheServerCoreAndWakeStartsItAgainEachOnlyOnce) {
    EXPECT_TRUE(tqtest::PathExists(dir.File("ipc"))) << "the control socket";
    app->DaemonSleep();
    EXPECT_TRUE(app->IsSleeping());
    EXPECT_FALSE(app->IsAwake());
    EXPECT_EQ(gPrefs, nullptr);
    app->DaemonSleep();
    EXPECT_TRUE(app->IsSleeping());
    app->DaemonWakeUp();
    EXPECT_FALSE(app->IsSleeping());
    EXPECT_TRUE(app->IsAwake());
    CTQPrefs* started = gPrefs;
    EXPECT_NE(started, nullptr);
    app->DaemonWakeUp();
    EXPECT_EQ(gPrefs, started) << "waking an awake daemon starts nothing";
    app->Exit();
    EXPECT_FALSE(tqtest::PathExists(dir.File("ipc"))) << "Exit removes the control socket";
}

void NoteTerm(int) { CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm); }

// Asleep, the loop waits up to a minute for a control client; a signal
// must end that wait at once.
TEST_F(DaemonAppTest, SigtermEndsASleepingDaemonWithoutWaitingForAClient) {
    struct sigaction action {}, previous {};
    action.sa_handler = NoteTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // as the process shell installs it
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    gDaemon = app;
    app->GetLocalServer()->DoSleepDaemon();
    gDaemon = nullptr;
    ASSERT_TRUE(app->IsSleeping());
    pthread_t loop = pthread_self();
    std::thread signaller([loop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pthread_kill(loop, SIGUSR1);
    });
    auto start = std::chrono::steady_clock::now();
    app->Run();
    auto waited = std::chrono::steady_clock::now() - start;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_FALSE(app->IsSleeping());
    EXPECT_FALSE(app->IsAwake());
    EXPECT_EQ(gPrefs, nullptr) << "the server core is not started again";
    EXPECT_LT(waited, std::chrono::seconds(30));
}

// A device that the server core's turn polls by its timer, every kPeriod
// ticks; the test's tick clock moves on one tick per turn of the loop.
struct TimedDevice {
    static constexpr UInt64 kPeriod = 10;
    tqtest::FakeTicks* ticks = nullptr;
    UInt64 tick = 0;
    UInt64 due = 0;
    std::vector<UInt64> polledAt;
    int client = -1;
    UInt64 answeredAt = 0;  // 0: the client has no reply yet
};
TimedDevice* gDevice = nullptr;

void PollTimedDevice() {
    TimedDevice& d = *gDevice;
    if (d.tick >= d.due) {
        d.polledAt.push_back(d.tick);
        d.due += TimedDevice::kPeriod;
    }
    char byte;
    if (d.answeredAt == 0 && recv(d.client, &byte, 1, MSG_DONTWAIT | MSG_PEEK) > 0) d.answeredAt = d.tick;
    if ((d.answeredAt != 0 && d.tick >= d.answeredAt + TimedDevice::kPeriod) || d.tick >= 1000)
        CTQDaemonApplication::NoteSignal(CTQDaemonApplication::kSigTerm);
    d.ticks->Set(++d.tick);
}

// A control client that connects and says nothing while a device is polled
// by its timer: every poll of the device comes on its tick, and the client
// gets its "read error" two seconds of ticks after it was accepted.
TEST_F(DaemonAppTest, ASilentControlClientNeverHoldsTheLoopFromATimedDevice) {
    tqtest::FakeTicks ticks;
    TimedDevice device;
    device.ticks = &ticks;
    gDevice = &device;
    UTQGlobals::Subsystem steps;
    steps.poll = PollTimedDevice;
    UTQGlobals::InstallSubsystem(UTQGlobals::kModemPageServer, steps);
    device.client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dir.File("ipc").c_str());
    ASSERT_EQ(connect(device.client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    app->Run();
    UTQGlobals::InstallSubsystem(UTQGlobals::kModemPageServer, {});
    gDevice = nullptr;
    // Accepted in the first turn (tick 1), answered once past tick 121.
    EXPECT_GE(device.answeredAt, 121u);
    EXPECT_LE(device.answeredAt, 123u);
    char reply[32] = {};
    EXPECT_EQ(recv(device.client, reply, sizeof reply, MSG_DONTWAIT), 11);
    EXPECT_EQ(std::string(reply, 11), std::string("read error", 11));
    close(device.client);
    ASSERT_GE(device.polledAt.size(), 13u);
    for (size_t i = 0; i < device.polledAt.size(); ++i)
        EXPECT_EQ(device.polledAt[i], i * TimedDevice::kPeriod) << "poll " << i << " came late";
}

}  // namespace
