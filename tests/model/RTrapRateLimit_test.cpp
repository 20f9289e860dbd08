// The per-source budget of trap lines: each source's one-second windows on
// the tick clock, across the wrap; the counts handed over by source; the
// bounded table, whose overflow shares one budget.
#include <gtest/gtest.h>

#include <vector>

#include "RTrapRateLimit.h"

namespace {

using Suppressed = std::vector<RTrapRateLimit::Suppressed>;

// How many of `count` traps from `source`, all at tick `now`, are admitted.
UInt32 Send(RTrapRateLimit& limit, UInt32 source, UInt32 now, UInt32 count) {
    UInt32 admitted = 0;
    for (UInt32 i = 0; i < count; ++i) admitted += limit.Admit(source, now) ? 1 : 0;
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
    RTrapRateLimit limit(2);
    const UInt32 base = 0x0A000000;
    for (UInt32 i = 1; i <= RTrapRateLimit::kMaxSources; ++i) ASSERT_TRUE(limit.Admit(base + i, 100));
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
