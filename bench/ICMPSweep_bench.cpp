// ICMP sweep: an echo request to every address of a /22 and every reply
// read, inside a network namespace that holds all 1024 addresses itself (so
// its own kernel answers; they sit on its loopback interface, since this
// kernel has no dummy interfaces), through the ICMP echo
// socket as the program polls it, beside `fping -c1 -i 0` of the same
// addresses in the same run.
//
// Memory per outstanding request: for our socket the heap growth over a
// sweep divided by the requests (the send time travels inside the request,
// so nothing is kept per request); for fping the growth of its peak
// resident size from 1 target to 1024, per target.
//
// Needs root (namespaces, the privileged helper) and fping.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CICMPSocket.h"
#include "CNetworkServices.h"
#include "TestPeers.h"
#include "XSocketUtils.h"

namespace {

constexpr UInt32 kFirst = 0x0AFA0000;  // 10.250.0.0/22
constexpr int kCount = 1024;

using tqtest::Dotted;

struct SweepNet {
    tqtest::NetNamespace ns{"sweep"};
    bool ok = false;
    SweepNet() {
        if (!ns.Ok()) return;
        char path[] = "/tmp/tq-sweep-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) return;
        std::string batch;
        for (int i = 0; i < kCount; ++i) batch += "addr add " + Dotted(kFirst + UInt32(i)) + "/32 dev lo\n";
        ok = write(fd, batch.data(), batch.size()) == ssize_t(batch.size());
        close(fd);
        std::string out;
        ok = ok && ns.Run({"ip", "-batch", path}, &out) == 0;
        unlink(path);
        if (!ok) fprintf(stderr, "namespace set-up failed: %s\n", out.c_str());
    }
};

SweepNet& Net() {
    static SweepNet net;
    return net;
}

class ReplyCounter : public CCollaborator {
public:
    void IReplyCounter() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason == CSocket::kSocketDataReceived && static_cast<CSocket*>(info)->GetSource() != 0) ++itsCount;
    }
    int itsCount = 0;

protected:
    ~ReplyCounter() override = default;
};

void BM_SweepEchoSocket(benchmark::State& state) {
    SweepNet& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace");
    tqtest::EnterNetns inside(net.ns);
    // The helper is started from inside, so the raw socket is the
    // namespace's.
    XSocketUtils::StopAuthDaemon();
    XSocketUtils::SetAuthDaemonPathName(TQ_HELPER_PROGRAM);
    CNetworkServices::InitEchoData();
    CICMPSocket* s = New<CICMPSocket>(&CICMPSocket::IICMPSocket);
    ReplyCounter* counter = New<ReplyCounter>(&ReplyCounter::IReplyCounter);
    counter->DependUpon(s);
    double heapPerRequest = 0;
    for (auto _ : state) {
        counter->itsCount = 0;
        size_t heap = mallinfo2().uordblks;
        for (int i = 0; i < kCount; ++i) {
            s->Send(kFirst + UInt32(i), CNetworkServices::GetEchoData(), CNetworkServices::GetEchoDataLen(),
                    UInt16(i + 1));
            s->Poll();  // as the main loop would between requests
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (counter->itsCount < kCount && std::chrono::steady_clock::now() < until) s->Poll();
        heapPerRequest = (double(mallinfo2().uordblks) - double(heap)) / kCount;
        if (counter->itsCount < kCount) state.SkipWithError("replies missing");
    }
    state.counters["replies"] = counter->itsCount;
    state.counters["heap_bytes_per_request"] = heapPerRequest;
    counter->CancelDependency(s);
    CObject::ForgetCObject(&counter);
    CObject::ForgetCObject(&s);
    CNetworkServices::DestroyEchoData();
    XSocketUtils::StopAuthDaemon();
}
BENCHMARK(BM_SweepEchoSocket)->Unit(benchmark::kMillisecond)->Iterations(20);

// Runs fping on the first `targets` addresses from the calling thread's
// namespace; its elapsed time and peak resident size in kilobytes.
bool RunFping(int targets, double* seconds, long* maxKB) {
    std::vector<std::string> args = {"fping", "-c1", "-q", "-i", "0", "-t", "2000"};
    for (int i = 0; i < targets; ++i) args.push_back(Dotted(kFirst + UInt32(i)));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = tqtest::FindTool("fping");
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *maxKB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_SweepFping(benchmark::State& state) {
    SweepNet& net = Net();
    if (!net.ok) return state.SkipWithError("no namespace");
    if (tqtest::FindTool("fping").empty()) return state.SkipWithError("no fping");
    tqtest::EnterNetns inside(net.ns);
    double seconds = 0;
    long one = 0, all = 0;
    if (!RunFping(1, &seconds, &one)) return state.SkipWithError("fping failed");
    for (auto _ : state) {
        if (!RunFping(kCount, &seconds, &all)) state.SkipWithError("fping missed replies");
        state.SetIterationTime(seconds);
    }
    state.counters["peak_rss_kb_1_target"] = double(one);
    state.counters["peak_rss_kb_1024_targets"] = double(all);
    state.counters["rss_bytes_per_target"] = double(all - one) * 1024.0 / (kCount - 1);
}
BENCHMARK(BM_SweepFping)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
