// libFuzzer entry point for the reading of the resolver's configuration
// (resolv.conf) that gives the name servers.
//
// The input is read as a whole file, from a buffer of exactly its length
// so that a read past it is a sanitizer report, with room for four servers
// and for one.
//
// A finding is any sanitizer report, an assertion, more servers than room
// or than the three the resolver reads, a reading with less room that is
// not the start of the one with more, or a server that is not, in dotted
// form and in order, the address of a "nameserver" line of a plain reading
// of the same bytes.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "XSocketInterfaces.h"

namespace {

// The address text of each line that starts with "nameserver" and a blank,
// up to a blank or a NUL.
std::vector<std::string> PlainAddresses(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("nameserver", 0) != 0 || line.size() < 11 || (line[10] != ' ' && line[10] != '\t')) continue;
        size_t start = line.find_first_not_of(" \t", 10);
        if (start == std::string::npos) continue;
        std::string address = line.substr(start, line.find_first_of(" \t", start) - start);
        out.push_back(address.substr(0, address.find('\0')));
    }
    return out;
}

std::string Dotted(UInt32 a) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XSocketInterfaces_fuzz", true);
    if (size > 65536) return 0;
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    UInt32 four[4] = {}, one[1] = {};
    SInt32 n = XSocketInterfaces::ParseResolverConf(copy.get(), size, four, 4);
    SInt32 m = XSocketInterfaces::ParseResolverConf(copy.get(), size, one, 1);
    if (n < 0 || n > 3) tqfuzz::Finding("more servers than the resolver reads");
    if (m != (n > 0 ? 1 : 0) || (m == 1 && one[0] != four[0])) tqfuzz::Finding("less room is not the start of more");
    std::vector<std::string> plain = PlainAddresses(std::string(copy.get(), size));
    size_t next = 0;
    for (SInt32 i = 0; i < n; ++i) {
        std::string dotted = Dotted(four[i]);
        while (next < plain.size() && plain[next] != dotted) ++next;
        if (next == plain.size()) tqfuzz::Finding("a server that no nameserver line names");
        ++next;
    }
    return 0;
}
