// libFuzzer entry point for the modem and TAP reply reader and the TAP
// block writer.
//
// The input is split at its first byte: the received bytes of a serial
// line, arriving in chunks whose sizes come from the input, are matched
// against the lists the dialler and the TAP session wait for, as
// ExpectOneOf does; the rest is a page (pager number, then text) made into
// TAP blocks.
//
// A finding is any sanitizer report, an assertion, a match that is not in
// what arrived, a buffer beyond its bound, or a TAP block whose fields hold
// a control byte, whose checksum is wrong (recomputed here from the TAP
// rule) or whose texts do not add up to the page.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CModemPageConnection.h"
#include "FuzzSupport.h"
#include "XSocketSerial.h"

namespace {

const std::vector<std::vector<std::string>> kLists = {
    {"CONNECT", "NO CARRIER", "BUSY", "NO DIALTONE"},
    {"OK"},
    {"ID="},
    {"\r\x06\r", "\r\x15\r", "ID=", "\r\x1b\x04\r"},
    {"\x1b[p\r"},
    {"\r\x06\r", "\r\x15\r", "\r\x1e\r"},
    {"\x1b\x04\r"},
};

void CheckBlocks(const std::string& pager, const std::string& text) {
    const std::string page = CModemPageConnection::TranslateTAPText(text.data(), SInt32(text.size()));
    std::vector<std::string> blocks = CModemPageConnection::MakeTAPBlocks(pager, page);
    std::string joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string& b = blocks[i];
        if (b.size() < 6 || b[0] != 0x02 || b.back() != '\r') tqfuzz::Finding("a block without its frame");
        std::string body = b.substr(0, b.size() - 4);
        UInt32 sum = 0;
        for (unsigned char ch : body) sum += ch & 0x7F;
        sum &= 0xFFF;
        const char expect[3] = {char(0x30 + (sum >> 8)), char(0x30 + ((sum >> 4) & 15)), char(0x30 + (sum & 15))};
        if (b.compare(b.size() - 4, 3, expect, 3) != 0) tqfuzz::Finding("a wrong checksum");
        bool last = i + 1 == blocks.size();
        std::string field = body.substr(1, body.size() - (last ? 3 : 2));
        if (last ? body.compare(body.size() - 2, 2, "\r\x03") != 0 : body.back() != 0x1F)
            tqfuzz::Finding("a block that ends wrongly");
        if (i == 0) {
            if (field.compare(0, pager.size() + 1, pager + "\r") != 0) tqfuzz::Finding("no pager field");
            field.erase(0, pager.size() + 1);
        }
        if (field.size() > 248) tqfuzz::Finding("a block too long");
        for (unsigned char ch : field)
            if (ch > 0x7F || ch == 0x02 || ch == 0x03 || ch == 0x04 || ch == 0x0A || ch == 0x0D || ch == 0x17 ||
                ch == 0x1A || ch == 0x1B || ch == 0x1F)
                tqfuzz::Finding("a control byte inside a field");
        joined += field;
    }
    if (joined != page) tqfuzz::Finding("the blocks do not add up to the page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XSocketSerial_fuzz", true);
    if (size == 0) return 0;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t cut = std::min<size_t>(data[0] * 4u, input.size());
    const std::string received = input.substr(0, cut), page = input.substr(cut);

    std::string buffer;
    size_t at = 0, list = 0;
    while (at < received.size()) {
        size_t chunk = 1 + (static_cast<unsigned char>(received[at]) % 64);
        chunk = std::min(chunk, received.size() - at);
        XSocketSerial::AppendReceived(&buffer, received.data() + at, chunk);
        at += chunk;
        if (buffer.size() > XSocketSerial::kMaxReceived) tqfuzz::Finding("the receive buffer beyond its bound");
        const std::string before = buffer;
        std::string matched;
        SInt32 found = XSocketSerial::MatchOneOf(&buffer, kLists[list % kLists.size()], &matched);
        if (found < 0) {
            if (buffer != before) tqfuzz::Finding("a failed match changed the buffer");
            continue;
        }
        if (matched != kLists[list % kLists.size()][size_t(found)]) tqfuzz::Finding("the wrong text reported");
        size_t end = before.size() - buffer.size();
        if (end < matched.size() || before.compare(end - matched.size(), matched.size(), matched) != 0 ||
            before.compare(end, std::string::npos, buffer) != 0)
            tqfuzz::Finding("a match not in what arrived");
        for (SInt32 earlier = 0; earlier < found; ++earlier)
            if (before.find(kLists[list % kLists.size()][size_t(earlier)]) != std::string::npos)
                tqfuzz::Finding("an earlier text of the list was passed over");
        ++list;
    }

    size_t nl = page.find('\n');
    std::string pager = page.substr(0, std::min<size_t>(nl == std::string::npos ? 0 : nl, 63));
    // Pager numbers are settings: printable here.
    for (char& ch : pager)
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ch = '0';
    CheckBlocks(pager, nl == std::string::npos ? page : page.substr(nl + 1));
    return 0;
}
