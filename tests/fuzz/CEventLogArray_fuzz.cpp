// libFuzzer entry point for reading a log file back.
//
// The first input byte picks a page size (1 to 64 bytes, so that chunks,
// slots and buffer boundaries fall everywhere); the rest is the file as
// found on disk. The log opens it, the line index scans it, and every line
// read back must equal a plain split of the bytes at CR, LF and CR LF (an
// unfinished last line is not a line), cut at one page; the copy of the
// last lines must be those lines each with a CR. Then the bytes are
// appended again in pieces whose sizes come from the data, and every
// offset range read back must equal the file. A finding is any sanitizer
// report, an assertion, an exception or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CEventLogArray.h"
#include "CLogFile.h"
#include "FuzzSupport.h"
#include "LogPieces.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

std::vector<std::string> PlainLines(const std::string& d) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] == '\r' || d[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') ++i;
        } else {
            cur += d[i];
        }
    }
    return lines;
}

std::string gPath;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CEventLogArray_fuzz", true);
    if (size < 1) return 0;
    if (gPath.empty()) {
        char tmpl[] = "/tmp/tq_logfuzz_XXXXXX";
        if (!mkdtemp(tmpl)) Finding("no temporary folder");
        gPath = std::string(tmpl) + "/log.txt";
    }
    SInt32 page = SInt32(data[0] % 64) + 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FILE* f = fopen(gPath.c_str(), "wb");
    if (!f) Finding("cannot write the file");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);

    try {
        XFile file(gPath.c_str());
        CLogFile* log = New<CLogFile>(&CLogFile::ILogFile, page, &file, XFileHandle::kDefaultAccess);
        CEventLogArray* index = New<CEventLogArray>(&CEventLogArray::IEventLogArray, log, "fuzz"_p);
        std::vector<std::string> expected = PlainLines(bytes);
        if (index->GetLineCount() != SInt32(expected.size())) Finding("line count differs");
        std::string copy;
        for (SInt32 n = 1; n <= index->GetLineCount(); ++n) {
            std::string line = tqtest::ReadLogLine(index, n);
            // Cut at a page, then one break off the end.
            std::string want = expected[size_t(n - 1)];
            if (SInt32(want.size()) >= page) {
                std::string raw = bytes.substr(size_t(index->NthLineStart(n)), size_t(page));
                if (!raw.empty() && raw.back() == '\n') raw.pop_back();
                if (!raw.empty() && raw.back() == '\r') raw.pop_back();
                want = raw;
            }
            if (line != want) Finding("line differs");
            copy += line + '\r';
        }
        Handle h = index->CopyEventLogText(0x7FFFFFFF, '\r');
        if (std::string(*h, size_t(XGetHandleSize(h))) != copy) Finding("copy differs");
        XDisposeHandle(h);

        // Append the same bytes again in pieces, then read every page range.
        size_t pos = 0;
        size_t step = 1;
        while (pos < bytes.size()) {
            size_t n = std::min(bytes.size() - pos, size_t(UInt8(bytes[pos])) % (3 * size_t(page) + 1) + step % 2);
            log->Append(bytes.data() + pos, SInt32(n));
            pos += n;
            ++step;
        }
        std::string all = bytes + bytes;
        if (log->GetEnd() != SInt32(all.size())) Finding("end differs");
        for (SInt32 s = 0; s < SInt32(all.size()); s += std::max<SInt32>(1, page / 3)) {
            SInt32 e = std::min<SInt32>(s + page, SInt32(all.size()));
            if (tqtest::ReadLogRange(log, s, e) != all.substr(size_t(s), size_t(e - s))) Finding("read differs");
            if (!(log->GetRegionStart() <= log->GetFirstPageEnd() && log->GetFirstPageEnd() <= log->GetRegionEnd()))
                Finding("window out of order");
        }
        if (index->GetLineCount() < SInt32(expected.size())) Finding("lines lost on append");
        CObject::ForgetCObject(&index);
        CObject::ForgetCObject(&log);
    } catch (...) {
        Finding("exception");
    }
    return 0;
}
