// Sets the application's can-fail flag for the life of the scope and
// restores the saved flag at the end.
#pragma once

#include "XApplicationFlags.h"

class SKSetAllocation {
public:
    explicit SKSetAllocation(Boolean canFail) : itsPrevious(XApplicationFlags::GetCanFail()) {
        XApplicationFlags::RequestMemory(canFail);
    }
    ~SKSetAllocation() { XApplicationFlags::RequestMemory(itsPrevious); }
    SKSetAllocation(const SKSetAllocation&) = delete;
    SKSetAllocation& operator=(const SKSetAllocation&) = delete;

private:
    Boolean itsPrevious;
};
