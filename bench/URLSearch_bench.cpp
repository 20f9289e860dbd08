// The URL probes' string search: a 10 MB reply in chunks of 4 KB, read by
// the HTTP reply reader and searched as it streams for a string that comes
// only at its end.
//
// - Search: the whole reply from memory in pieces of 4 KB (the reader's
//   decoding and the search, nothing else); reported in MB of reply per
//   second of this thread's CPU. Goal: at least 200.
// - Fetch: the same reply fetched over TLS from `openssl s_server -HTTP` on
//   loopback by the URL probes' transfer service, each piece searched as it
//   comes; this thread's CPU per fetch, beside curl fetching the same page
//   from the same server in the same run (its CPU, user and system, as a
//   child process), and the ratio. Goal: at most 2.
//
// Needs openssl and curl.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchMap.h"
#include "RHTTPReplyReader.h"
#include "RStreamSearch.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketSSL.h"
#include "XURLAccess.h"
#include "support/SettingsFolder.h"

namespace {

constexpr size_t kBodyBytes = 10 << 20;
constexpr size_t kChunk = 4096;
constexpr size_t kPiece = 4096;
const std::string kNeedle = "Topowatcher was here";

using tqbench::ThreadCPU;

// The whole reply: status, header, the body in chunks, the needle in the
// last one.
std::string MakeReply() {
    std::string body;
    body.reserve(kBodyBytes);
    const std::string line = "<p>The quick brown fox jumps over the lazy dog; topology watchers watch.</p>\n";
    while (body.size() + line.size() <= kBodyBytes - kNeedle.size()) body += line;
    body.append(kBodyBytes - kNeedle.size() - body.size(), 'x');
    body += kNeedle;
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n\r\n";
    char size[32];
    for (size_t at = 0; at < body.size(); at += kChunk) {
        const size_t n = std::min(kChunk, body.size() - at);
        snprintf(size, sizeof size, "%zx\r\n", n);
        reply += size;
        reply.append(body, at, n);
        reply += "\r\n";
    }
    reply += "0\r\n\r\n";
    return reply;
}

const std::string& Reply() {
    static const std::string reply = MakeReply();
    return reply;
}

// The search a URL device runs over each piece of the body.
class Searcher : public RHTTPReplyReader::BodySink {
public:
    void Body(const unsigned char* data, SInt32 length) override { Search(data, length); }
    void Search(const unsigned char* data, SInt32 length) {
        itsBytes += size_t(length);
        itsFound |= itsSearch.Search(reinterpret_cast<const unsigned char*>(kNeedle.data()), SInt32(kNeedle.size()),
                                     TRUE, data, length);
    }
    bool itsFound = false;
    size_t itsBytes = 0;

private:
    RStreamSearch itsSearch;
};

void BM_SearchChunkedReply(benchmark::State& state) {
    const std::string& reply = Reply();
    const auto* bytes = reinterpret_cast<const unsigned char*>(reply.data());
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCPU();
        RHTTPReplyReader reader;
        Searcher searcher;
        RHTTPReplyReader::Result result = RHTTPReplyReader::kMore;
        for (size_t at = 0; at < reply.size() && result == RHTTPReplyReader::kMore; at += kPiece)
            result = reader.Feed(bytes + at, SInt32(std::min(kPiece, reply.size() - at)), &searcher);
        cpu += ThreadCPU() - start;
        if (result != RHTTPReplyReader::kComplete || !searcher.itsFound || searcher.itsBytes != kBodyBytes)
            return state.SkipWithError("the reply was not read whole or the string not found");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
    state.counters["search_MB_per_cpu_s"] = double(reply.size()) * double(state.iterations()) / cpu / 1e6;
}
BENCHMARK(BM_SearchChunkedReply)->Unit(benchmark::kMillisecond);

// openssl s_server sending the reply file whole for every request, with a
// certificate for 127.0.0.1 that the settings folder's "Certificates"
// trusts.
struct Server {
    tqtest::SettingsFolder settings;
    tqtest::TempDir dir;
    UInt16 port = tqtest::FreeTcpPort();
    std::unique_ptr<tqtest::PeerProcess> process;
    bool ok = false;
    Server() {
        tqtest::WriteFileBytes(dir.File("page"), Reply());
        const std::string made = tqtest::RunOracle(
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bench -addext subjectAltName=IP:127.0.0.1 "
            "-keyout '" + dir.File("key.pem") + "' -out '" + dir.File("cert.pem") + "' 2>&1 && mkdir -p '" +
            settings.Item("Certificates") + "' && cp '" + dir.File("cert.pem") + "' '" +
            settings.Item("Certificates") + "/'");
        process = std::make_unique<tqtest::PeerProcess>(
            std::vector<std::string>{"openssl", "s_server", "-HTTP", "-quiet", "-accept",
                                     "127.0.0.1:" + std::to_string(port), "-cert", dir.File("cert.pem"), "-key",
                                     dir.File("key.pem")},
            tqtest::PeerProcess::Options{.workDir = dir.Path()});
        ok = process->WaitForTcpPort(port);
        if (!ok) fprintf(stderr, "s_server: %s%s\n", made.c_str(), process->Output().c_str());
    }
    std::string URL() const { return "https://127.0.0.1:" + std::to_string(port) + "/page"; }
};

Server& Page() {
    static Server server;
    return server;
}

double gCurlSeconds = 0;

// One fetch as a URL device makes it: the service is given time, each
// piece is searched and released; when a turn brings nothing the loop
// sleeps a millisecond, as the main loop waits between its turns.
bool FetchOnce(const std::string& url, Searcher* searcher) {
    XURLAccess access(url);
    if (access.Open() != 0) return false;
    for (;;) {
        access.Advance();
        const XURLAccess::State now = access.GetCurrentState();
        if (now == XURLAccess::kURLDataAvailableState) {
            const unsigned char* data;
            SInt32 size;
            if (access.GetBuffer(&data, &size)) searcher->Search(data, size);
            access.ReleaseBuffer();
            continue;
        }
        if (now == XURLAccess::kURLCompletedState) return true;
        if (now == XURLAccess::kURLErrorOccurredState) {
            fprintf(stderr, "fetch: %s\n", access.GetErrorText().c_str());
            return false;
        }
        poll(nullptr, 0, 1);
    }
}

void BM_FetchAndSearch(benchmark::State& state) {
    Server& server = Page();
    if (!server.ok) return state.SkipWithError("no s_server");
    double cpu = 0;
    for (auto _ : state) {
        Searcher searcher;
        const double start = ThreadCPU();
        const bool fetched = FetchOnce(server.URL(), &searcher);
        cpu += ThreadCPU() - start;
        if (!fetched || !searcher.itsFound || searcher.itsBytes != kBodyBytes)
            return state.SkipWithError("the page was not fetched whole or the string not found");
    }
    const double perFetch = cpu / double(state.iterations());
    state.counters["cpu_ms_per_fetch"] = perFetch * 1e3;
    state.counters["fetch_MB_per_cpu_s"] = double(Reply().size()) / perFetch / 1e6;
    if (gCurlSeconds > 0) state.counters["ratio_to_curl"] = perFetch / gCurlSeconds;
}

// curl fetching the same page from the same server, once a run; the
// child's CPU, user and system.
void BM_CurlFetch(benchmark::State& state) {
    Server& server = Page();
    if (!server.ok) return state.SkipWithError("no s_server");
    const std::string curl = tqtest::FindTool("curl");
    if (curl.empty()) return state.SkipWithError("no curl");
    double cpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string ca = server.dir.File("cert.pem"), url = server.URL();
            execl(curl.c_str(), "curl", "-s", "-o", "/dev/null", "--cacert", ca.c_str(), url.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        getrusage(RUSAGE_CHILDREN, &after);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("curl failed");
        cpu += tqbench::UsageSeconds(after) - tqbench::UsageSeconds(before);
    }
    gCurlSeconds = cpu / double(state.iterations());
    state.counters["cpu_ms_per_fetch"] = gCurlSeconds * 1e3;
}
// curl first, so the fetch's ratio has its figure.
BENCHMARK(BM_CurlFetch)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FetchAndSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
