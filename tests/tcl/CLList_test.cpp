/*
 * Covers CLList, a list of objects whose walks stay valid while items are removed, and its
 * iterator LListIter. Live iterators are chained to their list, and removing an item moves those
 * standing on it to the next one. The fixture fills a list with a, b, c and d, which the tests
 * then walk through iterators or callbacks. Remove and disposing the list leave the objects alive,
 * while DisposeItems ends them too.
 */
#include <memory>
#include <string>

#include "CLList.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

namespace {

using tqtest::DisposedNames;
using tqtest::MakeCollab;
using tqtest::TestCollab;

CLList* MakeLList() { return New<CLList>(&CLList::ILList); }

// The names run together in list order, so one string comparison checks both contents and order.
// Null entries are not allowed here.
std::string Names(CLList* list) {
    std::string names;
    for (LListIter it(list); !it.AtEnd(); it.Advance()) names += static_cast<TestCollab*>(it.Item())->itsName;
    return names;
}

class LListTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c", "d"}) itsObjects.push_back(MakeCollab(name));
        a = itsObjects[0], b = itsObjects[1], c = itsObjects[2], d = itsObjects[3];
        list = MakeLList();
        list->Add(a);
        // Append is used once among the Adds: both put the item at the end.
        list->Append(b);
        list->Add(c);
        list->Add(d);
        // The record of disposed names is shared between tests, so it is emptied before each one.
        DisposedNames().clear();
    }
    void TearDown() override {
        // The list goes first, while its items still exist. The objects are then disposed
        // separately because the list does not own them.
        CObject::ForgetCObject(&list);
        for (TestCollab* obj : itsObjects) obj->Dispose();
    }

    std::vector<TestCollab*> itsObjects;
    TestCollab *a, *b, *c, *d;
    CLList* list = nullptr;
};

// Passed to the walk as its data pointer. Visit collects the names, then calls onVisit if set,
// which may change the list during the walk.
struct Walk {
    CLList* list;
    std::string names;
    std::function<void(TestCollab*)> onVisit;
};

void Visit(CObject* obj, void* data) {
    Walk* w = static_cast<Walk*>(data);
    TestCollab* t = static_cast<TestCollab*>(obj);
    w->names += t->itsName;
    if (w->onVisit) w->onVisit(t);
}

TEST_F(LListTest, KeepsItsItemsInOrder) {
    EXPECT_EQ(Names(list), "abcd");
    EXPECT_EQ(list->GetNumItems(), 4);
    EXPECT_EQ(list->FirstItem(), a);
    EXPECT_EQ(list->LastItem(), d);
    list->Prepend(d);
    EXPECT_EQ(Names(list), "dabcd");
    list->Remove(d);  // the first occurrence
    list->Remove(c);
    EXPECT_EQ(Names(list), "abd");
    EXPECT_FALSE(list->Includes(c));
    EXPECT_TRUE(list->Includes(d));
    list->Remove(c);  // absent: nothing
    EXPECT_EQ(list->GetNumItems(), 3);

    CLList* empty = MakeLList();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->FirstItem(), nullptr);
    EXPECT_EQ(empty->LastItem(), nullptr);
    EXPECT_EQ(Names(empty), "");
    CObject::ForgetCObject(&empty);
}

// Every walk survives a removal by its callback, wherever the removed item
// stands.
TEST_F(LListTest, WalksSurviveRemovals) {
    struct Case {
        const char* removeWhenVisiting;
        std::vector<std::string> toRemove;
        const char* visited;
        const char* left;
    };
    const Case cases[] = {
        {"a", {"c"}, "abd", "abd"},       // a later item is not visited
        {"b", {"b"}, "abcd", "acd"},      // the current one: its successor still is
        {"b", {"a"}, "abcd", "bcd"},      // an earlier one
        {"b", {"b", "c"}, "abd", "ad"},   // current and successor
        {"d", {"d"}, "abcd", "abc"},      // the last one
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.removeWhenVisiting) + " " + k.visited);
        // A list of its own for each case, so removals do not carry over to the next one.
        CLList* l = MakeLList();
        for (TestCollab* obj : itsObjects) l->Add(obj);
        Walk walk{l, "", [&](TestCollab* t) {
                      if (t->itsName != k.removeWhenVisiting) return;
                      for (const std::string& name : k.toRemove)
                          for (TestCollab* obj : itsObjects)
                              if (obj->itsName == name) l->Remove(obj);
                  }};
        l->DoForEach1(Visit, &walk);
        EXPECT_EQ(walk.names, k.visited);
        EXPECT_EQ(Names(l), k.left);
        CObject::ForgetCObject(&l);
    }
}

TEST_F(LListTest, DisposingTheListInsideAWalkEndsTheWalk) {
    // The callback gets rid of the fixture's list itself. TearDown forgets it again, which relies
    // on ForgetCObject having cleared the pointer.
    Walk walk{list, "", [this](TestCollab* t) {
                  if (t->itsName == "b") CObject::ForgetCObject(&list);
              }};
    list->DoForEach1(Visit, &walk);
    EXPECT_EQ(walk.names, "ab");
    EXPECT_TRUE(DisposedNames().empty());  // the objects stay
}

TEST_F(LListTest, NestedWalksFollowRemovalsIndependently) {
    std::string outer;
    std::string inner;
    for (LListIter it(list); !it.AtEnd(); it.Advance()) {
        TestCollab* t = static_cast<TestCollab*>(it.Item());
        outer += t->itsName;
        if (t == b) {
            for (LListIter in(list); !in.AtEnd(); in.Advance()) {
                inner += static_cast<TestCollab*>(in.Item())->itsName;
                // The inner walk stands on c, but the outer one is on b and gets moved to c. Its
                // next Advance must not step again, or c would be missing from outer.
                if (in.Item() == c) list->Remove(b);
            }
        }
    }
    EXPECT_EQ(inner, "abcd");
    EXPECT_EQ(outer, "abcd");
    EXPECT_EQ(Names(list), "acd");
}

TEST_F(LListTest, IteratorsLeaveTheChainInAnyOrder) {
    auto first = std::make_unique<LListIter>(list);
    auto second = std::make_unique<LListIter>(list);
    auto third = std::make_unique<LListIter>(list);
    second.reset();  // from the middle of the chain
    // Both iterators left stood on a and move to b at once, without an Advance. The destroyed one
    // must be out of the chain by now, or the removal would touch freed memory.
    list->Remove(a);
    EXPECT_EQ(first->Item(), b);
    EXPECT_EQ(third->Item(), b);
    first.reset();  // from the tail
    list->Remove(b);
    EXPECT_EQ(third->Item(), c);
    third.reset();  // the last one
    list->Remove(c);
    EXPECT_EQ(Names(list), "d");

    EXPECT_ASSERTION(LListIter(nullptr), "theList");
}

TEST_F(LListTest, FindStopsAtTheFirstMatch) {
    auto named = [](CObject* obj, void* data) -> Boolean {
        return static_cast<TestCollab*>(obj)->itsName == static_cast<const char*>(data);
    };
    EXPECT_EQ(list->FindItem1(named, const_cast<char*>("c")), c);
    EXPECT_EQ(list->FindItem1(named, const_cast<char*>("z")), nullptr);
    EXPECT_EQ(list->FindItem([](CObject*) -> Boolean { return TRUE; }), a);
    std::string seen;
    // DoForEach takes a plain function without a data pointer, so the lambda cannot capture seen
    // and reaches it through a static.
    static std::string* sSeen;
    sSeen = &seen;
    list->DoForEach([](CObject* obj) { *sSeen += static_cast<TestCollab*>(obj)->itsName; });
    EXPECT_EQ(seen, "abcd");
}

TEST_F(LListTest, DisposeItemsEndsEveryObjectInOrder) {
    // Unlike CList, this list passes over a null entry when disposing its items.
    list->Add(nullptr);
    // DisposeItems ends these objects, so TearDown must not dispose them again.
    itsObjects.clear();
    std::string visited;
    for (LListIter it(list); !it.AtEnd(); it.Advance()) {
        // Once the items are gone Item() gives null, so a single dash is added and the next
        // Advance finds the end.
        if (it.Item() == a) list->DisposeItems();
        visited += it.Item() ? "x" : "-";
    }
    EXPECT_EQ(visited, "-");  // the walk was moved past every freed node
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(list->IsEmpty());
}

}  // namespace
