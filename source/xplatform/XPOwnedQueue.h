// A bounded queue that hands objects from one thread to another (one
// producer, one consumer): each object has exactly one owner at a time,
// the sender's unique_ptr, then the queue, then the receiver's unique_ptr.
// A full queue leaves the object with the sender; objects still queued are
// deleted with the queue. Nothing can be lost or freed twice on the way,
// also when the receiver unwinds with an exception.
#pragma once

#include <memory>

#include "XPQueue.h"

template <class T>
class XPOwnedQueue {
public:
    explicit XPOwnedQueue(UInt32 capacity) : itsQueue(sizeof(T*), capacity) {}
    ~XPOwnedQueue() {
        while (Dequeue(false)) {
        }
    }
    XPOwnedQueue(const XPOwnedQueue&) = delete;
    XPOwnedQueue& operator=(const XPOwnedQueue&) = delete;

    // True when queued (item is then empty). When the queue is full: false
    // (item kept) without `wait`, else blocks until there is room.
    Boolean Enqueue(std::unique_ptr<T>& item, bool wait) {
        T* raw = item.get();
        if (raw == nullptr || !itsQueue.Enqueue(&raw, wait)) return FALSE;
        item.release();
        return TRUE;
    }
    // The oldest object; empty when there is none (without `wait`), else
    // blocks until one arrives.
    std::unique_ptr<T> Dequeue(bool wait) {
        T* raw = nullptr;
        if (!itsQueue.Dequeue(&raw, wait)) return nullptr;
        return std::unique_ptr<T>(raw);
    }

private:
    XPQueue itsQueue;
};
