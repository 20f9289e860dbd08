// Sends a flood of SNMP traps to a port of 127.0.0.1, for the trap tests
// and benchmarks that run the daemon in a network namespace of their own.
//
//   tq_trap_flood <port> <count> <trap file>... [--sources N] [--forged]
//                 [--rate PER_SECOND] [--agents FIRST/COUNT/STEP] [--burst N]
//                 [--midway FILE FROM]
//
// The datagrams are the trap files' bytes in turn (made by snmptrap, say).
// They come from N sources, 127.1.0.1 onwards (default 1), one socket bound
// to each, in turn; with --forged each comes from a source address of its
// own, 10.0.0.1 onwards, through a raw socket (root, and a namespace where
// those addresses reach nobody). --agents rewrites the agent address of
// each v1 trap in turn: COUNT addresses from FIRST, STEP apart. Sent in
// batches of 64 with sendmmsg; with several sources each source sends
// --burst datagrams of a batch (default 1: the sources alternate datagram
// by datagram, one system call each) before the next takes its turn. With
// --rate paced to that many a second, else as fast as the socket takes
// them. With --midway, once half the count is sent the flood waits until
// the socket bound to the port in this network namespace (read from
// /proc/self/net/udp) holds less than 64 KB, so that the next datagram
// cannot be lost to a full buffer, sends FILE's datagram once from the
// address FROM, and goes on: a datagram that lies inside the flood at any
// speed of sender and receiver. Prints "sent N in S s", N counting it.
// Exit status 2 on bad arguments or a trap file that is no v1 trap where
// --agents needs one, 1 when a socket cannot be made.
#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 64;

struct Options {
    unsigned port = 0;
    long count = 0;
    std::vector<std::string> traps;
    int sources = 1;
    bool forged = false;
    double rate = 0;
    int burst = 1;
    in_addr_t agentFirst = 0;
    long agentCount = 0, agentStep = 1;
    std::string midway;  // the datagram sent at half the count, if any
    in_addr_t midwayFrom = 0;
};

[[noreturn]] void Usage(const char* why) {
    fprintf(stderr,
            "tq_trap_flood: %s\nusage: tq_trap_flood <port> <count> <trap file>... [--sources N] [--forged] "
            "[--rate PER_SECOND] [--agents FIRST/COUNT/STEP] [--burst N] [--midway FILE FROM]\n",
            why);
    exit(2);
}

long Number(const char* text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (errno != 0 || *text == 0 || *end != 0 || n < low || n > high) Usage("a number out of range");
    return n;
}

// The offset of a v1 trap's agent address (after the IpAddress tag and
// length 0x40 0x04), or 0: SEQUENCE { version, community, Trap-PDU
// { enterprise, agent-addr, ... } }, with short or long lengths.
size_t AgentOffset(const std::string& t) {
    size_t at = 0;
    auto header = [&](unsigned char tag) -> bool {
        if (at + 2 > t.size() || static_cast<unsigned char>(t[at]) != tag) return false;
        unsigned char len = static_cast<unsigned char>(t[at + 1]);
        at += 2;
        if (len & 0x80) at += len & 0x7F;
        return at <= t.size();
    };
    auto skip = [&](unsigned char tag) -> bool {
        size_t start = at;
        if (!header(tag)) return false;
        unsigned char len = static_cast<unsigned char>(t[start + 1]);
        size_t n = len;
        if (len & 0x80) {
            n = 0;
            for (size_t i = start + 2; i < at; ++i) n = (n << 8) | static_cast<unsigned char>(t[i]);
        }
        at += n;
        return at <= t.size();
    };
    if (!header(0x30) || !skip(0x02) || !skip(0x04) || !header(0xA4) || !skip(0x06)) return 0;
    if (at + 6 > t.size() || static_cast<unsigned char>(t[at]) != 0x40 || t[at + 1] != 4) return 0;
    return at + 2;
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string ReadTrap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) Usage("a trap file that cannot be read");
    if (bytes.empty() || bytes.size() > 1400) Usage("a trap file that is empty or too long");
    return bytes;
}

// The bytes queued on the UDP socket bound to the port in this network
// namespace, or -1 when none is found.
long Queued(unsigned port) {
    std::ifstream udp("/proc/self/net/udp");
    std::string line;
    std::getline(udp, line);
    char suffix[8];
    snprintf(suffix, sizeof suffix, ":%04X", port);
    while (std::getline(udp, line)) {
        char local[64] = {}, remote[64] = {}, state[8] = {};
        unsigned long tx = 0, rx = 0;
        if (sscanf(line.c_str(), " %*s %63s %63s %7s %lx:%lx", local, remote, state, &tx, &rx) != 5) continue;
        const std::string at = local;
        if (at.size() > 5 && at.compare(at.size() - 5, 5, suffix) == 0) return long(rx);
    }
    return -1;
}

// Sends the midway datagram from its own socket once the receiver has
// room for it: 1 when sent.
int SendMidway(const Options& o, const sockaddr_in& to) {
    constexpr long kRoom = 64 * 1024;
    const double giveUp = Now() + 60;
    for (long q = Queued(o.port); q >= kRoom && Now() < giveUp; q = Queued(o.port)) {
        timespec t{0, 1000000};
        nanosleep(&t, nullptr);
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = o.midwayFrom;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        perror("tq_trap_flood: the midway socket");
        exit(1);
    }
    while (sendto(fd, o.midway.data(), o.midway.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != ENOBUFS) {
            perror("tq_trap_flood: the midway datagram");
            exit(1);
        }
    }
    close(fd);
    return 1;
}

Options Parse(int argc, char** argv) {
    if (argc < 4) Usage("too few arguments");
    Options o;
    o.port = unsigned(Number(argv[1], 1, 65535));
    o.count = Number(argv[2], 1, 1L << 40);
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage("an option without its value");
            return argv[++i];
        };
        if (a == "--sources") {
            o.sources = int(Number(value(), 1, 65534));
        } else if (a == "--forged") {
            o.forged = true;
        } else if (a == "--rate") {
            o.rate = double(Number(value(), 1, 100000000));
        } else if (a == "--burst") {
            o.burst = int(Number(value(), 1, kBatch));
        } else if (a == "--agents") {
            char first[32];
            long count = 0, step = 0;
            if (sscanf(value(), "%31[0-9.]/%ld/%ld", first, &count, &step) != 3 || count < 1 || step < 1 ||
                inet_pton(AF_INET, first, &o.agentFirst) != 1)
                Usage("--agents wants FIRST/COUNT/STEP");
            o.agentCount = count;
            o.agentStep = step;
        } else if (a == "--midway") {
            o.midway = ReadTrap(value());
            if (inet_pton(AF_INET, value(), &o.midwayFrom) != 1) Usage("--midway wants FILE FROM (an IPv4 address)");
        } else if (a.rfind("--", 0) == 0) {
            Usage("an unknown option");
        } else {
            o.traps.push_back(ReadTrap(a));
        }
    }
    if (o.traps.empty()) Usage("no trap file");
    return o;
}

// The datagram number n, its agent rewritten when asked.
const std::string& Datagram(const Options& o, long n, std::vector<std::string>& scratch,
                            const std::vector<size_t>& agentAt) {
    const size_t which = size_t(n) % o.traps.size();
    if (o.agentCount == 0) return o.traps[which];
    std::string& d = scratch[which];
    const uint32_t agent = ntohl(o.agentFirst) + uint32_t((n % o.agentCount) * o.agentStep);
    const uint32_t wire = htonl(agent);
    memcpy(&d[agentAt[which]], &wire, 4);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::vector<std::string> scratch = o.traps;
    std::vector<size_t> agentAt;
    for (const std::string& t : o.traps) {
        agentAt.push_back(AgentOffset(t));
        if (o.agentCount != 0 && agentAt.back() == 0) Usage("--agents with a trap file that is no v1 trap");
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(o.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fds;
    if (o.forged) {
        int fd = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
        if (fd < 0) {
            perror("tq_trap_flood: raw socket");
            return 1;
        }
        fds.push_back(fd);
    } else {
        for (int s = 0; s < o.sources; ++s) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F010001u + uint32_t(s));
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
                perror("tq_trap_flood: a source socket");
                return 1;
            }
            fds.push_back(fd);
        }
    }

    // One batch goes through one socket: with several sources, each batch
    // is one source's, and the sources take turns.
    const int perBatch = o.forged || o.sources == 1 ? kBatch : o.burst;
    std::vector<std::string> packets(kBatch);
    mmsghdr msgs[kBatch];
    iovec pieces[kBatch];
    long sent = 0, midway = 0;
    int turn = 0;
    const double start = Now();
    while (sent < o.count) {
        if (!o.midway.empty() && midway == 0 && sent >= o.count / 2) midway = SendMidway(o, to);
        const int n = int(std::min<long>(perBatch, o.count - sent));
        for (int i = 0; i < n; ++i) {
            const std::string& trap = Datagram(o, sent + i, scratch, agentAt);
            if (o.forged) {
                // An IPv4 header the kernel completes (its checksum and,
                // with 0, its identification), then UDP without checksum.
                std::string& p = packets[size_t(i)];
                p.assign(sizeof(iphdr) + sizeof(udphdr), '\0');
                iphdr ip{};
                ip.version = 4;
                ip.ihl = 5;
                ip.ttl = 64;
                ip.protocol = IPPROTO_UDP;
                ip.tot_len = htons(uint16_t(p.size() + trap.size()));
                ip.saddr = htonl(0x0A000001u + uint32_t(sent + i));
                ip.daddr = htonl(INADDR_LOOPBACK);
                udphdr udp{};
                udp.source = htons(uint16_t(1024 + (sent + i) % 60000));
                udp.dest = htons(uint16_t(o.port));
                udp.len = htons(uint16_t(sizeof(udphdr) + trap.size()));
                memcpy(&p[0], &ip, sizeof ip);
                memcpy(&p[sizeof ip], &udp, sizeof udp);
                p += trap;
                pieces[i] = {p.data(), p.size()};
            } else {
                pieces[i] = {const_cast<char*>(trap.data()), trap.size()};
            }
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &to;
            msgs[i].msg_hdr.msg_namelen = sizeof to;
            msgs[i].msg_hdr.msg_iov = &pieces[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int fd = fds[size_t(turn)];
        int got = sendmmsg(fd, msgs, unsigned(n), 0);
        if (got < 0 && errno != EINTR && errno != EAGAIN && errno != ENOBUFS) {
            perror("tq_trap_flood: sendmmsg");
            return 1;
        }
        if (got <= 0) continue;
        sent += got;
        turn = (turn + 1) % int(fds.size());
        if (o.rate > 0) {
            const double due = start + double(sent) / o.rate;
            const double wait = due - Now();
            if (wait > 0) {
                timespec t{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
                nanosleep(&t, nullptr);
            }
        }
    }
    if (!o.midway.empty() && midway == 0) midway = SendMidway(o, to);
    printf("sent %ld in %.3f s\n", sent + midway, Now() - start);
    for (int fd : fds) close(fd);
    return 0;
}
