// POSIX condition variables. Every failure is thrown with the call's error
// number.
#include "XPCondVar.h"

#include <cerrno>
#include <ctime>

#include "XPlatform.h"

XPCondVar::XPCondVar() { XThrowIfError(pthread_cond_init(&itsCondVar, nullptr)); }

// A destructor is noexcept by default, so an exception leaving it would end the process; the error
// is logged instead.
XPCondVar::~XPCondVar() {
    try {
        XThrowIfError(pthread_cond_destroy(&itsCondVar));
    } catch (...) {
        XCatchLog();
    }
}

// The caller must already hold the mutex: it is released while waiting and held again on return.
void XPCondVar::Wait(XPMutex* mutex) {
    XAssert(mutex);
    XThrowIfError(pthread_cond_wait(&itsCondVar, &mutex->itsMutex));
}

Boolean XPCondVar::TimedWait(XPMutex* mutex, UInt32 deadline) {
    XAssert(mutex);
    struct timespec until;
    until.tv_sec = static_cast<time_t>(deadline);
    until.tv_nsec = 0;
    int err = pthread_cond_timedwait(&itsCondVar, &mutex->itsMutex, &until);
    // A timeout is an ordinary answer, so it must be picked out before XThrowIfError sees it.
    if (err == ETIMEDOUT) return TRUE;
    XThrowIfError(err);
    return FALSE;
}

void XPCondVar::Signal() { XThrowIfError(pthread_cond_signal(&itsCondVar)); }

void XPCondVar::Broadcast() { XThrowIfError(pthread_cond_broadcast(&itsCondVar)); }
