// The peer fixture: real programs from Debian (snmpd, dnsmasq, socat,
// openssl...) on the other side of a test, and network namespaces that a
// test makes for itself, so that no test traffic leaves 127.0.0.0/8, ::1
// or a namespace the test created.
//
// Every peer runs in the foreground with its own configuration, in its own
// process group, and is stopped by process id (SIGTERM, then SIGKILL) when
// its object goes. A namespace is removed with everything in it when its
// object goes. The tests run as root (namespaces, veth pairs and privileged
// ports need it); a test that needs a tool the machine lacks fails under
// CI=true and is skipped elsewhere (TQ_REQUIRE_TOOL).
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "XTypes.h"

class XSocketUDP;

namespace tqtest {

// An IPv4 address of host byte order as dotted text ("10.250.0.1").
inline std::string Dotted(UInt32 a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// The full path of a program found on PATH, /usr/sbin or /sbin; empty when
// there is none.
std::string FindTool(const std::string& name);

// Runs a program to its end (argv[0] found as FindTool does) and returns its
// exit status, or -1 when it could not be started; standard output and
// error together go to `output` when given. `netns` names a namespace to
// run it in.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::string& netns = "");

// A network namespace of the test's own, named "tq-<tag>-<pid>-<n>", with
// its loopback up. Removed, with its interfaces, by the destructor.
class NetNamespace {
public:
    explicit NetNamespace(const std::string& tag);
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    const std::string& Name() const { return itsName; }
    // False when `ip netns add` failed (the reason went to the test log).
    bool Ok() const { return itsOk; }

    // A veth pair: one end stays in the root namespace with `hostCidr`
    // ("10.77.1.1/24"), the other moves inside with `insideCidr`; both up.
    // Returns false (and logs why) when ip refused. An empty `hostCidr`
    // leaves the host end without an address.
    bool AddVeth(const std::string& hostCidr, const std::string& insideCidr);
    // The same on a /30 of 10/8 that no other test program running now
    // uses (chosen from the process id and a count), since the host ends of
    // every test share the root namespace's routing table.
    bool AddVeth();
    // The addresses of the last AddVeth, without the prefix length.
    const std::string& HostAddress() const { return itsHostAddr; }
    const std::string& InsideAddress() const { return itsInsideAddr; }
    const std::string& HostInterface() const { return itsHostIf; }
    const std::string& InsideInterface() const { return itsInsideIf; }

    // Routes `cidr` from the root namespace to the inside end of the last
    // veth pair, and gives that end each of `insideAddrs` (as /32), so
    // every probe to them crosses the pair and the namespace answers it.
    // Route and addresses go with the pair.
    bool RouteInside(const std::string& cidr, const std::vector<std::string>& insideAddrs);

    // Runs a program inside the namespace to its end (see RunProgram).
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

private:
    std::string itsName;
    std::string itsHostIf;
    std::string itsInsideIf;
    std::string itsHostAddr;
    std::string itsInsideAddr;
    bool itsOk = false;
};

// Moves the calling thread into a namespace for the life of the object, so
// the system's own code (sockets, interface lists) runs inside it; the
// thread returns to the namespace it came from afterwards.
class EnterNetns {
public:
    explicit EnterNetns(const NetNamespace& ns);
    ~EnterNetns();
    EnterNetns(const EnterNetns&) = delete;
    EnterNetns& operator=(const EnterNetns&) = delete;
    bool Ok() const { return itsOk; }

private:
    int itsHome = -1;
    bool itsOk = false;
};

// How long a wait for a peer's condition (its port bound, a line of its
// output) may go on before it counts as failed: a peer that starts in a
// fraction of a second alone can take a minute beside a CPU hog on a busy
// 2-core machine. A wait ends as soon as its condition holds.
constexpr int kPeerPatienceMs = 180000;

// A peer program running in the foreground until the object goes.
class PeerProcess {
public:
    struct Options {
        std::string netns = {};             // namespace to run in; empty: this one
        std::string user = {};              // user to run as (with its group); empty: root
        std::string workDir = {};           // folder to start in; empty: this one
        std::vector<std::string> env = {};  // "NAME=value" added to the environment
    };

    explicit PeerProcess(const std::vector<std::string>& argv);
    PeerProcess(const std::vector<std::string>& argv, const Options& options);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // 0 when the program could not be started.
    pid_t Pid() const { return itsPid; }
    bool Running();
    // Waits until a socket of the peer's namespace is bound to the port
    // (any address) or the peer ends; false on time-out or end.
    bool WaitForUdpPort(UInt16 port, int timeoutMs = kPeerPatienceMs);
    bool WaitForTcpPort(UInt16 port, int timeoutMs = kPeerPatienceMs);
    // Waits until the peer's output holds `text`; false on time-out or
    // when the peer ended without writing it.
    bool WaitForOutput(const std::string& text, int timeoutMs = kPeerPatienceMs);
    // Everything the peer wrote to standard output and error so far.
    std::string Output() const;
    // Stops the peer's process group (SIGTERM, after 3 s SIGKILL) and
    // returns its wait status; -1 when it was not running.
    int Stop();

private:
    bool WaitForPort(const char* table, UInt16 port, int timeoutMs);

    pid_t itsPid = 0;
    int itsStatus = -1;
    std::string itsOutputPath;
};

// "10.X.Y.": a /24 of 10.240.0.0/12 for this test program alone (X and Y
// from the process id; the /30s of AddVeth lie below 10.240), for subnets
// a test routes into its namespace with RouteInside, one test at a time.
std::string ProcessSubnetPrefix();

// A port of 127.0.0.1 that nothing holds at the moment of the call and
// that no other caller on the machine is given soon after, below the
// kernel's ephemeral range.
UInt16 FreeUdpPort();
// True once no UDP socket of this thread's network namespace is bound to
// the port (within the time-out).
bool WaitForUdpPortFree(UInt16 port, int timeoutMs = kPeerPatienceMs);
// The next datagram the socket's Receive hands out, as text (its first 64
// bytes); "(none)" when it gives nothing.
std::string ReceiveText(XSocketUDP& socket);
UInt16 FreeTcpPort();

// Plain TCP on 127.0.0.1 for the other side of socket tests: a connected
// descriptor (-1 when refused), and a listening one whose port goes to
// *port; rcvbuf, when not 0, is set before listening so accepted
// connections take little at a time.
int ConnectLoopbackTcp(UInt16 port);
int ListenLoopbackTcp(UInt16* port, int rcvbuf = 0);

// Established TCP connections of this namespace to the port, as ss counts
// them: from the connecting side only (by destination port).
int EstablishedTo(UInt16 port);

// A name server for the names of a hosts file (its lines written into
// `folder`): dnsmasq on 127.0.0.1:53, answering for the domain "test"
// alone (a name it does not know there is unknown at once) and asking no
// other server, with `extra` options added. The caller waits for its port.
std::unique_ptr<PeerProcess> StartLoopbackNameServer(const std::string& folder, const std::string& hosts,
                                                     const std::vector<std::string>& extra = {});

// True under CI=true, where a missing peer fails rather than skips.
bool UnderCI();

}  // namespace tqtest

// Ends the test when a tool is missing: a failure under CI=true, a skip
// elsewhere.
#define TQ_REQUIRE_TOOL(name)                                                       \
    do {                                                                            \
        if (tqtest::FindTool(name).empty()) {                                       \
            if (tqtest::UnderCI())                                                  \
                FAIL() << "the peer program " << (name) << " is not installed";     \
            else                                                                    \
                GTEST_SKIP() << "the peer program " << (name) << " is not installed"; \
        }                                                                           \
    } while (0)
