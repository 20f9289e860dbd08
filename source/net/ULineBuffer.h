// One shared scratch buffer of 8192 bytes for a single text line, made on
// first use and never freed. Readers of text files and protocol lines
// borrow it for one line at a time and must not hold it across a call that
// could borrow it too. Main thread only.
#pragma once

#include "XTypes.h"

class ULineBuffer {
public:
    static constexpr SInt32 kLineBufferSize = 8192;
    // The buffer; -108 when it cannot be allocated.
    static char* GetPtr();

private:
    static char* cLineBuffer;
};
