// Locks a handle for the life of the scope and restores its previous lock
// state at the end, so a handle that was already locked stays locked.
#pragma once

#include "XMemory.h"
#include "XPlatform.h"

class SKHandleLock {
public:
    SKHandleLock() = default;
    explicit SKHandleLock(Handle h) { Lock(h); }
    ~SKHandleLock() { Unlock(); }
    SKHandleLock(const SKHandleLock&) = delete;
    SKHandleLock& operator=(const SKHandleLock&) = delete;

    void Lock(Handle h) {
        if (!h) XAssertionFailed("h", "source/xplatform/SKHandleLock", 15);
        Unlock();
        itsHandle = h;
        itsState = XLockHandle(h);
    }
    void Unlock() {
        if (itsHandle) XRestoreHandle(itsHandle, itsState);
        itsHandle = nullptr;
    }

private:
    Handle itsHandle = nullptr;
    XHandleState itsState = 0;
};
