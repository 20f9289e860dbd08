// The counter behind the identities that leave the process: never 0, even
// past the top of 32 bits.
#include <gtest/gtest.h>

#include <vector>

#include "RObjectCounter.h"

namespace {

TEST(RObjectCounter, CountsUpAndSkipsZeroWhenItWraps) {
    struct Case {
        UInt32 last;
        std::vector<UInt32> next;
    };
    const Case cases[] = {
        {0, {1, 2, 3}},
        {0xFFFFFFFE, {0xFFFFFFFF, 1, 2}},
        {0xFFFFFFFF, {1, 2}},
    };
    for (const Case& k : cases) {
        RObjectCounter counter(k.last);
        std::vector<UInt32> got;
        for (size_t i = 0; i < k.next.size(); ++i) got.push_back(counter.Next());
        EXPECT_EQ(got, k.next) << k.last;
    }
}

}  // namespace
