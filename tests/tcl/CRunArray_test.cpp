// The run array against a plain vector of values driven by the same random
// operations, and the edges of its sums.
#include "CRunArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSupport.h"

namespace {

std::vector<SInt32> RunValues(CRunArray* runs) {
    // Items count from 1 but runs count from 0, so the loop starts at run 0 and stops before
    // GetRunCount.
    std::vector<SInt32> values;
    for (SInt32 r = 0; r < runs->GetRunCount(); ++r) {
        CRunArray::Run run = runs->GetRun(r);
        values.insert(values.end(), run.count, run.value);
    }
    return values;
}

// Runs hold at least one value and never match their neighbour.
bool RunsCompact(CRunArray* runs) {
    for (SInt32 r = 0; r < runs->GetRunCount(); ++r) {
        if (runs->GetRun(r).count < 1) return false;
        if (r > 0 && runs->GetRun(r - 1).value == runs->GetRun(r).value) return false;
    }
    return true;
}

TEST(RunArray, RandomEditsKeepTheValuesOfAPlainVectorInCompactRuns) {
    CRunArray* runs = New<CRunArray>(&CRunArray::IRunArray);
    std::vector<SInt32> model;
    // The fixed seed makes a failing step come out the same on the next run.
    std::mt19937 random(94);
    for (int step = 0; step < 3000; ++step) {
        int op = int(random() % 4);
        SInt32 value = SInt32(random() % 3) + 1;  // few values: many merges
        if (op == 0 || model.empty()) {
            // With five items the index lies between 1 and 8: 6 appends, while 7 and 8 lie further
            // out and are expected to append too. The model gets the same result by capping its
            // offset at its size.
            SInt32 item = SInt32(random() % (model.size() + 3)) + 1;
            SInt32 count = SInt32(random() % 4) + 1;
            runs->InsertValue(item, value, count);
            size_t at = std::min<size_t>(size_t(item - 1), model.size());
            model.insert(model.begin() + long(at), size_t(count), value);
        } else if (op == 1) {
            SInt32 index = SInt32(random() % model.size()) + 1;
            runs->SetValue(index, value);
            model[size_t(index - 1)] = value;
        } else if (op == 2) {
            SInt32 index = SInt32(random() % model.size()) + 1;
            runs->DeleteValue(index);
            model.erase(model.begin() + (index - 1));
        } else {
            // The range may start at -1 or 0, end one past the last item, or run backwards. Items
            // outside the array add nothing, and a backwards range sums to 0.
            SInt32 first = SInt32(random() % (model.size() + 2)) - 1, last = SInt32(random() % (model.size() + 2));
            SInt64 sum = 0;
            for (SInt32 i = std::max(first, 1); i <= std::min<SInt32>(last, SInt32(model.size())); ++i)
                sum += model[size_t(i - 1)];
            ASSERT_EQ(runs->SumRange(first, last), sum) << first << ".." << last;
            // Values are at most 3, so the total is at most 3 * size and the targets reach beyond
            // it.
            SInt32 target = SInt32(random() % (3 * model.size() + 2));
            SInt32 expected = -1, position = 0;
            // Here position is the sum of the items before item i. For the values 2 and 3, targets
            // 0 and 1 give item 1, targets 2 to 4 give item 2, the total 5 gives item 2 as well,
            // and 6 gives -1.
            for (size_t i = 0; i < model.size() && expected == -1; ++i) {
                if (target < position + model[i]) expected = SInt32(i + 1);
                position += model[i];
            }
            if (expected == -1 && target == position) expected = SInt32(model.size());
            ASSERT_EQ(runs->FindSum(target), expected) << target;
        }
        ASSERT_EQ(runs->GetNumItems(), SInt32(model.size()));
        // Expanded values hide how they are split into runs, so a missed merge passes here and is
        // caught by RunsCompact.
        ASSERT_EQ(RunValues(runs), model) << "step " << step;
        ASSERT_TRUE(RunsCompact(runs)) << "step " << step;
    }
    runs->DeleteAll();
    EXPECT_EQ(runs->GetNumItems(), 0);
    EXPECT_EQ(runs->GetRunCount(), 0);
    runs->Dispose();
}

TEST(RunArray, ANeighboursValueMergesTheMiddleOfARunSplitsAndSumsFindTheirItems) {
    CRunArray* runs = New<CRunArray>(&CRunArray::IRunArray);
    runs->InsertValue(1, 10, 5);
    runs->InsertValue(6, 20, 1);
    ASSERT_EQ(runs->GetRunCount(), 2);
    runs->SetValue(3, 7);  // 10 10 7 10 10 20
    EXPECT_EQ(runs->GetRunCount(), 4);
    runs->SetValue(6, 10);  // 10 10 7 10 10 10: the last run merges
    EXPECT_EQ(runs->GetRunCount(), 3);
    runs->SetValue(3, 10);  // one run again
    EXPECT_EQ(runs->GetRunCount(), 1);
    EXPECT_EQ(runs->SumRange(1, 6), 60);

    // The total gives the last item; beyond it nothing.
    EXPECT_EQ(runs->FindSum(0), 1);
    EXPECT_EQ(runs->FindSum(9), 1);
    EXPECT_EQ(runs->FindSum(10), 2);
    EXPECT_EQ(runs->FindSum(60), 6);
    EXPECT_EQ(runs->FindSum(61), -1);
    EXPECT_EQ(runs->FindSum(-1), -1);

    SInt32 run, first;
    // Six items are present, so index 7 is the first one outside. FindRun answers it with -1
    // twice, while GetValue asserts.
    runs->FindRun(7, &run, &first);
    EXPECT_EQ(run, -1);
    EXPECT_EQ(first, -1);
    EXPECT_ASSERTION(runs->GetValue(7), "( index > 0)&&( index <= itemCount)");
    EXPECT_ASSERTION(runs->InsertValue(0, 1, 1), "item > 0");
    EXPECT_ASSERTION(runs->InsertValue(1, 1, 0), "count > 0");
    runs->Dispose();
}

}  // namespace
