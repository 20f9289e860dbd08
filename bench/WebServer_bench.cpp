// The web server under load: wrk fetches a 1 KB page from /~guest/ with
// "Connection: close" (ours closes every connection), beside nginx (one
// worker, no access log) and python3 -m http.server serving the same bytes,
// in the same run. Each server runs on a core of its own (ours: this
// process, pinned; the others through taskset); wrk runs on two others.
//
// Reported: requests per second and the 99th percentile latency (ms) as
// wrk measures them, and for ours the pages served per second by the
// server's own event lines. Our server runs as the daemon's loop runs it: each
// turn sleeps on what the server names (its descriptors, its deadlines),
// then polls.
//
// Beside it, the administration device list of a 1,000-device map
// (filled from its template for every request, for an administrator)
// against nginx serving the same page's bytes as a file, wrk on one core.
//
// Needs wrk, nginx (nginx-light) and python3; nginx runs its worker as
// root here, so it can read the temporary folder.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "BenchMap.h"
#include "BenchResources.h"
#include "SKNodeAddr.h"
#include "support/WebWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XWaitSet.h"

namespace {

constexpr int kServerCore = 1;
const char* const kClientCores = "2,3";
constexpr int kSeconds = 5;
// The daemon's longest wait between two turns, in ticks.
constexpr UInt32 kLongestWaitTicks = 60;


std::string Page() {
    std::string page;
    for (int i = 0; page.size() < 1024; i++) page += "line " + std::to_string(i) + " of the page\n";
    return page.substr(0, 1024);
}

// The device list's client: one wrk thread on one core of its own.
const char* const kOneClientCore = "2";
const char* const kAdminCredentials = "Authorization: Basic YW5uOnB3";  // ann:pw

std::vector<std::string> WrkArgs(const std::string& url, bool oneCore = false) {
    if (oneCore)
        return {"taskset", "-c", kOneClientCore, "wrk", "-t1", "-c16", "-d" + std::to_string(kSeconds) + "s",
                "--latency", "-H", "Connection: close", "-H", kAdminCredentials, url};
    return {"taskset", "-c", kClientCores, "wrk", "-t2", "-c32", "-d" + std::to_string(kSeconds) + "s", "--latency",
            "-H", "Connection: close", url};
}

// Requests/s and the 99% latency in ms from wrk's report; false when wrk
// did not report them.
bool ParseWrk(const std::string& out, double* rps, double* p99) {
    size_t at = out.find("Requests/sec:");
    size_t pct = out.find(" 99%");
    if (at == std::string::npos || pct == std::string::npos) return false;
    *rps = std::stod(out.substr(at + 13));
    std::string value = out.substr(pct + 4);
    size_t start = value.find_first_not_of(' ');
    double number = std::stod(value.substr(start));
    size_t unit = value.find_first_not_of("0123456789.", start);
    std::string u = value.substr(unit, 2);
    *p99 = u == "us" ? number / 1000 : u == "s\n" || u[0] == 's' ? number * 1000 : number;
    return true;
}

// CPU seconds (user and system) a process and its descendants have used,
// from /proc.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = text.rfind(')');
    if (paren == std::string::npos) return 0;
    // After the name: the state is field 3; utime and stime are 14 and 15.
    std::istringstream fields(text.substr(paren + 2));
    std::string skip;
    for (int i = 3; i < 14; i++) fields >> skip;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    double total = (utime + stime) / double(sysconf(_SC_CLK_TCK));
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child;
    while (children >> child) total += CpuSeconds(child);
    return total;
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// wrk's figures, and the server's CPU time per request counted by wrk
// (the client, not the server, can be what limits the rate on a busy
// machine: this says what each request cost the server).
void Report(benchmark::State& state, const std::string& out, double serverCpuSeconds) {
    double rps = 0, p99 = 0;
    if (!ParseWrk(out, &rps, &p99)) {
        state.SkipWithError(("wrk did not report: " + out).c_str());
        return;
    }
    state.counters["requests_per_s"] = rps;
    state.counters["p99_ms"] = p99;
    if (rps > 0) state.counters["server_cpu_us_per_request"] = serverCpuSeconds * 1e6 / (rps * kSeconds);
    if (out.find("Non-2xx") != std::string::npos || out.find("Socket errors") != std::string::npos)
        state.SetLabel("errors: " + out.substr(out.find("Socket errors") != std::string::npos ? out.find("Socket errors")
                                                                                           : out.find("Non-2xx"),
                                               60));
}

// wrk against a server of another process on the port (pid: the server,
// whose descendants count with it).
void RunWrk(benchmark::State& state, UInt16 port, pid_t server, const std::string& path = "/page.txt",
            bool oneCore = false) {
    double before = CpuSeconds(server);
    tqtest::PeerProcess wrk(WrkArgs("http://127.0.0.1:" + std::to_string(port) + path, oneCore));
    while (wrk.Running()) usleep(10000);
    Report(state, wrk.Output(), CpuSeconds(server) - before);
}

void PinThisProcess(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// wrk against our server, which this process runs as the daemon's loop
// runs it.
void ServeUnderWrk(benchmark::State& state, webtest::WebWorld& w, const std::string& path, bool oneCore) {
    webtest::EventLines().clear();
    auto start = std::chrono::steady_clock::now();
    double cpuBefore = OwnCpuSeconds();
    tqtest::PeerProcess wrk(WrkArgs(w.URL(path), oneCore));
    // Whether wrk is done is asked every 50 ms, not every turn: the
    // question is the benchmark's, not the server's.
    auto nextCheck = std::chrono::steady_clock::now();
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= nextCheck) {
            if (!wrk.Running()) break;
            nextCheck = now + std::chrono::milliseconds(50);
        }
        XWaitSet wait(XTickCount(), kLongestWaitTicks);
        w.itsServer->AddWaits(wait);
        wait.Wait();
        w.itsServer->Poll();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(state, wrk.Output(), OwnCpuSeconds() - cpuBefore);
    // Pages served by our count: wrk opens a second connection after each
    // reply that ends with the connection (no Content-Length), and counts a
    // read error for it.
    const std::string line = "-- GET " + path;
    double served = double(std::count_if(webtest::EventLines().begin(), webtest::EventLines().end(),
                                         [&line](const std::string& l) { return l.find(line) != std::string::npos; }));
    state.counters["served_per_s"] = served / seconds;
}

void BM_OurWebServer(benchmark::State& state) {
    tqbench::FindOwnResources();  // the built-in web files
    webtest::WebWorld w;
    std::string pages = w.WebPages();
    tqtest::RunProgram({"mkdir", "-p", pages + "/~GuestHTML"});
    tqtest::WriteFileBytes(pages + "/MIMETYPES", "txt text/plain\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/page.txt", Page());
    w.Start({{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
    std::string check = w.Curl({w.URL("/~guest/page.txt")});
    if (check.find(Page()) == std::string::npos) {
        state.SkipWithError(("the page is not served: " + check.substr(0, 200)).c_str());
        return;
    }
    PinThisProcess(kServerCore);
    for (auto _ : state) ServeUnderWrk(state, w, "/~guest/page.txt", false);
}
BENCHMARK(BM_OurWebServer)->Iterations(1)->Unit(benchmark::kMillisecond);

// nginx (one worker, no access log) serving the folder's files, pinned to
// the server's core, under wrk.
void NginxUnderWrk(benchmark::State& state, tqtest::TempDir& dir, const std::string& path, bool oneCore) {
    UInt16 port = tqtest::FreeTcpPort();
    tqtest::WriteFileBytes(dir.File("nginx.conf"),
                           "user root;\nworker_processes 1;\ndaemon off;\npid " + dir.File("nginx.pid") +
                               ";\nerror_log " + dir.File("error.log") +
                               ";\nevents { worker_connections 1024; }\nhttp {\n access_log off;\n"
                               " client_body_temp_path " + dir.File("body") + ";\n server {\n  listen 127.0.0.1:" +
                               std::to_string(port) + ";\n  root " + dir.Path() + ";\n }\n}\n");
    tqtest::PeerProcess nginx({"taskset", "-c", std::to_string(kServerCore), "nginx", "-c", dir.File("nginx.conf"),
                               "-p", dir.Path()});
    if (!nginx.WaitForTcpPort(port)) {
        state.SkipWithError(("nginx did not start: " + nginx.Output()).c_str());
        return;
    }
    for (auto _ : state) RunWrk(state, port, nginx.Pid(), path, oneCore);
}

void BM_Nginx(benchmark::State& state) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("page.txt"), Page());
    NginxUnderWrk(state, dir, "/page.txt", false);
}
BENCHMARK(BM_Nginx)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PythonHttpServer(benchmark::State& state) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("page.txt"), Page());
    UInt16 port = tqtest::FreeTcpPort();
    tqtest::PeerProcess python({"taskset", "-c", std::to_string(kServerCore), "python3", "-m", "http.server",
                                std::to_string(port), "--bind", "127.0.0.1", "--directory", dir.Path()});
    if (!python.WaitForTcpPort(port)) {
        state.SkipWithError(("python3 did not start: " + python.Output()).c_str());
        return;
    }
    for (auto _ : state) RunWrk(state, port, python.Pid());
}
BENCHMARK(BM_PythonHttpServer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A map of 1,000 devices (every tenth down) for the device list.
class BenchWebDoc : public webtest::WebDoc {
public:
    void IBenchWebDoc() {
        IWebDoc("Big");
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
        for (int i = 0; i < 1000; i++) {
            SKNodeAddr addr;
            SInt16 error = 0;
            Str255 text;
            UString::Printf(text, "10.1.%ld.%ld", SInt32(i / 250), SInt32(i % 250 + 1));
            addr->SpecifyAddress(text, &error);
            CRouter* device = itsInternet->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
            if (i % 10 == 0) device->SetStatusDOWN();
        }
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsInternet);
        WebDoc::Dispose();
    }
    CInternet* GetInternet() override { return itsInternet; }
    CInternet* itsInternet = nullptr;

protected:
    ~BenchWebDoc() override = default;
};

const char* const kDeviceListPath = "/~admin/device_list.html";

// The device list as ours serves it (filled, for ann), kept for nginx.
std::string gDeviceListBody;

void BM_OurDeviceListPage(benchmark::State& state) {
    tqbench::FindOwnResources();
    static tqbench::QuietDebug quiet;
    gDebug = &quiet;
    gUserList = New<tqbench::BenchUsers>(&tqbench::BenchUsers::IUserList);
    gProbeTypeDatabase = New<tqbench::BenchProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    {
        webtest::WebWorld w;
        w.Users()->AddUser("ann"_p, "pw"_p);
        w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
        w.itsApp.itsDocs.push_back(New<BenchWebDoc>(&BenchWebDoc::IBenchWebDoc));
        w.Start({{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
        std::string reply = w.Curl({"-u", "ann:pw", w.URL(kDeviceListPath)});
        size_t body = reply.find("\r\n\r\n");
        if (reply.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos ||
            reply.find("10.1.3.250") == std::string::npos) {
            state.SkipWithError(("the device list is not served: " + reply.substr(0, 300)).c_str());
            return;
        }
        gDeviceListBody = reply.substr(body + 4);
        state.counters["page_bytes"] = double(gDeviceListBody.size());
        PinThisProcess(kServerCore);
        for (auto _ : state) ServeUnderWrk(state, w, kDeviceListPath, true);
    }
    CInternet* none = nullptr;
    tqbench::EndNetworkMap(&none);
}
BENCHMARK(BM_OurDeviceListPage)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NginxDeviceListPage(benchmark::State& state) {
    if (gDeviceListBody.empty()) {
        state.SkipWithError("run with BM_OurDeviceListPage first: it makes the page");
        return;
    }
    tqtest::TempDir dir;
    tqtest::RunProgram({"mkdir", "-p", dir.File("~admin")});
    tqtest::WriteFileBytes(dir.File("~admin/device_list.html"), gDeviceListBody);
    NginxUnderWrk(state, dir, kDeviceListPath, true);
}
BENCHMARK(BM_NginxDeviceListPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
