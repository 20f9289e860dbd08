/*
 * Checks how 32-bit progress values are fitted to a control that holds 16-bit ones.
 * SetMinMaxValues chooses the mode and resets the value, so it comes first: a rising range within
 * 16 bits is passed on as it is, an empty one only idles, and the others are mapped onto 0 to
 * 32767. Setting or stepping the value then moves the control, which stays within its limits.
 */
#include "RProgressScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProgressScale, ARangeTooWideForTheControlIsShownScaled) {
    struct Step {
        SInt32 value;
        SInt16 shown;
        Boolean done;
    };
    struct Case {
        SInt32 min, max;
        Boolean scaled;
        std::vector<Step> steps;  // SetCurrentValue
    } cases[] = {
        {0, 100000, TRUE, {{50000, 16383, FALSE}, {0, 0, FALSE}, {100000, 32767, TRUE}, {-5, 0, FALSE}, {200000, 32767, FALSE}}},
        {0, 100, FALSE, {{30, 30, FALSE}, {100, 100, TRUE}, {101, 100, TRUE}, {-1, 0, FALSE}}},
        {-32768, -1, FALSE, {{-20000, -20000, FALSE}}},
        {0, 32767, FALSE, {{32767, 32767, TRUE}}},
        {0, 32768, TRUE, {{16384, 16383, FALSE}}},
        // A short span whose ends are past 16 bits, and one that falls.
        {100000, 100010, TRUE, {{100005, 16383, FALSE}, {100010, 32767, TRUE}}},
        {10, 0, TRUE, {{5, 16383, FALSE}, {0, 32767, TRUE}}},
        {-2147483647 - 1, 2147483647, TRUE, {{0, 16383, FALSE}, {2147483647, 32767, TRUE}}},
    };
    for (const Case& c : cases) {
        RProgressScale p;
        p.SetMinMaxValues(c.min, c.max);
        EXPECT_FALSE(p.indeterminate) << c.min << ".." << c.max;
        EXPECT_EQ(p.scaled, c.scaled) << c.min << ".." << c.max;
        EXPECT_EQ(p.controlMin, c.scaled ? 0 : c.min) << c.min << ".." << c.max;
        EXPECT_EQ(p.controlMax, c.scaled ? 32767 : c.max) << c.min << ".." << c.max;
        EXPECT_EQ(p.controlValue, c.scaled ? 0 : c.min) << c.min << ".." << c.max;
        for (const Step& s : c.steps) {
            // A scaled position is the part of the range covered times 32767, cut to a whole
            // number: 50000 of 100000 gives 16383.5, shown as 16383. Past the end the modes
            // differ: 200000 shows 32767 but is not done, while 101 in 0 to 100 becomes 100 and is
            // done.
            p.SetCurrentValue(s.value);
            EXPECT_EQ(p.controlValue, s.shown) << c.min << ".." << c.max << " at " << s.value;
            EXPECT_EQ(p.IsDone(), s.done) << c.min << ".." << c.max << " at " << s.value;
        }
    }
}

TEST(ProgressScale, StepsMoveTheBarAndAnEmptyRangeOnlyIdles) {
    RProgressScale p;
    p.SetMinMaxValues(5, 5);
    EXPECT_TRUE(p.indeterminate);
    EXPECT_FALSE(p.scaled);
    EXPECT_FALSE(p.DeltaCurrentValue(3));
    EXPECT_EQ(p.controlValue, 0);

    p.SetMinMaxValues(0, 100000);
    // Steps add up in the unscaled value, so rounding does not pile up: one step shows 8191, two
    // show 16383 and not 16382.
    EXPECT_TRUE(p.DeltaCurrentValue(25000));
    EXPECT_TRUE(p.DeltaCurrentValue(25000));
    EXPECT_EQ(p.scaledValue, 50000);
    EXPECT_EQ(p.controlValue, 16383);
    EXPECT_TRUE(p.DeltaCurrentValue(50000));
    EXPECT_TRUE(p.IsDone());

    p.SetMinMaxValues(10, 20);
    EXPECT_FALSE(p.scaled);
    EXPECT_EQ(p.scaledValue, 0);  // nothing left of the scaled range
    EXPECT_TRUE(p.DeltaCurrentValue(4));
    EXPECT_EQ(p.controlValue, 14);
    // 14 + 40 is past the end, so the value stops at 20.
    EXPECT_TRUE(p.DeltaCurrentValue(40));
    EXPECT_EQ(p.controlValue, 20);
    EXPECT_TRUE(p.IsDone());
}

}  // namespace
