// A POSIX condition variable with default attributes.
#pragma once

#include <pthread.h>

#include "XPMutex.h"
#include "XTypes.h"

class XPCondVar {
public:
    XPCondVar();
    // Destroy only when no thread waits; an error is logged, never thrown.
    ~XPCondVar();
    XPCondVar(const XPCondVar&) = delete;
    XPCondVar& operator=(const XPCondVar&) = delete;

    // The caller holds `mutex`. A wait may end without a signal: callers
    // wait in a loop on their own condition.
    void Wait(XPMutex* mutex);
    // `deadline` is in seconds since 1970 UTC (an XDateTime count). True
    // when the deadline passed, false when woken before it.
    Boolean TimedWait(XPMutex* mutex, UInt32 deadline);
    void Signal();
    void Broadcast();

private:
    pthread_cond_t itsCondVar;
};
