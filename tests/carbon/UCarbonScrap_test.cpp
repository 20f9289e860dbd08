// The scrap calls: typed flavours on the system clipboard.
#include <gtest/gtest.h>

#include <string>

#include "UCarbon.h"
#include "XPlatform.h"
#include "support/QtTestInput.h"

namespace {

constexpr ScrapFlavorType kText = FourCC("TEXT");
constexpr ScrapFlavorType kMap = FourCC("TQmp");

std::string Data(ScrapRef scrap, ScrapFlavorType type, SInt32 room = 64) {
    std::string bytes(size_t(room), '\0');
    SInt32 count = room;
    if (UCarbon::GetScrapFlavorData(scrap, type, &count, bytes.data()) != 0) return "<none>";
    bytes.resize(size_t(count));
    return bytes;
}

// Flavours read back as put, with their flags; a put of the same type
// replaces it, a short buffer takes what fits, and clearing empties the
// scrap.
TEST(CarbonScrap, FlavoursReadBackAsPutUntilTheScrapIsCleared) {
    qttest::Source();
    ScrapRef scrap = nullptr;
    ASSERT_EQ(UCarbon::GetCurrentScrap(&scrap), 0);
    ASSERT_EQ(UCarbon::ClearCurrentScrap(), 0);
    ASSERT_EQ(UCarbon::PutScrapFlavor(scrap, kText, 0, 5, "first"), 0);
    // The length is passed because the data holds a zero byte: a, return, b, 0x8E, 0 and z make 6
    // bytes. These take the place of the 5 bytes of "first".
    ASSERT_EQ(UCarbon::PutScrapFlavor(scrap, kText, 0, 6, "a\rb\x8E\0z"), 0);
    ASSERT_EQ(UCarbon::PutScrapFlavor(scrap, kMap, kScrapFlavorMaskSenderOnly, 3, "\x01\x00\x02"), 0);
    SInt32 size = 0;
    ASSERT_EQ(UCarbon::GetScrapFlavorSize(scrap, kText, &size), 0);
    EXPECT_EQ(size, 6);
    // Built with a length of 6, since a plain C string would end at the zero byte after 0x8E.
    EXPECT_EQ(Data(scrap, kText), std::string("a\rb\x8E\0z", 6));
    EXPECT_EQ(Data(scrap, kMap), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(Data(scrap, kText, 2), "a\r");
    // Starts at a value the put did not use, so a call that leaves it unwritten fails the next
    // check.
    ScrapFlavorFlags flags = 99;
    ASSERT_EQ(UCarbon::GetScrapFlavorFlags(scrap, kMap, &flags), 0);
    EXPECT_EQ(flags, kScrapFlavorMaskSenderOnly);
    EXPECT_EQ(UCarbon::GetScrapFlavorSize(scrap, FourCC("PICT"), &size), noTypeErr);

    // Errors, not assertions.
    SInt32 negative = -1;
    char byte;
    EXPECT_EQ(UCarbon::GetCurrentScrap(nullptr), kErrParam);
    EXPECT_EQ(UCarbon::GetScrapFlavorSize(nullptr, kText, &size), kErrParam);
    EXPECT_EQ(UCarbon::GetScrapFlavorFlags(scrap, kText, nullptr), kErrParam);
    EXPECT_EQ(UCarbon::GetScrapFlavorData(scrap, kText, &negative, &byte), kErrParam);
    EXPECT_EQ(UCarbon::PutScrapFlavor(scrap, kText, 0, -1, "x"), kErrParam);
    EXPECT_EQ(UCarbon::PutScrapFlavor(scrap, kText, 0, 1, nullptr), kErrParam);
    EXPECT_EQ(Data(scrap, kText), std::string("a\rb\x8E\0z", 6));  // unchanged by them

    ASSERT_EQ(UCarbon::ClearCurrentScrap(), 0);
    // The reference obtained before clearing still works afterwards: the answer is a missing type,
    // not a bad parameter.
    EXPECT_EQ(UCarbon::GetScrapFlavorSize(scrap, kText, &size), noTypeErr);
    EXPECT_EQ(UCarbon::GetScrapFlavorSize(scrap, kMap, &size), noTypeErr);
}

}  // namespace
