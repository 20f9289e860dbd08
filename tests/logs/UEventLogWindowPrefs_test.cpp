// The stored places of the event log windows: the block byte for byte, and
// what a damaged or hostile block gives.
#include "UEventLogWindowPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a record with a Pascal-style name: byte 0 holds the length and the text starts at byte 1,
// with no terminator added. The length goes through a single byte, so a name may have at most 255
// characters.
REventLogWindowPref Record(const std::string& name, Rect place, Boolean open) {
    REventLogWindowPref r;
    r.name[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), r.name + 1);
    r.place = place;
    r.open = open;
    return r;
}

// Four header bytes end in the count, 2. Each record is a length byte, the name, four big-endian
// signed 16-bit numbers (top, left, bottom, right) and an open byte: 00 78 is 120, 02 4E is 590,
// FF F6 is -10. Explicit lengths keep the zero bytes, and the split literals stop \x05 from taking
// the D of Debug as another hex digit.
const std::string kTwoRecords = std::string("\0\0\0\2", 4) + "\x07" "Outages" + std::string("\0\x78\0\x5A\x01\x40\x02\x4E\x01", 9) +
                                "\x05" "Debug" + std::string("\xFF\xF6\0\0\0\x10\0\x20\0", 9);

TEST(EventLogWindowPrefs, TheBlockIsWrittenAndReadByteForByte) {
    const std::vector<REventLogWindowPref> records = {Record("Outages", Rect{120, 90, 320, 590}, TRUE),
                                                      Record("Debug", Rect{-10, 0, 16, 32}, FALSE)};
    EXPECT_EQ(UEventLogWindowPrefs::Write(records), kTwoRecords);
    const std::vector<REventLogWindowPref> read = UEventLogWindowPrefs::Read(kTwoRecords.data(), SInt32(kTwoRecords.size()));
    // Stops here on a wrong count, because the lines below index both records.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read[1].name + 1), read[1].name[0]), "Debug");
    EXPECT_EQ(read[1].place.top, -10);
    EXPECT_EQ(read[1].place.right, 32);
    EXPECT_TRUE(read[0].open);
    EXPECT_FALSE(read[1].open);
    EXPECT_EQ(UEventLogWindowPrefs::Write({}), std::string("\0\0\0\0", 4));
}

// The count is bounded by the bytes stored: a record that does not fit
// whole ends the reading, whatever the count says.
TEST(EventLogWindowPrefs, ACountPastTheStoredBytesGivesTheWholeRecordsOnly) {
    // The intact block has 36 bytes: 4 of header, 17 for Outages and 15 for Debug. Cutting one
    // leaves Debug a byte short, so just Outages is expected. A name length of 255 with three
    // bytes behind it gives no record.
    struct Case {
        const char* name;
        std::string block;
        size_t records;
    } cases[] = {
        {"empty", "", 0},
        {"header cut", std::string("\0\0\0", 3), 0},
        {"no records for a count of 65535", std::string("\0\0\xFF\xFF", 4), 0},
        {"count past the records", std::string("\0\0\0\x09", 4) + kTwoRecords.substr(4), 2},
        {"second record short by its open byte", kTwoRecords.substr(0, kTwoRecords.size() - 1), 1},
        {"name longer than the block", std::string("\0\0\0\1\xFF" "abc", 8), 0},
        {"count smaller than the records", std::string("\0\0\0\1", 4) + kTwoRecords.substr(4), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UEventLogWindowPrefs::Read(c.block.data(), SInt32(c.block.size())).size(), c.records) << c.name;
    // A null block gives no records even when the length passed with it is not zero.
    EXPECT_TRUE(UEventLogWindowPrefs::Read(nullptr, 12).empty());
}

}  // namespace
