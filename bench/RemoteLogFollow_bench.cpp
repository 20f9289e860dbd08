// Following the Event Log at scale: 100 clients over loopback, each logged
// in as an administrator and following "Event Log" (KC_openlog), on the
// remote-access server of the tests' world. A device of the map goes down
// in a poll turn: a fake TCP probe reply saying DOWN is handed to the
// packet dispatcher as the TCP probe service hands it, the device's DOWN
// line goes through the event-line dispatcher into the log, and the log's
// new line goes to every client as KU_log. Measured: from the start of
// that poll turn to the last of the 100 clients having read the whole
// update, over 1,000 changes (the device comes back up between them,
// unmeasured). Goal: p99 at most 10 ms.
//
// Beside it, in the same run: a plain loop writing the same bytes (each
// client's last update) to the same 100 sockets (the server's ends),
// timed from the first write to the last client having read them, the
// clients reading in the same way. Reported: p50, p99 and the largest
// time of each (µs), and the ratios of the p50s and of the p99s.
//
// The clients are this process's own sockets, read on the main thread
// between the server's turns (ours) or after the writes (the loop).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchMap.h"
#include "BenchResources.h"
#include "BenchTarnClients.h"
#include "CEventLogFileList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "SKNodeAddr.h"
#include "TCPProbeInfo.h"
#include "UProbeTypeRegistrar.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using tqbench::TarnClient;

constexpr int kClients = 100;
constexpr int kChanges = 1000;
constexpr UInt32 kDeviceAddress = 0x0A010203;  // 10.1.2.3
const char* const kUpdate = "KU_log";

// The one device: a TCP probe's report decides its status.
class FollowedDevice : public CRouter {
public:
    Boolean ReceiveTCPStatus(TCPProbeInfo* record) override {
        if (record->status == TCPProbeInfo::kDown)
            TimerExpired();
        else
            Receive(nullptr);
        return TRUE;
    }

protected:
    ~FollowedDevice() override = default;
};

class FollowedProbes : public tqbench::BenchProbes {
public:
    CRouter* AllocRouter(SInt32) override { return new FollowedDevice; }

protected:
    ~FollowedProbes() override = default;
};

class LogFollowWorld {
public:
    LogFollowWorld() : itsLogs(Prepare(itsWorld)) {
        for (const char* user : tqbench::kTarnUsers) tarntest::AddUser(itsWorld, user, true);
        // The server's default limit is 10 connections.
        itsWorld.Start(tarntest::kLoopback, false, kClients);
        UProbeTypeRegistrar::Install();
        CNetworkServicesTCP::Initialize();
        itsMap = New<CInternet>(&CInternet::IInternet, RTQDoc());
        CPktDispatcher::DependsOnPktInfo(itsMap);
        gInternetDispatcher->DependUponInternet(itsMap);
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, kDeviceAddress);
        itsMap->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
    }
    ~LogFollowWorld() {
        for (TarnClient& c : itsClients)
            if (c.fd >= 0) close(c.fd);
        CObject::ForgetCObject(&itsMap);
        CPktDispatcher::Destroy();
        CNetworkServicesTCP::Destroy();
    }
    LogFollowWorld(const LogFollowWorld&) = delete;
    LogFollowWorld& operator=(const LogFollowWorld&) = delete;

    // One turn of the loop as the server core runs it, for what is here:
    // the shared sockets and probe services (here the fake reply, when
    // there is one), the remote-access server, the event logs.
    void Turn(SInt16 reply = -1) {
        if (reply >= 0) {
            TCPProbeInfo info;
            info.ipAddr = kDeviceAddress;
            info.port = 80;
            info.probeType = RProbeTypeID(3);
            info.status = reply;
            info.done = TRUE;
            CPktDispatcher::GetDispatcher()->ProviderChanged(nullptr, TCPProbeInfo::kTCPProbeDone, &info);
        }
        itsWorld.Poll();
        gEventLogList->Poll();
    }

    // Connects, logs in as the user and follows the Event Log; the error,
    // or empty.
    std::string Follow(TarnClient& c, const char* user) {
        if (!tqbench::ConnectTarn(c, itsWorld.itsPort)) return "connect failed";
        auto turn = [this] { Turn(); };
        std::string error = tqbench::LogInTarn(c, user, "pw", turn);
        if (!error.empty()) return error;
        std::string reply;
        if (!tqbench::AskTarn(c, "<KC_openlog id='3' name='Event Log' lines='0'/>", &reply, turn) ||
            reply.find("response='200'") == std::string::npos)
            return "the log is not open: " + reply;
        return "";
    }

    tarntest::TarnWorld itsWorld;
    tarntest::Logs itsLogs;
    CInternet* itsMap = nullptr;
    std::vector<TarnClient> itsClients;

private:
    // The event-line dispatcher must be there before the logs.
    static tarntest::TarnWorld& Prepare(tarntest::TarnWorld& w) {
        gInternetDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        return w;
    }
};

void Measure(benchmark::State& state) {
    LogFollowWorld world;
    if (!tqbench::OpenClients(state, world.itsClients, kClients, [&](TarnClient& c, const char* user) { return world.Follow(c, user); }))
        return;
    // The device known up first; what the log-ins left unread goes.
    world.Turn(TCPProbeInfo::kOkay);
    for (int i = 0; i < 100; i++) world.Turn();
    for (TarnClient& c : world.itsClients) {
        tqbench::ReadUpdates(c, kUpdate);
        c.updates = 0;
    }

    std::vector<double> ours;
    auto turn = [&] { world.Turn(); };
    for (auto _ : state) {
        for (int change = 1; change <= kChanges; change++) {
            auto start = tqbench::TarnClock::now();
            world.Turn(TCPProbeInfo::kDown);
            if (!tqbench::ReadUntil(world.itsClients, kUpdate, 2 * change - 1, turn)) {
                state.SkipWithError(("clients did not all read update " + std::to_string(change)).c_str());
                return;
            }
            ours.push_back(std::chrono::duration<double, std::micro>(tqbench::TarnClock::now() - start).count());
            if (change == kChanges)
                for (TarnClient& c : world.itsClients) c.kept = c.lastUpdate;
            world.Turn(TCPProbeInfo::kOkay);
            if (!tqbench::ReadUntil(world.itsClients, kUpdate, 2 * change, turn)) {
                std::string error = "clients did not all read the up line of change " + std::to_string(change);
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    for (TarnClient& c : world.itsClients) {
        if (c.kept.find("DOWN  10.1.2.3::") == std::string::npos || c.lastUpdate.find("UP  ") == std::string::npos) {
            state.SkipWithError(("a client's last updates are not the device's lines: " + c.kept).c_str());
            return;
        }
    }

    // The plain loop: the same sockets, each client's last DOWN update
    // written again on the server's end.
    tqbench::ReportBesidePlainWrites(state, world.itsClients, kUpdate, ours);
}

void BM_RemoteLogFollow(benchmark::State& state) {
    tqbench::FindOwnResources();
    static tqbench::QuietDebug quiet;
    gDebug = &quiet;
    gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
    gProbeTypeDatabase = New<FollowedProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    Measure(state);
    // The map went with the world; the recipients and probe types remain.
    CInternet* none = nullptr;
    tqbench::EndNetworkMap(&none);
    CObject::ForgetCObject(&gInternetDispatcher);
}
BENCHMARK(BM_RemoteLogFollow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
