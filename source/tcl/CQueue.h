// A first-in, first-out list of objects.
#pragma once

#include "CList.h"

class CQueue : public CList {
public:
    virtual void IQueue();
    virtual void Enqueue(CObject* obj);
    // Removes and returns the first object, NULL when empty.
    virtual CObject* Dequeue();

protected:
    ~CQueue() override = default;
};
