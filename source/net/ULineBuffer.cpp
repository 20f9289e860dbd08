/*
 * Allocates the line buffer on first use; after a failure the next call tries again.
 */
#include "ULineBuffer.h"

#include <new>

#include "XPlatform.h"

char* ULineBuffer::cLineBuffer = nullptr;

char* ULineBuffer::GetPtr() {
    if (cLineBuffer == nullptr) {
        cLineBuffer = new (std::nothrow) char[kLineBufferSize];
        XThrowIfNULL(cLineBuffer);
    }
    return cLineBuffer;
}
