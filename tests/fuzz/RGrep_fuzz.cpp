// libFuzzer entry point for the pattern matcher.
//
// The first input byte picks the search starts; the rest up to the first
// NUL is the pattern, everything behind that NUL the subject. The pattern is
// compiled as a C string and as a length-prefixed string, each in both case
// modes, and searched for in the subject as a byte range, as a
// length-prefixed string and as a C string; after every search each memory
// is read. A finding is any sanitizer report, an assertion or exception
// reaching out of the matcher, a search that does not end within
// libFuzzer's time-out, a result that breaks what holds for any input (the
// whole match inside the searched data and not before the start, every
// memory inside the data and its text equal to those bytes, a second
// search from the match's start finding the same match), or a result or
// memory that differs from plain backtracking over the dialect as
// RGrep.h describes it.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "GrepReference.h"
#include "RGrep.h"
#include "UPrintf.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;
using tqtest::GrepReference;

// Every memory of the last search over data/len must lie inside it.
void CheckMemories(const RGrep& grep, const unsigned char* data, SInt32 len) {
    for (SInt32 m = 0; m < RGrep::kMaxMemSlots; ++m) {
        SInt32 start = -1, memLen = -1;
        Boolean holds = grep.GetMemoryPos(m, &start, &memLen);
        if (memLen < 0 || bool(holds) != (memLen > 0)) Finding("memory length");
        if (holds && (start < 0 || start + memLen > len)) Finding("memory outside the data");
        unsigned char text[256];
        memset(text, 0xEE, sizeof text);
        Boolean has = grep.GetMemoryString(m, text);
        if (has != holds) Finding("memory string and position disagree");
        SInt32 expected = holds ? (memLen > 255 ? 255 : memLen) : 0;
        if (text[0] != expected) Finding("memory string length");
        if (holds && memcmp(text + 1, data + start, size_t(expected)) != 0) Finding("memory string text");
    }
}

void Compare(const RGrep& grep, Boolean found, GrepReference& ref, const unsigned char* data, SInt32 len, SInt32 start) {
    GrepReference::Result r = ref.Search(data, len, start);
    if (!r.compared) return;
    if (bool(found) != r.found) Finding("match differs from the plain backtracking rules");
    if (!found) return;
    for (int n = 0; n < RGrep::kMaxMemSlots; ++n) {
        if (n > 0 && !ref.HasGroup(n)) continue;
        SInt32 at, memLen;
        grep.GetMemoryPos(n, &at, &memLen);
        int b = r.begin[n], e = r.end[n];
        if (at != b || memLen != (b <= e && e <= len ? e - b : 0)) Finding("memory differs from the plain backtracking rules");
    }
}

void Search(RGrep& grep, GrepReference& ref, const unsigned char* data, SInt32 len, SInt32 start) {
    Boolean found = grep.FindMatch(data, len, start);
    CheckMemories(grep, data, len);
    Compare(grep, found, ref, data, len, start);
    if (!found) return;
    SInt32 at, matchLen;
    grep.GetMemoryPos(0, &at, &matchLen);
    if (at < 0 || at + matchLen > len || (len > 0 && at < start)) Finding("match outside the searched range");
    // The leftmost match from its own start is the same match.
    if (len > 0) {
        if (!grep.FindMatch(data, len, at)) Finding("match not found again from its start");
        SInt32 at2, matchLen2;
        grep.GetMemoryPos(0, &at2, &matchLen2);
        if (at2 != at || matchLen2 != matchLen) Finding("match differs when searched from its start");
    }
}

void Exercise(RGrep& grep, GrepReference& ref, const std::vector<unsigned char>& subject, SInt32 start) {
    const SInt32 len = SInt32(subject.size());
    Search(grep, ref, subject.data(), len, start);
    Search(grep, ref, subject.data(), len, 0);
    // Memories of that search, read against a shorter subject.
    Search(grep, ref, subject.data(), len / 2, start / 2);

    unsigned char p[256];
    p[0] = UInt8(len > 255 ? 255 : len);
    memcpy(p + 1, subject.data(), p[0]);
    grep.FindMatchInStr(p, 1 + start % 256);
    CheckMemories(grep, p + 1, p[0]);

    std::string c(reinterpret_cast<const char*>(subject.data()), subject.size());
    grep.FindMatchInCStr(c.c_str(), start);
    CheckMemories(grep, reinterpret_cast<const unsigned char*>(c.c_str()), SInt32(strlen(c.c_str())));

    if (grep.GetMemoryCount() < 0 || grep.GetMemoryCount() > 9) Finding("memory count");
    grep.PrintPattern();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RGrep_fuzz", true);
    if (size == 0) return 0;
    const SInt32 start = data[0] & 0x3F;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(rest, 0, restSize));
    const size_t patternSize = nul ? size_t(nul - rest) : restSize;
    std::string pattern(reinterpret_cast<const char*>(rest), patternSize);
    // Never an empty vector: a search needs a buffer even for no bytes.
    std::vector<unsigned char> subject;
    subject.reserve(1);
    if (nul) subject.assign(nul + 1, data + size);

    unsigned char pPattern[256];
    pPattern[0] = UInt8(patternSize > 255 ? 255 : patternSize);
    memcpy(pPattern + 1, rest, pPattern[0]);

    for (Boolean caseSensitive : {TRUE, FALSE}) {
        GrepReference refC(rest, patternSize, caseSensitive), refP(pPattern + 1, pPattern[0], caseSensitive);
        GrepReference refOther(pPattern + 1, pPattern[0], !caseSensitive);
        RGrep fromC(pattern.c_str(), caseSensitive);
        Exercise(fromC, refC, subject, start);
        RGrep fromP(pPattern, caseSensitive);
        Exercise(fromP, refP, subject, start);
        // A compiled matcher used again for another pattern.
        fromC.Init(pPattern, !caseSensitive);
        Exercise(fromC, refOther, subject, start);
    }
    return 0;
}
