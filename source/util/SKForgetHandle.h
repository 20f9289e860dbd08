// Frees a handle when the scope ends, also when an exception leaves it.
#pragma once

#include "XMemory.h"

class SKForgetHandle {
public:
    explicit SKForgetHandle(Handle h) : itsHandle(h) {}
    ~SKForgetHandle() { XForgetHandle(&itsHandle); }
    SKForgetHandle(const SKForgetHandle&) = delete;
    SKForgetHandle& operator=(const SKForgetHandle&) = delete;

    // Gives the handle up without freeing it, for a caller that keeps it.
    Handle Detach() {
        Handle h = itsHandle;
        itsHandle = nullptr;
        return h;
    }
    Handle Get() const { return itsHandle; }

private:
    Handle itsHandle;
};
