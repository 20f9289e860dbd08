// A thin handle on one POSIX thread.
//
// Threads are never cancelled from outside: a worker that must stop is told
// so through a flag its owner sets under the mutex of their shared block,
// or through a stop message on its queue, and is then joined.
#pragma once

#include <pthread.h>

#include "XTypes.h"

typedef void* (*XPThreadFunc)(void* arg);

class XPThread {
public:
    XPThread() : itsThreadID(0) {}

    // A thread was created and not yet joined or forgotten.
    Boolean Exists() const { return itsThreadID != 0; }

    // Start func(arg) on a new thread. An exception that escapes func is
    // logged and ends the thread with a null result.
    void CreateJoinable(XPThreadFunc func, void* arg);
    void CreateDetached(XPThreadFunc func, void* arg);

    void Detach();
    // Waits for the thread to end; does nothing without a thread. A thread
    // the system no longer knows counts as ended.
    void Join();
    // As Join, waiting at most `ticks` (0: only looks). True when the thread
    // has ended (or there is none); false leaves it as it was.
    Boolean JoinWithin(UInt32 ticks);
    void Forget() { itsThreadID = 0; }

    static void DetachSelf();
    // Ends the calling thread with a null result. It unwinds the thread's
    // stack: a catch-all on the way must rethrow abi::__forced_unwind.
    [[noreturn]] static void Exit();
    static void Delay(UInt32 ticks);

private:
    void Create(XPThreadFunc func, void* arg, bool detached);

    pthread_t itsThreadID;
};
