// POSIX threads. Every failure is thrown with the call's error number.
#include "XPThread.h"

#include <cxxabi.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// pthread_create passes one pointer, so this carries both values. It lives on the heap because
// Create may return before the new thread has read it.
struct StartBlock {
    XPThreadFunc func;
    void* arg;
};

// The forced unwind carries no C++ object, so catching it binds a reference
// to null, which the null-pointer sanitizer would stop.
__attribute__((no_sanitize("null"))) void* ThreadMain(void* data) {
    // Copied and freed before func runs, so the block is gone however func ends, also when Exit
    // unwinds the thread.
    StartBlock start = *static_cast<StartBlock*>(data);
    delete static_cast<StartBlock*>(data);
    try {
        return start.func(start.arg);
    } catch (abi::__forced_unwind&) {
        // XPThread::Exit unwinds this way; it must reach the thread's end.
        throw;
    } catch (...) {
        // Anything else escaping the thread would end the whole process.
        XCatchLog();
    }
    return nullptr;
}

}  // namespace

void XPThread::Create(XPThreadFunc func, void* arg, bool detached) {
    pthread_attr_t attr;
    XThrowIfError(pthread_attr_init(&attr));
    int err = detached ? pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) : 0;
    pthread_t thread = 0;
    StartBlock* start = nullptr;
    if (err == 0) {
        start = new (std::nothrow) StartBlock{func, arg};
        // Once pthread_create succeeds the block belongs to ThreadMain; after a failure no thread
        // will free it, so it is deleted below.
        err = start ? pthread_create(&thread, &attr, ThreadMain, start) : kErrMemFull;
    }
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete start;
        XThrow(err);
    }
    itsThreadID = thread;
}

void XPThread::CreateJoinable(XPThreadFunc func, void* arg) {
    XAssert(itsThreadID == 0);
    XAssert(func);
    Create(func, arg, false);
    // Zero is the mark for "no thread", so a real id must differ from it.
    XAssert(itsThreadID != 0);
}

void XPThread::CreateDetached(XPThreadFunc func, void* arg) {
    XAssert(itsThreadID == 0);
    XAssert(func);
    Create(func, arg, true);
    XAssert(itsThreadID != 0);
}

void XPThread::Detach() {
    if (itsThreadID == 0) return;
    XThrowIfError(pthread_detach(itsThreadID));
}

void XPThread::Join() {
    if (itsThreadID == 0) return;
    int err = pthread_join(itsThreadID, nullptr);
    if (err != 0 && err != ESRCH && err != EINVAL) XThrow(err);
    itsThreadID = 0;
}

Boolean XPThread::JoinWithin(UInt32 ticks) {
    if (itsThreadID == 0) return TRUE;
    int err;
    if (ticks == 0) {
        err = pthread_tryjoin_np(itsThreadID, nullptr);
    } else {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // There are 60 ticks to a second. With 90 ticks and tv_nsec at 700,000,000, ns is
        // 1,200,000,000: tv_sec grows by 1 + 1 and tv_nsec becomes 200,000,000, keeping it below
        // one second as the call requires.
        const UInt64 ns = UInt64(deadline.tv_nsec) + UInt64(ticks % 60) * 1000000000ull / 60;
        deadline.tv_sec += time_t(ticks / 60 + ns / 1000000000ull);
        deadline.tv_nsec = long(ns % 1000000000ull);
        err = pthread_clockjoin_np(itsThreadID, nullptr, CLOCK_MONOTONIC, &deadline);
    }
    // Still running: EBUSY comes from the look, ETIMEDOUT from the wait. The id is kept so that
    // the caller can try again.
    if (err == EBUSY || err == ETIMEDOUT) return FALSE;
    if (err != 0 && err != ESRCH && err != EINVAL) XThrow(err);
    itsThreadID = 0;
    return TRUE;
}

void XPThread::DetachSelf() { XThrowIfError(pthread_detach(pthread_self())); }

void XPThread::Exit() { pthread_exit(nullptr); }

void XPThread::Delay(UInt32 ticks) { XDelay(ticks); }
