#include "SKSetEffectiveUID.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "TestSupport.h"
#include "support/ChildProcess.h"

namespace {

constexpr uid_t kNobody = 65534;

bool IsRoot() { return geteuid() == 0; }

int UnprivilegedPortStart() {
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int start = 1024;
    in >> start;
    return start;
}

// Binds a TCP socket on loopback; 0 or the error number.
int BindLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int err = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    close(fd);
    return err;
}

bool CoreLimitIs(rlim_t cur, rlim_t max) {
    struct rlimit rl;
    return getrlimit(RLIMIT_CORE, &rl) == 0 && rl.rlim_cur == cur && rl.rlim_max == max;
}

TEST(SKSetEffectiveUID, InitInAnOrdinaryProgramChangesNothing) {
    auto result = tqtest::RunInChild([] {
        struct rlimit rl = {4096, 8192};
        if (setrlimit(RLIMIT_CORE, &rl) != 0) return 10;
        uid_t before = geteuid();
        SKSetEffectiveUID::InitEffectiveUID(0);
        if (geteuid() != before || SKSetEffectiveUID::cOriginalEffectiveUID != before) return 11;
        return CoreLimitIs(4096, 8192) ? 0 : 12;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Root started by nobody, as a set-user-id program is.
TEST(SKSetEffectiveUID, ASetUserIdProgramDropsAndRaisesOnlyForPrivilegedBinds) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to act as a set-user-id program";
    bool portsArePrivileged = UnprivilegedPortStart() > 900;
    auto result = tqtest::RunInChild([portsArePrivileged] {
        if (setresuid(kNobody, 0, 0) != 0) return 10;
        struct rlimit rl = {4096, 8192};
        if (setrlimit(RLIMIT_CORE, &rl) != 0) return 11;
        SKSetEffectiveUID::InitEffectiveUID(0);
        if (geteuid() != kNobody || SKSetEffectiveUID::cOriginalEffectiveUID != 0) return 12;
        if (!CoreLimitIs(0, 0)) return 13;

        // An inactive keeper neither raises nor restores.
        {
            SKSetEffectiveUID keeper(0, false);
            if (geteuid() != kNobody) return 20;
            if (seteuid(0) != 0) return 21;
        }
        if (geteuid() != 0) return 22;
        if (seteuid(kNobody) != 0) return 23;

        // A privileged port binds only inside an active keeper.
        for (int port = 900; port < 1000; ++port) {
            if (portsArePrivileged && BindLoopback(port) != EACCES) return 30;
            int err;
            {
                SKSetEffectiveUID keeper(0, true);
                if (geteuid() != 0) return 31;
                err = BindLoopback(port);
            }
            if (geteuid() != kNobody) return 32;
            if (err == 0) return 0;
            if (err != EADDRINUSE) return 33;
        }
        return 34;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(SKSetEffectiveUIDDeathTest, AFailureToDropIsFatal) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to switch users";
    // Nobody cannot become another user.
    EXPECT_EXIT(
        {
            if (setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
            SKSetEffectiveUID::InitEffectiveUID(12345);
            _exit(0);
        },
        testing::ExitedWithCode(1), "seteuid failed");
    // A keeper asked to switch to a lesser user that cannot: going on would
    // run the keeper's code with the ids it was meant to leave.
    EXPECT_EXIT(
        {
            if (setresuid(kNobody, kNobody, 0) != 0) _exit(2);
            SKSetEffectiveUID::cOriginalEffectiveUID = 0;
            {
                SKSetEffectiveUID keeper(4321, true);
            }
            _exit(0);
        },
        testing::ExitedWithCode(1), "seteuid failed");
    // A failed raise is only reported: the call runs unprivileged.
    EXPECT_EXIT(
        {
            if (setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
            SKSetEffectiveUID::cOriginalEffectiveUID = 0;
            {
                SKSetEffectiveUID keeper(0, true);
                if (geteuid() != kNobody) _exit(3);
            }
            _exit(geteuid() == kNobody ? 0 : 4);
        },
        testing::ExitedWithCode(0), "seteuid failed");
    // A keeper whose old id can no longer be had back.
    EXPECT_EXIT(
        {
            if (setresuid(kNobody, kNobody, 0) != 0) _exit(2);
            SKSetEffectiveUID::cOriginalEffectiveUID = 0;
            {
                SKSetEffectiveUID keeper(0, true);
                if (setresuid(4321, 4321, 4321) != 0) _exit(3);
            }
            _exit(0);
        },
        testing::ExitedWithCode(1), "seteuid failed");
}

}  // namespace
