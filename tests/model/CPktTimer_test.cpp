/*
 * Checks a poll timer against a fake tick count of 60 ticks a second, calling PollTimer once per
 * tick and comparing the places where its result changes. A cycle is a send, a wait, resends after
 * each time-out, and then a failure unless ResetTimer reports a reply; the timer then idles until
 * the interval is over. The expected steps give results as numbers: 0 nothing to do, 1 send, 2
 * waiting for the reply, 3 failed, 4 interval over with polling off. The tests move the ticks
 * themselves, so no real time has to pass.
 */
#include <string>
#include <vector>

#include "CPktTimer.h"
#include "TestSupport.h"
#include "support/FakeTicks.h"

namespace {

using tqtest::FakeTicks;

// One change of PollTimer's result: from `tick` (after the start) on, the
// result is `result`; for a send, `retry` is GetRetryCount.
struct Step {
    UInt32 tick;
    SInt16 result;
    SInt16 retry;
    bool operator==(const Step& o) const { return tick == o.tick && result == o.result && retry == o.retry; }
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "{" << s.tick << ", " << s.result << ", " << s.retry << "}";
}

// Every start of the tick count runs the same cases: 0, just before the
// wrap, and just before the signed half-way point.
class PktTimerTest : public testing::TestWithParam<UInt32> {
protected:
    // Members are built in this order, so the fake clock is in place when the timer is made, and
    // TearDown drops the timer while the clock still stands.
    FakeTicks itsTicks{GetParam()};
    CPktTimer* itsTimer = New<CPktTimer>(&CPktTimer::IPktTimer, SInt16(30));

    void TearDown() override { CObject::ForgetCObject(&itsTimer); }

    // Polls once per tick over [from, to) and keeps each change of result
    // (every send counts as a change).
    std::vector<Step> Run(UInt32 from, UInt32 to) {
        std::vector<Step> steps;
        for (UInt32 t = from; t < to; ++t) {
            itsTicks.Set(t);
            SInt16 r = itsTimer->PollTimer();
            // GetRetryCount asserts outside a running cycle, so it is read only right after a
            // send; other results keep -1.
            SInt16 retry = r == CPktTimer::kTimerSend ? itsTimer->GetRetryCount() : -1;
            if (steps.empty() || steps.back().result != r || r == CPktTimer::kTimerSend)
                steps.push_back({t, r, retry});
        }
        return steps;
    }
};

// From 0xFFFFFF00 the count wraps after 256 ticks, between the first and second resend; from
// 0x7FFFFF80 it passes the signed half-way point after 128, before the first.
INSTANTIATE_TEST_SUITE_P(Starts, PktTimerTest, testing::Values(0u, 0xFFFFFF00u, 0x7FFFFF80u));

TEST_P(PktTimerTest, SilentDeviceResendsTwiceFailsAtNineSecondsAndWaitsForTheInterval) {
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    EXPECT_FALSE(itsTimer->GetPollStart().IsValid());
    // Requests go out at 0, 180 and 360, and the failure comes at 540, 180 ticks after the last.
    // The timer then idles until 1800, the interval counted from the first request.
    std::vector<Step> want = {
        {0, 1, 0},   {1, 2, -1},   {180, 1, 1}, {181, 2, -1},
        {360, 1, 2}, {361, 2, -1}, {540, 3, -1}, {541, 0, -1},
        {1800, 1, 0}, {1801, 2, -1},
    };
    EXPECT_EQ(Run(0, 1802), want);
    EXPECT_TRUE(itsTimer->GetPollStart().IsValid());
    EXPECT_EQ(itsTimer->GetNextPollTime(), itsTicks.At(3600));
}

TEST_P(PktTimerTest, ReplyEndsTheCycleAndTheIntervalCountsFromTheFirstRequest) {
    std::vector<Step> first = {{0, 1, 0}, {1, 2, -1}};
    EXPECT_EQ(Run(0, 100), first);
    itsTicks.Set(100);
    itsTimer->ResetTimer();
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::WAIT_STATE);
    EXPECT_ASSERTION(itsTimer->GetRetryCount(), "state == POLL_STATE");
    // A reply outside a cycle changes nothing.
    itsTimer->ResetTimer();
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::WAIT_STATE);
    std::vector<Step> want = {{100, 0, -1}, {1800, 1, 0}};
    EXPECT_EQ(Run(100, 1801), want);
}

TEST_P(PktTimerTest, FailureAfterTheIntervalStartsTheNextCycleAtOnce) {
    itsTimer->SetPollInterval(5);  // 300 ticks, less than 3 x 180
    // The interval ends at 300 while the second request is still open; the cycle runs on to its
    // failure at 540, and only the next call starts a new one.
    std::vector<Step> want = {
        {0, 1, 0},   {1, 2, -1},   {180, 1, 1}, {181, 2, -1},
        {360, 1, 2}, {361, 2, -1}, {540, 3, -1}, {541, 1, 0}, {542, 2, -1},
    };
    EXPECT_EQ(Run(0, 543), want);
}

// The gap is measured from the previous call, here at tick 10. Up to 90 ticks it is ignored; from
// 91 the whole gap, not just the excess, is added to the next poll time. Precise timing switches
// this off, even for 5000 ticks.
TEST_P(PktTimerTest, StallsMoveTheNextCycleByTheWholeGap) {
    struct Case {
        UInt32 gap;
        bool precise;
        UInt32 moved;
    } cases[] = {{90, false, 0}, {91, false, 91}, {1000, false, 1000}, {91, true, 0}, {5000, true, 0}};
    for (const Case& c : cases) {
        FakeTicks ticks(GetParam());
        CPktTimer* timer = New<CPktTimer>(&CPktTimer::IPktTimer, SInt16(30));
        timer->SetPreciseTiming(c.precise);
        ASSERT_EQ(timer->PollTimer(), CPktTimer::kTimerSend);
        ticks.Set(10);
        EXPECT_EQ(timer->PollTimer(), CPktTimer::kTimerWaiting);
        ticks.Set(10 + c.gap);
        timer->PollTimer();
        EXPECT_EQ(timer->GetNextPollTime(), ticks.At(1800 + c.moved)) << c.gap << " " << c.precise;
        CObject::ForgetCObject(&timer);
    }
}

TEST_P(PktTimerTest, RequestWhoseTimeRanOutDuringAStallHasTimedOut) {
    ASSERT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);
    // At 400 two time-outs have passed, but only one resend is counted. The gap of 400 since the
    // last call also moves the next cycle to 2200.
    itsTicks.Set(400);
    EXPECT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);
    EXPECT_EQ(itsTimer->GetRetryCount(), 1);
    EXPECT_EQ(itsTimer->GetNextPollTime(), itsTicks.At(1800 + 400));
}

TEST_P(PktTimerTest, PollingOffMidCycleGivesNoFailureThenEveryInterval) {
    ASSERT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);
    itsTicks.Set(1);
    itsTimer->SetPollingEnabled(FALSE);
    EXPECT_FALSE(itsTimer->IsPollingEnabled());
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::DISABLED_STATE);
    // Switching off drops the open request, so no 3 follows; the interval still runs from the
    // request at 0 and brings a 4 for a single call at 1800 and at 3600.
    std::vector<Step> want = {{1, 0, -1}, {1800, 4, -1}, {1801, 0, -1}, {3600, 4, -1}, {3601, 0, -1}};
    EXPECT_EQ(Run(1, 3602), want);
    itsTimer->SetPollingEnabled(FALSE);  // already off: nothing
    itsTimer->ResetTimer();
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::DISABLED_STATE);
    itsTimer->SetPollingEnabled(TRUE);
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    itsTimer->SetPollingEnabled(TRUE);  // already on: nothing
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    EXPECT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);
}

TEST_P(PktTimerTest, NewTimerSwitchedOffReportsTheIntervalAtOnce) {
    itsTimer->SetPollingEnabled(FALSE);
    std::vector<Step> want = {{0, 4, -1}, {1, 0, -1}, {1800, 4, -1}};
    EXPECT_EQ(Run(0, 1801), want);
}

TEST_P(PktTimerTest, SetNextPollTime) {
    // 0 starts a cycle on the next call, even with polling off.
    itsTimer->SetPollingEnabled(FALSE);
    itsTimer->SetNextPollTime(0);
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    EXPECT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);

    // n waits n modulo the interval, and drops the running cycle.
    itsTicks.Set(10);
    // 1850 modulo 1800 leaves 50, counted from tick 10, so the request falls at 60.
    itsTimer->SetNextPollTime(1800 + 50);
    EXPECT_EQ(itsTimer->GetCurrentState(), CPktTimer::WAIT_STATE);
    std::vector<Step> want = {{10, 0, -1}, {60, 1, 0}};
    EXPECT_EQ(Run(10, 61), want);

    // A whole number of intervals is due at once.
    itsTicks.Set(100);
    itsTimer->SetNextPollTime(3 * 1800);
    EXPECT_EQ(itsTimer->PollTimer(), CPktTimer::kTimerSend);
    EXPECT_EQ(itsTimer->GetRetryCount(), 0);

    EXPECT_ASSERTION(itsTimer->SetNextPollTime(-1), "ticks >= 0");
}

TEST_P(PktTimerTest, SettingsHaveTheirFloors) {
    CPktTimer* fast = New<CPktTimer>(&CPktTimer::IPktTimer, SInt16(0));
    EXPECT_EQ(fast->GetPollInterval(), 1);
    fast->SetMinTimeout(0);
    EXPECT_EQ(fast->GetMinTimeout(), 1);
    EXPECT_EQ(fast->GetTimeout(), 1);
    fast->SetMaxReqs(1);
    // Time-out and interval both 60 ticks: the failure comes when the next
    // cycle is already due.
    std::vector<Step> want = {{0, 1, 0}, {1, 2, -1}, {60, 3, -1}, {61, 1, 0}};
    // Run drives itsTimer, so the fast timer takes its place for one run; the swap back leaves the
    // original for the checks below and for TearDown.
    std::swap(itsTimer, fast);
    EXPECT_EQ(Run(0, 62), want);
    std::swap(itsTimer, fast);
    CObject::ForgetCObject(&fast);

    itsTimer->SetPollInterval(-5);
    EXPECT_EQ(itsTimer->GetPollInterval(), 1);
    itsTimer->SetPollInterval(600);
    EXPECT_EQ(itsTimer->GetPollInterval(), 600);

    itsTimer->SetMinTimeout(5);
    itsTimer->SetTimeout(2);
    EXPECT_EQ(itsTimer->GetTimeout(), 5);
    itsTimer->SetTimeout(8);
    EXPECT_EQ(itsTimer->GetTimeout(), 8);
    // SetMinTimeout pulls the time-out down to the new minimum as well, even where the old value
    // of 8 was above it.
    itsTimer->SetMinTimeout(5);
    EXPECT_EQ(itsTimer->GetTimeout(), 5);

    EXPECT_EQ(itsTimer->GetMaxReqs(), 3);
    EXPECT_ASSERTION(itsTimer->SetMaxReqs(0), "reqs > 0");
    EXPECT_EQ(itsTimer->GetMaxReqs(), 3);
}

}  // namespace
