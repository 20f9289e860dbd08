/*
 * Checks an array of fixed-size items against a random model, then by small cases with known
 * results. The model test applies the same random step to a CArray and a std::vector, and after
 * each step compares the items, the size of the item block and the broadcasts sent. The other
 * array tests pin down single rules: where an insertion lands, when the block grows or shrinks,
 * what the lock refuses. Where a test records broadcasts, it attaches the log after filling the
 * array, so that the filling does not show up in it. The last test runs the USort routines on
 * plain memory, without an array.
 */
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "CArray.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/TestCollab.h"

namespace {

using tqtest::Change;
using tqtest::ChangeLog;

// Compares instead of subtracting, so values far apart cannot overflow. The same function serves
// the linear search, the binary search, the sort and the sortedness check, which must agree on one
// order.
SInt32 CompareSInt32(const void* a, const void* b) {
    SInt32 x = *static_cast<const SInt32*>(a), y = *static_cast<const SInt32*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

CArray* MakeArray(SInt32 elementSize) { return New<CArray>(&CArray::IArray, elementSize); }

// Item indexes run from 1 up to and including GetNumItems(). GetArrayItem copies the item into v,
// so the array's element size must be that of an SInt32.
std::vector<SInt32> Contents(CArray* array) {
    std::vector<SInt32> items;
    for (SInt32 i = 1; i <= array->GetNumItems(); ++i) {
        SInt32 v;
        array->GetArrayItem(&v, i);
        items.push_back(v);
    }
    return items;
}

// As Contents, for arrays whose elements are one byte: c has room for no more.
std::string Letters(CArray* array) {
    std::string s;
    for (SInt32 i = 1; i <= array->GetNumItems(); ++i) {
        char c;
        array->GetArrayItem(&c, i);
        s += c;
    }
    return s;
}

// The letters go in before a caller can attach a ChangeLog, so a log made afterwards starts with
// no insertions in it.
CArray* MakeLetters(const std::string& s) {
    CArray* array = MakeArray(1);
    for (char c : s) array->InsertAtEnd(&c);
    return array;
}

// The block has room for one element more than its item slots, and that spare one is taken off
// here. With 4-byte elements a block of 16 bytes is 16 / 4 - 1 = 3 slots, and an empty array's 4
// bytes are 0 slots. elementSize must be the size the array was made with.
SInt32 Slots(CArray* array, SInt32 elementSize) {
    return XGetHandleSize(array->GetItemsHandle()) / elementSize - 1;
}

// Random operations on a CArray and on a std::vector model that also
// predicts the block's size and the exact broadcasts.
class ArrayModel {
public:
    // The members are initialised in the order of their declaration, so the array exists before
    // the log is attached to it. Moving itsLog above itsArray would hand the log an uninitialised
    // pointer.
    explicit ArrayModel(unsigned seed) : itsRandom(seed), itsArray(MakeArray(sizeof(SInt32))), itsLog(itsArray) {}
    // The last call on a model: Step and Check both use the array.
    void Dispose() { CObject::ForgetCObject(&itsArray); }

    // Does one weighted random operation on both sides. Insertions take 38 of 100 draws and
    // deletions 22, so the array tends to grow until one of the rare EmptyContents calls. Each
    // branch updates the items, the slot count and the expected broadcasts before Check compares
    // them.
    void Step() {
        SInt32 n = SInt32(itsItems.size());
        int op = Pick(0, 99);
        // An empty array is forced to insert, so the later branches can rely on n >= 1. Pick(1, n)
        // with n == 0 would be an invalid range.
        if (op < 30 || n == 0) {
            // The index may lie up to two places past the append position n + 1, to cover
            // insertion beyond the end.
            SInt32 value = Pick(0, 50), index = Pick(1, n + 3);
            itsArray->InsertAtIndex(&value, index);
            // One block is added when no slot is free: with 3 items in 3 slots and a block size of
            // 3, the insertion leaves 6 slots. n is the count before the insertion.
            if (n >= itsSlots) itsSlots += itsBlockSize;
            // The array puts an item inserted past the end at n + 1, and the broadcast carries
            // that index, not the one asked for.
            index = std::min(index, n + 1);
            itsItems.insert(itsItems.begin() + (index - 1), value);
            Expect(1, index);
        } else if (op < 38) {
            SInt32 value = Pick(0, 50);
            itsArray->InsertAtEnd(&value);
            if (n >= itsSlots) itsSlots += itsBlockSize;
            itsItems.push_back(value);
            Expect(1, n + 1);
        } else if (op < 60) {
            SInt32 index = Pick(1, n);
            itsArray->DeleteItem(index);
            itsItems.erase(itsItems.begin() + (index - 1));
            // A block is given back when more than one block of slots would be free after the
            // deletion. With 6 slots and a block size of 3, going from 4 items to 3 keeps them (3
            // + 3 is not below 6), and going from 3 to 2 leaves 3 slots (3 + 2 < 6). One deletion
            // gives back at most one block, even after the block size was made smaller.
            if (itsBlockSize + n - 1 < itsSlots) itsSlots -= itsBlockSize;
            Expect(2, index);
        } else if (op < 68) {
            SInt32 value = Pick(0, 50), index = Pick(1, n);
            itsArray->SetArrayItem(&value, index);
            itsItems[index - 1] = value;
            Expect(4, index);
        } else if (op < 78) {
            SInt32 from = Pick(1, n), to = Pick(1, n);
            itsArray->MoveItemToIndex(from, to);
            // A move to the item's own place sends no broadcast, so none is expected.
            if (from != to) {
                SInt32 v = itsItems[from - 1];
                itsItems.erase(itsItems.begin() + (from - 1));
                // The target index counts in the finished order, after the item was taken out; no
                // correction is needed when moving towards the end.
                itsItems.insert(itsItems.begin() + (to - 1), v);
                Expect(3, from, to);
            }
        } else if (op < 86) {
            SInt32 i = Pick(1, n), j = Pick(1, n);
            itsArray->Swap(i, j);
            std::swap(itsItems[i - 1], itsItems[j - 1]);
            // Two broadcasts are expected even when i and j are the same item.
            Expect(4, i);
            Expect(4, j);
        } else if (op < 92) {
            SInt32 key = Pick(0, 50);
            // Values from 0 to 50 repeat often, so this also checks that both linear searches give
            // the first match.
            auto found = std::find(itsItems.begin(), itsItems.end(), key);
            SInt32 expected = found == itsItems.end() ? -1 : SInt32(found - itsItems.begin()) + 1;
            EXPECT_EQ(itsArray->Search(&key, CompareSInt32), expected);
            EXPECT_EQ(itsArray->FindElement1(
                          [](void* item, void* data) -> Boolean {
                              return *static_cast<SInt32*>(item) == *static_cast<SInt32*>(data);
                          },
                          &key),
                      expected);
        } else if (op < 96) {
            // Asked before the sort, so that unsorted contents are tested as well. Sorting sends
            // no broadcast: nothing is added to the expected list here.
            EXPECT_EQ(bool(itsArray->IsArraySorted(CompareSInt32)), std::is_sorted(itsItems.begin(), itsItems.end()));
            itsArray->SortArray(CompareSInt32);
            std::sort(itsItems.begin(), itsItems.end());
            EXPECT_TRUE(itsArray->IsArraySorted(CompareSInt32));
            // -1 and 51 lie just outside the range of values, so they must give 1 and n + 1; the
            // random key falls inside, present or not.
            for (SInt32 key : {SInt32(-1), Pick(0, 50), SInt32(51)}) {
                SInt32 expected = SInt32(std::lower_bound(itsItems.begin(), itsItems.end(), key) - itsItems.begin()) + 1;
                EXPECT_EQ(itsArray->BinarySearch(&key, CompareSInt32), expected) << "key " << key;
            }
        } else if (op < 98) {
            // A new block size changes later growth and shrinking but not the slots already there,
            // so itsSlots stays.
            itsBlockSize = SInt16(Pick(1, 5));
            itsArray->SetBlockSize(itsBlockSize);
        } else {
            // Emptying gives back all slots but the spare one, and is silent.
            itsArray->EmptyContents();
            itsItems.clear();
            itsSlots = 0;
        }
        Check();
    }

    // A failed ASSERT leaves this function but not the test, which is why the loop over the steps
    // asks for fatal failures itself. The log and the expected list are both emptied here, so a
    // broadcast is compared with the step that caused it.
    void Check() {
        ASSERT_EQ(itsArray->GetNumItems(), SInt32(itsItems.size()));
        EXPECT_EQ(bool(itsArray->IsEmpty()), itsItems.empty());
        ASSERT_EQ(Contents(itsArray), itsItems);
        ASSERT_EQ(Slots(itsArray, sizeof(SInt32)), itsSlots);
        for (SInt32 i = 1; i <= SInt32(itsItems.size()); ++i) ASSERT_EQ(itsArray->ItemOffset(i), (i - 1) * 4);
        ASSERT_EQ(itsLog.Take(), itsExpected);
        itsExpected.clear();
    }

private:
    // Both ends are included.
    SInt32 Pick(SInt32 lo, SInt32 hi) { return std::uniform_int_distribution<SInt32>(lo, hi)(itsRandom); }
    // The reasons are 1 for an insertion, 2 for a deletion, 3 for a move and 4 for a changed item.
    // Only a move fills the second index, with its target; the others leave it 0.
    void Expect(SInt32 reason, SInt32 first, SInt32 second = 0) {
        itsExpected.push_back({itsArray, reason, first, second});
    }

    std::mt19937 itsRandom;
    CArray* itsArray;
    ChangeLog itsLog;
    std::vector<SInt32> itsItems;
    // Slots for items, without the spare one, to match Slots().
    SInt32 itsSlots = 0;
    // Must equal the block size a new CArray starts with, because the model does not set it on the
    // array at the start.
    SInt16 itsBlockSize = 3;
    std::vector<Change> itsExpected;
};

TEST(CArray, BehavesLikeTheModel) {
    // Fixed seeds make a failure repeatable, and the trace names the seed that failed.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ArrayModel model(seed);
        // Once the two sides differ, the following steps would fail too, so the first fatal
        // failure ends the loop. It also keeps later seeds from taking a step, while their arrays
        // are still made and disposed.
        for (int step = 0; step < 2000 && !testing::Test::HasFatalFailure(); ++step) model.Step();
        model.Dispose();
    }
}

// The 6 bytes are the spare slot of one 6-byte element; slots for items come with the first
// insertion.
TEST(CArray, StartsEmptyWithOneSpareSlot) {
    CArray* array = MakeArray(6);
    EXPECT_EQ(array->GetNumItems(), 0);
    EXPECT_TRUE(array->IsEmpty());
    EXPECT_FALSE(array->IsLocked());
    EXPECT_EQ(XGetHandleSize(array->GetItemsHandle()), 6);
    CObject::ForgetCObject(&array);
}

// Index 10 in an array of 3 becomes 4, and the dependents are told 4.
TEST(CArray, InsertPastTheEndLandsAtTheEnd) {
    CArray* array = MakeLetters("abc");
    ChangeLog log(array);
    char x = 'x';
    array->InsertAtIndex(&x, 10);
    EXPECT_EQ(Letters(array), "abcx");
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 1, 4, 0}}));
    CObject::ForgetCObject(&array);
}

// The fourth item finds 3 slots full and brings the count to 6. The first deletion leaves 3 items
// and exactly one free block, which is kept; the second leaves 2 items and 4 free slots, so one
// block goes. Keeping a free block avoids resizing when insertions and deletions alternate.
TEST(CArray, GrowsAndShrinksByTheBlock) {
    CArray* array = MakeArray(4);
    std::vector<SInt32> slotsSeen;
    for (SInt32 v = 1; v <= 4; ++v) {
        array->InsertAtEnd(&v);
        slotsSeen.push_back(Slots(array, 4));
    }
    EXPECT_EQ(slotsSeen, (std::vector<SInt32>{3, 3, 3, 6}));
    array->DeleteItem(1);
    EXPECT_EQ(Slots(array, 4), 6);
    array->DeleteItem(1);
    EXPECT_EQ(Slots(array, 4), 3);
    EXPECT_EQ(Contents(array), (std::vector<SInt32>{3, 4}));
    CObject::ForgetCObject(&array);
}

// Moving item 2 of "abcde" to 5 takes out the b and puts it back last, giving "acdeb"; moving item
// 5 to 1 then brings it to the front. The third move goes nowhere, so the log holds two entries.
TEST(CArray, MovesAndSwapsThroughTheSpareSlot) {
    CArray* array = MakeLetters("abcde");
    ChangeLog log(array);
    array->MoveItemToIndex(2, 5);
    EXPECT_EQ(Letters(array), "acdeb");
    array->MoveItemToIndex(5, 1);
    EXPECT_EQ(Letters(array), "bacde");
    array->MoveItemToIndex(3, 3);
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 3, 2, 5}, {array, 3, 5, 1}}));

    // Unlike a move to the same place, a swap of an item with itself is broadcast, twice.
    array->Swap(2, 2);
    EXPECT_EQ(Letters(array), "bacde");
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 4, 2, 0}, {array, 4, 2, 0}}));
    array->Swap(1, 5);
    EXPECT_EQ(Letters(array), "eacdb");
    EXPECT_EQ(log.Take(), (std::vector<Change>{{array, 4, 1, 0}, {array, 4, 5, 0}}));
    CObject::ForgetCObject(&array);
}

// The result for no match is -1, not 0, in both linear searches.
TEST(CArray, SearchesReturnMinusOneWhenNothingMatches) {
    CArray* array = MakeLetters("abc");
    char z = 'z';
    EXPECT_EQ(array->Search(&z, [](const void* a, const void* b) -> SInt32 {
        return *static_cast<const char*>(a) - *static_cast<const char*>(b);
    }),
              -1);
    EXPECT_EQ(array->FindElement1([](void*, void*) -> Boolean { return FALSE; }, nullptr), -1);
    CObject::ForgetCObject(&array);
}

// The result is the index of the first item not less than the key. In 1 3 5 5 7 the key 5 gives 3,
// 0 gives 1, and 8 gives 6, one past the last item; a caller must check the index and the item
// before treating it as a match.
TEST(CArray, BinarySearchGivesTheLowerBound) {
    CArray* array = MakeArray(4);
    for (SInt32 v : {1, 3, 5, 5, 7}) array->InsertAtEnd(&v);
    SInt32 five = 5, eight = 8, zero = 0;
    EXPECT_EQ(array->BinarySearch(&five, CompareSInt32), 3);
    EXPECT_EQ(array->BinarySearch(&eight, CompareSInt32), 6);
    EXPECT_EQ(array->BinarySearch(&zero, CompareSInt32), 1);
    CObject::ForgetCObject(&array);
}

// Replacing an item keeps the count and the block as they are, so it is allowed during a walk;
// inserting or deleting could move the items under the walk and is refused.
TEST(CArray, WalkLocksAgainstInsertionButNotReplacement) {
    CArray* array = MakeArray(4);
    for (SInt32 v : {1, 2, 3}) array->InsertAtEnd(&v);
    struct Walk {
        CArray* array;
        std::vector<SInt32> seen;
    } walk{array, {}};
    array->DoForElements1(
        [](void* item, void* data) {
            Walk* w = static_cast<Walk*>(data);
            SInt32 v = *static_cast<SInt32*>(item);
            w->seen.push_back(v);
            EXPECT_TRUE(w->array->IsLocked());
            SInt32 doubled = v * 2;
            // seen already holds the current value, so its size is the 1-based index of the item
            // being visited.
            w->array->SetArrayItem(&doubled, SInt32(w->seen.size()));
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<SInt32>{1, 2, 3}));
    EXPECT_EQ(Contents(array), (std::vector<SInt32>{2, 4, 6}));
    EXPECT_FALSE(array->IsLocked());

    EXPECT_ASSERTION(array->DoForElements1(
                         [](void*, void* data) {
                             SInt32 v = 9;
                             static_cast<CArray*>(data)->InsertAtEnd(&v);
                         },
                         array),
                     "lockChanges == FALSE");
    // The failed assertion leaves the walk early, and the lock must still be given back; otherwise
    // the array would refuse changes from then on.
    EXPECT_FALSE(array->IsLocked());
    EXPECT_ASSERTION(array->DoForElements1([](void*, void* data) { static_cast<CArray*>(data)->DeleteItem(1); },
                                           array),
                     "lockChanges == FALSE");
    EXPECT_EQ(Contents(array), (std::vector<SInt32>{2, 4, 6}));
    CObject::ForgetCObject(&array);
}

TEST(CArray, MisuseFailsWithItsAssertion) {
    CArray* array = MakeLetters("abc");
    char c = 'c';
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // With three items, 0 and 4 are the nearest indexes outside the range. The calls with two
    // indexes have one bad index at a time, so the text shows which of the two was checked.
    const Case cases[] = {
        {[&] { array->InsertAtIndex(&c, 0); }, "index > 0"},
        {[&] { array->DeleteItem(0); }, "( index > 0)&&( index <= numItems)"},
        {[&] { array->DeleteItem(4); }, "( index > 0)&&( index <= numItems)"},
        {[&] { array->GetArrayItem(&c, 4); }, "( index > 0)&&( index <= numItems)"},
        {[&] { array->SetArrayItem(&c, 0); }, "( index > 0)&&( index <= numItems)"},
        {[&] { array->MoveItemToIndex(0, 1); }, "( currentIndex > 0)&&( currentIndex <= numItems)"},
        {[&] { array->MoveItemToIndex(1, 4); }, "( newIndex > 0)&&( newIndex <= numItems)"},
        {[&] { array->Swap(4, 1); }, "( index1 > 0)&&( index1 <= numItems)"},
        {[&] { array->Swap(1, 0); }, "( index2 > 0)&&( index2 <= numItems)"},
        {[&] { array->ItemOffset(4); }, "( itemIndex > 0)&&( itemIndex <= numItems)"},
    };
    for (const Case& k : cases) EXPECT_ASSERTION(k.call(), k.text);

    // Here the lock is set by hand, without a walk. The three refused calls must leave "abc"
    // untouched.
    array->SetLockChanges(TRUE);
    EXPECT_ASSERTION(array->InsertAtEnd(&c), "lockChanges == FALSE");
    EXPECT_ASSERTION(array->DeleteItem(1), "lockChanges == FALSE");
    EXPECT_ASSERTION(array->EmptyContents(), "!lockChanges");
    EXPECT_TRUE(array->SetLockChanges(FALSE));
    EXPECT_EQ(Letters(array), "abc");
    CObject::ForgetCObject(&array);
}

// Seven one-byte items had 9 slots; afterwards the block is 1 byte, the spare slot alone. The
// insertion at the end shows that the array can grow again from there.
TEST(CArray, EmptyContentsDropsEverythingSilently) {
    CArray* array = MakeLetters("abcdefg");
    ChangeLog log(array);
    array->EmptyContents();
    EXPECT_EQ(array->GetNumItems(), 0);
    EXPECT_EQ(XGetHandleSize(array->GetItemsHandle()), 1);
    EXPECT_TRUE(log.Take().empty());
    char x = 'x';
    array->InsertAtEnd(&x);
    EXPECT_EQ(Letters(array), "x");
    CObject::ForgetCObject(&array);
}

// CopyArray() makes a new array, which the caller disposes; CopyArray(source) replaces the
// contents of the array it is called on.
TEST(CArray, CopiesItemsAndSizesButNoDependents) {
    CArray* array = MakeArray(1);
    array->SetBlockSize(5);
    for (char c : std::string("abcd")) array->InsertAtEnd(&c);
    ChangeLog log(array);
    CArray* copy = array->CopyArray();
    EXPECT_EQ(Letters(copy), "abcd");
    EXPECT_EQ(copy->GetDependentCount(), 0);
    EXPECT_EQ(Slots(copy, 1), 5);
    // The block size came along: the copy grows by 5.
    for (char c : std::string("ef")) copy->InsertAtEnd(&c);
    EXPECT_EQ(Slots(copy, 1), 10);
    EXPECT_TRUE(log.Take().empty());

    CArray* other = MakeLetters("xy");
    other->CopyArray(copy);
    EXPECT_EQ(Letters(other), "abcdef");
    EXPECT_EQ(Slots(other, 1), 10);
    // Eleven items no longer fit into 10 slots. Growth to 15 shows that the block size 5 replaced
    // this array's own 3, which would have given 13.
    for (char c : std::string("ghijk")) other->InsertAtEnd(&c);
    EXPECT_EQ(Slots(other, 1), 15);
    CObject::ForgetCObject(&other);
    CObject::ForgetCObject(&copy);
    CObject::ForgetCObject(&array);
}

// Growing by a block size of 0 would add no room, so the array must still make a slot for each new
// item.
TEST(CArray, BlockSizeBelowOneStillGrows) {
    CArray* array = MakeArray(4);
    array->SetBlockSize(0);
    for (SInt32 v = 1; v <= 5; ++v) array->InsertAtEnd(&v);
    EXPECT_EQ(Contents(array), (std::vector<SInt32>{1, 2, 3, 4, 5}));
    CObject::ForgetCObject(&array);
}

// Items of an odd size, exchanged byte by byte.
struct Triple {
    // The comparison looks at the key alone. All members are bytes, so the struct takes 3 bytes
    // without padding.
    UInt8 key;
    UInt8 tag[2];
};

TEST(USort, HeapSortOrdersLikeStdSortAndBinarySearchFindsTheLowerBound) {
    auto compare = [](const void* a, const void* b) -> SInt32 {
        return SInt32(static_cast<const Triple*>(a)->key) - SInt32(static_cast<const Triple*>(b)->key);
    };
    // Twenty possible keys over up to 1000 items give many duplicates. The tag holds the item's
    // original position in two bytes, which makes each item distinct.
    std::mt19937 random(7);
    for (SInt32 count : {0, 1, 2, 3, 10, 101, 1000}) {
        std::vector<Triple> items(count);
        for (SInt32 i = 0; i < count; ++i)
            items[i] = {UInt8(random() % 20), {UInt8(i), UInt8(i >> 8)}};
        std::vector<Triple> sorted = items;
        USort::HeapSort(sorted.data(), count, sizeof(Triple), compare);
        ASSERT_TRUE(USort::IsSorted(sorted.data(), count, sizeof(Triple), compare));
        // The same keys, and every item still whole (tags travel with keys).
        std::vector<int> before, after;
        // Packs a whole item into one number: key 5 at position 300 has the tags 44 and 1 and
        // gives 5 * 65536 + 300 = 327980. Heap sort may reorder items with equal keys, so both
        // lists are sorted before they are compared.
        for (const Triple& t : items) before.push_back(t.key << 16 | t.tag[1] << 8 | t.tag[0]);
        for (const Triple& t : sorted) after.push_back(t.key << 16 | t.tag[1] << 8 | t.tag[0]);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        // Key 20 is above all keys present, so it must give count. USort's result counts from 0,
        // unlike CArray's, hence no + 1 here.
        for (UInt8 k = 0; k <= 20; ++k) {
            Triple key = {k, {0, 0}};
            SInt32 expected = SInt32(std::lower_bound(sorted.begin(), sorted.end(), key,
                                                      [](const Triple& a, const Triple& b) { return a.key < b.key; }) -
                                     sorted.begin());
            EXPECT_EQ(USort::BinarySearch(sorted.data(), count, &key, sizeof(Triple), compare), expected);
        }
        if (count >= 2) {
            std::swap(sorted.front(), sorted.back());
            // Exchanging the ends breaks the order unless both have the same key.
            if (compare(&sorted.front(), &sorted.back()) != 0) {
                EXPECT_FALSE(USort::IsSorted(sorted.data(), count, sizeof(Triple), compare));
            }
        }
    }
}

}  // namespace
