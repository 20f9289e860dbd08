// libFuzzer entry point for reading a web request's parameters: any query
// and any parameter name, with and without unescaping. No input may reach
// an assertion; the answer must equal a plain model: split at "&", the
// first token whose text before its first "=" is the name in any case,
// its value with "+" as blanks and "%hh" decoded (except "%00"), cut to
// 255 bytes; not found, an empty value.
//
// Input: a flag byte (bit 0 unescape, bits 1-4 the name's length), the
// name, then the query.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "CWebStream.h"
#include "FuzzSupport.h"

namespace {

bool SameInAnyCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

int Hex(char c) {
    if (isdigit(static_cast<unsigned char>(c))) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Model(const std::string& query, const std::string& name, bool unescape, bool* found) {
    size_t start = 0;
    while (true) {
        size_t end = query.find('&', start);
        std::string token = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = token.find('=');
        if (SameInAnyCase(token.substr(0, eq), name)) {
            *found = true;
            std::string raw = eq == std::string::npos ? "" : token.substr(eq + 1), out;
            for (size_t i = 0; i < raw.size(); ++i) {
                char c = raw[i];
                if (unescape && c == '+') {
                    out += ' ';
                } else if (unescape && c == '%' && i + 2 < raw.size() && Hex(raw[i + 1]) >= 0 &&
                           Hex(raw[i + 2]) >= 0 && Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]) != 0) {
                    out += char(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]));
                    i += 2;
                } else {
                    out += c;
                }
            }
            return out.substr(0, 255);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    *found = false;
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CWebStream_fuzz", true);
    if (size < 1) return 0;
    const bool unescape = data[0] & 1;
    const size_t nameLen = std::min<size_t>((data[0] >> 1) & 0x0F, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLen);
    const std::string query(reinterpret_cast<const char*>(data + 1 + nameLen), size - 1 - nameLen);

    Str255 pname;
    pname[0] = static_cast<unsigned char>(name.size());
    memcpy(pname + 1, name.data(), name.size());
    Str255 value;
    const bool found = CWebStream::FindParamValue(query, pname, value, unescape);
    bool modelFound = false;
    const std::string want = Model(query, name, unescape, &modelFound);
    if (found != modelFound) tqfuzz::Finding("found differs from the model");
    if (std::string(reinterpret_cast<const char*>(value + 1), value[0]) != want)
        tqfuzz::Finding("value differs from the model");
    return 0;
}
