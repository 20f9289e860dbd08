// The text a table draws its cells in: the framework's, at another size.
#pragma once

#include "XTypes.h"

class CEnvironment;

class UTableText {
public:
    // A text environment takes the size; any other environment is left.
    static void SetTextSize(CEnvironment* environment, SInt16 size);
};
