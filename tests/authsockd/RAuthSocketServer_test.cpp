#include "RAuthSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XCoprocess.h"

namespace {

// A server answering on one end of a socket pair; the test reads its
// replies, and the descriptors they carry, from the other end.
struct Harness {
    Harness() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        itsServer = new RAuthSocketServer(ends[0]);
        itsPeer.SetDescriptor(ends[1]);
    }
    ~Harness() { delete itsServer; }

    // The reply to one command given as the bytes of one read; "" when none
    // came. A passed descriptor lands in `*fd` (closed when not asked for).
    std::string Send(const std::string& bytes, int* fd = nullptr) {
        std::string copy = bytes;
        itsServer->HandleCommand(copy.data(), copy.size());
        struct pollfd ready = {itsPeer.GetDescriptor(), POLLIN, 0};
        if (poll(&ready, 1, 0) != 1) return "";
        char text[512];
        int passed = itsPeer.ReceiveFD(text, sizeof text);
        if (fd)
            *fd = passed;
        else if (passed >= 0)
            close(passed);
        return text;
    }
    std::string Command(const std::string& text, int* fd = nullptr) { return Send(text + '\0', fd); }

    RAuthSocketServer* itsServer;
    XCoprocess itsPeer;
};

class ServerTest : public ::testing::Test, public Harness {};

TEST_F(ServerTest, ArgumentErrorsAndFramingGetTheirReasonsAndTheLoopGoesOn) {
    struct {
        std::string bytes;
        std::string reply;
    } cases[] = {
        {std::string("open\0", 5), "error wrong number of arguments to open"},
        {std::string("open   \0", 8), "error wrong number of arguments to open"},
        {std::string("open udp\0", 9), "error wrong number of arguments to open udp"},
        {std::string("open tcp\0", 9), "error wrong number of arguments to open tcp"},
        {std::string("open icmp 5\0", 12), "error wrong number of arguments to open icmp"},
        {std::string("open UDP 5\0", 11), "error unexpected param to open"},
        {std::string("open udpx 5\0", 12), "error unexpected param to open"},
        {std::string("who\0", 4), "error wrong number of arguments to who"},
        {std::string("who udp\0", 8), "error wrong number of arguments to who udp"},
        {std::string("who tcp\0", 8), "error wrong number of arguments to who tcp"},
        {std::string("who icmp 5\0", 11), "error unexpected param to who"},
        {std::string("whoami\0", 7), "error unexpected param to who"},
        {std::string("hello\0", 6), "error unrecognized command"},
        {std::string("", 0), ""},
        {std::string("\0", 1), "error unrecognized command"},
        {std::string("open udp 5", 10), "error command isn't null-terminated"},
        {"repair " + std::string(63, 'a') + "x" + std::string(1, '\0'), "error bad auth ref"},
        {std::string("repair\0", 7), "error bad auth ref"},
        // Well formed, upper case included, and text after the digits
        // ignored: refused all the same on this platform.
        {"repair " + std::string(32, 'A') + std::string(32, '9') + " more" + std::string(1, '\0'),
         "error repair unsupported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.bytes), c.reply) << c.bytes;
        EXPECT_TRUE(itsServer->IsRunning()) << c.bytes;
    }
}

TEST_F(ServerTest, InitArgumentAndTheCommandsThatEndTheLoop) {
    std::string privileges = RAuthSocketServer::HasPrivileges() ? "okay" : "repair";
    for (const char* init : {"init authsockd", "initauthsockd", "init   authsockd", "init\tauthsockd"})
        EXPECT_EQ(Command(init), privileges) << init;
    EXPECT_TRUE(itsServer->IsRunning());
    EXPECT_EQ(Command("init authsockd "), "error bad init arg");
    EXPECT_FALSE(itsServer->IsRunning());
}

// Refused before any socket is made, whatever privileges the test has; a
// port that only wraps to an unprivileged one is served.
TEST_F(ServerTest, LowPortsOutsideTheAllowedListAreRefused) {
    struct {
        std::vector<UInt16> allowed;
        std::string command;
        std::string reply;
    } cases[] = {
        {{}, "open tcp 22", "error refused 13"},
        {{}, "open udp 1", "error refused 13"},
        {{}, "open tcp 1023", "error refused 13"},
        {{}, "open tcp 65558", "error refused 13"},   // 22 modulo 65536
        {{}, "open udp -65514", "error refused 13"},  // so is this
        {{161}, "open udp 162", "error refused 13"},
        {{22}, "open udp 161", "error refused 13"},
        {{}, "open udp 65536", "okay"},  // 0: any free port
    };
    for (const auto& c : cases) {
        itsServer->SetAllowedPorts(c.allowed);
        int fd = -1;
        EXPECT_EQ(Command(c.command, &fd), c.reply) << c.command;
        EXPECT_EQ(fd >= 0, c.reply == "okay") << c.command;
        if (fd >= 0) close(fd);
    }
}

TEST(RAuthSocketServer, QuitEndsTheLoopWithoutReplyWhateverFollows) {
    for (const std::string& quit : {std::string("quit\0", 5), std::string("quit\n", 5), std::string("quitting\0", 9)}) {
        Harness fresh;
        EXPECT_EQ(fresh.Send(quit), "") << quit;
        EXPECT_FALSE(fresh.itsServer->IsRunning()) << quit;
    }
}

}  // namespace
