// A bounded first-in, first-out queue of fixed-size elements copied by
// value, safe between two threads: one producer and one consumer.
#pragma once

#include "XPCondVar.h"
#include "XPMutex.h"
#include "XTypes.h"

class XPQueue {
public:
    XPQueue(UInt32 elementSize, UInt32 capacity);
    // Elements still held are dropped.
    ~XPQueue();
    XPQueue(const XPQueue&) = delete;
    XPQueue& operator=(const XPQueue&) = delete;

    // Copies one element in. When the queue is full: false without `wait`,
    // else blocks until there is room.
    Boolean Enqueue(const void* element, bool wait);
    // Copies the oldest element out. When the queue is empty: false
    // without `wait`, else blocks until an element arrives.
    Boolean Dequeue(void* element, bool wait);

protected:
    // One condition serves both waits: with one producer and one consumer
    // only one side can be waiting at a time.
    XPCondVar itsCondVar;
    UInt32 itsElementSize;
    UInt32 itsCapacity;
    char* itsBuffer;  // element 0 is the oldest
    UInt32 itsCount;
    XPMutex itsMutex;
};
