#include "RGrep.h"

#include <cstring>
#include <vector>

#include "UString.h"
#include "XPlatform.h"

namespace {

// Operators of the compiled form. Each element is one of them or a literal
// byte; a literal whose value collides with an operator byte, the escape
// byte itself or NUL (the end of the compiled form) is written as kLIT and
// the byte, so that it still matches itself.
enum : unsigned char {
    kBOL = 0xDE,     // start of the data
    kEOL = 0xA4,     // CR, LF or the end of the data
    kANY = 0xAE,     // any byte but CR and LF
    kDIGIT = 0xA3,   // 0 to 9
    kWHITE = 0xD7,   // 0x09-0x0D, 0x20
    kCCL = 0xDB,     // + 16 bytes: a 128-bit map of the low seven bits
    kCLOSE = 0xAA,   // + element: zero or more
    kPCLOSE = 0xAB,  // + element: one or more
    kOPT = 0xBF,     // + element: zero or one
    kBMEM = 0xA8,    // + n: start of memory n
    kEMEM = 0xA9,    // + n: end of memory n
    kLIT = 0xD9,     // + byte: that byte
};

enum : SInt16 { kStatusOK = 0, kStatusBadSyntax = 1, kStatusTooLong = 2 };
enum : SInt32 { kMaxCompiled = 510, kMapSize = 16, kWhiteEscape = -1 };

const unsigned char kCR = 13;
const unsigned char kLF = 10;

inline Boolean IsOperatorByte(unsigned char c) {
    switch (c) {
        case kBOL: case kEOL: case kANY: case kDIGIT: case kWHITE: case kCCL:
        case kCLOSE: case kPCLOSE: case kOPT: case kBMEM: case kEMEM: case kLIT:
        case 0:
            return TRUE;
        default:
            return FALSE;
    }
}

inline unsigned char FoldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }
inline Boolean IsWhite(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
inline Boolean IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline void SetMapBit(unsigned char* map, unsigned char c) { map[(c & 0x7F) >> 3] |= UInt8(1u << (c & 7)); }
inline Boolean TestMapBit(const unsigned char* map, unsigned char c) { return (map[(c & 0x7F) >> 3] >> (c & 7)) & 1; }

}  // namespace

// For each closure that is not the last element, the positions from which
// the closure together with the rest of the pattern is known to fail. A
// closure's state is keyed by its offset in the compiled form divided by
// two (a closure takes at least two bytes, so the keys are distinct). Rows
// are made on the first failure they record, so a search that never fails
// after a closure allocates nothing.
class RGrep::FailMemo {
public:
    explicit FailMemo(SInt32 dataLen) : itsWords(dataLen / 64 + 1) {}

    Boolean Test(SInt32 closure, SInt32 pos) const {
        const size_t index = size_t(closure / 2);
        if (index >= itsRows.size()) return FALSE;
        const std::vector<UInt64>& row = itsRows[index];
        return !row.empty() && ((row[size_t(pos >> 6)] >> (pos & 63)) & 1);
    }

    // Positions from..to, both included. Rows are made only up to the
    // closures that failed: most searches need none or one, and a row for
    // every possible closure would cost more than the search itself.
    void Set(SInt32 closure, SInt32 from, SInt32 to) {
        const size_t index = size_t(closure / 2);
        if (index >= itsRows.size()) itsRows.resize(index + 1);
        std::vector<UInt64>& row = itsRows[index];
        if (row.empty()) row.assign(size_t(itsWords), 0);
        for (SInt32 pos = from; pos <= to; ++pos) row[size_t(pos >> 6)] |= UInt64(1) << (pos & 63);
    }

    // A pending closure: where it started, the next end to try and the
    // lowest one, and the positions to record if every try fails.
    struct Frame {
        SInt32 closure;
        SInt32 next;
        SInt32 start;
        SInt32 tryEnd;
        SInt32 lowestEnd;
        SInt32 failTo;
    };
    std::vector<Frame> itsFrames;

private:
    SInt32 itsWords;
    std::vector<std::vector<UInt64>> itsRows;
};

RGrep::RGrep(const char* regexp, Boolean caseSensitive) { Init(regexp, caseSensitive); }

RGrep::RGrep(const unsigned char* regexp, Boolean caseSensitive) { Init(regexp, caseSensitive); }

RGrep::~RGrep() {}

void RGrep::Clear() {
    memset(itsPattern, 0, sizeof(itsPattern));
    itsPatternLen = 0;
    itsStatus = kStatusOK;
    itsTerminator = kLF;
    itsCaseSensitive = TRUE;
    itsGroupsOpened = 0;
    itsGroupsClosed = 0;
    for (SInt32 n = 0; n < kMaxMemSlots; ++n) mBMem[n] = mEMem[n] = 0;
    mDataPtr = NULL;
    mDataLen = 0;
}

void RGrep::Init(const char* regexp, Boolean caseSensitive) {
    XAssert(regexp);
    Clear();
    itsCaseSensitive = caseSensitive;
    MakePattern(reinterpret_cast<const unsigned char*>(regexp), SInt32(strlen(regexp)));
}

void RGrep::Init(const unsigned char* regexp, Boolean caseSensitive) {
    XAssert(regexp);
    Clear();
    itsCaseSensitive = caseSensitive;
    MakePattern(regexp + 1, regexp[0]);
}

// ---------------------------------------------------------------------------
// Compiling

Boolean RGrep::Emit(const unsigned char* bytes, SInt32 n) {
    if (itsPatternLen + n > kMaxCompiled) {
        itsStatus = kStatusTooLong;
        return FALSE;
    }
    memcpy(itsPattern + itsPatternLen, bytes, size_t(n));
    itsPatternLen += n;
    return TRUE;
}

Boolean RGrep::EmitLiteral(SInt32 value) {
    unsigned char c = static_cast<unsigned char>(value);
    if (!itsCaseSensitive) c = FoldUpper(c);
    if (IsOperatorByte(c)) {
        const unsigned char bytes[2] = {kLIT, c};
        return Emit(bytes, 2);
    }
    return Emit(&c, 1);
}

void RGrep::MakePattern(const unsigned char* text, SInt32 len) {
    auto atEnd = [&](SInt32 k) { return k >= len || text[k] == 0 || text[k] == itsTerminator; };

    SInt32 lastElement = -1;  // offset of the element a closure sign applies to
    Boolean lastClosable = FALSE;
    SInt32 i = 0;
    while (!atEnd(i) && itsStatus == kStatusOK) {
        const unsigned char c = text[i];
        const SInt32 elementStart = itsPatternLen;
        Boolean closable = TRUE;
        if (c == '*' || c == '+' || c == '?') {
            if (lastElement < 0 || !lastClosable || itsPatternLen + 1 > kMaxCompiled) {
                itsStatus = lastElement < 0 || !lastClosable ? kStatusBadSyntax : kStatusTooLong;
                break;
            }
            memmove(itsPattern + lastElement + 1, itsPattern + lastElement, size_t(itsPatternLen - lastElement));
            itsPattern[lastElement] = c == '*' ? kCLOSE : c == '+' ? kPCLOSE : kOPT;
            ++itsPatternLen;
            lastClosable = FALSE;  // a closure of a closure is refused
            ++i;
            continue;
        }
        if (c == '^' && i == 0) {
            const unsigned char op = kBOL;
            Emit(&op, 1);
            closable = FALSE;
            ++i;
        } else if (c == '$' && atEnd(i + 1)) {
            const unsigned char op = kEOL;
            Emit(&op, 1);
            closable = FALSE;
            ++i;
        } else if (c == '.' || c == '#') {
            const unsigned char op = c == '.' ? kANY : kDIGIT;
            Emit(&op, 1);
            ++i;
        } else if (c == '[') {
            unsigned char element[1 + kMapSize] = {kCCL};
            i = DoCharClass(text, i + 1, len, element + 1);
            Emit(element, sizeof(element));
        } else if (c == '(' || c == ')') {
            // A tenth group would have no memory to record into.
            SInt16& count = c == '(' ? itsGroupsOpened : itsGroupsClosed;
            if (++count >= kMaxMemSlots) {
                itsStatus = kStatusBadSyntax;
                break;
            }
            const unsigned char element[2] = {c == '(' ? kBMEM : kEMEM, static_cast<unsigned char>(count)};
            Emit(element, 2);
            closable = FALSE;
            ++i;
        } else if (c == '\\') {
            const SInt32 value = DoEscapeSeq(text, &i, len);
            if (value == kWhiteEscape) {
                const unsigned char op = kWHITE;
                Emit(&op, 1);
            } else {
                EmitLiteral(value);
            }
        } else {
            EmitLiteral(c);
            ++i;
        }
        lastElement = elementStart;
        lastClosable = closable;
    }
    if (itsPatternLen == 0 && itsStatus == kStatusOK) itsStatus = kStatusBadSyntax;
    if (itsStatus != kStatusOK) itsPatternLen = 0;
    itsPattern[itsPatternLen] = 0;
}

// Reads a class after its [ and returns the offset behind its ].
SInt32 RGrep::DoCharClass(const unsigned char* text, SInt32 i, SInt32 len, unsigned char* map) {
    auto atEnd = [&](SInt32 k) { return k >= len || text[k] == 0 || text[k] == itsTerminator; };
    auto add = [&](SInt32 value) {
        unsigned char c = static_cast<unsigned char>(value);
        SetMapBit(map, itsCaseSensitive ? c : FoldUpper(c));
    };
    auto addWhite = [&]() {
        for (unsigned char c = 0x09; c <= 0x0D; ++c) SetMapBit(map, c);
        SetMapBit(map, ' ');
    };
    // One member, escapes allowed: its value, or kWhiteEscape for \S.
    auto member = [&](SInt32* k) -> SInt32 {
        if (text[*k] == '\\') return DoEscapeSeq(text, k, len);
        return text[(*k)++];
    };

    memset(map, 0, kMapSize);
    Boolean negate = FALSE;
    if (!atEnd(i) && text[i] == '^') {
        negate = TRUE;
        ++i;
    }
    while (!atEnd(i) && text[i] != ']') {
        const SInt32 first = member(&i);
        if (first == kWhiteEscape) {
            addWhite();
            continue;
        }
        if (!atEnd(i) && text[i] == '-' && !atEnd(i + 1) && text[i + 1] != ']') {
            ++i;
            const SInt32 last = member(&i);
            if (last == kWhiteEscape) {
                add(first);
                add('-');
                addWhite();
                continue;
            }
            const SInt32 lo = first < last ? first : last;
            const SInt32 hi = first < last ? last : first;
            for (SInt32 v = lo; v <= hi; ++v) add(v);
        } else {
            add(first);
        }
    }
    if (!atEnd(i)) ++i;  // the ]
    if (negate)
        for (SInt32 n = 0; n < kMapSize; ++n) map[n] = static_cast<unsigned char>(~map[n]);
    return i;
}

// *i is at a backslash; moves it behind the escape. Returns the byte value,
// or kWhiteEscape for \S.
SInt32 RGrep::DoEscapeSeq(const unsigned char* text, SInt32* i, SInt32 len) {
    auto atEnd = [&](SInt32 k) { return k >= len || text[k] == 0 || text[k] == itsTerminator; };
    if (atEnd(*i + 1)) {
        *i += 1;
        return '\\';
    }
    const unsigned char c = text[*i + 1];
    *i += 2;
    switch (FoldUpper(c)) {
        case 'B': return 8;
        case 'E': return 27;
        case 'F': return 12;
        case 'N': return 10;
        case 'R': return 13;
        case 'T': return 9;
        case 'S': return kWhiteEscape;
        case '0': return DoOctal(text, i, len);
        case 'X': return DoHex(text, i, len);
        case '^':
            if (atEnd(*i)) return '^';
            return (FoldUpper(text[(*i)++]) - 64) & 0xFF;
        default:
            return c;
    }
}

// Up to three hexadecimal digits at *i; the value keeps its low byte.
SInt32 RGrep::DoHex(const unsigned char* text, SInt32* i, SInt32 len) {
    SInt32 value = 0;
    for (SInt32 n = 0; n < 3 && *i < len && UString::HexValue(text[*i]) >= 0; ++n)
        value = value * 16 + UString::HexValue(text[(*i)++]);
    return value & 0xFF;
}

// Up to three octal digits at *i; the value keeps its low byte.
SInt32 RGrep::DoOctal(const unsigned char* text, SInt32* i, SInt32 len) {
    SInt32 value = 0;
    for (SInt32 n = 0; n < 3 && *i < len && text[*i] >= '0' && text[*i] <= '7'; ++n) value = value * 8 + (text[(*i)++] - '0');
    return value & 0xFF;
}

// ---------------------------------------------------------------------------
// Matching

SInt32 RGrep::Advance(SInt32 elem) const {
    switch (itsPattern[elem]) {
        case kCCL: return elem + 1 + kMapSize;
        case kLIT: case kBMEM: case kEMEM: return elem + 2;
        case kCLOSE: case kPCLOSE: case kOPT: return Advance(elem + 1);
        default: return elem + 1;
    }
}

Boolean RGrep::IsEOL(unsigned char c) { return c == kCR || c == kLF; }

// Whether the byte matches a consuming element (not BOL, EOL or a memory).
Boolean RGrep::MatchOne(SInt32 elem, unsigned char c) const {
    if (!itsCaseSensitive) c = FoldUpper(c);
    const unsigned char op = itsPattern[elem];
    switch (op) {
        case kANY: return !IsEOL(c);
        case kDIGIT: return IsDigit(c);
        case kWHITE: return IsWhite(c);
        case kCCL: return TestMapBit(itsPattern + elem + 1, c);
        case kLIT: return c == itsPattern[elem + 1];
        default: return c == op;
    }
}

void RGrep::SetMemBegin(SInt32 index, SInt32 offset) {
    XAssert(index >= 0 && index < kMaxMemSlots);
    mBMem[index] = offset;
}

void RGrep::SetMemEnd(SInt32 index, SInt32 offset) {
    XAssert(index >= 0 && index < kMaxMemSlots);
    mEMem[index] = offset;
}

// Matches the whole pattern at pos and returns the end of the match, or -1.
//
// Elements other than closures are matched in one forward pass. A closure
// first takes as many bytes as it can and then gives them back one at a
// time, trying the rest of the pattern at each end from the furthest back;
// pending closures are kept as frames, so the depth does not depend on the
// data. When every end of a closure started at p fails, it also fails when
// started at any later position of the same run (its ends are a subset),
// and the memo records them all; a closure started earlier in the run stops
// scanning where it meets a recorded position and tries only the ends that
// are new. Every position is thus scanned and tried at most once per
// closure and per search, whatever the number of start positions.
SInt32 RGrep::PatternCmp(SInt32 pos, FailMemo& memo) {
    const unsigned char* data = mDataPtr;
    const SInt32 len = mDataLen;
    std::vector<FailMemo::Frame>& frames = memo.itsFrames;
    frames.clear();
    SInt32 elem = 0;
    for (;;) {
        Boolean failed = FALSE;
        while (!failed) {
            const unsigned char op = itsPattern[elem];
            if (op == 0) return pos;
            switch (op) {
                case kBOL:
                    failed = pos != 0;
                    ++elem;
                    break;
                case kEOL:
                    if (pos < len) {
                        failed = !IsEOL(data[pos]);
                        ++pos;
                    }
                    ++elem;
                    break;
                case kBMEM:
                    SetMemBegin(itsPattern[elem + 1], pos);
                    elem += 2;
                    break;
                case kEMEM:
                    SetMemEnd(itsPattern[elem + 1], pos);
                    elem += 2;
                    break;
                case kOPT:
                    if (pos < len && MatchOne(elem + 1, data[pos])) ++pos;
                    elem = Advance(elem);
                    break;
                case kCLOSE:
                case kPCLOSE: {
                    const SInt32 inner = elem + 1;
                    const SInt32 next = Advance(elem);
                    const SInt32 least = op == kPCLOSE ? 1 : 0;
                    if (itsPattern[next] == 0) {
                        SInt32 end = pos;
                        while (end < len && MatchOne(inner, data[end])) ++end;
                        if (end - pos < least) {
                            failed = TRUE;
                            break;
                        }
                        return end;
                    }
                    if (memo.Test(elem, pos)) {
                        failed = TRUE;
                        break;
                    }
                    SInt32 x = pos, tryEnd, failTo;
                    for (;;) {
                        if (x >= len || !MatchOne(inner, data[x])) {
                            tryEnd = failTo = x;
                            break;
                        }
                        ++x;
                        if (memo.Test(elem, x)) {
                            tryEnd = x + least - 1;
                            failTo = x - 1;
                            break;
                        }
                    }
                    frames.push_back({elem, next, pos, tryEnd, pos + least, failTo});
                    failed = TRUE;  // the tries start below
                    break;
                }
                default:
                    if (pos < len && MatchOne(elem, data[pos])) {
                        ++pos;
                        elem = Advance(elem);
                    } else {
                        failed = TRUE;
                    }
                    break;
            }
        }
        // The next end of the innermost pending closure.
        for (;;) {
            if (frames.empty()) return -1;
            FailMemo::Frame& frame = frames.back();
            if (frame.tryEnd >= frame.lowestEnd) {
                elem = frame.next;
                pos = frame.tryEnd--;
                break;
            }
            memo.Set(frame.closure, frame.start, frame.failTo);
            frames.pop_back();
        }
    }
}

Boolean RGrep::FindMatch(const void* inBuf, SInt32 inBufLen, SInt32 start) {
    XAssert(inBuf);
    XAssert(inBufLen >= 0);
    mDataPtr = static_cast<const unsigned char*>(inBuf);
    mDataLen = inBufLen;
    if (itsStatus != kStatusOK) return FALSE;
    if (start < 0) start = 0;

    FailMemo memo(inBufLen);
    if (inBufLen == 0) {
        // Only a pattern that can match nothing at all matches empty data.
        mBMem[0] = mEMem[0] = 0;
        return PatternCmp(0, memo) >= 0;
    }
    for (SInt32 s = start; s < inBufLen; ++s) {
        const SInt32 end = PatternCmp(s, memo);
        if (end >= 0) {
            mBMem[0] = s;
            mEMem[0] = end;
            return TRUE;
        }
    }
    return FALSE;
}

Boolean RGrep::FindMatchInCStr(const char* textC, SInt32 start) {
    XAssert(start >= 0);
    return FindMatch(textC, textC ? SInt32(strlen(textC)) : 0, start);
}

Boolean RGrep::FindMatchInStr(const unsigned char* textP, SInt32 start) {
    XAssert(start >= 1);
    if (textP == NULL) return FindMatch(NULL, 0, start - 1);
    return FindMatch(textP + 1, textP[0], start - 1);
}

// ---------------------------------------------------------------------------
// Memories

SInt32 RGrep::GetMemoryCount() const {
    // A pattern with a tenth group does not compile and has no memory 10: a
    // caller reading memories 1 to the count must never ask for one that
    // does not exist.
    return itsGroupsOpened < kMaxMemSlots ? itsGroupsOpened : kMaxMemSlots - 1;
}

Boolean RGrep::GetMemoryPos(SInt32 memNum, SInt32* start, SInt32* len) const {
    XAssert(memNum >= 0 && memNum < kMaxMemSlots);
    const SInt32 begin = mBMem[memNum];
    const SInt32 end = mEMem[memNum];
    *start = begin;
    // An end before the start (parentheses out of order) or a range left
    // from a longer earlier search would send a reader outside the data.
    *len = (begin >= 0 && begin <= end && end <= mDataLen) ? end - begin : 0;
    return *len > 0;
}

Boolean RGrep::GetMemoryString(SInt32 memNum, unsigned char* destP) const {
    XAssert(memNum >= 0 && memNum < kMaxMemSlots);
    XAssert(mDataPtr);
    SInt32 start, len;
    if (!GetMemoryPos(memNum, &start, &len)) {
        destP[0] = 0;
        return FALSE;
    }
    UString::CopyFromVoidPtr(mDataPtr + start, len > 255 ? 255 : len, destP);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Debug listing

void RGrep::PrintPattern() const {
    if (gDebug == NULL) return;
    for (SInt32 elem = 0; itsPattern[elem] != 0; ++elem) {
        switch (itsPattern[elem]) {
            case kBOL: gDebug->Printf("BOL "); break;
            case kEOL: gDebug->Printf("EOL "); break;
            case kANY: gDebug->Printf("ANY "); break;
            case kDIGIT: gDebug->Printf("<digit> "); break;
            case kWHITE: gDebug->Printf("<white> "); break;
            case kCCL:
                gDebug->Printf("CCL ");
                for (SInt32 n = 1; n <= kMapSize; ++n) gDebug->Printf("%2.2x", itsPattern[elem + n]);
                gDebug->Printf(" ");
                elem += kMapSize;
                break;
            case kCLOSE: gDebug->Printf("CLOSE "); break;
            case kPCLOSE: gDebug->Printf("PCLOSE "); break;
            case kOPT: gDebug->Printf("OPT "); break;
            case kBMEM: gDebug->Printf("BMEM( %d ) ", itsPattern[++elem]); break;
            case kEMEM: gDebug->Printf("EMEM(%d) ", itsPattern[++elem]); break;
            case kLIT: gDebug->Printf("%c ", itsPattern[++elem]); break;
            default: gDebug->Printf("%c ", itsPattern[elem]); break;
        }
    }
    gDebug->Printf("\r");
}
