// TLS server speed: full handshakes per second and bulk throughput of a
// secure stream server of ours, beside `openssl s_server` with the same
// key and certificate, in the same run. The client is the same plain
// blocking OpenSSL client for both (no session reuse, no verification);
// our server runs its poll loop on a thread of its own, touched by no
// other. Bulk: the client asks "GET /bulk.bin HTTP/1.0" and reads 8 MB to
// the end (s_server -WWW serves the file, our server writes the same
// bytes through its connection output and closes).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CResFile.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "CStreamServer.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XFile.h"
#include "XSocketSSL.h"

namespace {

constexpr size_t kBulkBytes = 8 << 20;
const char kRequest[] = "GET /bulk.bin HTTP/1.0\r\n\r\n";
const char kReplyHeader[] = "HTTP/1.0 200 ok\r\nContent-type: text/plain\r\n\r\n";

class QuietDebug : public XDebugBase {
public:
    void VPrintf(const char*, const UPrintf::ArgList&) override {}
    void PrintPtr(const void*, SInt32) override {}
};

// Feeds its reply in pieces as the output drains, as a server sends a
// file, and closes after the last.
class BulkConnection : public CStreamConnection {
public:
    void NotifyNeedMoreData() override {
        if (itsLeft < 0) return;
        if (itsLeft == 0) {
            itsLeft = -1;
            OrderlyClose();
            return;
        }
        static const std::string piece(65536, 'b');
        SInt32 n = SInt32(std::min<long>(itsLeft, long(piece.size())));
        WriteBytes(piece.data(), n);
        itsLeft -= n;
    }
    long itsLeft = -1;

protected:
    ~BulkConnection() override = default;
};

class BulkServer : public CStreamServer {
public:
    CStreamConnection* AllocStreamConnection() override { return new BulkConnection; }
    void ConnectionReceivedLine(CStreamConnection* c, char* line) override {
        if (strncmp(line, "GET /bulk.bin", 13) != 0) return;
        c->WriteBytes(kReplyHeader, SInt32(sizeof kReplyHeader - 1));
        static_cast<BulkConnection*>(c)->itsLeft = long(kBulkBytes);
    }

protected:
    ~BulkServer() override = default;
};

UInt16 FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

int Connect(UInt16 port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(s);
        return -1;
    }
    return s;
}

// Everything both servers share: the files, the client context, our
// server's thread and the s_server process.
struct World {
    std::string dir;
    RTQDaemonConfig config;
    CTQPrefs* prefs = nullptr;
    SSL_CTX* client = nullptr;
    UInt16 ourPort = 0;
    UInt16 theirPort = 0;
    pid_t sserver = 0;
    std::thread serverThread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};

    World() {
        char templ[] = "/tmp/tq-tlsbench-XXXXXX";
        dir = mkdtemp(templ);
        std::string certs = dir + "/settings/Certificates";
        std::string www = dir + "/www";
        std::string commands = "mkdir -p '" + certs + "' '" + www + "' && cd '" + certs +
                               "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout SSLCertificateKeyFile.pem"
                               " -out SSLCertificateFile.pem -days 2 -subj /CN=127.0.0.1 2>/dev/null && head -c " +
                               std::to_string(kBulkBytes) + " /dev/zero | tr '\\0' b > '" + www + "/bulk.bin'";
        if (system(commands.c_str()) != 0) abort();
        static QuietDebug quiet;
        gDebug = &quiet;
        config.SetSettingsFolder((dir + "/settings").c_str());
        config.SetGroup("");
        RTQDaemonConfig::Install(&config);
        XFile defaults((dir + "/defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = prefs;

        client = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(client, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_session_cache_mode(client, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(client, SSL_OP_NO_TICKET);

        ourPort = FreePort();
        serverThread = std::thread([this] { RunOurServer(); });
        while (!ready) usleep(1000);

        theirPort = FreePort();
        sserver = fork();
        if (sserver == 0) {
            // Ends with the benchmark, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (chdir(www.c_str()) != 0) _exit(127);
            std::string accept = "127.0.0.1:" + std::to_string(theirPort);
            std::string cert = certs + "/SSLCertificateFile.pem", key = certs + "/SSLCertificateKeyFile.pem";
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
                   key.c_str(), "-WWW", "-quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; i++) {
            int s = Connect(theirPort);
            if (s >= 0) {
                close(s);
                break;
            }
            usleep(10000);
        }
    }
    ~World() {
        stop = true;
        serverThread.join();
        kill(sserver, SIGTERM);
        waitpid(sserver, nullptr, 0);
        SSL_CTX_free(client);
        std::string remove = "rm -rf '" + dir + "'";
        if (system(remove.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
    }

    void RunOurServer() {
        BulkServer* server = New<BulkServer>(&BulkServer::IStreamServer);
        CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        list->EmptyContents();
        list->AddPermission(kAllow, "127.0.0.1"_p);
        server->SetListenerCount(8);
        server->SetupListener(TRUE, ourPort, list, TRUE);
        CObject::ForgetCObject(&list);
        ready = true;
        while (!stop) server->Poll();
        server->Dispose();
    }

    // One full handshake; with `bulk`, then the request and the reply to
    // its end. The bytes received, or -1.
    long Session(UInt16 port, bool bulk) {
        int s = Connect(port);
        if (s < 0) return -1;
        SSL* ssl = SSL_new(client);
        SSL_set_fd(ssl, s);
        long received = -1;
        if (SSL_connect(ssl) == 1) {
            received = 0;
            if (bulk) {
                SSL_write(ssl, kRequest, int(sizeof kRequest - 1));
                static char buffer[65536];
                for (;;) {
                    int n = SSL_read(ssl, buffer, sizeof buffer);
                    if (n <= 0) break;
                    received += n;
                }
            }
        }
        SSL_free(ssl);
        close(s);
        ERR_clear_error();
        return received;
    }
};

World* gWorld = nullptr;

// At exit: our server's thread ends, s_server is stopped, the files go.
void EndWorld() {
    delete gWorld;
    gWorld = nullptr;
}

World& TheWorld() {
    if (gWorld == nullptr) {
        gWorld = new World;
        atexit(EndWorld);
    }
    return *gWorld;
}

void Handshakes(benchmark::State& state, bool ours) {
    World& w = TheWorld();
    UInt16 port = ours ? w.ourPort : w.theirPort;
    for (auto _ : state)
        if (w.Session(port, false) < 0) state.SkipWithError("handshake failed");
    state.counters["handshakes"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Bulk(benchmark::State& state, bool ours) {
    World& w = TheWorld();
    UInt16 port = ours ? w.ourPort : w.theirPort;
    for (auto _ : state) {
        long n = w.Session(port, true);
        if (n < long(kBulkBytes)) state.SkipWithError("short reply");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBulkBytes));
}

BENCHMARK_CAPTURE(Handshakes, ours, true)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(Handshakes, s_server, false)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(Bulk, ours, true)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(Bulk, s_server, false)->UseRealTime()->MinTime(3);

}  // namespace
