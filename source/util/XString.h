// A growable byte string for texts longer than a length-prefixed string
// holds: event-log lines, debug dumps, full paths, socket output.
//
// The storage doubles as it grows, up to 65535 bytes (so at most 65534
// bytes of text), and the text is always NUL-terminated; it may hold NUL
// bytes of its own, the length bounds it. A plain value class.
#pragma once

#include "UPrintf.h"
#include "XTypes.h"

class XString {
public:
    enum { kMaxCapacity = 65535 };

    explicit XString(SInt32 capacity);
    XString(const XString& other);
    // A C string that does not fit (65535 bytes or more) is refused with
    // kErrParam: such text usually comes from outside.
    XString(const char* cstr);
    XString(const unsigned char* str);
    ~XString();

    XString& operator=(const XString& other);
    void Assign(const XString& other) { *this = other; }

    UInt32 GetLength() const { return itsLength; }
    UInt32 GetCapacity() const { return itsCapacity; }
    // The text, NUL-terminated; valid until the next change.
    const char* GetCStr() const { return itsData; }

    void SetLength(UInt32 len);
    void Truncate(UInt32 len);
    void SetCapacity(UInt32 capacity);
    void IncreaseCapacity(UInt32 newLen);

    void SetData(const void* data, UInt32 len);
    void SetData(Handle hndl);
    void Append(const void* data, UInt32 len);
    void Append(Handle hndl);

    // Printf empties the string first; Concatf formats onto the end.
    // Formatted text stops silently at the largest length the string can
    // hold.
    template <typename... Args>
    void Printf(const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    template <typename... Args>
    void Concatf(const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VConcatf(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    void VPrintf(const char* format, const UPrintf::ArgList& args);
    void VConcatf(const char* format, const UPrintf::ArgList& args);

    void PushChar(char c);
    char PopChar();
    void PushEOL() { PushChar('\n'); }
    void PopEOL() { PopChar(); }
    char FirstChar() const;
    char LastChar() const;
    void Remove(SInt32 indx, SInt32 len);

private:
    static void AppendFormatted(void* data, const char* bytes, SInt32 len);
    void Allocate(UInt32 capacity);

    char* itsData;
    UInt16 itsLength;
    UInt16 itsCapacity;
};
