// The heap sort's order of equal items against the sort written out in
// Python from its description (tests/tcl/data/heap_sort.py): callers that
// sort records with equal keys see exactly that order.
#include "USort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

struct Record {
    SInt32 key;
    SInt32 tag;
};

SInt32 CompareKeys(const void* a, const void* b) {
    SInt32 x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST(USort, EqualKeysEndInTheOrderOfTheHeapSortWrittenOut) {
    tqtest::TempDir dir;
    struct Case {
        SInt32 count;
        SInt32 keys;  // keys drawn from 0..keys-1: few keys, many ties
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {7, 1}, {16, 3}, {100, 5}, {1000, 10}, {1000, 1000}};
    unsigned seed = 12345;
    for (const Case& c : cases) {
        std::vector<Record> records;
        std::string input;
        for (SInt32 i = 0; i < c.count; ++i) {
            seed = seed * 1103515245u + 12345u;
            Record r{SInt32((seed >> 16) % unsigned(c.keys)), i};
            records.push_back(r);
            input += std::to_string(r.key) + " " + std::to_string(r.tag) + "\n";
        }
        tqtest::WriteFileBytes(dir.File("in"), input);
        std::string expected = tqtest::RunOracle("/usr/bin/python3 " TQ_TEST_DATA_DIR "/heap_sort.py < " + dir.File("in"));
        USort::HeapSort(records.data(), c.count, sizeof(Record), CompareKeys);
        std::string got;
        for (const Record& r : records) got += tqtest::Cat(got.empty() ? "" : " ", std::to_string(r.tag));
        EXPECT_EQ(got + "\n", expected) << c.count << " records, " << c.keys << " keys";
        EXPECT_TRUE(USort::IsSorted(records.data(), c.count, sizeof(Record), CompareKeys));
    }
}

}  // namespace
