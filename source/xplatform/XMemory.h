// Memory blocks, handles and byte order.
//
// A pointer block never moves; a handle is the address of a master pointer
// whose bytes move when the handle is resized. Allocators return NULL when
// memory is short and never throw: callers that cannot go on throw -108.
#pragma once

#include "XTypes.h"

// Lock state returned by XLockHandle; the top bit means locked.
typedef SInt8 XHandleState;
constexpr SInt8 kHandleLockedMask = SInt8(0x80);

Ptr XNewPtr(SInt32 size);
Ptr XNewPtrClear(SInt32 size);
void XDisposePtr(void* p);
SInt32 XGetPtrSize(const void* p);
Ptr XResizePtr(void* p, SInt32 size);
Ptr XNewPtr(const void* data, SInt32 size);
Ptr XNewPtr(Handle dataH);
template <typename T>
inline void XForgetPtr(T** p) {
    T* old = *p;
    *p = nullptr;
    if (old) XDisposePtr(old);
}

// Master-pointer slots behind the handles (exposed for tests). Both take
// constant time; DeleteMasterPtr refuses (FALSE) an address that is no
// slot and a slot already given back.
char** NewMasterPtr();
Boolean DeleteMasterPtr(char** slot);

Handle XNewHandle(SInt32 size);
Handle XNewHandleTempMem(SInt32 size);
Handle XNewHandle(const void* data, SInt32 size);
Handle XNewHandle(Handle dataH);
Boolean XDisposeHandle(Handle h);
void XForgetHandle(Handle* h);
SInt32 XGetHandleSize(Handle h);
SInt32 XResizeHandle(Handle h, SInt32 size);
XHandleState XLockHandle(Handle h);
void XRestoreHandle(Handle h, XHandleState state);

SInt32 XGetHandleContents(Handle h, void* dst, SInt32 count);
SInt32 XSetHandleContents(Handle h, const void* src, SInt32 count);
SInt32 XCopyHandle(Handle src, Handle dst);
SInt32 XAppendHandle(Handle h, const void* data, SInt32 count);
SInt32 XAppendHandle(Handle h, Handle dataH);
SInt32 XPrependHandle(Handle h, const void* data, SInt32 count);
SInt32 XPrependHandle(Handle h, Handle dataH);
Boolean XEqualHandle(Handle a, Handle b);

// Note the argument orders: source before destination, count before value.
void XMemMove(const void* src, void* dst, SInt32 count);
void XMemCopy(const void* src, void* dst, SInt32 count);
Boolean XMemEquals(const void* a, const void* b, SInt32 count);
void XMemSet(void* dst, SInt32 count, UInt8 byte);
SInt32 XStackSpace();
SInt32 XFreeMemory();

UInt16 XEndianSwap16(UInt16 v);
UInt32 XEndianSwap32(UInt32 v);
UInt64 XEndianSwap64(UInt64 v);
void XEndianSwapPtr16(void* p);
void XEndianSwapPtr32(void* p);
void XEndianSwapPtr64(void* p);
