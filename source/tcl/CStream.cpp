/*
 * Turns typed values into bytes and back on top of the virtual Put and Get that a subclass
 * supplies. Short and long integers are the base: points, rectangles, colours, object references
 * and handle lengths are built from them, and a Safe form is a tag byte followed by the plain
 * form. Plain values carry no type, so a reader must make the matching Get calls in the order of
 * the Puts. Formatted text leaves the same way, through a callback that ends in Put.
 */
#include "CStream.h"

#include "SKHandleLock.h"
#include "XByteOrder.h"
#include "XMemory.h"

void CStream::IStream() { itsMode = ClosedStream; }

void CStream::Open(TCLStreamMode mode) {
    // An open stream must be closed before it is opened again, even in the same mode.
    XAssert((itsMode == ClosedStream) && (mode > ClosedStream));
    itsMode = mode;
}

void CStream::Close() { itsMode = ClosedStream; }

void CStream::PutChar(char c) { Put(&c, 1); }

char CStream::GetChar() {
    char c;
    Get(&c, 1);
    return c;
}

// Asks Position and Size directly, so a subclass that overrides BytesLeft does not change this
// answer.
Boolean CStream::AtEnd() { return Position() == Size(); }

SInt32 CStream::BytesLeft() { return Size() - Position(); }

void CStream::FailStream(SInt16 code) { XThrow(code); }

// ---------------------------------------------------------------------------
// Plain forms

void CStream::PutStr255(const unsigned char* s) { Put(s, SInt32(s[0]) + 1); }

void CStream::PutBoolean(unsigned char b) { PutChar(char(b)); }

void CStream::PutShort(SInt16 v) {
    unsigned char bytes[2];
    // The cast keeps the bit pattern: -2 goes out as FF FE, and GetShort turns it back into -2.
    PutBE16(bytes, UInt16(v));
    Put(bytes, 2);
}

void CStream::PutLong(SInt32 v) {
    unsigned char bytes[4];
    PutBE32(bytes, UInt32(v));
    Put(bytes, 4);
}

void CStream::PutStruct(const void* p, SInt32 n) { Put(p, n); }

void CStream::PutPoint(const Point& pt) {
    PutShort(pt.v);
    PutShort(pt.h);
}

void CStream::PutRect(const Rect& r) {
    PutShort(r.top);
    PutShort(r.left);
    PutShort(r.bottom);
    PutShort(r.right);
}

void CStream::PutColor(const RGBColor& c) {
    PutShort(SInt16(c.red));
    PutShort(SInt16(c.green));
    PutShort(SInt16(c.blue));
}

void CStream::PutObjectRef(UInt32 kind, SInt32 id) {
    PutLong(SInt32(kind));
    PutLong(id);
}

void CStream::Put(Handle h) {
    XAssert(h);
    // Put works from the raw pointer *h, so the block has to stay in place until Put returns.
    SKHandleLock lock(h);
    Put(*h, XGetHandleSize(h));
}

void CStream::PutHandle(Handle h) {
    if (h == nullptr) {
        // Keeps no handle apart from an empty one: -1 is read back as NULL, 0 as a new handle of
        // size 0.
        PutLong(-1);
        return;
    }
    SInt32 len = XGetHandleSize(h);
    PutLong(len);
    if (len != 0) {
        SKHandleLock lock(h);
        Put(*h, len);
    }
}

// The buffer s needs room for max + 1 bytes. With 10 characters stored and max 4, all 11 bytes are
// consumed, so the next read starts at the next value, and s receives length 4 and four
// characters. If a read throws, s is untouched.
void CStream::GetStr255(unsigned char* s, unsigned char max) {
    unsigned char stored[256];
    Get(stored, 1);
    Get(stored + 1, stored[0]);
    unsigned char n = stored[0] < max ? stored[0] : max;
    XMemMove(stored + 1, s + 1, n);
    s[0] = n;
}

unsigned char CStream::GetBoolean() { return static_cast<unsigned char>(GetChar()); }

SInt16 CStream::GetShort() {
    unsigned char bytes[2];
    Get(bytes, 2);
    return SInt16(GetBE16(bytes));
}

SInt32 CStream::GetLong() {
    unsigned char bytes[4];
    Get(bytes, 4);
    return SInt32(GetBE32(bytes));
}

void CStream::GetStruct(void* p, SInt32 n) { Get(p, n); }

void CStream::GetPoint(Point& pt) {
    pt.v = GetShort();
    pt.h = GetShort();
}

void CStream::GetRect(Rect& r) {
    r.top = GetShort();
    r.left = GetShort();
    r.bottom = GetShort();
    r.right = GetShort();
}

void CStream::GetColor(RGBColor& c) {
    c.red = UInt16(GetShort());
    c.green = UInt16(GetShort());
    c.blue = UInt16(GetShort());
}

void CStream::GetObjectRef(UInt32& kind, SInt32& id) {
    kind = UInt32(GetLong());
    id = GetLong();
}

// A length comes from the data, which may be damaged or hostile: it must
// never make us allocate more than the stream can deliver, nor reach the
// memory layer's assertion on negative sizes.
SInt32 CStream::GetBlockLength() {
    SInt32 len = GetLong();
    if (len == -1) return len;
    if (len < -1) FailStream(kStreamErrBadData);
    // The length's own four bytes are already consumed here, so BytesLeft counts just what follows
    // them. With 12 bytes left, a length of 12 passes and 13 throws.
    if (len > BytesLeft()) FailStream(kStreamErrDataEnded);
    return len;
}

Handle CStream::GetHandle() {
    SInt32 len = GetBlockLength();
    if (len == -1) return nullptr;
    Handle h = XNewHandle(len);
    XThrowIfNULL(h);
    try {
        // Declared inside the try block so that the lock is released before the catch clause
        // disposes the handle.
        SKHandleLock lock(h);
        Get(*h, len);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    return h;
}

Ptr CStream::GetPtr() {
    SInt32 len = GetBlockLength();
    if (len == -1) return nullptr;
    Ptr p = XNewPtr(len);
    XThrowIfNULL(p);
    try {
        // No lock as in GetHandle: p is the address of the block itself, not a pointer to it.
        Get(p, len);
    } catch (...) {
        XDisposePtr(p);
        throw;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Tagged forms

void CStream::CheckStreamTag(int tag) {
    // Both sides are narrowed to signed bytes because char may be signed: 0xF3 read back could be
    // -13 and would never equal the int 243.
    if (SInt8(GetChar()) != SInt8(tag)) FailStream(kStreamErrBadData);
}

void CStream::SafePutStr255(const unsigned char* s) {
    PutChar(char(kStreamTagStr255));
    PutStr255(s);
}

void CStream::SafePutShort(SInt16 v) {
    PutChar(char(kStreamTagShort));
    PutShort(v);
}

void CStream::SafePutLong(SInt32 v) {
    PutChar(char(kStreamTagLong));
    PutLong(v);
}

void CStream::SafePutBoolean(unsigned char b) {
    PutChar(char(kStreamTagBoolean));
    PutBoolean(b);
}

void CStream::SafePutHandle(Handle h) {
    // The tag goes out for NULL too, which makes FB FF FF FF FF.
    PutChar(char(kStreamTagHandle));
    PutHandle(h);
}

void CStream::SafePutRect(const Rect& r) {
    PutChar(char(kStreamTagRect));
    PutRect(r);
}

void CStream::SafePutObjectRef(UInt32 kind, SInt32 id) {
    PutChar(char(kStreamTagObjectRef));
    PutObjectRef(kind, id);
}

void CStream::SafeGetStr255(unsigned char* s, unsigned char max) {
    CheckStreamTag(kStreamTagStr255);
    GetStr255(s, max);
}

SInt16 CStream::SafeGetShort() {
    CheckStreamTag(kStreamTagShort);
    return GetShort();
}

SInt32 CStream::SafeGetLong() {
    CheckStreamTag(kStreamTagLong);
    return GetLong();
}

unsigned char CStream::SafeGetBoolean() {
    CheckStreamTag(kStreamTagBoolean);
    return GetBoolean();
}

Handle CStream::SafeGetHandle() {
    CheckStreamTag(kStreamTagHandle);
    return GetHandle();
}

void CStream::SafeGetRect(Rect& r) {
    CheckStreamTag(kStreamTagRect);
    GetRect(r);
}

void CStream::SafeGetObjectRef(UInt32& kind, SInt32& id) {
    CheckStreamTag(kStreamTagObjectRef);
    GetObjectRef(kind, id);
}

// ---------------------------------------------------------------------------
// Formatting

void CStream::printStreamIter(void* data, const char* bytes, SInt32 len) {
    // The data argument is the stream that VPrintf passed as this; a static function has no other
    // way to reach it.
    static_cast<CStream*>(data)->Put(bytes, len);
}

void CStream::VPrintf(const char* format, const UPrintf::ArgList& args) {
    UPrintf::VFormat(&CStream::printStreamIter, this, format, args);
}
