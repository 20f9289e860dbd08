// The web server under load: a load client of this program fetches a page
// of 1 or 4 KB from /~guest/ with "Connection: close" (ours closes every
// connection), beside nginx (one worker, no access log) and
// python3 -m http.server serving the same bytes, in the same run. Each
// server runs on a core of its own (ours: this process's main thread,
// pinned; the others through taskset); the client's threads run on two
// others.
//
// The client is ours, not wrk: our replies end with the connection (no
// Content-Length), and wrk, after such a reply, counts a read error and
// opens a second connection it closes unused, so each request it counts
// cost our server two connections and nginx's (which sends a length) one.
// The client here treats every server alike: each of its connections
// connects, sends the request, reads until the server closes, checks the
// status line and the length, and connects again.
//
// Reported: requests per second, the 99th percentile latency (ms, from the
// connect to the close) and the server's CPU time per request. Our server
// runs as the daemon's loop runs it: each turn sleeps on what the server
// names (its descriptors, its deadlines), then polls.
//
// Beside it, the administration device list of a 1,000-device map
// (filled from its template for every request, for an administrator)
// against nginx serving the same page's bytes as a file, the client on one
// core.
//
// Needs nginx (nginx-light) and python3; nginx runs its worker as root
// here, so it can read the temporary folder.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchMap.h"
#include "BenchResources.h"
#include "CDeviceList.h"
#include "CInternetDispatcher.h"
#include "SKNodeAddr.h"
#include "support/WebWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XWaitSet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kServerCore = 1;
constexpr int kClientCores[] = {2, 3};
constexpr int kConnectionsPerThread = 16;
const char* const kAdminCredentials = "Authorization: Basic YW5uOnB3";  // ann:pw
constexpr int kSeconds = 5;
// The daemon's longest wait between two turns, in ticks.
constexpr UInt32 kLongestWaitTicks = 60;

std::string Page(size_t size) {
    std::string page;
    for (int i = 0; page.size() < size; i++) page += "line " + std::to_string(i) + " of the page\n";
    return page.substr(0, size);
}

void PinThread(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// What one client thread saw: the latency of each good reply (µs), the
// count of failed or wrong ones, and when it stopped.
struct LoadTally {
    std::vector<UInt32> latencies;
    long errors = 0;
    Clock::time_point end;
};

// One thread's connections, each fetching the page again and again until
// the deadline, all on one epoll set.
void LoadThread(int core, UInt16 port, const std::string& request, size_t pageSize, Clock::time_point deadline,
                LoadTally* tally) {
    PinThread(core);
    struct Conn {
        int fd = -1;
        Clock::time_point start;
        bool sent = false;
        size_t received = 0;
        char head[16] = {0};
    };
    std::vector<Conn> conns(kConnectionsPerThread);
    int ep = epoll_create1(EPOLL_CLOEXEC);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto open = [&](size_t i) {
        Conn& c = conns[i];
        c = Conn{};
        c.start = Clock::now();
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            close(c.fd);
            c.fd = -1;
            tally->errors++;
            return;
        }
        epoll_event e{};
        e.events = EPOLLOUT;
        e.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    };
    auto finish = [&](size_t i, bool good) {
        Conn& c = conns[i];
        if (good)
            tally->latencies.push_back(
                UInt32(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - c.start).count()));
        else
            tally->errors++;
        close(c.fd);  // also leaves the epoll set
        c.fd = -1;
    };
    for (size_t i = 0; i < conns.size(); i++) open(i);
    std::vector<char> buffer(65536);
    epoll_event events[kConnectionsPerThread];
    while (Clock::now() < deadline) {
        int n = epoll_wait(ep, events, kConnectionsPerThread, 10);
        for (int k = 0; k < n; k++) {
            size_t i = events[k].data.u64;
            Conn& c = conns[i];
            if (!c.sent) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
                    finish(i, false);
                } else {
                    c.sent = true;
                    epoll_event e{};
                    e.events = EPOLLIN;
                    e.data.u64 = i;
                    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
                    continue;
                }
            } else {
                ssize_t got;
                while ((got = recv(c.fd, buffer.data(), buffer.size(), 0)) > 0) {
                    size_t keep = std::min(sizeof c.head - 1 - std::min(c.received, sizeof c.head - 1), size_t(got));
                    memcpy(c.head + std::min(c.received, sizeof c.head - 1), buffer.data(), keep);
                    c.received += size_t(got);
                }
                if (got < 0 && errno == EAGAIN) continue;
                // The close ends the reply: a 200 status and at least the
                // page's bytes make it good.
                bool good = got == 0 && (strncmp(c.head, "HTTP/1.1 200", 12) == 0 ||
                                         strncmp(c.head, "HTTP/1.0 200", 12) == 0) &&
                            c.received > pageSize;
                finish(i, good);
            }
            if (Clock::now() < deadline) open(i);
        }
    }
    tally->end = Clock::now();
    for (Conn& c : conns)
        if (c.fd >= 0) close(c.fd);
    close(ep);
}

// The load client: its threads run from Start for kSeconds.
class LoadClient {
public:
    // oneCore: one thread on the first client core, as an administrator.
    LoadClient(UInt16 port, const std::string& path, size_t pageSize, bool oneCore = false)
        : itsRunning(oneCore ? 1 : int(std::size(kClientCores))) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUser-Agent: load\r\nAccept: */*\r\nConnection: close\r\n" +
                              (oneCore ? std::string(kAdminCredentials) + "\r\n" : std::string()) + "\r\n";
        itsStart = Clock::now();
        Clock::time_point deadline = itsStart + std::chrono::seconds(kSeconds);
        for (size_t t = 0; t < size_t(itsRunning); t++)
            itsThreads.emplace_back([this, t, port, request, pageSize, deadline] {
                LoadThread(kClientCores[t], port, request, pageSize, deadline, &itsTallies[t]);
                itsRunning--;
            });
    }
    ~LoadClient() {
        for (std::thread& t : itsThreads) t.join();
    }
    LoadClient(const LoadClient&) = delete;
    LoadClient& operator=(const LoadClient&) = delete;
    bool Running() const { return itsRunning > 0; }
    // Waits for the threads, then reports. The rate is over the time the
    // load ran, up to the last thread's stop: the server's loop may notice
    // the end only later (ours sleeps up to its longest wait once nothing
    // comes), and that time served no one.
    void Report(benchmark::State& state, double serverCpuSeconds) {
        for (std::thread& t : itsThreads) t.join();
        itsThreads.clear();
        std::vector<UInt32> all;
        long errors = 0;
        Clock::time_point end = itsStart;
        for (LoadTally& tally : itsTallies) {
            all.insert(all.end(), tally.latencies.begin(), tally.latencies.end());
            errors += tally.errors;
            end = std::max(end, tally.end);
        }
        double seconds = std::chrono::duration<double>(end - itsStart).count();
        if (all.empty()) {
            state.SkipWithError("no request was answered");
            return;
        }
        std::sort(all.begin(), all.end());
        double requests = double(all.size());
        state.counters["requests_per_s"] = requests / seconds;
        state.counters["p99_ms"] = all[std::min(all.size() - 1, size_t(requests * 0.99))] / 1000.0;
        state.counters["p50_ms"] = all[all.size() / 2] / 1000.0;
        state.counters["errors"] = double(errors);
        state.counters["server_cpu_us_per_request"] = serverCpuSeconds * 1e6 / requests;
    }

private:
    Clock::time_point itsStart;
    LoadTally itsTallies[std::size(kClientCores)];
    std::atomic<int> itsRunning;
    std::vector<std::thread> itsThreads;
};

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

// CPU seconds of this thread (ours serves on the main thread; the
// client's threads are not counted).
double OwnThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The load client against a server of another process on the port (pid:
// the server, whose descendants count with it).
void RunLoad(benchmark::State& state, UInt16 port, pid_t server, size_t pageSize,
             const std::string& path = "/page.txt", bool oneCore = false) {
    double before = CpuSeconds(server);
    LoadClient client(port, path, pageSize, oneCore);
    while (client.Running()) usleep(10000);
    client.Report(state, CpuSeconds(server) - before);
}

// The load client against our server, which this process runs as the
// daemon's loop runs it.
void ServeUnderLoad(benchmark::State& state, webtest::WebWorld& w, const std::string& path, size_t pageSize,
                    bool oneCore) {
    webtest::EventLines().clear();
    double cpuBefore = OwnThreadCpuSeconds();
    LoadClient client(w.itsPort, path, pageSize, oneCore);
    // Whether the client is done is asked every 50 ms, not every turn: the
    // question is the benchmark's, not the server's.
    auto nextCheck = Clock::now();
    for (;;) {
        auto now = Clock::now();
        if (now >= nextCheck) {
            if (!client.Running()) break;
            nextCheck = now + std::chrono::milliseconds(50);
        }
        XWaitSet wait(XTickCount(), kLongestWaitTicks);
        w.itsServer->AddWaits(wait);
        wait.Wait();
        w.itsServer->Poll();
    }
    client.Report(state, OwnThreadCpuSeconds() - cpuBefore);
    webtest::EventLines().clear();
}

void BM_OurWebServer(benchmark::State& state) {
    size_t size = size_t(state.range(0));
    tqbench::FindOwnResources();  // the built-in web files
    webtest::WebWorld w;
    std::string pages = w.WebPages();
    tqtest::RunProgram({"mkdir", "-p", pages + "/~GuestHTML"});
    tqtest::WriteFileBytes(pages + "/MIMETYPES", "txt text/plain\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/page.txt", Page(size));
    w.Start({{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
    // The load client's connections all come from 127.0.0.1, more of them
    // at once than one address may hold by default.
    w.itsServer->SetMostClientsPerAddress(CStreamServer::kDefaultMostClients);
    std::string check = w.Curl({w.URL("/~guest/page.txt")});
    if (check.find(Page(size)) == std::string::npos) {
        state.SkipWithError(("the page is not served: " + check.substr(0, 200)).c_str());
        return;
    }
    PinThread(kServerCore);
    for (auto _ : state) ServeUnderLoad(state, w, "/~guest/page.txt", size, false);
}
BENCHMARK(BM_OurWebServer)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// nginx (one worker, no access log) serving the folder's files, pinned to
// the server's core, under the load client.
void NginxUnderLoad(benchmark::State& state, tqtest::TempDir& dir, const std::string& path, size_t pageSize,
                    bool oneCore) {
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
    for (auto _ : state) RunLoad(state, port, nginx.Pid(), pageSize, path, oneCore);
}

void BM_Nginx(benchmark::State& state) {
    size_t size = size_t(state.range(0));
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("page.txt"), Page(size));
    NginxUnderLoad(state, dir, "/page.txt", size, false);
}
BENCHMARK(BM_Nginx)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PythonHttpServer(benchmark::State& state) {
    size_t size = size_t(state.range(0));
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("page.txt"), Page(size));
    UInt16 port = tqtest::FreeTcpPort();
    tqtest::PeerProcess python({"taskset", "-c", std::to_string(kServerCore), "python3", "-m", "http.server",
                                std::to_string(port), "--bind", "127.0.0.1", "--directory", dir.Path()});
    if (!python.WaitForTcpPort(port)) {
        state.SkipWithError(("python3 did not start: " + python.Output()).c_str());
        return;
    }
    for (auto _ : state) RunLoad(state, port, python.Pid(), size);
}
BENCHMARK(BM_PythonHttpServer)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A map of 1,000 devices (every tenth down) for the device list, announced
// to the device list of all open maps as the daemon's maps are.
class BenchWebDoc : public webtest::WebDoc {
public:
    void IBenchWebDoc() {
        IWebDoc("Big");
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
        gInternetDispatcher->DependUponInternet(itsInternet);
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
    gInternetDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
    CDeviceList::MakeGlobal();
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
        PinThread(kServerCore);
        for (auto _ : state) ServeUnderLoad(state, w, kDeviceListPath, gDeviceListBody.size(), true);
    }
    CDeviceList::DisposeGlobal();
    CObject::ForgetCObject(&gInternetDispatcher);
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
    NginxUnderLoad(state, dir, kDeviceListPath, gDeviceListBody.size(), true);
}
BENCHMARK(BM_NginxDeviceListPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
