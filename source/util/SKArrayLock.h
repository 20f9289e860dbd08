// Locks an array against insertions and removals for the life of the
// scope and restores its previous lock state at the end, so locks nest.
#pragma once

#include "CArray.h"

class SKArrayLock {
public:
    explicit SKArrayLock(CArray* array) : itsArray(array) {
        if (!array) XAssertionFailed("array", "source/util/SKArrayLock", 17);
        itsPrevious = array->SetLockChanges(TRUE);
    }
    ~SKArrayLock() { itsArray->SetLockChanges(itsPrevious); }
    SKArrayLock(const SKArrayLock&) = delete;
    SKArrayLock& operator=(const SKArrayLock&) = delete;

private:
    CArray* itsArray;
    Boolean itsPrevious = FALSE;
};
