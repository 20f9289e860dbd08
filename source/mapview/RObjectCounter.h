// The identities of graph objects that leave the process (map XML, web
// image maps, remote clients): a per-process 32-bit counter, one for each
// kind of object, that never gives 0, the "none" of every reader, and
// never an address. After 0xFFFFFFFF it goes on at 1. Main thread only.
#pragma once

#include "XTypes.h"

class RObjectCounter {
public:
    explicit constexpr RObjectCounter(UInt32 last = 0) : itsLast(last) {}
    UInt32 Next() {
        if (++itsLast == 0) ++itsLast;
        return itsLast;
    }

private:
    UInt32 itsLast;
};
