// Status updates of an open map at scale: 100 clients over loopback, each
// logged in as an administrator through the protocol's challenge and
// response and each with the same map open (KC_openmap), on the server
// core as the daemon tests run it (the daemon's application object, its
// maps, the remote-access server on a port of its own). The map's device
// changes status in a poll turn (the poll's time-out puts it DOWN, a reply
// brings it UP again, by turns, so every turn makes a change), and its icon
// hands the change to the open map, which pushes KU_statuschange, with the
// device's sound and its rules, to every client. Measured: from the start
// of the turn to the last of the 100 clients having read the whole update,
// over 1,000 changes. Goal: p99 at most 10 ms.
//
// Beside it, in the same run: a plain loop writing the same bytes (each
// client's last DOWN update) to the same 100 sockets (the server's ends),
// timed from the first write to the last client having read them, the
// clients reading in the same way. Reported: p50, p99 and the largest
// time of each (µs), and the ratios of the p50s and of the p99s.
//
// A turn is the daemon loop's: its wait (which does not sleep here), the
// global services (the server among them), then the maps' polls, where
// the change happens. The clients are this process's own sockets, read on
// the main thread where the daemon's loop would sleep (ours) or after the
// writes (the loop).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "BenchDaemonCore.h"
#include "BenchMap.h"
#include "BenchResources.h"
#include "BenchTarnClients.h"
#include "CDeviceUserList.h"
#include "CInternetPane.h"
#include "CNotifyUserList.h"
#include "CRouter.h"
#include "CTQDaemonApplication.h"
#include "CTQPrefs.h"
#include "CTarnServer.h"
#include "CUser.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XWaitSet.h"

namespace {

using tqbench::TarnClient;

constexpr int kClients = 100;
constexpr int kChanges = 1000;
const char* const kUpdate = "KU_statuschange";

class OpenMapWorld {
public:
    OpenMapWorld() {
        CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
        if (users->FindGroupID("Administrators"_p) == 0) users->AddGroup("Administrators"_p);
        for (const char* user : tqbench::kTarnUsers) {
            users->AddUser(tqtest::MakeP(user).data(), "pw"_p);
            users->AddUserToGroup(tqtest::MakeP(user).data(), "Administrators"_p);
        }
        itsPort = tqtest::FreeTcpPort();
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(itsPort));
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
        // The server's default limit is 10 connections.
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnMaxConnections, kClients);
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        // Made here, on the port above; the loop polls it as the daemon's.
        CTarnServer::InstallInServerCore();
    }
    ~OpenMapWorld() {
        for (TarnClient& c : itsClients)
            if (c.fd >= 0) close(c.fd);
        if (itsDoc.Exists()) itsDoc.CloseFile();
        CObject::ForgetCObject(&gTarnServer);
        itsCore.End();
        UTQGlobals::InstallSubsystem(UTQGlobals::kTarnServer, {});
        CUsersAndGroupsFactory::Dispose();
    }
    OpenMapWorld(const OpenMapWorld&) = delete;
    OpenMapWorld& operator=(const OpenMapWorld&) = delete;

    // The map "Ops", saved, with one ping device on it whose DOWN a
    // recipient told by sound hears, with its rules. The error, or empty.
    std::string MakeMap() {
        if (!gTarnServer->IsListening()) return "the server does not listen";
        if (RTQDoc::NewFile(&itsDoc) != 0) return "no new map";
        XFile file(itsCore.File("Ops").c_str());
        if (itsDoc.SaveFileAs(&file) != 0) return "the map was not saved";
        SKNodeAddr at;
        SInt16 error = 0;
        at->SpecifyAddress("10.0.0.9"_p, &error);
        auto* view = static_cast<CInternetPane*>(itsDoc.GetMainGraph());
        view->SetIgnoreChanges(TRUE);
        itsDevice = itsDoc.GetInternet()->AddRouter(RProbeTypeID("com.quillbay.ping"_p), at, nullptr, 0);
        view->SetIgnoreChanges(FALSE);
        if (itsDevice == nullptr) return "no device";
        view->AddRouter(itsDevice, FALSE);
        // Its status changes only as the benchmark makes them.
        itsDevice->SetPollingEnabled(FALSE);
        itsDevice->SetPollInterval(32767);
        CNotifyUserList* recipients = GetNotifyUserList();
        if (recipients == nullptr) return "no recipient list";
        CUser* bell = recipients->NewUser("Bell"_p);
        bell->SetNotifyMethod(CUser::kMethodSound);
        recipients->AddUser(bell);
        CDeviceUserList* subscribers = itsDevice->GetUserList();
        for (SInt32 n = 1; n <= subscribers->GetNumUsers(); n++) subscribers->SetNthUserFilter(n, 0);
        subscribers->SetUserFilter(bell->GetID(), RUserFilter{0x1, 60, 10, 2});
        return "";
    }

    // The daemon's loop until it would sleep: turns while its wait finds
    // work (a descriptor ready, or work due now), at least one; the change,
    // when given, in the first, where the maps' polls make theirs. Each
    // turn starts with the loop's wait, made by the daemon as for its own
    // loop, so it reads only the connections that wait saw ready. The wait
    // never sleeps, since the clients are this thread's: they read where
    // the daemon would sleep, as clients of their own would while it works.
    void Turns(const std::function<void()>& change = nullptr) {
        Wait();
        Poll(change);
        for (int more = 1; more <= kMostTurns && Wait(); more++) Poll(nullptr);
    }
    void Down() { itsDevice->TimerExpired(); }
    void Up() { itsDevice->Receive(nullptr); }

    // Connects, logs in as the user and opens the map; the error, or empty.
    std::string Open(TarnClient& c, const char* user) {
        if (!tqbench::ConnectTarn(c, itsPort)) return "connect failed";
        auto turn = [this] { Turns(); };
        std::string error = tqbench::LogInTarn(c, user, "pw", turn);
        if (!error.empty()) return error;
        std::string reply;
        if (!tqbench::AskTarn(c, "<KC_openmap id='3' name='Ops'/>", &reply, turn) ||
            reply.find("response='200'") == std::string::npos)
            return "the map is not open: " + reply;
        return "";
    }

    void DropLog() { itsCore.DropLog(); }

    std::vector<TarnClient> itsClients;

private:
    // A part whose work is always due would otherwise keep the clients
    // from reading at all.
    static constexpr int kMostTurns = 8;

    // True when the daemon's wait would have ended at once.
    bool Wait() {
        XWaitSet wait(XTickCount(), CTQDaemonApplication::kLongestWaitTicks);
        itsCore.App()->AddWaits(wait);
        bool due = wait.GetWaitTicks() == 0;
        wait.WakeNow();
        return wait.Wait() > 0 || due;
    }
    void Poll(const std::function<void()>& change) {
        UTQGlobals::PollGlobals();
        itsCore.App()->PollDocuments();
        if (change) change();
    }

    tqbench::DaemonCore itsCore;
    UInt16 itsPort = 0;
    RTQDoc itsDoc;
    CRouter* itsDevice = nullptr;
};

void Measure(benchmark::State& state) {
    OpenMapWorld world;
    std::string error = world.MakeMap();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!tqbench::OpenClients(state, world.itsClients, kClients, [&](TarnClient& c, const char* user) { return world.Open(c, user); }))
        return;
    // The device known up first, unmeasured.
    std::vector<double> ours;
    auto turn = [&] { world.Turns(); };
    world.Turns([&] { world.Up(); });
    if (!tqbench::ReadUntil(world.itsClients, kUpdate, 1, turn)) {
        state.SkipWithError("clients did not all hear the device come up");
        return;
    }
    for (TarnClient& c : world.itsClients) c.updates = 0;
    for (auto _ : state) {
        for (int change = 1; change <= kChanges; change++) {
            bool down = change % 2 == 1;
            auto start = tqbench::TarnClock::now();
            world.Turns([&] { down ? world.Down() : world.Up(); });
            if (!tqbench::ReadUntil(world.itsClients, kUpdate, change, turn)) {
                state.SkipWithError(("clients did not all read update " + std::to_string(change)).c_str());
                return;
            }
            ours.push_back(std::chrono::duration<double, std::micro>(tqbench::TarnClock::now() - start).count());
            if (down)
                for (TarnClient& c : world.itsClients) c.kept = c.lastUpdate;
            world.DropLog();
        }
    }
    // Each client heard each change once, the last DOWN with its sound.
    for (TarnClient& c : world.itsClients) {
        if (c.updates != kChanges || c.kept.find("status='down' sound='s") == std::string::npos ||
            c.lastUpdate.find("status='up'") == std::string::npos) {
            std::string what = std::to_string(c.updates) + " updates, the last " + c.kept + c.lastUpdate;
            state.SkipWithError(("a client's updates are not the device's: " + what).c_str());
            return;
        }
    }
    // The plain loop: the same sockets, each client's last DOWN update
    // written again on the server's end.
    tqbench::ReportBesidePlainWrites(state, world.itsClients, kUpdate, ours);
}

void BM_TarnUpdates(benchmark::State& state) {
    tqbench::FindOwnResources();
    static tqbench::QuietDebug quiet;
    gDebug = &quiet;
    Measure(state);
}
BENCHMARK(BM_TarnUpdates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
