// Pending notifications on a large map: 10,000 devices, each with one
// recipient whose down notification waits out a delay of ten minutes, polled
// through the node list's notification turn once a simulated second on the
// replaceable tick and date clocks. One iteration is ten simulated minutes:
// 599 turns in which nothing falls due, then the turn in which all 10,000
// entries go out to a recipient list that only counts them. Beside it the
// same map without pending notifications, the reference turn. Reported:
// the mean quiet turn (quiet_turn_us), the due turn (due_turn_ms) and the
// heap bytes each pending entry takes (bytes_per_entry).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "CDeviceUserList.h"
#include "CNodeList.h"
#include "CUserList.h"
#include "CUserMessage.h"
#include "XDateClock.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "UString.h"
#include "XDateTime.h"
#include "SKNodeAddr.h"

namespace {

// One probe type, 3 "Ping", for the devices' texts.
class BenchProbes : public CProbeTypeDatabase {
public:
    void IBenchProbes() { IProbeTypeDatabaseEmpty(); }
    Boolean ProbeExists(SInt32 id) override { return id == 3; }
    void GetProbeHumanName(SInt32, unsigned char* out) override { UString::CopyPString("Ping"_p, out); }
    void GetProbeName(SInt32, unsigned char* out) override { UString::CopyPString("com.quillbay.ping"_p, out); }

protected:
    ~BenchProbes() override = default;
};

// A monitored device that never sends: only its notifications run.
class BenchDevice : public CRouter {
public:
    void IBenchDevice(CNodeList* list, UInt32 address) {
        IRouter(list, RProbeTypeID(3));
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, address);
        SetAddress(addr);
        SetNameQueryHint(kNameQueryNever);
    }
    void Send(SInt16, SInt16) override {}

protected:
    ~BenchDevice() override = default;
};

constexpr UInt32 kDevices = 10000;
constexpr UInt32 kDelay = 600;

UInt64 gNanoseconds = 0;
UInt64 Clock() { return gNanoseconds; }
UInt32 gDate = 1700000000;
UInt32 Date() { return gDate; }

class CountingList : public CUserList {
public:
    UInt32 FindUserID(const unsigned char*) override { return 1; }
    Boolean GetUserName(UInt32 id, unsigned char* out) override {
        out[0] = 0;
        return id == 1;
    }
    void NotifyByUserID(UInt32, CUserMessage*) override { ++itsCount; }
    UInt64 itsCount = 0;

protected:
    ~CountingList() override = default;
};

struct Map {
    CNodeList* list = nullptr;
    CountingList* users = nullptr;
    BenchProbes* probes = nullptr;
    std::vector<BenchDevice*> devices;

    explicit Map(bool subscribed) {
        // The status texts are resources of the program file.
        static char self[1024];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        const char* argv[] = {self};
        XPlatformParseArguments(1, argv);
        XSetTickClock(Clock);
        XSetDateClock(Date);
        gNanoseconds = 1000000000;
        XTickCount();
        probes = New<BenchProbes>(&BenchProbes::IBenchProbes);
        gProbeTypeDatabase = probes;
        users = New<CountingList>(&CountingList::IUserList);
        gUserList = users;
        list = New<CNodeList>(&CNodeList::INodeList, nullptr);
        for (UInt32 i = 0; i < kDevices; i++) {
            BenchDevice* d = New<BenchDevice>(&BenchDevice::IBenchDevice, list, 0x0A000000 + i + 1);
            if (subscribed) d->GetUserList()->AddUserFilter(1, RUserFilter{CUserMessage::kEventDown, 0, kDelay, 0});
            devices.push_back(d);
        }
    }
    ~Map() {
        CObject::ForgetCObject(&list);
        gUserList = nullptr;
        CObject::ForgetCObject(&users);
        gProbeTypeDatabase = nullptr;
        CObject::ForgetCObject(&probes);
        XSetTickClock(nullptr);
        XSetDateClock(nullptr);
    }
    // Every device reports a down event now; heap bytes per entry.
    double Queue() {
        size_t before = mallinfo2().uordblks;
        for (BenchDevice* d : devices) d->NotifyDown(0);
        return double(mallinfo2().uordblks - before) / kDevices;
    }
    // One simulated second (and a tick: the node list's turn comes once
    // more than 60 ticks have passed); the time the turn took, in ns.
    double Turn() {
        gNanoseconds += 1000000000 + 1000000000 / 60;
        gDate += 1;
        auto start = std::chrono::steady_clock::now();
        list->PollNotifyQueue();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
};

void TenMinutes(benchmark::State& state, bool pending) {
    Map map(pending);
    double quiet = 0, due = 0, bytes = 0;
    UInt64 quietTurns = 0, iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (pending) bytes = map.Queue();
        state.ResumeTiming();
        for (UInt32 s = 1; s < kDelay; ++s) quiet += map.Turn();
        quietTurns += kDelay - 1;
        due += map.Turn();
        ++iterations;
    }
    if (pending && map.users->itsCount != iterations * kDevices) state.SkipWithError("not every entry went out");
    state.counters["quiet_turn_us"] = quiet / double(quietTurns) / 1000;
    state.counters["due_turn_ms"] = due / double(iterations) / 1e6;
    if (pending) state.counters["bytes_per_entry"] = bytes;
}

void BM_TenMinutesWithPendingNotifications(benchmark::State& state) { TenMinutes(state, true); }
void BM_TenMinutesReference(benchmark::State& state) { TenMinutes(state, false); }

BENCHMARK(BM_TenMinutesWithPendingNotifications)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TenMinutesReference)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
