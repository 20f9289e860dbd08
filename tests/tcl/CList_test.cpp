/*
 * Exercises CList, an array of object pointers with positions from 1, together with the changes it
 * broadcasts, which a ChangeLog collects. A long random run compares it with a std::vector, and
 * shorter tests fix single rules of storage, walks and disposal. Ordinary walks lock the list
 * against additions, while the mutable walk allows changes. The list does not own its objects
 * unless asked to dispose them, so a test that does so first takes those objects out of
 * itsObjects, which TearDown disposes.
 */
#include <algorithm>
#include <random>
#include <string>

#include "CList.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/TestCollab.h"

namespace {

using tqtest::Change;
using tqtest::ChangeLog;
using tqtest::DisposedNames;
using tqtest::MakeCollab;
using tqtest::TestCollab;

CList* MakeList() { return New<CList>(&CList::IList); }

// Reads through NthItem, whose positions start at 1.
std::vector<CObject*> Items(CList* list) {
    std::vector<CObject*> items;
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) items.push_back(list->NthItem(i));
    return items;
}

class ListTest : public testing::Test {
protected:
    // Five objects, with x as a spare for inserting. The shared record of disposed names is
    // emptied, so each test sees only its own.
    void SetUp() override {
        for (const char* name : {"a", "b", "c", "d", "x"}) itsObjects.push_back(MakeCollab(name));
        a = itsObjects[0], b = itsObjects[1], c = itsObjects[2], d = itsObjects[3], x = itsObjects[4];
        DisposedNames().clear();
    }
    void TearDown() override {
        for (TestCollab* obj : itsObjects)
            if (obj) obj->Dispose();
    }
    CList* MakeListOf(std::initializer_list<CObject*> objects) {
        CList* list = MakeList();
        for (CObject* obj : objects) list->Add(obj);
        return list;
    }
    // The list disposes these itself.
    void HandOver() { itsObjects.clear(); }

    std::vector<TestCollab*> itsObjects;
    TestCollab *a, *b, *c, *d, *x;
};

// Random list operations against a std::vector, with the broadcasts each
// must make.
TEST_F(ListTest, BehavesLikeTheModel) {
    std::mt19937 random(11);
    auto pick = [&random](SInt32 lo, SInt32 hi) { return std::uniform_int_distribution<SInt32>(lo, hi)(random); };
    CList* list = MakeList();
    std::vector<CObject*> model;
    std::vector<Change> expected;
    // Notes a change that the list must broadcast: reason 1 is an insertion, 2 a removal and 3 a
    // move. Only a move uses the second position.
    auto expect = [&](SInt32 reason, SInt32 first, SInt32 second = 0) { expected.push_back({list, reason, first, second}); };
    // Gives the first occurrence counted from 1, or 0 if absent, as FindIndex does. With repeated
    // objects, the list's operations act on that first one too.
    auto find = [&model](CObject* obj) -> SInt32 {
        auto it = std::find(model.begin(), model.end(), obj);
        return it == model.end() ? 0 : SInt32(it - model.begin()) + 1;
    };
    // to is the position in the finished list, since the item is taken out before it goes back in:
    // moving 1 to 3 turns a b c into b c a. A move to the same place changes nothing and
    // broadcasts nothing.
    auto move = [&](SInt32 from, SInt32 to) {
        if (from == to) return;
        CObject* obj = model[from - 1];
        model.erase(model.begin() + (from - 1));
        model.insert(model.begin() + (to - 1), obj);
        expect(3, from, to);
    };
    ChangeLog log(list);
    for (int step = 0; step < 3000; ++step) {
        CObject* obj = itsObjects[pick(0, 4)];
        CObject* other = itsObjects[pick(0, 4)];
        // Both are taken before the operation, and the cases below count on the old size and
        // position.
        SInt32 n = SInt32(model.size()), k = find(obj);
        switch (pick(0, 10)) {
            case 0:
                list->Add(obj);
                model.push_back(obj);
                expect(1, n + 1);
                break;
            case 1:
                list->Prepend(obj);
                model.insert(model.begin(), obj);
                expect(1, 1);
                break;
            case 2: {
                // Reaches up to two past the first free position. The list puts such an item at
                // the end: with 3 items, index 6 becomes 4.
                SInt32 index = pick(1, n + 3);
                list->InsertAt(obj, index);
                index = std::min(index, n + 1);
                model.insert(model.begin() + (index - 1), obj);
                expect(1, index);
                break;
            }
            case 3: {
                SInt32 after = find(other);
                // An absent other counts as if it were the first item, so obj goes second. In an
                // empty list the limit n + 1 makes that position 1.
                SInt32 index = std::min(after != 0 ? after + 1 : 2, n + 1);
                list->InsertAfter(obj, other);
                model.insert(model.begin() + (index - 1), obj);
                expect(1, index);
                break;
            }
            // Removal gets two of the eleven cases against four for inserting, so the list tends
            // to grow and soon holds repeats.
            case 4:
            case 5:
                list->Remove(obj);
                if (k != 0) {
                    model.erase(model.begin() + (k - 1));
                    expect(2, k);
                }
                break;
            case 6:
                list->BringFront(obj);
                if (k > 1) move(k, 1);
                break;
            case 7:
                list->SendBack(obj);
                // An item already last gives k equal to n, for which move expects no broadcast.
                if (k != 0) move(k, n);
                break;
            case 8:
                list->MoveUp(obj);
                if (k > 1) move(k, k - 1);
                break;
            case 9:
                list->MoveDown(obj);
                if (k != 0 && k < n) move(k, k + 1);
                break;
            case 10:
                if (k != 0) {
                    SInt32 index = pick(1, n);
                    list->MoveToIndex(obj, index);
                    move(k, index);
                } else {
                    // Moving an absent object does nothing, even in an empty list where position 1
                    // does not exist.
                    list->MoveToIndex(obj, 1);
                }
                break;
        }
        ASSERT_EQ(Items(list), model) << "step " << step;
        // Take also empties the log, so each step is compared with its own broadcasts alone.
        ASSERT_EQ(log.Take(), expected) << "step " << step;
        expected.clear();
        // The operation may have changed the size, so it is read again before the ends are probed.
        n = SInt32(model.size());
        EXPECT_EQ(list->NthItem(0), nullptr);
        EXPECT_EQ(list->NthItem(n + 1), nullptr);
        EXPECT_EQ(list->FirstItem(), n ? model.front() : nullptr);
        EXPECT_EQ(list->LastItem(), n ? model.back() : nullptr);
        for (TestCollab* probe : itsObjects) {
            SInt32 where = find(probe);
            EXPECT_EQ(list->FindIndex(probe), where);
            // Offset counts from 0, so an absent object gives -1.
            EXPECT_EQ(list->Offset(probe), where - 1);
            EXPECT_EQ(bool(list->Includes(probe)), where != 0);
        }
    }
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, ItemsArePointerSized) {
    CList* list = MakeListOf({a, b, c});
    // Room comes in groups of four pointers, so three items already take four places.
    EXPECT_EQ(XGetHandleSize(list->GetItemsHandle()), SInt32(4 * sizeof(void*)));
    // The offset is in bytes from the start: item 3 follows two pointers, which is 16 bytes where
    // a pointer has 8.
    EXPECT_EQ(list->ItemOffset(3), SInt32(2 * sizeof(void*)));
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, InsertAfterAnAbsentItemGoesSecond) {
    CList* list = MakeListOf({a, b, c});
    list->InsertAfter(x, d);
    EXPECT_EQ(Items(list), (std::vector<CObject*>{a, x, b, c}));
    CList* empty = MakeList();
    empty->InsertAfter(x, d);
    EXPECT_EQ(Items(empty), std::vector<CObject*>{x});
    CObject::ForgetCObject(&list);
    CObject::ForgetCObject(&empty);
}

TEST_F(ListTest, WalksVisitInOrderWithTheListLocked) {
    CList* list = MakeListOf({a, b, c});
    struct Walk {
        CList* list;
        std::string names;
    } walk{list, ""};
    auto note = [](CObject* obj, void* data) {
        Walk* w = static_cast<Walk*>(data);
        w->names += static_cast<TestCollab*>(obj)->itsName;
        // Checked from inside the callback, since the lock is gone again once the walk returns.
        EXPECT_TRUE(w->list->IsLocked());
    };
    list->DoForEach1(note, &walk);
    EXPECT_EQ(walk.names, "abc");
    EXPECT_FALSE(list->IsLocked());

    auto isB = [](CObject* obj) -> Boolean { return static_cast<TestCollab*>(obj)->itsName == "b"; };
    auto notA1 = [](CObject* obj, void*) -> Boolean { return static_cast<TestCollab*>(obj)->itsName != "a"; };
    EXPECT_EQ(list->FindItem(isB), b);
    EXPECT_EQ(list->FirstSuccess(isB), b);
    // b and c both pass this test, so the first success is b and the last is c.
    EXPECT_EQ(list->FindItem1(notA1, nullptr), b);
    EXPECT_EQ(list->FirstSuccess1(notA1, nullptr), b);
    EXPECT_EQ(list->LastSuccess1(notA1, nullptr), c);
    EXPECT_EQ(list->LastSuccess([](CObject*) -> Boolean { return FALSE; }), nullptr);
    EXPECT_FALSE(list->IsLocked());

    // Adding inside the walk is refused; replacing is not.
    EXPECT_ASSERTION(list->DoForEach1([](CObject* obj, void* data) { static_cast<CList*>(data)->Add(obj); }, list),
                     "lockChanges == FALSE");
    // The failed assertion left the walk halfway, and the lock must be released on that path too,
    // or the list would refuse every later addition.
    EXPECT_FALSE(list->IsLocked());
    list->DoForEach1(
        [](CObject*, void* data) {
            CList* l = static_cast<CList*>(data);
            CObject* last = l->LastItem();
            // SetArrayItem takes the address of the item, here a pointer to the object. Each of
            // the three visits stores c in place 1, so the result is c b c.
            l->SetArrayItem(&last, 1);
        },
        list);
    EXPECT_EQ(Items(list), (std::vector<CObject*>{c, b, c}));
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, MutableWalkSkipsTheItemMovingIntoARemovedPlace) {
    CList* list = MakeListOf({a, b, c, d});
    struct Walk {
        CList* list;
        std::string names;
    } walk{list, ""};
    // The walk goes by position: removing b at 2 brings c down to 2, and the next visit is to 3,
    // which is now d. CLList differs here, as its walk still visits the successor.
    list->DoForEachMutable1(
        [](CObject* obj, void* data) {
            Walk* w = static_cast<Walk*>(data);
            TestCollab* t = static_cast<TestCollab*>(obj);
            w->names += t->itsName;
            if (t->itsName == "b") w->list->Remove(obj);
        },
        &walk);
    EXPECT_EQ(walk.names, "abd");
    EXPECT_EQ(Items(list), (std::vector<CObject*>{a, c, d}));
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, DisposeItemsBroadcastsEachPositionInTurn) {
    CList* list = MakeListOf({a, b, c, d, x});
    // DisposeItems ends all five objects, so the fixture must let go of them first.
    HandOver();
    ChangeLog log(list);
    list->DisposeItems();
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"a", "b", "c", "d", "x"}));
    // The positions are those the items had at the start, 1 to 5, not 1 five times as repeated
    // removal from the front would give.
    EXPECT_EQ(log.Take(), (std::vector<Change>{{list, 2, 1, 0},
                                               {list, 2, 2, 0},
                                               {list, 2, 3, 0},
                                               {list, 2, 4, 0},
                                               {list, 2, 5, 0}}));
    EXPECT_EQ(list->GetNumItems(), 0);
    // Five items cannot fit into four places, so the handle has shrunk back to its smallest size.
    EXPECT_EQ(XGetHandleSize(list->GetItemsHandle()), SInt32(4 * sizeof(void*)));
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, DisposeItemsOfANullEntryFails) {
    CList* list = MakeListOf({nullptr});
    EXPECT_ASSERTION(list->DisposeItems(), "itemToPurge");
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, DisposeItemsExceptKeepsOnlyThatOne) {
    CList* list = MakeListOf({a, b, c});
    // Set before the call because a and c are about to be disposed.
    itsObjects = {b, d, x};
    ChangeLog log(list);
    list->DisposeItemsExcept(b);
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Items(list), std::vector<CObject*>{b});
    // Positions again refer to the list before the call: c is reported at 3, although only b is
    // left ahead of it.
    EXPECT_EQ(log.Take(), (std::vector<Change>{{list, 2, 1, 0}, {list, 2, 3, 0}}));

    list->Add(d);
    list->Add(b);
    // The list is now b, d, b. The item to keep may occur once only, and the second b fails the
    // assertion after d has already been disposed.
    EXPECT_ASSERTION(list->DisposeItemsExcept(b), "!found");
    EXPECT_EQ(DisposedNames().back(), "d");
    // Takes out d, which is gone in spite of the failure, so TearDown leaves it alone.
    itsObjects = {b, x};
    CObject::ForgetCObject(&list);
}

TEST_F(ListTest, DisposeAllEndsTheObjectsAndTheList) {
    CList* list = MakeListOf({a, b});
    itsObjects = {c, d, x};
    // The list disposes itself as well, so the pointer must not be used or forgotten afterwards.
    list->DisposeAll();
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
