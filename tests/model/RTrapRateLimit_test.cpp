// The budgets of trap lines: each source's one-second windows on the tick
// clock, across the wrap; the counts handed over by source; the bounded
// table, whose overflow shares one budget; the sliding second of all
// sources, which no trap over its own budget is charged to, and the
// bounded count of the sources it turned away; the budgets of traps from
// devices' addresses beside them, and their own table.
#include <gtest/gtest.h>

#include <vector>

#include "RTrapRateLimit.h"

namespace {

using Suppressed = std::vector<RTrapRateLimit::Suppressed>;

// How many of `count` traps from `source`, all at tick `now`, are admitted.
UInt32 Send(RTrapRateLimit& limit, UInt32 source, UInt32 now, UInt32 count) {
    UInt32 admitted = 0;
    for (UInt32 i = 0; i < count; ++i) admitted += limit.Admit(source, now) == RTrapRateLimit::kAdmitted ? 1 : 0;
    return admitted;
}

}  // namespace

TEST(RTrapRateLimit, EachSourceHasItsOwnWindowOfOneSecond) {
    const UInt32 a = 0x7F000001, b = 0x0A000001;
    struct Step {
        UInt32 source, tick, count, admitted;
    } steps[] = {
        {a, 1000, 150, 100},  // the window opens with the first trap
        {b, 1000, 30, 30},    // another source is not held back by it
        {a, 1059, 5, 0},      // the window's last tick
        {a, 1060, 120, 100},  // a new window
        {b, 1030, 80, 70},    // b's window began at 1000
        {a, 5000, 1, 1},
    };
    RTrapRateLimit limit;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        EXPECT_EQ(Send(limit, s.source, s.tick, s.count), s.admitted);
    }
    EXPECT_EQ(limit.TakeSuppressed(), (Suppressed{{b, 10}, {a, 75}}));
    EXPECT_EQ(limit.TakeSuppressed(), Suppressed{}) << "the counts start again";

    // Across the wrap of the tick count, the window ends on time.
    RTrapRateLimit wrap(3);
    EXPECT_EQ(Send(wrap, a, 0xFFFFFFF0u, 5), 3u);
    EXPECT_EQ(Send(wrap, a, 0x0000002Bu, 5), 0u);  // 59 ticks on
    EXPECT_EQ(Send(wrap, a, 0x0000002Cu, 5), 3u);  // 60 ticks on
    EXPECT_EQ(wrap.TakeSuppressed(), (Suppressed{{a, 9}}));

    // 0 takes the default.
    EXPECT_EQ(RTrapRateLimit(0).GetPerSecond(), UInt32(RTrapRateLimit::kDefaultPerSecond));
}

TEST(RTrapRateLimit, ABoundedTableWhoseOverflowSharesOneBudget) {
    // No limit of all sources in the way here.
    RTrapRateLimit limit(2, 1u << 30);
    const UInt32 base = 0x0A000000;
    for (UInt32 i = 1; i <= RTrapRateLimit::kMaxSources; ++i)
        ASSERT_EQ(limit.Admit(base + i, 100), RTrapRateLimit::kAdmitted);
    // Every source still inside its window: newcomers share one budget.
    EXPECT_EQ(Send(limit, base + 5000, 110, 3), 2u);
    EXPECT_EQ(Send(limit, base + 5001, 110, 3), 0u);
    EXPECT_EQ(limit.GetSourceCount(), SInt32(RTrapRateLimit::kMaxSources));
    // One known source suppressed: it keeps its place for its report.
    EXPECT_EQ(Send(limit, base + 1, 120, 3), 1u);
    EXPECT_EQ(limit.TakeSuppressed(),
              (Suppressed{{RTrapRateLimit::kOtherSources, 4}, {base + 1, 2}}));

    // Once their windows are over, idle sources make room for new ones.
    EXPECT_EQ(Send(limit, base + 6000, 200, 3), 2u);
    EXPECT_EQ(limit.GetSourceCount(), 1);
    EXPECT_EQ(limit.TakeSuppressed(), (Suppressed{{base + 6000, 1}}));
}

TEST(RTrapRateLimit, AllSourcesTogetherWriteAtMostTheirLimitInAnySecond) {
    using V = RTrapRateLimit::Verdict;
    const V in = RTrapRateLimit::kAdmitted, all = RTrapRateLimit::kOverTotalLimit,
            own = RTrapRateLimit::kOverSourceLimit;
    // Four lines a second in all, two per source; the window slides a
    // tick at a time, so no 60 ticks in a row hold more than four.
    struct Step {
        UInt32 source, tick;
        V verdict;
    } steps[] = {
        {1, 1000, in}, {2, 1000, in}, {3, 1030, in},
        {4, 1030, in},   // the fourth in the window
        {5, 1031, all},  // a new source is turned away too
        {1, 1059, all},  // the window still holds ticks 1000 to 1059
        {1, 1060, in},   // tick 1000's two lines have left it
        {2, 1060, in},
        {3, 1060, all},
        {3, 1089, all},
        {3, 1090, in},   // tick 1030's
        {1, 1091, in},
        {1, 1091, own},  // source 1's own second (1060 on) is full: that comes first
        {6, 1091, all},
        {6, 5000, in},   // a long pause empties the window
    };
    RTrapRateLimit limit(2, 4);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "source " << s.source << " at " << s.tick);
        EXPECT_EQ(limit.Admit(s.source, s.tick), s.verdict);
    }
    EXPECT_EQ(limit.TakeSuppressedInAll(), (RTrapRateLimit::SuppressedInAll{5, 4, FALSE}));
    EXPECT_EQ(limit.TakeSuppressedInAll(), RTrapRateLimit::SuppressedInAll{}) << "the counts start again";
    // A line turned away for all sources is not charged to its own: only
    // source 1's own refusal is reported per source.
    EXPECT_EQ(limit.TakeSuppressed(), (Suppressed{{1, 1}}));

    // Across the wrap of the tick count, and a tick from before the last
    // one counts as the last one.
    RTrapRateLimit wrap(100, 2);
    EXPECT_EQ(Send(wrap, 7, 0xFFFFFFF0u, 2), 2u);
    EXPECT_EQ(Send(wrap, 8, 0xFFFFFF00u, 1), 0u);
    EXPECT_EQ(Send(wrap, 8, 0x0000002Bu, 1), 0u);  // 59 ticks on
    EXPECT_EQ(Send(wrap, 8, 0x0000002Cu, 3), 2u);  // 60 ticks on

    // 0 takes the default.
    EXPECT_EQ(RTrapRateLimit(0, 0).GetTotalPerSecond(), UInt32(RTrapRateLimit::kDefaultTotalPerSecond));
}

TEST(RTrapRateLimit, TheSourcesTurnedAwayForAllAreCountedUpToABound) {
    RTrapRateLimit limit(100, 1);
    ASSERT_EQ(limit.Admit(1, 0), RTrapRateLimit::kAdmitted);
    const UInt32 many = RTrapRateLimit::kMaxCountedSources + 10;
    for (UInt32 i = 0; i < many; ++i) {
        // Twice each: a source is counted once.
        ASSERT_EQ(limit.Admit(0x0A000000 + i, 1), RTrapRateLimit::kOverTotalLimit);
        ASSERT_EQ(limit.Admit(0x0A000000 + i, 1), RTrapRateLimit::kOverTotalLimit);
    }
    EXPECT_LE(limit.GetSourceCount(), SInt32(RTrapRateLimit::kMaxSources));
    EXPECT_EQ(limit.TakeSuppressedInAll(),
              (RTrapRateLimit::SuppressedInAll{2 * many, RTrapRateLimit::kMaxCountedSources, TRUE}));
    EXPECT_EQ(limit.Admit(2, 2), RTrapRateLimit::kOverTotalLimit);
    EXPECT_EQ(limit.TakeSuppressedInAll(), (RTrapRateLimit::SuppressedInAll{1, 1, FALSE}));
}

TEST(RTrapRateLimit, TheDevicesHaveABudgetOfTheirOwnThatOtherTrapsCannotSpend) {
    using V = RTrapRateLimit::Verdict;
    const V in = RTrapRateLimit::kAdmitted, all = RTrapRateLimit::kOverTotalLimit,
            own = RTrapRateLimit::kOverSourceLimit;
    const Boolean device = TRUE, nodevice = FALSE;
    const UInt32 d1 = 0x0A000101, d2 = 0x0A000102, d3 = 0x0A000103;
    // Two lines a second per source, four in all: four for traps from no
    // device, four more for traps from devices' addresses.
    struct Step {
        UInt32 source;
        Boolean fromDevice;
        UInt32 tick;
        V verdict;
    } steps[] = {
        {1, nodevice, 1000, in}, {2, nodevice, 1000, in}, {3, nodevice, 1000, in}, {4, nodevice, 1000, in},
        {5, nodevice, 1000, all},  // the flood's budget is spent...
        {d1, device, 1000, in},    // ...not the devices'
        {d1, device, 1000, in},
        {d1, device, 1000, own},   // one device's address has its source's share
        {d2, device, 1000, in},
        {d2, device, 1001, in},    // the devices' four
        {d3, device, 1002, all},
        {6, nodevice, 1030, all},
        {d3, device, 1060, in},    // the devices' window slides as the other one does
        {d3, device, 1060, in},
        {d3, device, 1061, own},
        {d3, nodevice, 1061, in},  // the address sending as no device has a budget apart
        {d3, nodevice, 1061, in},
        {d3, nodevice, 1061, own},
    };
    RTrapRateLimit limit(2, 4);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "source " << s.source << (s.fromDevice ? " (a device)" : "") << " at "
                                        << s.tick);
        EXPECT_EQ(s.fromDevice ? limit.AdmitFromDevice(s.source, s.tick) : limit.Admit(s.source, s.tick), s.verdict);
    }
    // Three turned away for all, from three sources; one of them from a
    // device.
    EXPECT_EQ(limit.TakeSuppressedInAll(), (RTrapRateLimit::SuppressedInAll{3, 3, FALSE, 1}));
    // One count for the address that sent both ways.
    EXPECT_EQ(limit.TakeSuppressed(), (Suppressed{{d1, 1}, {d3, 2}}));
}

// A flood from more sources than the table holds shares the budget of the
// other sources; a device's address is never among them.
TEST(RTrapRateLimit, AFullTableOfOtherSourcesLeavesADeviceItsOwnBudget) {
    RTrapRateLimit::Bounds bounds;
    bounds.sources = 4;
    RTrapRateLimit limit(2, 1u << 30, bounds);
    const UInt32 device = 0x0A000101;
    for (UInt32 i = 1; i <= 20; ++i) limit.Admit(0x7F010000 + i, 100);
    ASSERT_EQ(limit.Admit(0x7F020000, 100), RTrapRateLimit::kOverSourceLimit) << "the others' budget is spent";
    EXPECT_EQ(limit.AdmitFromDevice(device, 100), RTrapRateLimit::kAdmitted);
    EXPECT_EQ(limit.AdmitFromDevice(device, 100), RTrapRateLimit::kAdmitted);
    EXPECT_EQ(limit.AdmitFromDevice(device, 100), RTrapRateLimit::kOverSourceLimit);
    EXPECT_EQ(limit.GetSourceCount(), 4);
    EXPECT_EQ(limit.GetDeviceSourceCount(), 1);
    EXPECT_EQ(limit.TakeSuppressed(), (Suppressed{{RTrapRateLimit::kOtherSources, 15}, {device, 1}}));
}
