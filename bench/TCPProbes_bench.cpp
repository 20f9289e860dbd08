// TCP script devices at scale: 1,000 devices of the shipped web script
// (tcp.http), each at an address of its own in 127.2/16, against nginx on
// loopback with its own configuration (bound to the wildcard address, so
// it answers every address of 127/8). One iteration is one poll of every
// device: the map's turns hand the tests to the TCP probe server (at most
// 50 run at once), the server's polls connect, run the script and report,
// and each result becomes the device's update. The map's tick clock stands
// still during an iteration and moves a poll interval between them.
//
// Reported: tests per second of this thread's CPU time, CPU microseconds
// per test (connect, script, result, device update), the longest turn
// (map poll plus server poll), and, beside it, curl --parallel
// --parallel-max 50 fetching the same 1,000 pages in one run: its CPU
// microseconds per fetch and the ratio.
//
// Needs nginx and curl.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "CProbeTypeDatabase.h"
#include "CTCPStringMap.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UProbeTypeRegistrar.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "support/FakeTicks.h"

namespace {

constexpr int kDevices = 1000;
constexpr UInt32 kFirst = 0x7F020001;  // 127.2.0.1

using tqbench::ThreadCPU;

struct Nginx {
    tqtest::TempDir dir;
    UInt16 port = tqtest::FreeTcpPort();
    std::unique_ptr<tqtest::PeerProcess> server;
    bool ok = false;
    Nginx() {
        tqtest::WriteFileBytes(dir.File("index.html"), "<html><body>bench</body></html>\n");
        const std::string d = dir.Path();
        tqtest::WriteFileBytes(dir.File("nginx.conf"),
                               "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log stderr;\n"
                               "pid " + d + "/nginx.pid;\nevents { worker_connections 4096; }\n"
                               "http {\n  access_log off;\n  client_body_temp_path " + d + ";\n"
                               "  proxy_temp_path " + d + ";\n  fastcgi_temp_path " + d + ";\n"
                               "  uwsgi_temp_path " + d + ";\n  scgi_temp_path " + d + ";\n"
                               "  server {\n    listen " + std::to_string(port) + ";\n    root " + d +
                               ";\n  }\n}\n");
        server = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"nginx", "-p", d, "-c", dir.File("nginx.conf")});
        ok = server->WaitForTcpPort(port);
        if (!ok) fprintf(stderr, "nginx: %s\n", server->Output().c_str());
    }
};

Nginx& Web() {
    static Nginx web;
    return web;
}

struct BenchMap {
    tqtest::FakeTicks ticks;
    CInternet* map = nullptr;
    std::vector<CRouter*> devices;
    UInt32 tick = 0;
    double longestTurn = 0;

    explicit BenchMap(UInt16 port) {
        static tqbench::QuietDebug debug;
        gDebug = &debug;
        gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
        // The device kinds and the TCP probe server, as the daemon has them.
        UProbeTypeRegistrar::Install();
        auto* db = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        gProbeTypeDatabase = db;
        const std::string text =
            tqtest::ReadFileBytes(std::string(TQ_SOURCE_DIR) + "/source/daemon/Resources/PrTy/150 tcp.http");
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        {
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            db->LoadProbe(stream.Get(), "tcp.http"_p);
        }
        XDisposeHandle(h);
        const SInt32 type = CProbeTypeDatabase::cNextProbeID;
        UProbeTypeRegistrar::RegisterRouters(db);
        CNetworkServices::Initialize();
        CNetworkServicesTCP::Initialize();
        map = New<CInternet>(&CInternet::IInternet, RTQDoc());
        CPktDispatcher::DependsOnPktInfo(map);
        for (int i = 0; i < kDevices; ++i) {
            SKNodeAddr addr;
            addr->SetNodeAddr(kIPTransport, kFirst + UInt32(i));
            CRouter* d = map->AddRouter(RProbeTypeID(type), addr, nullptr, 0);
            d->SetNameQueryHint(kNameQueryNever);
            Handle params = CTCPStringMap::NewEmptyHandle();
            CTCPStringMap::AddToHandle(params, "URL Path"_p, "/index.html"_p);
            d->SetTCPProbeInfo(port, RProbeTypeID(type), params);
            XDisposeHandle(params);
            devices.push_back(d);
        }
    }
    ~BenchMap() {
        tqbench::EndNetworkMap(&map);
    }
    UInt64 Answered() const {
        UInt64 n = 0;
        for (CRouter* d : devices) n += d->GetStats().itsPktsReceived;
        return n;
    }
    // One poll of every device; the tests answered.
    UInt64 Round() {
        const UInt64 before = Answered();
        for (UInt32 t = tick >= 1800 ? tick - 1800 : 0; t < tick; t += 60) {
            ticks.Set(t);
            map->Poll();
        }
        ticks.Set(tick);
        for (int idle = 0; idle < 200000 && Answered() - before < UInt64(kDevices); ++idle) {
            auto start = std::chrono::steady_clock::now();
            map->Poll();
            CNetworkServicesTCP::Poll();
            double turn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (turn > longestTurn) longestTurn = turn;
            usleep(50);
        }
        tick += 1800;
        return Answered() - before;
    }
};

double gCurlMicroseconds = 0;

void BM_TCPHttpDevices(benchmark::State& state) {
    Nginx& web = Web();
    if (!web.ok) return state.SkipWithError("no nginx");
    BenchMap bench(web.port);
    bench.Round();
    bench.longestTurn = 0;
    double cpu = 0;
    UInt64 tests = 0, rounds = 0;
    for (auto _ : state) {
        double start = ThreadCPU();
        tests += bench.Round();
        cpu += ThreadCPU() - start;
        ++rounds;
    }
    if (tests < rounds * kDevices) state.SkipWithError("tests missing");
    state.counters["tests_per_cpu_second"] = double(tests) / cpu;
    state.counters["cpu_us_per_test"] = cpu * 1e6 / double(tests);
    state.counters["longest_turn_ms"] = bench.longestTurn * 1e3;
    if (gCurlMicroseconds > 0) state.counters["ratio_to_curl"] = cpu * 1e6 / double(tests) / gCurlMicroseconds;
}

// curl fetching the same 1,000 pages, 50 at a time, in one run: its CPU
// time per fetch.
void BM_CurlParallel(benchmark::State& state) {
    Nginx& web = Web();
    if (!web.ok) return state.SkipWithError("no nginx");
    const std::string path = tqtest::FindTool("curl");
    if (path.empty()) return state.SkipWithError("no curl");
    std::string config;
    for (int i = 0; i < kDevices; ++i) {
        const UInt32 a = kFirst + UInt32(i);
        config += "url = \"http://" + tqtest::Dotted(a) + ":" + std::to_string(web.port) +
                  "/index.html\"\noutput = \"/dev/null\"\n";
    }
    tqtest::WriteFileBytes(web.dir.File("curl.conf"), config);
    double cpu = 0;
    UInt64 fetches = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string file = web.dir.File("curl.conf");
            execl(path.c_str(), "curl", "-s", "--parallel", "--parallel-max", "50", "-K", file.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        rusage u{};
        if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
        cpu += tqbench::UsageSeconds(u);
        fetches += kDevices;
    }
    gCurlMicroseconds = cpu * 1e6 / double(fetches);
    state.counters["cpu_us_per_fetch"] = gCurlMicroseconds;
}
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TCPHttpDevices)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
