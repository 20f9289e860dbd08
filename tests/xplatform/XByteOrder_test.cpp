/*
 * Writes values of 16, 32 and 64 bits with the Put helpers, compares the raw buffer, then reads
 * them back with the Get helpers, for fixed and then random values.
 */
#include "XByteOrder.h"

#include <random>
#include <vector>

#include "TestSupport.h"

namespace {

TEST(XByteOrder, HighByteFirstAtAnyAddress) {
    // Odd offsets: the helpers must not depend on alignment.
    unsigned char b[16] = {};
    PutBE16(b + 1, 0x1234);
    PutBE32(b + 3, 0x89ABCDEFu);
    PutBE64(b + 7, 0x0102030405060708ull);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 16),
              (std::vector<unsigned char>{0, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(GetBE16(b + 1), 0x1234);
    EXPECT_EQ(GetBE32(b + 3), 0x89ABCDEFu);
    EXPECT_EQ(GetBE64(b + 7), 0x0102030405060708ull);

    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; ++i) {
        UInt64 v = rng();
        PutBE64(b + 5, v);
        EXPECT_EQ(GetBE64(b + 5), v);
        EXPECT_EQ(GetBE32(b + 5), UInt32(v >> 32));
        // The value fills bytes 5 to 12, so offset 11 holds its low 16 bits.
        EXPECT_EQ(GetBE16(b + 11), UInt16(v));
    }
}

}  // namespace
