// libFuzzer entry point for the XML parser.
//
// The first input byte picks the start mode and seeds how the rest is cut
// into pieces; the rest is the document. It is parsed once whole and once
// in pieces, each piece in a heap block of exactly its size. A finding is
// any sanitizer report, an assertion or exception reaching out of Parse,
// events that differ between the two runs, or an event that breaks what
// holds for any input (proper nesting, depth, text pieces of 1 to 256
// bytes, at most 20 attributes each found by its name, nothing after an
// error).
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RXMLParser.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class Recorder : public RXMLParser::ContentHandler {
public:
    RXMLParser* itsParser = nullptr;
    std::string itsTrace;
    std::vector<std::string> itsOpen;
    bool itsFailed = false;

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        NotFailed();
        if (name[0] == 0) Finding("empty element name");
        itsOpen.push_back(Text(name));
        if (itsParser->GetElementDepth() != SInt32(itsOpen.size())) Finding("depth at a start");
        if (attrs->GetAttrCount() < 0 || attrs->GetAttrCount() > RXMLAttrList::kMaxAttrCount) Finding("attribute count");
        itsTrace += "<" + itsOpen.back();
        for (SInt32 i = 1; i <= attrs->GetAttrCount(); ++i) {
            const unsigned char* attrName = attrs->GetAttrName(i);
            if (attrName[0] == 0 || attrs->GetAttrValue(attrName) == nullptr) Finding("attribute not found by its name");
            itsTrace += " " + Text(attrName) + "=" + Text(attrs->GetAttrValue(i));
        }
        itsTrace += ">";
    }
    void EndElement(const unsigned char* name) override {
        NotFailed();
        if (itsOpen.empty() || itsOpen.back() != Text(name)) Finding("end of an element that is not open");
        itsOpen.pop_back();
        if (itsParser->GetElementDepth() != SInt32(itsOpen.size())) Finding("depth at an end");
        itsTrace += "</" + Text(name) + ">";
    }
    void Characters(char* data, SInt32 length) override {
        NotFailed();
        if (length < 1 || length > 256) Finding("text piece size");
        itsTrace += "\"" + std::string(data, size_t(length)) + "\"";
    }
    void Error(const char* message) override {
        NotFailed();
        itsFailed = true;
        itsTrace += "!";
        itsTrace += message;
    }

private:
    void NotFailed() {
        if (itsFailed) Finding("event after an error");
    }
};

std::string Parse(const uint8_t* data, size_t size, RXMLParserState mode, uint32_t seed) {
    Recorder r;
    RXMLParser parser(&r, mode);
    r.itsParser = &parser;
    size_t pos = 0;
    while (pos < size) {
        size_t n = size - pos;
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            n = std::min(n, size_t(1 + (seed >> 16) % ((seed & 0x100) ? 300 : 4)));
        }
        std::vector<char> piece(data + pos, data + pos + n);
        parser.Parse(piece.data(), SInt32(n));
        pos += n;
    }
    return r.itsTrace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RXMLParser_fuzz", false);
    if (size == 0) return 0;
    RXMLParserState mode = (data[0] & 1) ? kXMLParseDocStrictInit : kXMLParseDocInit;
    uint32_t seed = data[0] | 0x10000u;
    std::string whole = Parse(data + 1, size - 1, mode, 0);
    if (Parse(data + 1, size - 1, mode, seed) != whole) Finding("events depend on how the input is cut");
    return 0;
}
