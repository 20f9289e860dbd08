// What the platform layer needs of the application framework's system
// information: the application's four-character signature. The framework
// sets it at start-up; until then it is "????".
#pragma once

#include "XTypes.h"

class TCLSystem {
public:
    static inline OSType cSignature = FourCC("????");
};
