// libFuzzer entry point for the stored places of the event log windows
// (preference 2002): any block reads without reaching past its bytes, and
// what it gives writes a block that reads back to the same records and the
// same bytes. A finding is any sanitizer report or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "UEventLogWindowPrefs.h"

namespace {

using tqfuzz::Finding;

bool SameRecord(const REventLogWindowPref& a, const REventLogWindowPref& b) {
    return std::memcmp(a.name, b.name, size_t(a.name[0]) + 1) == 0 && a.place.top == b.place.top &&
           a.place.left == b.place.left && a.place.bottom == b.place.bottom && a.place.right == b.place.right &&
           a.open == b.open;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UEventLogWindowPrefs_fuzz", true);
    if (size > 0x7FFFFFFF) return 0;
    // A copy of exactly the input, so that a read past it is reported.
    std::vector<uint8_t> block(data, data + size);
    const std::vector<REventLogWindowPref> records =
        UEventLogWindowPrefs::Read(block.empty() ? nullptr : block.data(), SInt32(block.size()));
    // The smallest record is an empty name, the rectangle and the open
    // byte: 10 bytes after the 4 of the block's head.
    if (records.size() > (size < 4 ? 0 : (size - 4) / 10)) Finding("more records than the bytes hold");
    const std::string written = UEventLogWindowPrefs::Write(records);
    const std::vector<REventLogWindowPref> again = UEventLogWindowPrefs::Read(written.data(), SInt32(written.size()));
    if (again.size() != records.size()) Finding("a written block reads back to another count");
    for (size_t i = 0; i < records.size(); ++i)
        if (!SameRecord(records[i], again[i])) Finding("a written record reads back changed");
    if (UEventLogWindowPrefs::Write(again) != written) Finding("writing is not stable");
    return 0;
}
