// The bounded queue between the main thread and a worker thread.
#include "XPQueue.h"

#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Holds the queue's mutex for one operation, released on every way out.
class SKQueueLock {
public:
    explicit SKQueueLock(XPMutex& mutex) : itsMutex(mutex) { itsMutex.Lock(); }
    ~SKQueueLock() {
        try {
            itsMutex.Unlock();
        } catch (...) {
            XCatchLog();
        }
    }

private:
    XPMutex& itsMutex;
};

}  // namespace

XPQueue::XPQueue(UInt32 elementSize, UInt32 capacity)
    : itsElementSize(elementSize), itsCapacity(capacity), itsBuffer(nullptr), itsCount(0) {
    UInt64 bytes = UInt64(elementSize) * capacity;
    if (bytes > 0x7FFFFFFF) XThrow(kErrMemFull);
    itsBuffer = XNewPtr(static_cast<SInt32>(bytes));
    XThrowIfNULL(itsBuffer);
}

XPQueue::~XPQueue() { XDisposePtr(itsBuffer); }

Boolean XPQueue::Enqueue(const void* element, bool wait) {
    SKQueueLock lock(itsMutex);
    // A wait can end without a change (a spurious wake-up), so the
    // condition is checked again each time.
    while (itsCount >= itsCapacity) {
        if (!wait) return FALSE;
        itsCondVar.Wait(&itsMutex);
    }
    XMemMove(element, itsBuffer + UInt64(itsCount) * itsElementSize, static_cast<SInt32>(itsElementSize));
    ++itsCount;
    itsCondVar.Signal();
    return TRUE;
}

Boolean XPQueue::Dequeue(void* element, bool wait) {
    SKQueueLock lock(itsMutex);
    while (itsCount == 0) {
        if (!wait) return FALSE;
        itsCondVar.Wait(&itsMutex);
    }
    XMemMove(itsBuffer, element, static_cast<SInt32>(itsElementSize));
    --itsCount;
    if (itsCount > 0)
        XMemMove(itsBuffer + itsElementSize, itsBuffer, static_cast<SInt32>(UInt64(itsCount) * itsElementSize));
    itsCondVar.Signal();
    return TRUE;
}
