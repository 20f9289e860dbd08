// Why a file could not be opened, read or written, in an operator's words,
// for the lines that name a file the program could not use (the
// preferences, a map): the C library's text for a system error (errno),
// words for the platform's own file codes, "error N" for any other code.
// Never empty; no code reaches an assertion.
#pragma once

#include <string>

#include "XTypes.h"

class UFileError {
public:
    static std::string Text(SInt32 code);
};
