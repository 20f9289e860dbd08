// Growable byte strings.
#include "XString.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "SKHandleLock.h"
#include "XMemory.h"
#include "XPlatform.h"

// Reports name the string's home in the platform layer.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/xplatform/XString"

// For constructors only: an object that already had storage would lose the block. Callers keep
// capacity within kMaxCapacity, so it fits the 16-bit field.
void XString::Allocate(UInt32 capacity) {
    itsData = static_cast<char*>(malloc(capacity));
    XThrowIfNULL(itsData);
    itsCapacity = UInt16(capacity);
    itsLength = 0;
    itsData[0] = '\0';
}

XString::XString(SInt32 capacity) : itsData(nullptr), itsLength(0), itsCapacity(0) {
    XAssert(capacity <= kMaxCapacity);
    XAssert(capacity > 0);
    Allocate(UInt32(capacity));
}

// The copy gets exactly length + 1 bytes, whatever spare room the source had. Copying by length
// keeps NUL bytes inside the text.
XString::XString(const XString& other) : itsData(nullptr), itsLength(0), itsCapacity(0) {
    Allocate(UInt32(other.itsLength) + 1);
    memcpy(itsData, other.itsData, size_t(other.itsLength) + 1);
    itsLength = other.itsLength;
}

XString::XString(const char* cstr) : itsData(nullptr), itsLength(0), itsCapacity(0) {
    XAssert(cstr);
    size_t len = strlen(cstr);
    if (len >= kMaxCapacity) XThrow(kErrParam);
    Allocate(UInt32(len) + 1);
    memcpy(itsData, cstr, len + 1);
    itsLength = UInt16(len);
}

XString::XString(const unsigned char* str) : itsData(nullptr), itsLength(0), itsCapacity(0) {
    XAssert(str);
    Allocate(UInt32(str[0]) + 1);
    memcpy(itsData, str + 1, str[0]);
    itsLength = str[0];
    itsData[itsLength] = '\0';
}

// Never throws: the storage exists for the whole life of the object.
XString::~XString() { free(itsData); }

XString& XString::operator=(const XString& other) {
    if (this != &other) SetData(other.itsData, other.itsLength);
    return *this;
}

void XString::SetLength(UInt32 len) {
    XAssert(len < kMaxCapacity);
    // Growing goes through the doubling, while a shorter length may give storage back. Bytes
    // gained by growing are not set, so the caller must fill them.
    if (itsCapacity < len + 1)
        IncreaseCapacity(len + 1);
    else
        SetCapacity(len + 1);
    itsLength = UInt16(len);
    itsData[itsLength] = '\0';
}

// Unlike SetLength, this keeps the storage as it is and never reallocates.
void XString::Truncate(UInt32 len) {
    XAssert(len < itsCapacity);
    XAssert(len <= itsLength);
    itsLength = UInt16(len);
    itsData[itsLength] = '\0';
}

void XString::SetCapacity(UInt32 capacity) {
    XAssert(capacity <= kMaxCapacity);
    XAssert(itsData);
    // Storage of 0 bytes could not hold the terminator.
    XAssert(capacity > 0);
    // Shrinks only to half or less: from 100, a request for 60 changes nothing and one for 50
    // reallocates. A text of 80 bytes thus survives the first whole and is cut to 49 by the
    // second.
    if (capacity > itsCapacity || capacity * 2 <= itsCapacity) {
        char* moved = static_cast<char*>(realloc(itsData, capacity));
        XThrowIfNULL(moved);
        itsData = moved;
        itsCapacity = UInt16(capacity);
        if (itsLength >= capacity) {
            itsLength = UInt16(capacity - 1);
            itsData[itsLength] = '\0';
        }
    }
}

void XString::IncreaseCapacity(UInt32 newLen) {
    XAssert(newLen <= kMaxCapacity);
    // Held in 32 bits so that doubling can pass the limit before it is clamped: from 40000, a need
    // of 50000 gives 80000, then 65535. The loop relies on a capacity above 0.
    UInt32 capacity = itsCapacity;
    while (capacity < newLen) capacity *= 2;
    if (capacity > kMaxCapacity) capacity = kMaxCapacity;
    SetCapacity(capacity);
}

void XString::SetData(const void* data, UInt32 len) {
    XAssert(itsData);
    XAssert(data);
    XAssert(len < kMaxCapacity);
    // No terminator yet: the source may be this string's own text.
    itsLength = 0;
    Append(data, len);
}

void XString::SetData(Handle hndl) {
    XAssert(hndl);
    SKHandleLock lock(hndl);
    SetData(*hndl, UInt32(XGetHandleSize(hndl)));
}

void XString::Append(const void* data, UInt32 len) {
    XAssert(data);
    XAssertText(UInt64(itsLength) + len < kMaxCapacity, "itsLength + len < kMaxCapacity");
    const char* src = static_cast<const char*>(data);
    // A source inside the storage moves with it when the storage grows.
    std::less<const char*> before;
    // std::less also orders pointers into unrelated blocks, which the built-in < does not promise.
    // The offset is taken before growing, since realloc may free the old block; memmove allows for
    // source and destination overlapping.
    bool inside = !before(src, itsData) && before(src, itsData + itsCapacity);
    size_t offset = inside ? size_t(src - itsData) : 0;
    if (itsLength + len + 1 > itsCapacity) IncreaseCapacity(itsLength + len + 1);
    if (inside) src = itsData + offset;
    memmove(itsData + itsLength, src, len);
    itsLength = UInt16(itsLength + len);
    itsData[itsLength] = '\0';
}

void XString::Append(Handle hndl) {
    XAssert(hndl);
    SKHandleLock lock(hndl);
    Append(*hndl, UInt32(XGetHandleSize(hndl)));
}

void XString::AppendFormatted(void* data, const char* bytes, SInt32 len) {
    XString* s = static_cast<XString*>(data);
    // The 1 is kept for the NUL. At length 65530 the room is 4, so a 10-byte piece adds 4 bytes
    // and later ones nothing, and Append's length assertion holds.
    UInt32 room = kMaxCapacity - 1 - s->itsLength;
    UInt32 n = UInt32(len) < room ? UInt32(len) : room;
    if (n > 0) s->Append(bytes, n);
}

void XString::VPrintf(const char* format, const UPrintf::ArgList& args) {
    itsLength = 0;
    itsData[0] = '\0';
    VConcatf(format, args);
}

void XString::VConcatf(const char* format, const UPrintf::ArgList& args) {
    UPrintf::VFormat(AppendFormatted, this, format, args);
}

void XString::PushChar(char c) {
    // Room for the character and the NUL. At 65534 bytes the request is 65536, which fails
    // IncreaseCapacity's assertion instead of being dropped silently like formatted text.
    if (UInt32(itsLength) + 2 > itsCapacity) IncreaseCapacity(UInt32(itsLength) + 2);
    itsData[itsLength++] = c;
    itsData[itsLength] = '\0';
}

char XString::PopChar() {
    XAssert(itsLength > 0);
    char c = itsData[--itsLength];
    itsData[itsLength] = '\0';
    return c;
}

char XString::FirstChar() const {
    XAssert(itsLength > 0);
    return itsData[0];
}

char XString::LastChar() const {
    XAssert(itsLength > 0);
    return itsData[itsLength - 1];
}

void XString::Remove(SInt32 indx, SInt32 len) {
    XAssert(indx >= 0 && indx < itsLength);
    SInt32 pos = indx + len;
    XAssert(itsLength >= pos);
    // A negative count would grow the text past its storage.
    XAssert(len >= 0);
    // The extra byte is the terminator. Removing 2 bytes at 1 from abcdef gives pos 3, moves 4
    // bytes (def and the NUL) and leaves adef.
    memmove(itsData + indx, itsData + pos, size_t(itsLength - pos) + 1);
    itsLength = UInt16(itsLength - len);
}
