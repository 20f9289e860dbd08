// libFuzzer entry point for the line cutter: arbitrary bytes in arbitrary
// pieces, read as lines, form lines, chunks, BER elements or raw bytes.
// No input may reach an assertion or make the stream read zero bytes. The
// lines and form lines must equal a plain cut of the whole input, the raw
// reads and chunks the input itself.
//
// Input: a flag byte (bit 0 the CR flag, bit 4 a short piece length taken
// from the second byte, bits 1-3 the mode), a second byte, then pieces,
// each a length byte and that many bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../net/support/FakeNetStream.h"
#include "CLineStream.h"
#include "FuzzSupport.h"

namespace {

enum Mode { kLines, kForm, kBER, kChunks, kRaw, kTelnetLines };

bool IsReadEnd(const std::vector<size_t>& ends, size_t position) {
    for (size_t e : ends)
        if (e == position) return true;
    return false;
}

// The last (length mod piece) bytes of a line: every complete piece of a
// long line is dropped.
void Emit(std::vector<std::string>& lines, const std::string& s, size_t start, size_t end, size_t piece) {
    size_t keep = (end - start) % piece;
    lines.push_back(s.substr(end - keep, keep));
}

// Lines end at LF and at CR LF; with the CR flag also at CR, where a CR that
// was the last byte of a read is a line end of its own.
std::vector<std::string> ReferenceLines(const std::string& s, bool acceptCR, size_t piece,
                                        const std::vector<size_t>& readEnds) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < s.size()) {
        if (s[i] == '\n') {
            Emit(lines, s, start, i, piece);
            start = i = i + 1;
        } else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' && !(acceptCR && IsReadEnd(readEnds, i + 1))) {
            Emit(lines, s, start, i, piece);
            start = i = i + 2;
        } else if (s[i] == '\r' && acceptCR) {
            Emit(lines, s, start, i, piece);
            start = i = i + 1;
        } else {
            i++;
        }
    }
    return lines;
}

std::string Decode(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        auto hex = [](char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) && hex(raw[i + 2])) {
            out += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 3;
        } else {
            out += raw[i++];
        }
    }
    if (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    return out;
}

// Form lines end at CR, LF, %0A or %0D; any other escape is stepped over
// whole; a line reaching the piece length without an end loses that piece.
std::vector<std::string> ReferenceForm(const std::string& s, size_t piece) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    for (;;) {
        if (i - start >= piece) {
            start += piece;
            i = start;
            continue;
        }
        if (i >= s.size()) break;
        char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(Decode(s.substr(start, i + 1 - start)));
            start = i = i + 1;
        } else if (c == '%') {
            if (i + 2 >= s.size()) break;
            char k = s[i + 2];
            if (s[i + 1] == '0' && (k == 'A' || k == 'a' || k == 'D' || k == 'd')) {
                lines.push_back(Decode(s.substr(start, i + 3 - start)));
                start = i = i + 3;
            } else {
                i += 3;
            }
        } else {
            i++;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLineStream_fuzz", true);
    if (size < 2) return 0;
    const bool acceptCR = (data[0] & 1) != 0;
    const Mode mode = Mode(((data[0] >> 1) & 7) % 6);
    const size_t piece = (data[0] & 0x10) ? 2 + data[1] % 40 : CLineStream::kDefaultMaxLineLength;
    const SInt32 chunkSize = 1 + data[1];

    FakeNetStream* fake = new FakeNetStream;
    CLineStream* stream = new CLineStream;
    stream->Init(fake);
    stream->SetAcceptCRDelimiter(acceptCR);
    stream->SetRejectTelnetOptions(mode == kTelnetLines);
    stream->SetMaxLineLength(SInt32(piece));

    std::string input;
    std::string raw;
    std::vector<std::string> lines;
    std::vector<char> unit(size_t(stream->GetLineBufferLen()) + 8);
    size_t pos = 2;
    while (pos < size) {
        size_t len = std::min<size_t>(data[pos], size - pos - 1);
        std::string bytes(reinterpret_cast<const char*>(data + pos + 1), len);
        pos += 1 + len;
        input += bytes;
        fake->Add(bytes);
        SInt16 result = 0;
        while (result == 0) {
            switch (mode) {
                case kLines:
                case kTelnetLines:
                    result = stream->Getline(unit.data());
                    if (result == 0) lines.push_back(unit.data());
                    break;
                case kForm:
                    result = stream->GetlineHTML(unit.data());
                    if (result == 0) lines.emplace_back(unit.data());
                    break;
                case kBER: {
                    SInt32 count = 64;
                    stream->Poll();
                    result = stream->GetchunkBER(unit.data(), &count);
                    if (result == 0 && (count < 2 || count > 64)) tqfuzz::Finding("a BER element outside its room");
                    break;
                }
                case kChunks:
                    result = stream->Getchunk(unit.data(), chunkSize);
                    if (result == 0) raw.append(unit.data(), size_t(chunkSize));
                    break;
                case kRaw: {
                    SInt32 count = chunkSize;
                    result = stream->Read(unit.data(), &count);
                    if (result == 0 && count == 0) result = CLineStream::kNoUnitYet;
                    if (result == 0) raw.append(unit.data(), size_t(count));
                    break;
                }
            }
        }
        if (result != CLineStream::kNoUnitYet) tqfuzz::Finding("a result that is neither a unit nor no unit yet");
    }
    if (fake->itsZeroLengthReads != 0) tqfuzz::Finding("the stream was asked for zero bytes");

    switch (mode) {
        case kLines:
            // A line ends at its first NUL for Getline's caller.
            {
                std::vector<std::string> expected = ReferenceLines(input, acceptCR, piece, fake->itsReadEnds);
                if (expected.size() != lines.size()) tqfuzz::Finding("line count differs from the reference cut");
                for (size_t i = 0; i < lines.size(); i++)
                    if (lines[i] != std::string(expected[i].c_str())) tqfuzz::Finding("a line differs from the reference cut");
            }
            break;
        case kForm: {
            std::vector<std::string> expected = ReferenceForm(input, piece);
            if (expected.size() != lines.size()) tqfuzz::Finding("form line count differs from the reference cut");
            for (size_t i = 0; i < lines.size(); i++)
                if (lines[i] != std::string(expected[i].c_str())) tqfuzz::Finding("a form line differs from the reference");
            break;
        }
        case kChunks:
            if (raw != input.substr(0, input.size() - input.size() % size_t(chunkSize)))
                tqfuzz::Finding("chunks differ from the input");
            break;
        case kRaw:
            if (raw != input) tqfuzz::Finding("raw reads differ from the input");
            break;
        default:
            break;
    }
    stream->Dispose();
    return 0;
}
