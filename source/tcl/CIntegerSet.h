// A sorted array of unsigned 32-bit numbers. Equal values may be added
// more than once; each new one goes before those already present.
#pragma once

#include "CArray.h"

typedef USort::CompareFunc VoidCompareFunc;

class CIntegerSet : public CArray {
public:
    void IIntegerSet();
    void AddInteger(UInt32 n);
    Boolean FindInteger(UInt32 n);

protected:
    ~CIntegerSet() override = default;

private:
    UInt32 GetInteger(SInt32 index) const;
};
