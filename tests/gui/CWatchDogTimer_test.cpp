// The watchdog timer on a tick clock the test moves, against a real
// datagram socket standing for the service manager: the first poll
// re-arms, then one a minute; a normal end disarms; without a manager, or
// with one that appears only later, nothing is sent.
#include "CWatchDogTimer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XDateTime.h"
#include "XServiceNotify.h"

namespace {

UInt64 gWatchdogNanoseconds = 0;
UInt64 WatchdogClock() { return gWatchdogNanoseconds; }
// Moves the tick count on by exactly that many ticks.
void AdvanceWatchdogTicks(UInt32 ticks) {
    static UInt64 total = 0;
    total += ticks;
    gWatchdogNanoseconds = (total * 1000000000ull + 59) / 60;
}

// The service manager's end: a datagram socket bound to the name given
// (a path, or "@" and an abstract name).
class ManagerSocket {
public:
    explicit ManagerSocket(const std::string& name) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        socklen_t length;
        EXPECT_TRUE(XServiceNotify::MakeAddress(name.c_str(), &address, &length)) << name;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
    }
    ~ManagerSocket() { close(fd); }
    // Every datagram waiting (the sends are done when they return).
    std::vector<std::string> Take() {
        std::vector<std::string> got;
        char buffer[256];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) got.emplace_back(buffer, size_t(n));
        return got;
    }
    int fd;
};

class WatchDogTimers : public testing::Test {
protected:
    void SetUp() override {
        previousClock = XSetTickClock(WatchdogClock);
        unsetenv("NOTIFY_SOCKET");
    }
    void TearDown() override {
        unsetenv("NOTIFY_SOCKET");
        XSetTickClock(previousClock);
    }
    XTickClock previousClock = nullptr;
    tqtest::TempDir dir;
};

using Sent = std::vector<std::string>;

}  // namespace

// Made at tick t: a poll at t sends nothing, the first one after it
// "WATCHDOG=1"; the next goes 3600 ticks after that poll, not a tick
// earlier; disposing sends "STOPPING=1". The same through a path and an
// abstract name.
TEST_F(WatchDogTimers, TheFirstPollRearmsThenOneAMinuteAndTheEndDisarms) {
    for (const std::string& name : {dir.File("notify"), "@tq-watchdog-" + std::to_string(getpid())}) {
        SCOPED_TRACE(name);
        ManagerSocket manager(name);
        setenv("NOTIFY_SOCKET", name.c_str(), 1);
        CWatchDogTimer* timer = New<CWatchDogTimer>(&CWatchDogTimer::IWatchDogTimer);
        EXPECT_TRUE(timer->IsActive());
        struct Step {
            UInt32 advance;
            Sent sent;
        } steps[] = {
            {0, {}}, {1, {"WATCHDOG=1"}}, {1, {}}, {3598, {}}, {1, {}}, {1, {"WATCHDOG=1"}}, {3600, {}}, {1, {"WATCHDOG=1"}},
        };
        UInt32 at = 0;
        for (const Step& s : steps) {
            AdvanceWatchdogTicks(s.advance);
            at += s.advance;
            timer->Poll();
            EXPECT_EQ(manager.Take(), s.sent) << "tick " << at;
        }
        CObject::ForgetCObject(&timer);
        EXPECT_EQ(manager.Take(), Sent{"STOPPING=1"});
    }
}

// No manager (unset, or a name that is no address), or one named only
// after the timer was made: the timer runs, nothing is sent and re-arming
// answers -1716.
TEST_F(WatchDogTimers, WithoutAManagerAtTheStartNothingIsSent) {
    ManagerSocket manager(dir.File("notify"));
    for (const char* name : {static_cast<const char*>(nullptr), "", "notify", "@"}) {
        SCOPED_TRACE(name ? name : "unset");
        if (name)
            setenv("NOTIFY_SOCKET", name, 1);
        else
            unsetenv("NOTIFY_SOCKET");
        CWatchDogTimer* timer = New<CWatchDogTimer>(&CWatchDogTimer::IWatchDogTimer);
        EXPECT_TRUE(timer->IsActive());
        EXPECT_EQ(CWatchDogTimer::SetWatchdog(300), CWatchDogTimer::kErrNoWatchdog);
        // The manager comes now: too late.
        setenv("NOTIFY_SOCKET", dir.File("notify").c_str(), 1);
        AdvanceWatchdogTicks(1);
        timer->Poll();
        AdvanceWatchdogTicks(3601);
        timer->Poll();
        CObject::ForgetCObject(&timer);
        EXPECT_EQ(manager.Take(), Sent{});
    }
}
