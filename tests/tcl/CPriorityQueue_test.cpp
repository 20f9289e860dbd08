/*
 * Exercises a min-heap of objects and a first-in, first-out queue, largely by running random steps
 * against standard containers and comparing the results as it goes. The heap gets its keys through
 * the KeyOf callback, so a test can change a key inside a queued object and then have the queue
 * move it. The tests keep their own lists of the objects they make and dispose of them after the
 * queue.
 */
#include <deque>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "CPriorityQueue.h"
#include "CQueue.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

namespace {

class Keyed : public CObject {
public:
    void IKeyed(SInt32 key) { itsKey = key; }
    SInt32 itsKey = 0;

protected:
    ~Keyed() override = default;
};

Keyed* MakeKeyed(SInt32 key) { return New<Keyed>(&Keyed::IKeyed, key); }
SInt32 KeyOf(CObject* obj) { return static_cast<Keyed*>(obj)->itsKey; }

class PriorityQueueTest : public testing::Test {
protected:
    void SetUp() override { itsQueue = New<CPriorityQueue>(&CPriorityQueue::IPriorityQueue, &KeyOf); }
    // Objects stay in itsObjects whether queued or extracted, so each is disposed of once, after
    // the queue that may still point to it.
    void TearDown() override {
        itsQueue->Dispose();
        for (Keyed* obj : itsObjects) obj->Dispose();
    }
    Keyed* Make(SInt32 key) {
        itsObjects.push_back(MakeKeyed(key));
        return itsObjects.back();
    }
    // Positions count from 1 and the parent of i is i / 2, so item 5 is compared with item 2. A
    // failed ASSERT here returns from this helper only, and the calling test goes on.
    void ExpectHeapOrder() {
        SInt32 n = itsQueue->GetNumItems();
        for (SInt32 i = 2; i <= n; ++i) ASSERT_LE(itsQueue->Key(i / 2), itsQueue->Key(i)) << "at " << i;
    }

    CPriorityQueue* itsQueue;
    std::vector<Keyed*> itsObjects;
};

TEST_F(PriorityQueueTest, BehavesLikeStdPriorityQueue) {
    std::mt19937 random(3);
    auto pick = [&random](SInt32 lo, SInt32 hi) { return std::uniform_int_distribution<SInt32>(lo, hi)(random); };
    // The default order would put the largest key on top; std::greater puts the smallest there, to
    // match ExtractMin().
    std::priority_queue<SInt32, std::vector<SInt32>, std::greater<SInt32>> model;
    for (int step = 0; step < 4000; ++step) {
        if (pick(0, 2) != 0) {
            // Negative keys and ties included.
            SInt32 key = pick(-40, 40);
            itsQueue->Insert(Make(key));
            model.push(key);
        } else {
            CObject* min = itsQueue->ExtractMin();
            if (model.empty()) {
                EXPECT_EQ(min, nullptr);
            } else {
                ASSERT_NE(min, nullptr);
                // Keys are compared, not objects, since ties may come out in either order.
                EXPECT_EQ(KeyOf(min), model.top());
                model.pop();
            }
        }
        ASSERT_EQ(itsQueue->GetNumItems(), SInt32(model.size()));
        if (!model.empty()) {
            EXPECT_EQ(KeyOf(itsQueue->Minimum()), model.top());
        }
        ExpectHeapOrder();
    }
}

TEST_F(PriorityQueueTest, DecreaseKeyAndBuildHeap) {
    std::mt19937 random(8);
    std::vector<Keyed*> inQueue;
    for (int i = 0; i < 200; ++i) {
        Keyed* obj = Make(std::uniform_int_distribution<SInt32>(0, 1000)(random));
        // Appended in arbitrary order, ordered afterwards.
        itsQueue->Append(obj);
        inQueue.push_back(obj);
    }
    // Append() may leave the heap order broken, so BuildHeap() has to run before DecreaseKey() and
    // ExtractMin() can rely on it.
    itsQueue->BuildHeap();
    ExpectHeapOrder();
    for (int i = 0; i < 300; ++i) {
        Keyed* obj = inQueue[std::uniform_int_distribution<size_t>(0, inQueue.size() - 1)(random)];
        // The key is lowered in the object first, then DecreaseKey() restores the order. The step
        // may be 0, and the key may go below zero.
        obj->itsKey -= std::uniform_int_distribution<SInt32>(0, 700)(random);
        itsQueue->DecreaseKey(obj);
        ExpectHeapOrder();
    }
    std::vector<SInt32> expected, extracted;
    for (Keyed* obj : inQueue) expected.push_back(obj->itsKey);
    std::sort(expected.begin(), expected.end());
    while (CObject* obj = itsQueue->ExtractMin()) extracted.push_back(KeyOf(obj));
    EXPECT_EQ(extracted, expected);

    // The object was never added, and the queue is empty by now, so there is no valid position for
    // it.
    EXPECT_ASSERTION(itsQueue->DecreaseKey(Make(1)), "i > 0");
}

TEST_F(PriorityQueueTest, ExtractsInKeyOrderAndBroadcastsSwaps) {
    Keyed *five = Make(5), *three = Make(3), *eight = Make(8);
    itsQueue->Insert(five);
    // Logging starts after the first insert, so the log holds only what inserting three changes.
    tqtest::ChangeLog log(itsQueue);
    itsQueue->Insert(three);
    // Appended at 2, then swapped with its parent: code 4 for each side.
    std::vector<tqtest::Change> expected = {{itsQueue, 1, 2, 0}, {itsQueue, 4, 2, 0}, {itsQueue, 4, 1, 0}};
    EXPECT_EQ(log.Take(), expected);
    itsQueue->Insert(eight);
    EXPECT_EQ(itsQueue->Minimum(), three);
    EXPECT_EQ(itsQueue->ExtractMin(), three);
    EXPECT_EQ(itsQueue->ExtractMin(), five);
    EXPECT_EQ(itsQueue->ExtractMin(), eight);
    EXPECT_EQ(itsQueue->ExtractMin(), nullptr);
    EXPECT_EQ(itsQueue->Minimum(), nullptr);
}

TEST(QueueTest, FirstInFirstOut) {
    CQueue* queue = New<CQueue>(&CQueue::IQueue);
    std::vector<Keyed*> objects;
    std::deque<CObject*> model;
    std::mt19937 random(4);
    for (int step = 0; step < 500; ++step) {
        if (std::uniform_int_distribution<int>(0, 2)(random) != 0) {
            objects.push_back(MakeKeyed(step));
            queue->Enqueue(objects.back());
            model.push_back(objects.back());
        } else {
            CObject* first = queue->Dequeue();
            // Objects themselves are compared here, since the expected order is that of arrival
            // and does not depend on keys.
            EXPECT_EQ(first, model.empty() ? nullptr : model.front());
            if (!model.empty()) model.pop_front();
        }
        ASSERT_EQ(queue->GetNumItems(), SInt32(model.size()));
    }
    while (!model.empty()) {
        EXPECT_EQ(queue->Dequeue(), model.front());
        model.pop_front();
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);
    queue->Dispose();
    for (Keyed* obj : objects) obj->Dispose();
}

}  // namespace
