// Values that must differ from one call to the next: identifiers,
// challenges, message tags.
#pragma once

#include "XTypes.h"

class URandom {
public:
    // A random 32-bit value from the kernel's generator, never equal to the
    // value of the previous call. Throws the system's error code when the
    // generator cannot be read.
    static SInt32 NewUniqueSInt32();
};
