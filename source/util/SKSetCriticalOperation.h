// Marks a critical operation for the life of the scope. The flag is
// cleared at the end whatever it was before: critical operations do not
// nest.
#pragma once

#include "XApplicationFlags.h"

class SKSetCriticalOperation {
public:
    SKSetCriticalOperation() { XApplicationFlags::SetCriticalOperation(TRUE); }
    ~SKSetCriticalOperation() { XApplicationFlags::SetCriticalOperation(FALSE); }
    SKSetCriticalOperation(const SKSetCriticalOperation&) = delete;
    SKSetCriticalOperation& operator=(const SKSetCriticalOperation&) = delete;
};
