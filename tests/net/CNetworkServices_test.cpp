/*
 * Drives the CNetworkServices statics over real loopback sockets and checks what goes out, what
 * comes back and what is reported on failure. A shared envelope holds a placeholder until a send
 * or an explicit create opens its real socket; custom listeners are opened when a dependent asks
 * and are found again by port. Incoming datagrams wait in the kernel until Poll hands them to the
 * dependents, so the tests send, poll and then take. Reports, log lines and debug text are
 * captured apart, which shows the channel each failure uses. Enable switches, DDP over UDP and the
 * version string are process-wide and are put back after use.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "CList.h"
#include "CNetworkServices.h"
#include "CNullSocket.h"
#include "CSocketLog.h"
#include "CUDPSocket.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketDDP.h"
#include "XSocketUDP.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Datagram;
using tqtest::Listening;
using tqtest::PlainUDP;
using tqtest::Report;
using tqtest::RecordingReporter;

// Refers to the reporter's own static list, so it shows reports from whichever reporter Initialize
// was given, and clearing it here clears it there.
std::vector<Report>& gReports = tqtest::RecordingReporter::Reports();

// Gives each test newly initialized services and an empty report list, so exact comparisons with
// gReports see only that test's failures.
class NetworkServices : public testing::Test {
protected:
    void SetUp() override {
        gReports.clear();
        CNetworkServices::Initialize(New<RecordingReporter>(&RecordingReporter::IRecordingReporter));
    }
    void TearDown() override {
        CNetworkServices::Destroy();
        // The switches are static: one left off by a test would silence the sockets of the tests
        // after it.
        CNetworkServices::cUDPEnabled = TRUE;
        CNetworkServices::cDDPEnabled = TRUE;
    }
    // Tells a working socket from the placeholder. IsOpened can't do this, because it is also true
    // after an open that failed.
    static Boolean IsReal(CSocketEnvelope* e) { return e->GetImplementation()->GetSocketType() != CSocket::kNoSocketType; }

    // Being a member, it is installed before SetUp and removed after TearDown, so it also covers
    // lines logged by Initialize and Destroy.
    tqtest::DispatcherInstalled dispatcher;
};

TEST_F(NetworkServices, NothingOpensUntilUsedAndSendingOpensTheSharedSockets) {
    for (CSocketEnvelope* e : {CNetworkServices::GetDDPSocket(), CNetworkServices::GetUDPSocket(),
                               CNetworkServices::GetUDPSocketAlt(), CNetworkServices::GetICMPSocket(),
                               CNetworkServices::GetUDPTrapSocket()}) {
        EXPECT_FALSE(e->IsOpened());
        EXPECT_EQ(e->GetSocketPortNum(), 0);
        EXPECT_FALSE(IsReal(e));
    }
    // GetPortSocket gives the port to be asked for, known before opening; GetSocketPortNum gives
    // the bound one, which is still 0 here.
    EXPECT_EQ(CNetworkServices::GetUDPTrapSocket()->GetPortSocket(), 162);

    PlainUDP peer;
    Listening dependent(CNetworkServices::GetUDPSocketAlt());
    // The address is in host byte order: 0x7F000001 is 127.0.0.1. This first send is what opens
    // the alternate socket.
    CNetworkServices::SendIP_UDP_Alt(0x7F000001, "query", 5, peer.Port());
    UInt16 from = 0;
    EXPECT_EQ(peer.ReceiveFrom(nullptr, &from), "query");
    CSocketEnvelope* alt = CNetworkServices::GetUDPSocketAlt();
    EXPECT_TRUE(IsReal(alt));
    // The peer saw the datagram come from this port, so the envelope must report the port really
    // bound, not the one it was set up with.
    EXPECT_EQ(alt->GetSocketPortNum(), from);
    EXPECT_FALSE(IsReal(CNetworkServices::GetUDPSocket())) << "only the socket used opens";

    // The reply arrives through the envelope, held by the real socket, which
    // carries the envelope's identifier.
    peer.SendTo(from, "answer");
    CNetworkServices::Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "answer");
    EXPECT_EQ(seen[0].holder, alt->GetImplementation());
    // The shared sockets have fixed identifiers that other tests rely on too: 1 for DDP, 2 for
    // UDP, 3 for the alternate UDP socket.
    EXPECT_EQ(seen[0].holder->GetSocketID(), 3);
    EXPECT_TRUE(gReports.empty());
    EXPECT_TRUE(dispatcher.Lines().empty());
}

// One switch covers both shared UDP sockets, but custom listeners ignore it. The DDP switch covers
// plain sends and echoes.
TEST_F(NetworkServices, DebugSwitchesStopOnlyTheirOwnSockets) {
    PlainUDP peer;
    CNetworkServices::cUDPEnabled = FALSE;
    CNetworkServices::SendIP_UDP(0x7F000001, "a", 1, peer.Port());
    CNetworkServices::SendIP_UDP_Alt(0x7F000001, "b", 1, peer.Port());
    EXPECT_EQ(peer.ReceiveFrom(nullptr, nullptr, 100), "");
    EXPECT_FALSE(CNetworkServices::GetUDPSocket()->IsOpened());
    // Listeners send on.
    Listening listener(CNetworkServices::GetUDPSocket());
    // Port 0 lets the system choose a free port, so the number has to be read back from the
    // envelope before sending.
    CSocketEnvelope* custom = CNetworkServices::DependsOnIP_UDP_Custom(listener.Log(), 0, 0, 6);
    EXPECT_TRUE(CNetworkServices::SendIP_UDP_Custom(custom->GetSocketPortNum(), 0x7F000001, "c", 1, peer.Port()));
    EXPECT_EQ(peer.ReceiveFrom(), "c");

    CNetworkServices::cUDPEnabled = TRUE;
    CNetworkServices::cDDPEnabled = FALSE;
    CNetworkServices::SendAT_DDP(0x00070904, "x", 1, 4);
    CNetworkServices::SendAT_DDP_Echo(0x00070900);
    EXPECT_FALSE(CNetworkServices::GetDDPSocket()->IsOpened()) << "a switched-off DDP socket is not even opened";
    // Without DDP over UDP, an attempted open would have left a report here, as the next test
    // shows; an empty list means none was tried.
    EXPECT_TRUE(gReports.empty());
}

// Counts on a kernel without AppleTalk support, where opening a DDP socket ends in EAFNOSUPPORT.
// Three sends must then give one report and one log line.
TEST_F(NetworkServices, AFailureToOpenIsReportedOnceAndTheSocketStaysQuietUntilClosed) {
    CSocketEnvelope* ddp = CNetworkServices::GetDDPSocket();
    CNetworkServices::SendAT_DDP(0x00070904, "x", 1, 4);
    CNetworkServices::SendAT_DDP(0x00070904, "x", 1, 4);
    CNetworkServices::SendAT_DDP_Echo(0x00070900);
    EXPECT_EQ(gReports, (std::vector<Report>{{ddp, EAFNOSUPPORT, kSocketErrorDDPOpen}}));
    EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{"dbug|Start-up error:  Could not open DDP port 0."});
    // The envelope counts as opened although it holds only the placeholder. It has to be closed
    // before an open is tried again.
    EXPECT_TRUE(ddp->IsOpened());
    EXPECT_FALSE(IsReal(ddp));

    // Closed and opened again, it tries again; with DDP over UDP it works.
    ddp->CloseRealSocket();
    // The process id picks the base port so that test runs side by side rarely collide: id 4321
    // gives 20000 + 321 * 20 = 26420. The highest base is 59980, which leaves room below 65536.
    ASSERT_TRUE(XSocketDDP::SetOverUDP(UInt16(20000 + (getpid() % 2000) * 20)));
    ddp->CreateRealSocket();
    // The setting matters when the socket is opened; the one just created stays real after it is
    // switched off.
    XSocketDDP::SetOverUDP(0);
    EXPECT_TRUE(IsReal(ddp));
    EXPECT_EQ(gReports.size(), 1u);
    EXPECT_EQ(ddp->GetImplementation()->GetSocketID(), 1);
}

TEST_F(NetworkServices, TrapPortHeldByAnotherProgramIsReportedOnceWithKindFive) {
    // A port above 1024 stands for the trap port here: the second trap port
    // is a listener with identifier 7 and follows the same path.
    PlainUDP holder;
    Listening traps(CNetworkServices::GetUDPTrapSocket());
    CNetworkServices::DependsOnIP_UDPTrapsAlternate(traps.Log(), holder.Port());
    // List positions count from 1, so this is the only listener. It stays in the list although its
    // open failed.
    CSocketEnvelope* alt = static_cast<CSocketEnvelope*>(CNetworkServices::GetCustomListeners()->NthItem(1));
    EXPECT_EQ(gReports, (std::vector<Report>{{alt, EADDRINUSE, kSocketErrorUDPOpen}}));
    EXPECT_TRUE(dispatcher.Lines().empty()) << "listeners have no socket log";
    // Lookups compare the bound port, and a failed listener has none. That is why the second
    // request below can't share it and adds another to the list.
    EXPECT_FALSE(CNetworkServices::IsCreatedIP_UDPTrapsAlternate(0, holder.Port()));
    EXPECT_EQ(CNetworkServices::FindIP_UDP_Custom(0, holder.Port()), nullptr) << "a failed listener has port 0";

    // Asked again, a new listener tries the port again.
    Listening other(CNetworkServices::GetUDPTrapSocket());
    CNetworkServices::DependsOnIP_UDPTrapsAlternate(other.Log(), holder.Port());
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 2);
    EXPECT_EQ(gReports.size(), 2u);

    // The same failure of a shared socket is a start-up error line, once.
    CSocketEnvelope* shared = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope,
                                                   CSocketEnvelope::kSocketProtoUDP, holder.Port());
    CSocketLogDispatcher* log = New<CSocketLogDispatcher>(&CSocketLogDispatcher::ISocketLogDispatcher);
    shared->SetSocketLog(log);
    shared->Send(0x7F000001, "x", 1, 9);
    shared->Send(0x7F000001, "x", 1, 9);
    shared->Poll();
    char expected[80];
    std::snprintf(expected, sizeof(expected), "dbug|Start-up error:  Could not open UDP port %u.", holder.Port());
    EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{expected});
    // The envelope goes first because it was given a pointer to the log, which is released
    // separately.
    CObject::ForgetCObject(&shared);
    CObject::ForgetCObject(&log);
}

// A listener belongs to its dependents together: a second request for its port joins it, and only
// the last cancel closes it and takes it off the list.
TEST_F(NetworkServices, ListenersAreSharedByPortAndCloseWithTheirLastDependent) {
    Listening a(CNetworkServices::GetUDPSocket());
    Listening b(CNetworkServices::GetUDPSocket());
    CSocketEnvelope* first = CNetworkServices::DependsOnIP_UDP_Custom(a.Log(), 0, 0, 6);
    UInt16 port = first->GetSocketPortNum();
    ASSERT_NE(port, 0);
    EXPECT_EQ(CNetworkServices::DependsOnIP_UDP_Custom(b.Log(), 0, port, 7), first);
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 1);
    EXPECT_EQ(first->GetImplementation()->GetSocketID(), 6) << "the first identifier stays";
    // The same dependent may not register twice on one listener; the assertion stops it before the
    // count of dependents can go wrong.
    EXPECT_ASSERTION(CNetworkServices::DependsOnIP_UDP_Custom(a.Log(), 0, port, 6), "!sock->IsDependent( aCollab)");
    EXPECT_TRUE(CNetworkServices::IsCreatedIP_UDP_Custom(0, port));
    // The listener was requested with port 0, but it is known by the port it received, so looking
    // up 0 finds nothing.
    EXPECT_EQ(CNetworkServices::FindIP_UDP_Custom(0, 0), nullptr);

    // Sending from the listener's own port, and receiving on it.
    PlainUDP peer;
    EXPECT_TRUE(CNetworkServices::SendIP_UDP_Custom(port, 0x7F000001, "out", 3, peer.Port()));
    UInt16 from = 0;
    EXPECT_EQ(peer.ReceiveFrom(nullptr, &from), "out");
    EXPECT_EQ(from, port);
    peer.SendTo(port, "in");
    CNetworkServices::Poll();
    EXPECT_EQ(a.Log()->itsSeen.size(), 1u);
    EXPECT_EQ(b.Log()->itsSeen.size(), 1u);
    {
        // The inner block ends this capture before the one further down starts, so each sees only
        // its own text.
        tqtest::CapturingDebug debug;
        // Sending never creates a listener: with none on port 1, the call returns FALSE and leaves
        // a debug line.
        EXPECT_FALSE(CNetworkServices::SendIP_UDP_Custom(1, 0x7F000001, "x", 1, peer.Port()));
        EXPECT_EQ(debug.itsText, "SendIP_UDP_Custom:: can't find UDP socket with port 1\r");
    }

    CNetworkServices::CancelIP_UDP_Custom(a.Log(), 0, port);
    EXPECT_TRUE(CNetworkServices::IsCreatedIP_UDP_Custom(0, port));
    CNetworkServices::CancelIP_UDP_Custom(b.Log(), 0, port);
    EXPECT_EQ(CNetworkServices::GetCustomListeners()->GetNumItems(), 0);
    tqtest::CapturingDebug debug;
    // One cancel too many changes nothing and only writes a debug line.
    CNetworkServices::CancelIP_UDP_Custom(b.Log(), 0, port);
    EXPECT_EQ(debug.itsText, "CNetworkServices::CancelIP_UDP_Custom -- unknown UDP socket. port = " +
                                 std::to_string(port) + "\r");
    // The port is free again: a new socket can have it.
    XSocketUDP again;
    again.Open(port);
}

TEST_F(NetworkServices, AReceiveErrorOnOneSocketLeavesTheOthersPolled) {
    PlainUDP peer;
    Listening udp(CNetworkServices::GetUDPSocket());
    Listening alt(CNetworkServices::GetUDPSocketAlt());
    // No send happens in this test, so both sockets are opened by hand. The cast below also needs
    // the real implementation in place, not the placeholder.
    CNetworkServices::GetUDPSocket()->CreateRealSocket();
    CNetworkServices::GetUDPSocketAlt()->CreateRealSocket();
    // A port-unreachable report is no failure of the socket (it is
    // read from the error queue), so the socket is made to fail for real:
    // its descriptor now names a file, and every receive ends in ENOTSOCK.
    int fd = static_cast<CUDPSocketX*>(CNetworkServices::GetUDPSocket()->GetImplementation())->GetXSocket()->GetSocketID();
    int notSocket = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(notSocket, 0);
    // dup2 closes the old socket and puts the file under the same number, so the socket object
    // goes on using its descriptor unaware of the change.
    ASSERT_EQ(dup2(notSocket, fd), fd);
    close(notSocket);
    peer.SendTo(CNetworkServices::GetUDPSocketAlt()->GetSocketPortNum(), "still here");
    // Poll is called only once below, so the datagram gets time to arrive first.
    usleep(20000);

    tqtest::CapturingDebug debug;
    CNetworkServices::Poll();
    EXPECT_NE(debug.itsText.find("XSocketUDP_BSD: recvmsg error is " + std::to_string(ENOTSOCK) + ".\r"),
              std::string::npos)
        << debug.itsText;
    // The failure is logged twice: the line above carries the error from the socket layer, this
    // one adds which service socket it was.
    EXPECT_NE(debug.itsText.find("CNetworkServices::Poll - error " + std::to_string(ENOTSOCK) + " on socket 2"),
              std::string::npos)
        << debug.itsText;
    std::vector<Datagram> seen = alt.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "still here");
}

TEST_F(NetworkServices, AppleTalkEchoMarksItsPayloadAndNeverGoesToBroadcast) {
    const UInt16 base = UInt16(20000 + (getpid() % 2000) * 20);
    ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
    // A small AppleTalk echo responder for node 7.9: it answers from its
    // echo socket with function 2 (reply) and the rest of the payload as it
    // came.
    PlainUDP responder(0x7F000709, UInt16(base + 4));
    // Answers one request and returns it for checking. A packet is a 13-byte DDP header, then the
    // function at byte 13 and the mark at byte 14.
    auto answer = [&responder, base]() {
        UInt16 from = 0;
        std::string request = responder.ReceiveFrom(nullptr, &from);
        EXPECT_GT(request.size(), 14u);
        // EXPECT_GT doesn't leave the lambda, so a short or missing request has to be turned away
        // before the size is reduced and byte 13 is written.
        if (request.size() <= 14) return std::string();
        unsigned char header[13];
        XSocketDDP::BuildHeader(header, 0x00000100 | UInt32(from - base), 4, UInt16(request.size() - 13));
        std::string reply = std::string(reinterpret_cast<char*>(header), 13) + request.substr(13);
        reply[13] = 2;
        responder.SendTo(from, reply);
        return request;
    };

    Listening dependent(CNetworkServices::GetDDPSocket());
    // The address names socket 0, yet the packet goes to echo socket 4, as byte 10 of the header
    // shows.
    CNetworkServices::SendAT_DDP_Echo(0x00070900);
    std::string request = answer();
    ASSERT_EQ(request.size(), 13u + CNetworkServices::GetEchoDataLen());
    EXPECT_EQ(request[13], 1);
    EXPECT_EQ(request[14], 'r');
    EXPECT_EQ(request[10], 4) << "the echo socket";
    EXPECT_EQ(request[12], 4) << "the echo protocol's DDP type";
    CNetworkServices::SendAT_DDP_Echo_Discovery(0x00070900);
    EXPECT_EQ(answer()[14], 'd');
    // Both kinds of echo use one shared payload: byte 1 becomes 'r' or 'd' for the send, then goes
    // back to the 'T' of the name.
    EXPECT_EQ(CNetworkServices::GetEchoData()[1], 'T') << "byte 1 is restored after each send";
    CNetworkServices::Poll();
    std::vector<Datagram> seen = dependent.Take();
    ASSERT_EQ(seen.size(), 2u);
    // Dependents get the data without the DDP header, so the function is at index 0 and the mark
    // at index 1.
    EXPECT_EQ(seen[0].data[0], 2);
    EXPECT_EQ(seen[0].data[1], 'r');
    EXPECT_EQ(seen[1].data[1], 'd');
    EXPECT_EQ(seen[0].source, 0x00070904u);
    EXPECT_EQ(seen[0].holder->GetSocketID(), 1);

    tqtest::CapturingDebug debug;
    // Node 255 is the AppleTalk broadcast. The message already shows socket 4, so the echo socket
    // is filled in before the refusal.
    CNetworkServices::SendAT_DDP_Echo(0x0007FF00);
    EXPECT_EQ(debug.itsText, "AT Echo to broadcast address: 7/255/4\r");
    // Left on, this would let the shared DDP socket open in later tests that expect it to fail.
    XSocketDDP::SetOverUDP(0);
}

TEST(NetworkServicesEcho, PayloadIsTheNamedVersionPaddedWithDollars) {
    struct Case {
        const char* version;
        std::string payload;
    };
    Str255 saved;
    std::memcpy(saved, XPlatform::gAppSoftwareVersion, sizeof(saved));
    // The fixed part takes 13 bytes: the function byte and "Topowatcher ". With the versions, 18
    // bytes are padded to 20, 21 to 22 and 13 to 20.
    for (const Case& c : {Case{"1.2.3", std::string("\1Topowatcher 1.2.3$$")},
                          Case{"1.2.3.4.", std::string("\1Topowatcher 1.2.3.4.$")},
                          Case{"", std::string("\1Topowatcher $$$$$$$")}}) {
        std::vector<unsigned char> v = tqtest::MakeP(c.version);
        std::memcpy(XPlatform::gAppSoftwareVersion, v.data(), v.size());
        CNetworkServices::InitEchoData();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(CNetworkServices::GetEchoData()),
                              CNetworkServices::GetEchoDataLen()),
                  c.payload);
    }
    // The longest payload is 150 bytes, however long the version.
    std::vector<unsigned char> v = tqtest::MakeP(std::string(200, '9'));
    std::memcpy(XPlatform::gAppSoftwareVersion, v.data(), v.size());
    CNetworkServices::InitEchoData();
    // Unlimited, the payload would need 13 + 200 = 213 bytes. It is cut inside the version, so the
    // last byte is a '9' and not padding.
    EXPECT_EQ(CNetworkServices::GetEchoDataLen(), 150);
    EXPECT_EQ(CNetworkServices::GetEchoData()[149], '9');
    // There is no fixture here to call Destroy, so the test releases the payload itself.
    CNetworkServices::DestroyEchoData();
    std::memcpy(XPlatform::gAppSoftwareVersion, saved, sizeof(saved));
}

TEST_F(NetworkServices, DeviceAddressesAskWhetherIPIsAvailableUntilDestroyed) {
    // The setter returns the function it replaces, so the only way to read the check is to replace
    // it.
    CNodeAddr::IPAvailableFunc installed = CNodeAddr::SetIPAvailableCheck(nullptr);
    EXPECT_EQ(installed, &CNetworkServices::IsIPAvailable);
    // Put back before Destroy; otherwise the null found afterwards would come from this test and
    // prove nothing about Destroy.
    CNodeAddr::SetIPAvailableCheck(installed);
    CNetworkServices::Destroy();
    EXPECT_EQ(CNodeAddr::SetIPAvailableCheck(nullptr), nullptr);
    CNetworkServices::Initialize();  // for TearDown
}

}  // namespace

// A trap listener asks the kernel for room for a burst: root gets it all
// and nothing is said; a user without CAP_NET_ADMIN gets at most
// net.core.rmem_max, and one debug line says what it got. The socket
// still opens and receives.
TEST_F(NetworkServices, ATrapListenerAsksForItsReceiveBufferAndSaysWhenTheKernelGivesLess) {
    // Root is needed twice: to force the size past the system limit, and to change user in the
    // child.
    ASSERT_EQ(geteuid(), 0u) << "a user who may not force the size needs a test run as root";
    const UInt16 port = tqtest::FreeUdpPort();
    // Opens a trap listener on the port, notes the debug text and the buffer size, and cancels it
    // so that the next call can bind the same port.
    auto open = [port](std::string* said, int* rcvbuf) {
        tqtest::CapturingDebug debug;
        Listening traps(CNetworkServices::GetUDPSocket());
        CNetworkServices::DependsOnIP_UDPTrapsAlternate(traps.Log(), port);
        CSocketEnvelope* e = CNetworkServices::FindIP_UDP_Custom(0, port);
        // If the listener is missing or holds only the placeholder, udp is null and the size stays
        // 0, which fails the comparison instead of crashing.
        auto* udp = e != nullptr ? dynamic_cast<CUDPSocketX*>(e->GetImplementation()) : nullptr;
        socklen_t len = sizeof *rcvbuf;
        *rcvbuf = 0;
        if (udp != nullptr) getsockopt(udp->GetXSocket()->GetSocketID(), SOL_SOCKET, SO_RCVBUF, rcvbuf, &len);
        *said = debug.itsText;
        CNetworkServices::CancelIP_UDPTrapsAlternate(traps.Log(), port);
    };

    std::string said;
    int rcvbuf = 0;
    open(&said, &rcvbuf);
    EXPECT_EQ(rcvbuf, 2 * CNetworkServices::kTrapReceiveBufferBytes) << "the kernel counts twice what it grants";
    EXPECT_EQ(said, "");

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Giving up root can't be undone, so it happens in a child. Failed expectations there wouldn't
    // reach this process, so the child sends its findings through the pipe.
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. Exit code 2 tells this failure apart in the status.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        open(&said, &rcvbuf);
        said += "|" + std::to_string(rcvbuf);
        (void)!write(pipeFds[1], said.data(), said.size());
        // _exit skips exit handlers and buffered output copied from the parent, and keeps the
        // child from running the remaining tests.
        _exit(0);
    }
    // The parent must close its own write end, or the read loop below would never see the end of
    // the data.
    close(pipeFds[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long rmemMax = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    ASSERT_GT(rmemMax, 0);
    // With a limit at or above the requested size, the child would get everything and the message
    // under test would not appear.
    ASSERT_LT(rmemMax, CNetworkServices::kTrapReceiveBufferBytes) << "this machine lets everyone have the size";
    // The size in the message is what was granted, the number after the bar is what getsockopt
    // returned: a limit of 212992 gives 212992 and 425984.
    EXPECT_EQ(got, "Trap port " + std::to_string(port) + ": the kernel gave its socket a receive buffer of " +
                       std::to_string(rmemMax) + " bytes, not the " +
                       std::to_string(CNetworkServices::kTrapReceiveBufferBytes) +
                       " asked for; a burst of traps may be dropped (net.core.rmem_max limits it)\r|" +
                       std::to_string(2 * rmemMax));
}
