// libFuzzer entry point for the privileged helper's command reader: one
// input is the bytes of one read from the client. Whatever they are, the
// helper reaches no assertion, leaks no descriptor, and answers at most
// once, with one of its protocol's replies: "okay" (carrying a socket when
// it opened one), "repair", "name[pid]", or "error <reason>[ <errno>]" of
// at most 254 characters; and no socket it hands over is bound to a port
// below 1024 outside the allowed ones.
//
// The target runs in a network namespace of its own (it must run as root),
// so the sockets the helper opens and binds never meet anyone else's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RAuthSocketServer.h"
#include "RTQDaemonConfig.h"
#include "XCoprocess.h"

namespace {

const char* const kReasons[] = {"command isn't null-terminated",
                                "unrecognized command",
                                "bad init arg",
                                "bad auth ref",
                                "repair unsupported",
                                "wrong number of arguments to open",
                                "wrong number of arguments to open icmp",
                                "wrong number of arguments to open udp",
                                "wrong number of arguments to open tcp",
                                "unexpected param to open",
                                "wrong number of arguments to who",
                                "wrong number of arguments to who udp",
                                "wrong number of arguments to who tcp",
                                "unexpected param to who",
                                "socket",
                                "SO_TIMESTAMP",
                                "SO_BROADCAST",
                                "SO_REUSEADDR",
                                "bind",
                                "refused",
                                "lsof"};

bool IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return text[0] != '0';
}

bool IsErrorReply(const std::string& reply) {
    if (reply.compare(0, 6, "error ") != 0) return false;
    std::string rest = reply.substr(6);
    for (const char* reason : kReasons) {
        size_t len = strlen(reason);
        if (rest.compare(0, len, reason) != 0) continue;
        if (rest.size() == len) return true;
        if (rest[len] == ' ' && IsNumber(rest.substr(len + 1))) return true;
    }
    return false;
}

bool IsOwnerReply(const std::string& reply) {
    size_t open = reply.rfind('[');
    return open != std::string::npos && reply.back() == ']' &&
           IsNumber(reply.substr(open + 1, reply.size() - open - 2));
}

int LowestFreeDescriptor() {
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) close(fd);
    return fd;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    tqfuzz::Setup("RAuthSocketServer_fuzz", true);
    if (unshare(CLONE_NEWNET) != 0) tqfuzz::Finding("needs root for a network namespace of its own");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size > RAuthSocketServer::kCommandSize) size = RAuthSocketServer::kCommandSize;
    int before = LowestFreeDescriptor();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) tqfuzz::Finding("no socket pair");
    {
        RAuthSocketServer server(ends[0]);
        std::vector<char> command(data, data + size);
        server.HandleCommand(command.data(), command.size());
    }
    // The server closed its end: every reply is in, then end of input.
    XCoprocess peer;
    peer.SetDescriptor(ends[1]);
    int replies = 0;
    for (;;) {
        char text[1024];
        memset(text, 0x55, sizeof text);
        struct iovec part = {text, sizeof text};
        alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        struct msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got = recvmsg(ends[1], &message, 0);
        if (got <= 0) break;
        ++replies;
        int fd = -1;
        struct cmsghdr* record = CMSG_FIRSTHDR(&message);
        if (record && record->cmsg_level == SOL_SOCKET && record->cmsg_type == SCM_RIGHTS)
            memcpy(&fd, CMSG_DATA(record), sizeof fd);
        if (text[got - 1] != 0 || memchr(text, 0, size_t(got)) != text + got - 1)
            tqfuzz::Finding("a reply is not one NUL-terminated text");
        std::string reply(text, size_t(got) - 1);
        if (reply.size() > RAuthSocketServer::kMaxReply) tqfuzz::Finding("a reply is longer than 254 characters");
        bool known = reply == "okay" || reply == "repair" || IsErrorReply(reply) || IsOwnerReply(reply);
        if (!known) tqfuzz::Finding(("unexpected reply: " + reply).c_str());
        if (fd >= 0) {
            if (reply != "okay") tqfuzz::Finding("a descriptor came with a reply other than okay");
            // A raw socket's "port" is its protocol number: only the bound
            // kinds are judged.
            int type = 0;
            socklen_t typeLen = sizeof type;
            struct sockaddr_in bound = {};
            socklen_t len = sizeof bound;
            if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) == 0 && type != SOCK_RAW &&
                getsockname(fd, reinterpret_cast<struct sockaddr*>(&bound), &len) == 0 && bound.sin_family == AF_INET) {
                const auto& allowed = RTQDaemonConfig::kDefaultPrivilegedPorts;
                UInt16 port = ntohs(bound.sin_port);
                if (port != 0 && port < 1024 && std::find(allowed.begin(), allowed.end(), port) == allowed.end())
                    tqfuzz::Finding("a socket bound to a low port that is not allowed");
            }
            close(fd);
        }
    }
    peer.Close();
    if (replies > 1) tqfuzz::Finding("more than one reply to one command");
    if (LowestFreeDescriptor() != before) tqfuzz::Finding("a descriptor was left open");
    return 0;
}
