// libFuzzer entry point for the /proc figure reader.
//
// The input is a /proc text. A plain reading decides independently what
// the reader must answer for "VmRSS": the first line that begins with
// "VmRSS:", then blanks, then decimal digits; the figure in 64 bits, times
// 1024 when " kB" follows (blanks before it). A finding is any sanitizer
// report or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "XProcessSampler.h"

namespace {

using tqfuzz::Finding;

bool ReadPlainly(const std::string& text, UInt64* bytes) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("VmRSS:", 0) == 0) {
            size_t at = 6;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            size_t digits = at;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
            if (digits == at) return false;
            unsigned __int128 value = 0;
            for (size_t i = at; i < digits; ++i) {
                value = value * 10 + unsigned(line[i] - '0');
                if (value > UINT64_MAX) return false;
            }
            while (digits < line.size() && line[digits] == ' ') ++digits;
            if (line.compare(digits, 2, "kB") == 0) value *= 1024;
            if (value > UINT64_MAX) return false;
            *bytes = UInt64(value);
            return true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UInt64 expected = 0, got = 0;
    const bool plain = ReadPlainly(text, &expected);
    const bool read = XProcessSampler::ReadFigure(text, "VmRSS", &got);
    if (plain != read) Finding("the reader and the plain reading disagree on whether there is a figure");
    if (plain && got != expected) Finding("the reader gives another figure");
    return 0;
}
