/*
 * Checks that a bounded queue returns elements in the order they went in, refuses at once when
 * full or empty if told not to wait, and otherwise blocks until a real change. Elements go in and
 * out by address, and the last argument of Enqueue and Dequeue chooses whether to wait. The
 * threaded tests hand a struct on the test's stack to a thread function and read its plain fields
 * only after Join. The last test covers the variant that takes over unique_ptr objects, counting
 * the live ones.
 */
#include "XPQueue.h"

#include <atomic>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "XPOwnedQueue.h"
#include "XPThread.h"

namespace {

TEST(XPQueue, BoundedWithoutWaiting) {
    // Element size in bytes, then capacity. All 64 places must be usable: a ring that leaves one
    // empty to tell full from empty would fail at i = 63.
    XPQueue queue(4, 64);
    UInt32 value = 0;
    EXPECT_FALSE(queue.Dequeue(&value, false));  // empty: at once
    for (UInt32 i = 0; i < 64; ++i) ASSERT_TRUE(queue.Enqueue(&i, false)) << i;
    UInt32 extra = 999;
    EXPECT_FALSE(queue.Enqueue(&extra, false));
    for (UInt32 i = 0; i < 64; ++i) {
        ASSERT_TRUE(queue.Dequeue(&value, false));
        EXPECT_EQ(value, i);
    }
    EXPECT_FALSE(queue.Dequeue(&value, false));
}

TEST(XPQueue, FirstInFirstOutOverRepeatedFillsOfWideElements) {
    struct Element {
        UInt32 serial;
        char tag[9];
    };
    XPQueue queue(sizeof(Element), 5);
    UInt32 nextIn = 0, nextOut = 0;
    // Fill to various depths and drain to various depths, so the oldest
    // element moves through every position.
    const int fills[] = {5, 3, 2, 5, 1, 4};
    const int drains[] = {2, 3, 4, 1, 5, 5};
    // Elements held after each round: 3, 2, 0, 4, 0, 0. In round 1 the queue starts with 3, so its
    // third fill is refused and the break leaves nextIn at 7; the last round tries 5 drains and
    // gets 4. In all, 19 elements pass through.
    for (size_t round = 0; round < sizeof fills / sizeof fills[0]; ++round) {
        for (int i = 0; i < fills[round]; ++i) {
            Element e{nextIn, {}};
            snprintf(e.tag, sizeof e.tag, "e%u", nextIn);
            if (!queue.Enqueue(&e, false)) break;
            ++nextIn;
        }
        for (int i = 0; i < drains[round]; ++i) {
            Element e{};
            if (!queue.Dequeue(&e, false)) break;
            EXPECT_EQ(e.serial, nextOut);
            EXPECT_EQ(std::string(e.tag), tqtest::Cat("e", std::to_string(nextOut)));
            ++nextOut;
        }
    }
    Element e{};
    while (queue.Dequeue(&e, false)) EXPECT_EQ(e.serial, nextOut++);
    EXPECT_EQ(nextOut, nextIn);
    EXPECT_GT(nextIn, 15u);
}

// ---------------------------------------------------------------------------
// Two threads

const UInt32 kItems = 20000;

struct Consumer {
    XPQueue* queue;
    std::vector<UInt32> received;
};

void* Consume(void* arg) {
    Consumer* c = static_cast<Consumer*>(arg);
    for (UInt32 i = 0; i < kItems; ++i) {
        UInt32 value = 0;
        c->queue->Dequeue(&value, true);
        c->received.push_back(value);
    }
    return nullptr;
}

TEST(XPQueue, ProducerAndConsumerKeepTheOrder) {
    // A small queue, so both sides block often.
    XPQueue queue(4, 3);
    Consumer consumer{&queue, {}};
    XPThread thread;
    thread.CreateJoinable(Consume, &consumer);
    for (UInt32 i = 0; i < kItems; ++i) ASSERT_TRUE(queue.Enqueue(&i, true));
    thread.Join();
    ASSERT_EQ(consumer.received.size(), kItems);
    for (UInt32 i = 0; i < kItems; ++i) ASSERT_EQ(consumer.received[i], i) << "at " << i;
}

// Lets a test wake the queue's waiters without changing the queue, as a
// spurious wake-up does.
class WakeableQueue : public XPQueue {
public:
    using XPQueue::XPQueue;
    void WakeWithoutChange() { itsCondVar.Broadcast(); }
};

struct Waiter {
    WakeableQueue* queue;
    bool dequeue;
    UInt32 value;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<SInt32> error{0};
};

void* WaitOnQueue(void* arg) {
    Waiter* w = static_cast<Waiter*>(arg);
    // Set before the call that blocks, so it shows only that the thread is running; the test adds
    // a delay of its own to let it reach the wait.
    w->started = true;
    try {
        if (w->dequeue)
            w->queue->Dequeue(&w->value, true);
        else
            w->queue->Enqueue(&w->value, true);
    } catch (const XPlatform_Exception& e) {
        // Kept for the test to check after Join. done is still set below, so leaving the wait by
        // an exception also counts as giving up.
        w->error = e.code;
    }
    w->done = true;
    return nullptr;
}

TEST(XPQueue, BlockingSidesSurviveWakeUpsWithoutChange) {
    for (bool dequeue : {true, false}) {
        WakeableQueue queue(4, 1);
        UInt32 filler = 7;
        if (!dequeue) {
            ASSERT_TRUE(queue.Enqueue(&filler, false));  // full: the producer must wait
        }
        Waiter waiter{&queue, dequeue, dequeue ? 0u : 42u};
        XPThread thread;
        thread.CreateJoinable(WaitOnQueue, &waiter);
        while (!waiter.started.load()) XPThread::Delay(1);
        XPThread::Delay(6);  // time to block
        for (int i = 0; i < 5; ++i) {
            queue.WakeWithoutChange();
            XPThread::Delay(1);
        }
        XPThread::Delay(6);
        // EXPECT rather than ASSERT, because returning here would destroy queue and waiter while
        // the thread still uses them.
        EXPECT_FALSE(waiter.done.load()) << (dequeue ? "dequeue" : "enqueue") << " gave up";

        // Now the change it waits for.
        UInt32 value = 0;
        if (dequeue) {
            value = 99;
            ASSERT_TRUE(queue.Enqueue(&value, false));
        } else {
            // Taking out the filler 7 frees the only place, so the blocked Enqueue can store its
            // 42, which is read back after the Join.
            ASSERT_TRUE(queue.Dequeue(&value, false));
            EXPECT_EQ(value, 7u);
        }
        thread.Join();
        EXPECT_TRUE(waiter.done.load());
        EXPECT_EQ(waiter.error.load(), 0);
        if (dequeue) {
            EXPECT_EQ(waiter.value, 99u);
        } else {
            ASSERT_TRUE(queue.Dequeue(&value, false));
            EXPECT_EQ(value, 42u);
        }
    }
}

TEST(XPQueue, AQueueTooLargeToHoldIsRefused) {
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, so a size computed that way would
    // look tiny instead of too large.
    EXPECT_XTHROW(XPQueue(0x10000, 0x10000), kErrMemFull);
}

}  // namespace

// ---------------------------------------------------------------------------
// Owned elements

namespace {

struct Tracked {
    static inline int cLive = 0;
    explicit Tracked(int v) : value(v) { ++cLive; }
    ~Tracked() { --cLive; }
    int value;
};

TEST(XPOwnedQueue, EachObjectHasOneOwnerAndNoneIsLostOrFreedTwice) {
    {
        XPOwnedQueue<Tracked> queue(2);
        for (int i = 1; i <= 2; ++i) {
            auto item = std::make_unique<Tracked>(i);
            ASSERT_TRUE(queue.Enqueue(item, false));
            EXPECT_EQ(item, nullptr) << "the queue owns it now";
        }
        // Full: the sender keeps its object.
        auto extra = std::make_unique<Tracked>(3);
        EXPECT_FALSE(queue.Enqueue(extra, false));
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(extra->value, 3);
        std::unique_ptr<Tracked> empty;
        EXPECT_FALSE(queue.Enqueue(empty, false));
        std::unique_ptr<Tracked> first = queue.Dequeue(false);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->value, 1);
        // Object 1 is in first, 2 is still queued and 3 is in extra.
        EXPECT_EQ(Tracked::cLive, 3);
        // One still queued when the queue goes.
    }
    // Reaches 0 only if the queue's destructor deleted object 2; a leak would leave 1.
    EXPECT_EQ(Tracked::cLive, 0);
}

}  // namespace
