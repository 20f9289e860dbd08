#include "URandom.h"

#include <set>

#include "TestSupport.h"

namespace {

TEST(URandom, ValuesDifferBetweenCallsAndSpreadOverAllBits) {
    std::set<SInt32> seen;
    SInt32 previous = URandom::NewUniqueSInt32();
    UInt32 ones = 0, zeros = 0;
    for (int i = 0; i < 2000; ++i) {
        SInt32 v = URandom::NewUniqueSInt32();
        EXPECT_NE(v, previous);
        previous = v;
        seen.insert(v);
        ones |= UInt32(v);
        zeros |= ~UInt32(v);
    }
    // Clock-based values would share their high bits and repeat within a
    // tick; random ones almost never collide and use every bit.
    EXPECT_GE(seen.size(), 1995u);
    EXPECT_EQ(ones, 0xFFFFFFFFu);
    EXPECT_EQ(zeros, 0xFFFFFFFFu);
}

}  // namespace
