// Polling a large map: 100,000 devices of a small test kind on a 60-second
// interval, their first cycles spread over the interval, one simulated
// minute (60,000 turns at a thousand turns a second on the replaceable
// tick clock) per iteration, every request answered by identifier through
// the node list. Reported: devices polled per simulated minute, CPU time
// per simulated minute (the benchmark's own time) and heap bytes per
// device. Beside it, the walk that offers every device to its timer on
// every turn, for one simulated second, scaled to a minute.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include "CNodeList.h"
#include "XDateTime.h"
#include "support/FakeDevice.h"

namespace {

using tqtest::CountingSocket;
using tqtest::FakeDevice;

constexpr UInt32 kDevices = 100000;
constexpr int kTurnsPerSecond = 1000;

UInt64 gNanoseconds = 0;
UInt64 Clock() { return gNanoseconds; }

struct Map {
    CNodeList* list = nullptr;
    CountingSocket* sock = nullptr;
    std::vector<FakeDevice*> devices;
    double bytesPerDevice = 0;

    Map() {
        XSetTickClock(Clock);
        gNanoseconds = 1000000000;
        XTickCount();
        size_t before = mallinfo2().uordblks;
        list = New<CNodeList>(&CNodeList::INodeList, nullptr);
        sock = New<CountingSocket>(&CountingSocket::ICountingSocket, CSocket::kIPUDPSocket);
        for (UInt32 i = 0; i < kDevices; i++) {
            FakeDevice* d = tqtest::MakeFakeDevice(list, 0x0A000000 + i + 1);
            d->itsLogging = FALSE;
            d->itsSocket = sock;
            d->SetPollInterval(60);
            // Spread over the interval, as the map does after discovery.
            d->SetNextPollTime(SInt32(UInt64(i) * 3600 / kDevices));
            devices.push_back(d);
        }
        bytesPerDevice = double(mallinfo2().uordblks - before) / kDevices;
        sock->itsQueueing = TRUE;
    }
    ~Map() {
        CObject::ForgetCObject(&list);
        CObject::ForgetCObject(&sock);
        XSetTickClock(nullptr);
    }
    void Turn(Boolean walkAll) {
        gNanoseconds += 1000000000 / kTurnsPerSecond;
        if (walkAll) {
            for (FakeDevice* d : devices) d->Poll();
        } else {
            list->Poll();
        }
        list->PollNotifyQueue();
        for (auto [addr, id] : sock->itsQueue) {
            sock->Load(addr, id);
            list->ReceivePktByID(sock, SInt32(id));
        }
        sock->itsQueue.clear();
    }
};

void BM_NodeListMinute(benchmark::State& state) {
    Map map;
    UInt32 sent = 0, turns = 0;
    for (auto _ : state) {
        UInt32 before = map.sock->itsSent;
        for (int t = 0; t < 60 * kTurnsPerSecond; t++) map.Turn(FALSE);
        sent += map.sock->itsSent - before;
        turns += 1;
    }
    state.counters["devices_polled_per_min"] = double(sent) / turns;
    state.counters["bytes_per_device"] = map.bytesPerDevice;
}
BENCHMARK(BM_NodeListMinute)->Unit(benchmark::kSecond)->Iterations(3);

// The walk of every device on every turn, one simulated second an
// iteration; multiply by 60 for a minute.
void BM_EveryDeviceEveryTurnSecond(benchmark::State& state) {
    Map map;
    for (auto _ : state)
        for (int t = 0; t < kTurnsPerSecond; t++) map.Turn(TRUE);
}
BENCHMARK(BM_EveryDeviceEveryTurnSecond)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
