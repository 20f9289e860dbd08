// POSIX mutexes. Every failure is thrown with the call's error number.
#include "XPMutex.h"

#include <cerrno>

#include "XPlatform.h"

XPMutex::XPMutex() { XThrowIfError(pthread_mutex_init(&itsMutex, nullptr)); }

XPMutex::~XPMutex() {
    try {
        // An exception leaving a destructor would end the process, so the error stops here in the
        // log.
        XThrowIfError(pthread_mutex_destroy(&itsMutex));
    } catch (...) {
        XCatchLog();
    }
}

void XPMutex::Lock() { XThrowIfError(pthread_mutex_lock(&itsMutex)); }

void XPMutex::Unlock() { XThrowIfError(pthread_mutex_unlock(&itsMutex)); }

Boolean XPMutex::TryLock() {
    int err = pthread_mutex_trylock(&itsMutex);
    // EBUSY only means that the lock is taken, so it becomes an answer before XThrowIfError could
    // throw it.
    if (err == EBUSY) return FALSE;
    XThrowIfError(err);
    return TRUE;
}
