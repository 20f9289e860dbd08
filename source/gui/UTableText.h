// The text a table draws its cells in: the framework's, at another size
// (and font).
#pragma once

#include "XTypes.h"

class CEnvironment;

class UTableText {
public:
    // A text environment takes the size; any other environment is left.
    static void SetTextSize(CEnvironment* environment, SInt16 size);
    // The same with the font number too.
    static void SetTextFont(CEnvironment* environment, SInt16 font, SInt16 size);
};
