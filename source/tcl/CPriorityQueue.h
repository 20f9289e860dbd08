// A binary min-heap of objects kept in a list: item 1 has the smallest
// key, and item i is not larger than items 2i and 2i + 1. Keys come from
// the caller's function and compare as signed numbers. Every swap of two
// items is broadcast like any swap of the list (code 4, once per side).
#pragma once

#include "CList.h"

class CPriorityQueue : public CList {
public:
    typedef SInt32 (*KeyFunc)(CObject* obj);

    virtual void IPriorityQueue(KeyFunc keyFunc);
    virtual void Insert(CObject* obj);
    // The first object, NULL when empty.
    virtual CObject* Minimum();
    // Removes and returns the object with the smallest key, NULL when empty.
    virtual CObject* ExtractMin();
    // Restores the order after the caller lowered obj's key.
    virtual void DecreaseKey(CObject* obj);
    virtual void BuildHeap();
    virtual void Heapify(SInt32 i);
    virtual SInt32 Key(SInt32 i);

protected:
    ~CPriorityQueue() override = default;

private:
    void MoveUp(SInt32 i);

    KeyFunc itsKeyFunc = nullptr;
};
