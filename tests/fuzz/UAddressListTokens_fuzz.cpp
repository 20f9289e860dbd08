// libFuzzer entry point for a typed list of device addresses cut into
// tokens.
//
// Any bytes are the list. Tokens come in order without overlapping, each
// inside the text; the search always moves forward (the walk ends); an
// unquoted token holds no delimiter other than the blanks of a "Node n"
// token and begins with none; a copied token has at most 255 bytes and is
// the token's first bytes.
//
// A finding is any sanitizer report, an assertion or a disagreement.
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"
#include "UAddressListTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UAddressListTokens_fuzz", true);
    if (size > 65536) return 0;
    const SInt32 length = SInt32(size);
    SInt32 next = 0, start = 0, end = 0, lastEnd = 0;
    while (UAddressListTokens::NextToken(data, length, &next, &start, &end)) {
        if (start < lastEnd || end < start || end > length) tqfuzz::Finding("a token outside the text or out of order");
        if (next <= start || next > length + 1) tqfuzz::Finding("the search does not move forward");
        const bool quoted = start > 0 && data[start - 1] == '"' && end < length && data[end] == '"';
        if (!quoted) {
            if (start < end && UAddressListTokens::IsTokenDelimiter(data[start]))
                tqfuzz::Finding("a token begins with a delimiter");
            for (SInt32 i = start; i < end; ++i)
                if (data[i] != ' ' && UAddressListTokens::IsTokenDelimiter(data[i]))
                    tqfuzz::Finding("a delimiter inside a token");
        }
        Str255 token;
        UAddressListTokens::CopyToken(data, start, end, token);
        if (SInt32(token[0]) > std::min<SInt32>(end - start, 255) || std::memcmp(token + 1, data + start, token[0]) != 0)
            tqfuzz::Finding("the copy is not the token's start");
        lastEnd = end;
    }
    return 0;
}
