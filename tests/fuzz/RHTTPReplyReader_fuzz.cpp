// libFuzzer entry point for the URL probes' reply reading: arbitrary reply
// bytes fed in arbitrary pieces to the HTTP reply reader, its decoded body
// searched piece by piece for a string as a URL probe fetch does. No input
// may reach an assertion, and:
//   - the string is found exactly when a case-folded search of the whole
//     decoded body finds its first 64 bytes;
//   - the decoded body is never longer than the reply;
//   - once complete or failed, the reader says so for good.
// Input: one byte of string length (0 to 69), one byte that seeds the
// piece sizes, the string, then the reply.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "RHTTPReplyReader.h"
#include "RStreamSearch.h"

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

struct Searcher : RHTTPReplyReader::BodySink {
    void Body(const unsigned char* data, SInt32 length) override {
        body.append(reinterpret_cast<const char*>(data), size_t(length));
        if (!found && !pattern.empty())
            found = search.Search(reinterpret_cast<const unsigned char*>(pattern.data()), SInt32(pattern.size()), TRUE,
                                  data, length);
    }
    std::string pattern;
    std::string body;
    RStreamSearch search;
    bool found = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RHTTPReplyReader_fuzz", true);
    if (size < 2) return 0;
    const size_t m = data[0] % 70;
    UInt32 seed = data[1] | 1u;
    if (size < 2 + m) return 0;
    Searcher sink;
    sink.pattern.assign(reinterpret_cast<const char*>(data + 2), m);
    const unsigned char* reply = data + 2 + m;
    const size_t length = size - 2 - m;

    RHTTPReplyReader reader;
    RHTTPReplyReader::Result result = RHTTPReplyReader::kMore;
    for (size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % ((seed & 0x100) ? 4096 : 9);
        if (piece > length - at) piece = length - at;
        const RHTTPReplyReader::Result before = result;
        result = reader.Feed(reply + at, SInt32(piece), &sink);
        if (before != RHTTPReplyReader::kMore && result != before) tqfuzz::Finding("a final result changed");
        at += piece;
    }
    const RHTTPReplyReader::Result before = result;
    result = reader.End();
    if (before != RHTTPReplyReader::kMore && result != before) tqfuzz::Finding("End changed a final result");
    if (result == RHTTPReplyReader::kMore) tqfuzz::Finding("End left the reply open");

    if (sink.body.size() > length) tqfuzz::Finding("the body is longer than the reply");
    if (!sink.pattern.empty()) {
        std::string wanted = sink.pattern.substr(0, RStreamSearch::kMaxPattern), body = sink.body;
        for (char& c : wanted) c = Fold(c);
        for (char& c : body) c = Fold(c);
        if ((body.find(wanted) != std::string::npos) != sink.found)
            tqfuzz::Finding(sink.found ? "found a string the body does not hold" : "missed a string the body holds");
    }
    return 0;
}
