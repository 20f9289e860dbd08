// The abstract byte stream through which everything is saved, loaded and
// sent.
//
// Plain values are written high byte first whatever the host's order:
// 16- and 32-bit integers as 2 and 4 bytes, a length-prefixed string as its
// length byte and characters, a handle as a 32-bit length (-1 for no handle)
// and its bytes. The Safe operations put one tag byte in front of the plain
// form, so a reader finds out at once when the data is not what it expects:
//
//     0xF3 string   0xF5 16-bit   0xF7 32-bit   0xF9 boolean
//     0xFB handle   0xFD rectangle   0xFE object reference
//
// Tags go out through PutChar and are checked through GetChar, so a
// subclass overriding those sees every tag. Tagged and plain values mix
// freely in one stream.
//
// Errors are thrown, never returned: 2049 when the data ends before a read
// is satisfied, 2051 for a position out of range, 2052 for a wrong tag or a
// stored length that cannot be right. Calls in the wrong mode are
// assertion failures.
//
// Subclasses supply the storage (a buffer, a handle, a file, a socket).
#pragma once

#include "CObject.h"
#include "UPrintf.h"
#include "XGeometry.h"

enum TCLStreamMode : SInt32 {
    ClosedStream = 0,
    ReadStream = 1,
    WriteStream = 2,
    ReadWriteStream = 3
};

enum : SInt16 {
    kStreamErrDataEnded = 2049,
    kStreamErrBadPosition = 2051,
    kStreamErrBadData = 2052
};

enum : UInt8 {
    kStreamTagStr255 = 0xF3,
    kStreamTagShort = 0xF5,
    kStreamTagLong = 0xF7,
    kStreamTagBoolean = 0xF9,
    kStreamTagHandle = 0xFB,
    kStreamTagRect = 0xFD,
    kStreamTagObjectRef = 0xFE
};

class CStream : public CObject {
public:
    virtual void IStream();
    // Only on a closed stream, with a mode above ClosedStream. Subclasses
    // call this first and then prepare their storage.
    virtual void Open(TCLStreamMode mode);
    // Subclasses write out what is pending first and call this last.
    virtual void Close();

    virtual SInt32 Position() = 0;
    virtual SInt32 Size() = 0;
    virtual void MoveTo(SInt32 pos) = 0;
    virtual void Truncate(SInt32 len) = 0;
    virtual void Put(const void* data, SInt32 n) = 0;
    // The bytes of data up to and including the first byte equal to term,
    // which the caller guarantees is there.
    virtual void PutThru(const void* data, char term) = 0;
    virtual void PutChar(char c);
    // Exactly n bytes, or 2049 when the data ends first.
    virtual void Get(void* buf, SInt32 n) = 0;
    // At most max bytes, ending after the first byte equal to term; the
    // number of bytes placed. No NUL is added.
    virtual SInt32 GetThruN(void* buf, char term, SInt32 max) = 0;
    // As GetThruN with both CR and LF ending a line.
    virtual SInt32 GetLine(void* buf, SInt32 max) = 0;
    virtual char GetChar();

    Boolean IsOpen() const { return itsMode != ClosedStream; }
    TCLStreamMode GetMode() const { return itsMode; }
    Boolean AtEnd();

    // Plain forms.
    void PutStr255(const unsigned char* s);
    void PutBoolean(unsigned char b);
    void PutShort(SInt16 v);
    void PutLong(SInt32 v);
    void PutStruct(const void* p, SInt32 n);
    void PutPoint(const Point& pt);
    void PutRect(const Rect& r);
    void PutColor(const RGBColor& c);
    void PutObjectRef(UInt32 kind, SInt32 id);
    // The whole contents of h, without a length.
    void Put(Handle h);
    // The 32-bit length (-1 for NULL) and the bytes.
    void PutHandle(Handle h);

    // Consumes the whole stored string and keeps at most max characters.
    void GetStr255(unsigned char* s, unsigned char max = 255);
    // The byte as stored, 0 to 255.
    unsigned char GetBoolean();
    SInt16 GetShort();
    SInt32 GetLong();
    void GetStruct(void* p, SInt32 n);
    void GetPoint(Point& pt);
    void GetRect(Rect& r);
    void GetColor(RGBColor& c);
    void GetObjectRef(UInt32& kind, SInt32& id);
    // A new handle the caller owns, or NULL when -1 was stored. The stored
    // length is checked against the bytes the stream still holds before
    // anything is allocated; the caller never gets a partly filled handle.
    Handle GetHandle();
    // As GetHandle, into a new pointer block.
    Ptr GetPtr();

    [[noreturn]] void FailStream(SInt16 code);
    // Reads one byte; 2052 when it is not tag (compared as signed bytes).
    // The byte is consumed either way.
    void CheckStreamTag(int tag);

    // Tagged forms.
    void SafePutStr255(const unsigned char* s);
    void SafePutShort(SInt16 v);
    void SafePutLong(SInt32 v);
    void SafePutBoolean(unsigned char b);
    void SafePutHandle(Handle h);
    void SafePutRect(const Rect& r);
    void SafePutObjectRef(UInt32 kind, SInt32 id);
    void SafeGetStr255(unsigned char* s, unsigned char max = 255);
    SInt16 SafeGetShort();
    SInt32 SafeGetLong();
    unsigned char SafeGetBoolean();
    Handle SafeGetHandle();
    void SafeGetRect(Rect& r);
    void SafeGetObjectRef(UInt32& kind, SInt32& id);

    // Formats with the printf engine and writes exactly the text made,
    // without a terminating NUL.
    template <typename... Args>
    void Printf(const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    void VPrintf(const char* format, const UPrintf::ArgList& args);

protected:
    ~CStream() override = default;

    // How many bytes a read may still take: the bound that lengths found in
    // the data are checked against. A stream whose size is not known in
    // advance overrides this with what it can still deliver.
    virtual SInt32 BytesLeft();

    TCLStreamMode itsMode = ClosedStream;

private:
    // Reads a stored block length and checks it: -1 (none) or 0 to what the
    // stream still holds.
    SInt32 GetBlockLength();
    static void printStreamIter(void* data, const char* bytes, SInt32 len);
};
