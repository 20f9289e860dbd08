// A POSIX mutex with default attributes (not recursive).
#pragma once

#include <pthread.h>

#include "XTypes.h"

class XPMutex {
public:
    XPMutex();
    // Destroy a mutex only when no thread holds or waits for it; an error
    // is logged, never thrown.
    ~XPMutex();
    XPMutex(const XPMutex&) = delete;
    XPMutex& operator=(const XPMutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken, false when it is held (by any thread).
    Boolean TryLock();

private:
    friend class XPCondVar;
    pthread_mutex_t itsMutex;
};
