/*
 * Builds a template byte by byte, reads it into a layout and compares the fields with what was
 * written. The same bytes cut at every shorter length, and then whole with another sizing value,
 * must make Read throw kErrParam.
 */
#include "RListTableTemplate.h"

#include <cstring>
#include <vector>

#include "RViewTemplate.h"
#include "TestSupport.h"

TEST(RListTableTemplate, ATemplateIsReadWholeOrRefused) {
    std::vector<unsigned char> bytes(28, 0);
    // High byte first: 300 becomes 0x01, 0x2C at offsets 6 and 7.
    auto put16 = [&](size_t at, SInt16 v) {
        bytes[at] = UInt8(UInt16(v) >> 8);
        bytes[at + 1] = UInt8(v);
    };
    put16(6, 300);
    put16(8, -1);
    put16(14, sizingElastic);
    put16(16, sizingElastic);
    put16(22, 1);
    put16(24, 10);
    put16(26, 2);
    for (const char* title : {"Host", "Up"}) {
        bytes.push_back(UInt8(strlen(title)));
        bytes.insert(bytes.end(), title, title + strlen(title));
        // After each title, 0, 50 is the width and 0x01, 0xF4 the command, 500.
        bytes.insert(bytes.end(), {0, 50, 0, 0, 0x01, 0xF4});
    }
    RListTableTemplate layout;
    layout.Read(RViewTemplate(bytes.data(), SInt32(bytes.size())));
    EXPECT_EQ(layout.width, 300);
    EXPECT_EQ(layout.height, -1);
    EXPECT_EQ(layout.fontSize, 10);
    ASSERT_EQ(layout.columns.size(), 2u);
    EXPECT_EQ(tqtest::P(layout.columns[1].title), "Up");
    EXPECT_EQ(layout.columns[1].width, 50);
    EXPECT_EQ(layout.columns[1].command, 500);
    // Cut anywhere (the columns it counts are then not all there), or with
    // a sizing rule that does not exist: -50.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_XTHROW(layout.Read(RViewTemplate(bytes.data(), SInt32(cut))), kErrParam);
    // The length is whole again, so only the 9 at offset 16 can cause the refusal.
    put16(16, 9);
    EXPECT_XTHROW(layout.Read(RViewTemplate(bytes.data(), SInt32(bytes.size()))), kErrParam);
}
