#include "XPThread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "XDateTime.h"
#include "XPCondVar.h"
#include "XPMutex.h"

namespace {

using tqtest::CapturingDebug;

void* SetFlag(void* arg) {
    static_cast<std::atomic<int>*>(arg)->store(1);
    return nullptr;
}

TEST(XPThread, CreateJoinAndTheLifecycle) {
    XPThread thread;
    EXPECT_FALSE(thread.Exists());
    thread.Join();  // no thread: returns at once
    EXPECT_ASSERTION(thread.CreateDetached(nullptr, nullptr), "func");
    EXPECT_FALSE(thread.Exists());

    std::atomic<int> ran{0};
    thread.CreateJoinable(SetFlag, &ran);
    EXPECT_TRUE(thread.Exists());
    EXPECT_ASSERTION(thread.CreateJoinable(SetFlag, &ran), "itsThreadID == 0");
    thread.Join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(thread.Exists());
    thread.Join();  // twice is harmless

    std::atomic<int> detachedRan{0};
    thread.CreateDetached(SetFlag, &detachedRan);
    EXPECT_TRUE(thread.Exists());
    thread.Forget();
    EXPECT_FALSE(thread.Exists());
    for (int i = 0; i < 500 && detachedRan.load() == 0; ++i) XPThread::Delay(1);
    EXPECT_EQ(detachedRan.load(), 1);
}

void* WaitForGo(void* arg) {
    auto* go = static_cast<std::atomic<int>*>(arg);
    while (go->load() == 0) XPThread::Delay(1);
    return nullptr;
}

// A bounded join leaves a running thread as it was; once it ends, the
// join takes it, and a handle without a thread is always "ended".
TEST(XPThread, JoinWithinWaitsAtMostItsTicks) {
    XPThread thread;
    EXPECT_TRUE(thread.JoinWithin(0));
    std::atomic<int> go{0};
    thread.CreateJoinable(WaitForGo, &go);
    EXPECT_FALSE(thread.JoinWithin(0));
    EXPECT_FALSE(thread.JoinWithin(3));
    EXPECT_TRUE(thread.Exists());
    go = 1;
    EXPECT_TRUE(thread.JoinWithin(60 * 60));
    EXPECT_FALSE(thread.Exists());
    EXPECT_TRUE(thread.JoinWithin(0));
}

struct ExitProbe {
    std::atomic<bool> destructorRan{false};
    std::atomic<bool> pastExit{false};
};

struct SetOnUnwind {
    std::atomic<bool>* flag;
    ~SetOnUnwind() { flag->store(true); }
};

void* ExitInTheMiddle(void* arg) {
    ExitProbe* probe = static_cast<ExitProbe*>(arg);
    SetOnUnwind keeper{&probe->destructorRan};
    XPThread::Exit();
    probe->pastExit = true;  // never reached
    return nullptr;
}

void* Throwing(void*) { XThrow(kErrParam); }

TEST(XPThread, ExitUnwindsThroughTheThreadsCatchAllAndEscapingErrorsAreLogged) {
    // Were the forced unwind of Exit swallowed on the way, the C library
    // would abort the whole process here.
    ExitProbe probe;
    XPThread thread;
    thread.CreateJoinable(ExitInTheMiddle, &probe);
    thread.Join();
    EXPECT_TRUE(probe.destructorRan.load());
    EXPECT_FALSE(probe.pastExit.load());

    CapturingDebug debug;
    thread.CreateJoinable(Throwing, nullptr);
    thread.Join();
    EXPECT_NE(debug.itsText.find("XPlatform_CatchException"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("code=-50, file=source/xplatform/XPThread_BSD"), std::string::npos)
        << debug.itsText;
}

struct SelfJoin {
    XPThread* thread;
    std::atomic<bool> created{false};
    std::atomic<SInt32> code{0};
};

void* JoinSelf(void* arg) {
    SelfJoin* block = static_cast<SelfJoin*>(arg);
    while (!block->created.load()) XPThread::Delay(1);
    try {
        block->thread->Join();
    } catch (const XPlatform_Exception& e) {
        block->code = e.code;
    }
    return nullptr;
}

struct Detaching {
    std::atomic<bool> detached{false};
    std::atomic<bool> release{false};
    // Its last touch of the block: the test's block may go after it.
    std::atomic<bool> done{false};
};

void* DetachMyself(void* arg) {
    Detaching* block = static_cast<Detaching*>(arg);
    XPThread::DetachSelf();
    block->detached = true;
    while (!block->release.load()) XPThread::Delay(1);
    block->done = true;
    return nullptr;
}

TEST(XPThread, JoinErrors) {
    // Joining itself is a real error and is thrown with its number.
    XPThread thread;
    SelfJoin block;
    block.thread = &thread;
    thread.CreateJoinable(JoinSelf, &block);
    block.created = true;
    thread.Join();
    EXPECT_EQ(block.code.load(), EDEADLK);

    // A thread that detached itself can no longer be joined: that counts
    // as ended.
    Detaching detaching;
    thread.CreateJoinable(DetachMyself, &detaching);
    while (!detaching.detached.load()) XPThread::Delay(1);
    thread.Join();
    EXPECT_FALSE(thread.Exists());
    // A detached thread cannot be joined: the block stays until it is done
    // with it (later tests of the same process reuse the stack).
    detaching.release = true;
    while (!detaching.done.load()) XPThread::Delay(1);
}

// Holds the mutex until released, or for a minute at most: a TryLock that
// waited for the lock would be let go then, and the test would know.
struct Holder {
    XPMutex* mutex;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<bool> gaveUp{false};
};

void* HoldLock(void* arg) {
    Holder* h = static_cast<Holder*>(arg);
    h->mutex->Lock();
    h->holding = true;
    for (int i = 0; i < 3600 && !h->release.load(); ++i) XPThread::Delay(1);
    h->gaveUp = !h->release.load();
    h->mutex->Unlock();
    return nullptr;
}

TEST(XPMutex, TryLockOnAMutexHeldElsewhereFailsWithoutBlocking) {
    XPMutex mutex;
    Holder holder{&mutex};
    XPThread thread;
    thread.CreateJoinable(HoldLock, &holder);
    while (!holder.holding.load()) XPThread::Delay(1);
    EXPECT_FALSE(mutex.TryLock());
    EXPECT_FALSE(holder.gaveUp.load()) << "TryLock waited for the holder";
    holder.release = true;
    thread.Join();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.TryLock());  // not recursive
    mutex.Unlock();
}

struct Signaller {
    XPMutex* mutex;
    XPCondVar* condVar;
    bool* ready;
};

void* SignalLater(void* arg) {
    Signaller* s = static_cast<Signaller*>(arg);
    XPThread::Delay(6);
    s->mutex->Lock();
    *s->ready = true;
    s->condVar->Signal();
    s->mutex->Unlock();
    return nullptr;
}

TEST(XPCondVar, TimedWait) {
    XPMutex mutex;
    XPCondVar condVar;
    EXPECT_ASSERTION(condVar.Wait(nullptr), "mutex");
    EXPECT_ASSERTION(condVar.TimedWait(nullptr, 0), "mutex");

    // A deadline already past times out at once: no wait that a signal
    // would end (the thread signals after a minute, should it get the
    // mutex before the wait is over).
    mutex.Lock();
    std::atomic<bool> waited{false};
    std::thread late([&] {
        for (int i = 0; i < 3600 && !waited; ++i) XPThread::Delay(1);
        mutex.Lock();
        condVar.Signal();
        mutex.Unlock();
    });
    EXPECT_TRUE(condVar.TimedWait(&mutex, XDateTime::GetUnixDateTime() - 1));
    waited = true;
    mutex.Unlock();
    late.join();
    mutex.Lock();

    // Signalled before the deadline: false.
    bool ready = false;
    Signaller signaller{&mutex, &condVar, &ready};
    XPThread thread;
    thread.CreateJoinable(SignalLater, &signaller);
    Boolean timedOut = TRUE;
    while (!ready) timedOut = condVar.TimedWait(&mutex, XDateTime::GetUnixDateTime() + 30);
    mutex.Unlock();
    thread.Join();
    EXPECT_FALSE(timedOut);
}

}  // namespace
