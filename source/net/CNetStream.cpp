/*
 * Gives streams their common defaults: the reset reference, release on disposal, draining of input
 * and a short wait.
 */
#include "CNetStream.h"

#include <memory>
#include <new>

#include "XWaitSet.h"

CNetStream* CNetStream::Init() {
    itsStreamRef = -1;
    return this;
}

void CNetStream::Dispose() {
    Release();
    CObject::Dispose();
}

SInt16 CNetStream::Drain() {
    constexpr SInt32 kDrainSize = 2048;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kDrainSize]);
    XThrowIfNULL(buffer.get());
    SInt32 len;
    do {
        // Read replaces len with its count, so the size is set afresh each time.
        len = kDrainSize;
        itsResult = Read(buffer.get(), &len);
    } while (itsResult == 0 && len > 0);
    return itsResult;
}

void CNetStream::AddWaits(XWaitSet& wait, Boolean) { wait.WakeSoon(); }
