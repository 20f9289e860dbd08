// The system's own small regular-expression matcher.
//
// A pattern is compiled once and then searched for in byte ranges,
// length-prefixed strings or NUL-terminated strings. The dialect:
//
//   ^        at the very start of the pattern: the start of the searched
//            data (not of each line); elsewhere a literal ^
//   $        at the very end of the pattern: a CR or LF, consuming it, or
//            the end of the data; elsewhere a literal $
//   .        any byte except CR and LF
//   #        a digit
//   [...]    a class, [^...] its complement; a - between two members is a
//            range (either order), a - first or just before ] is literal;
//            only the low seven bits of a byte are looked at
//   ( )      memories 1 to 9: the n-th ( starts memory n and the n-th )
//            ends memory n, whatever the nesting
//   * + ?    zero or more, one or more, zero or one of the element before;
//            closures are greedy and give back bytes as the rest of the
//            pattern needs, an option is never retried without its byte
//   \B \E \F \N \R \T   backspace, escape, form feed, LF, CR, tab
//   \S       a white-space byte (0x09-0x0D, 0x20)
//   \0ooo \Xhhh \^c     octal, hexadecimal and control characters
//   \c       any other character c literally
//
// The pattern text ends at NUL or LF. There are no alternatives and no
// counted repeats. A pattern that does not compile (empty, a misplaced
// closure sign, more than nine groups, too long) never matches; nothing is
// reported. Without case sensitivity ASCII letters are compared in upper
// case. Every byte of the pattern that is not an operator of the dialect
// matches itself, whatever its value.
//
// Matching never recurses and its time grows at most with the data length
// times the pattern length: a closure remembers the positions from which
// the rest of the pattern is known to fail.
//
// Memory 0 is the whole match. Memories keep their values between searches;
// a memory whose range does not lie inside the data of the last search
// reads as empty.
#pragma once

#include "XTypes.h"

class RGrep {
public:
    enum { kMaxMemSlots = 10, kPatternSize = 512 };

    RGrep(const char* regexp, Boolean caseSensitive);
    RGrep(const unsigned char* regexp, Boolean caseSensitive);
    ~RGrep();

    void Init(const char* regexp, Boolean caseSensitive);
    void Init(const unsigned char* regexp, Boolean caseSensitive);

    // Searches from the 0-based start; the leftmost match wins.
    Boolean FindMatch(const void* inBuf, SInt32 inBufLen, SInt32 start);
    Boolean FindMatchInCStr(const char* textC, SInt32 start);
    // start is 1-based; the memories are 0-based offsets into the text.
    Boolean FindMatchInStr(const unsigned char* textP, SInt32 start);

    // The number of ( in the pattern, at most 9: every memory from 1 to the
    // count may be read, even of a pattern that did not compile.
    SInt32 GetMemoryCount() const;
    // Whether the memory holds at least one byte.
    Boolean GetMemoryPos(SInt32 memNum, SInt32* start, SInt32* len) const;
    // The memory's text, cut at 255; empty and false when it holds nothing.
    Boolean GetMemoryString(SInt32 memNum, unsigned char* destP) const;

    // The compiled pattern on the debug output.
    void PrintPattern() const;

private:
    class FailMemo;

    void Clear();
    void MakePattern(const unsigned char* text, SInt32 len);
    Boolean Emit(const unsigned char* bytes, SInt32 n);
    Boolean EmitLiteral(SInt32 value);
    SInt32 DoCharClass(const unsigned char* text, SInt32 i, SInt32 len, unsigned char* map);
    SInt32 DoEscapeSeq(const unsigned char* text, SInt32* i, SInt32 len);
    static SInt32 DoHex(const unsigned char* text, SInt32* i, SInt32 len);
    static SInt32 DoOctal(const unsigned char* text, SInt32* i, SInt32 len);

    SInt32 PatternCmp(SInt32 pos, FailMemo& memo);
    Boolean MatchOne(SInt32 elem, unsigned char c) const;
    SInt32 Advance(SInt32 elem) const;
    static Boolean IsEOL(unsigned char c);
    void SetMemBegin(SInt32 index, SInt32 offset);
    void SetMemEnd(SInt32 index, SInt32 offset);

    unsigned char itsPattern[kPatternSize];
    SInt32 itsPatternLen;
    SInt16 itsStatus;
    UInt8 itsTerminator;
    Boolean itsCaseSensitive;
    SInt16 itsGroupsOpened;
    SInt16 itsGroupsClosed;
    SInt32 mBMem[kMaxMemSlots];
    SInt32 mEMem[kMaxMemSlots];
    const unsigned char* mDataPtr;
    SInt32 mDataLen;
};
