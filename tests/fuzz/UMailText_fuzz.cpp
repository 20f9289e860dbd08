// libFuzzer entry point for the mail texts: the address reducer against a
// plain model of it, and the body formatter against what it must keep.
//
// The first byte picks the part; the rest is the text.
//
// A finding is any sanitizer report, an assertion, a reduced address or
// list that differs from the model, a reduced address holding CR, LF or a
// blank, or a body that has a byte with its top
// bit set, a CR or LF outside CR LF pairs, a line longer than 120
// characters, a line starting with one "." only, or (with the CR LF line
// ends and the doubled periods taken out) other bytes than the input's
// with their top bit cleared and their line ends dropped.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "UMailText.h"

namespace {

bool Space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The reduction, written out plainly.
std::string Model(const std::string& text) {
    long first = -1, last = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && first < 0) first = long(i);
        if (text[i] == '>') last = long(i);
    }
    long start = first < 0 ? 0 : first + 1;
    long end = last < 0 ? long(text.size()) - 1 : last - 1;
    std::string kept;
    if (start < end) {
        int depth = 0;
        for (long i = start; i <= end; ++i) {
            // The top bit goes first: a Mac Roman letter is never sent as
            // the CR, LF or blank its low bits spell.
            unsigned char c = (unsigned char)text[size_t(i)] & 0x7F;
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (depth == 0 && !Space(c)) {
                kept += char(c);
            }
        }
    }
    return "<" + kept + ">";
}

void CheckBody(const std::string& in) {
    std::string out = UMailText::CreateMesgBody(in.data(), SInt32(in.size()));
    std::string rest;
    size_t start = 0;
    for (;;) {
        size_t crlf = out.find("\r\n", start);
        std::string line = out.substr(start, crlf == std::string::npos ? std::string::npos : crlf - start);
        for (char c : line) {
            if ((unsigned char)c & 0x80) tqfuzz::Finding("a byte with its top bit set");
            if (c == '\r' || c == '\n') tqfuzz::Finding("a bare CR or LF");
        }
        if (line.size() > 121) tqfuzz::Finding("a line longer than 120");
        if (!line.empty() && line[0] == '.') {
            if (line.size() < 2 || line[1] != '.') tqfuzz::Finding("a period not doubled");
            line.erase(0, 1);
        }
        rest += line;
        if (crlf == std::string::npos) break;
        start = crlf + 2;
    }
    std::string want;
    for (char c : in) {
        c = char(c & 0x7F);
        if (c != '\r' && c != '\n') want += c;
    }
    if (rest != want) tqfuzz::Finding("the body lost or changed bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UMailText_fuzz", true);
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {
            std::string reduced = UMailText::CopyEmailAddress(text);
            if (reduced != Model(text)) tqfuzz::Finding("the reduction differs");
            if (reduced.find_first_of("\r\n ") != std::string::npos) tqfuzz::Finding("a line end or blank kept");
            break;
        }
        case 1: {
            std::vector<std::string> want;
            size_t from = 0;
            for (;;) {
                size_t comma = text.find(',', from);
                std::string piece = Model(text.substr(from, comma == std::string::npos ? comma : comma - from));
                if (piece != "<>") want.push_back(piece);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            if (UMailText::CopyEmailAddressList(text) != want) tqfuzz::Finding("the list differs");
            break;
        }
        default:
            CheckBody(text);
            break;
    }
    return 0;
}
