// The main loop's wait: ticks turned into the poll time-out against the
// tick clock, the bounds, and real descriptors that end the wait at once.
#include "XWaitSet.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "XDateTime.h"

namespace {

UInt64 gNanoseconds = 0;
UInt64 FakeClock() { return gNanoseconds; }

class WaitSetTest : public testing::Test {
protected:
    void SetUp() override {
        gNanoseconds = 4000000000;
        XSetTickClock(FakeClock);
        XTickCount();  // tick 0 starts here
        gNanoseconds = 5000000000;
        now = XTickCount();
    }
    void TearDown() override {
        XSetTickClock(nullptr);
        XWaitSet::SetPollFunction(nullptr);
    }
    UInt32 now = 0;
};

}  // namespace

TEST_F(WaitSetTest, TheNearestTickBecomesTheTimeOut) {
    struct Case {
        const char* what;
        void (*add)(XWaitSet&, UInt32 now);
        UInt64 clockPastTick;  // nanoseconds into the current tick
        int milliseconds;
    } cases[] = {
        {"nothing: the longest wait", [](XWaitSet&, UInt32) {}, 0, 1000},
        {"work now", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 30); w.WakeNow(); }, 0, 0},
        {"due now", [](XWaitSet& w, UInt32 n) { w.WakeAt(n); }, 0, 0},
        {"overdue", [](XWaitSet& w, UInt32 n) { w.WakeAt(n - 5); }, 0, 0},
        {"500 ms", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 30); }, 0, 500},
        {"the nearer of two", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 45); w.WakeAt(n + 30); }, 0, 500},
        {"past a tick: one later", [](XWaitSet& w, UInt32 n) { w.WakePast(n + 29); }, 0, 500},
        {"past 0 is at once", [](XWaitSet& w, UInt32) { w.WakePast(0); }, 0, 0},
        {"beyond the longest", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 600); }, 0, 1000},
        {"soon", [](XWaitSet& w, UInt32) { w.WakeSoon(); }, 0, 17},
        // Part of the tick has gone: the wait ends when the tick begins.
        {"mid-tick", [](XWaitSet& w, UInt32 n) { w.WakeAt(n + 1); }, 10000000, 7},
    };
    for (const Case& c : cases) {
        gNanoseconds = 5000000000 + c.clockPastTick;
        XWaitSet wait(now, 60);
        c.add(wait, now);
        EXPECT_EQ(wait.GetTimeoutMilliseconds(), c.milliseconds) << c.what;
    }
    // At tick 0 itself, 0 is not yet past.
    XWaitSet atZero(0, 60);
    atZero.WakePast(0);
    EXPECT_EQ(atZero.GetWaitTicks(), 1u);
}

TEST_F(WaitSetTest, TheWaitEndsWhenTheTickHasComeOrADescriptorIsReady) {
    static int sTimeout;
    static nfds_t sCount;
    XWaitSet::SetPollFunction([](pollfd*, nfds_t count, int ms) {
        sTimeout = ms;
        sCount = count;
        gNanoseconds += UInt64(ms) * 1000000;
        return 0;
    });
    XWaitSet wait(now, 60);
    wait.AddDescriptor(-1);  // ignored
    wait.AddDescriptor(0);
    wait.WakeAt(now + 30);
    EXPECT_EQ(wait.Wait(), 0);
    EXPECT_EQ(sTimeout, 500);
    EXPECT_EQ(sCount, 1u);
    EXPECT_EQ(XTickCount(), now + 30);

    // The real poll: a readable pipe ends a wait of the longest time at once.
    XWaitSet::SetPollFunction(nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    XWaitSet ready(XTickCount(), 600000);
    ready.AddDescriptor(fds[0]);
    EXPECT_EQ(ready.Wait(), 1);
    XWaitSet none(XTickCount(), 600000);
    int empty[2];
    ASSERT_EQ(pipe(empty), 0);
    none.AddDescriptor(empty[0]);
    none.WakeNow();
    EXPECT_EQ(none.Wait(), 0);
    for (int fd : {fds[0], fds[1], empty[0], empty[1]}) close(fd);
}
