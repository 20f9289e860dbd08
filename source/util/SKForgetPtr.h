// Frees a pointer block when the scope ends, also when an exception leaves
// it.
#pragma once

#include "XMemory.h"

class SKForgetPtr {
public:
    explicit SKForgetPtr(void* p) : itsPtr(p) {}
    ~SKForgetPtr() { XForgetPtr(&itsPtr); }
    SKForgetPtr(const SKForgetPtr&) = delete;
    SKForgetPtr& operator=(const SKForgetPtr&) = delete;

    void* Get() const { return itsPtr; }

private:
    void* itsPtr;
};
