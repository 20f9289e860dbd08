/*
 * Checks USystem7 through direct calls on fixed input, with hand-built event records in place of a
 * running event loop.
 */
#include "USystem7.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Command-period: only a key down or repeat, only with Command, only ".".
TEST(System7, CommandPeriodIsACancelOnlyAsAKeyDownWithCommand) {
    // A key message holds the key code in bits 8 to 15 and the character in the low byte, here
    // 0x2F2E.
    const UInt32 period = 0x2F00 | '.';
    struct Case {
        UInt16 what;
        UInt32 message;
        UInt16 modifiers;
        Boolean cancel;
    } cases[] = {
        {keyDown, period, cmdKey, TRUE},
        {autoKey, period, cmdKey | shiftKey, TRUE},
        {keyUp, period, cmdKey, FALSE},
        {keyDown, period, 0, FALSE},
        {keyDown, 0x2B00 | ',', cmdKey, FALSE},
        {mouseDown, period, cmdKey, FALSE},
    };
    for (const Case& c : cases) {
        EventRecord e = {c.what, c.message, 0, {0, 0}, c.modifiers};
        EXPECT_EQ(USystem7::IsCancelEvent(&e), c.cancel) << c.what << " " << c.modifiers;
    }
}

TEST(System7, TextIsSingleByteAndTheScrapIsNeverNewer) {
    // The high bit of 0xC9 must not make it the first half of a two-byte character.
    EXPECT_EQ(USystem7::CharByte("\xC9x", 0), USystem7::smSingleByte);
    EXPECT_ASSERTION(USystem7::CharByte(nullptr, 0), "text");
    EXPECT_ASSERTION(USystem7::CharByte("x", -1), "offset >= 0");
    // Starts nonzero, so the 0 expected below proves the call stored it.
    SInt16 newCount = 7;
    EXPECT_TRUE(USystem7::ScrapInfoCountIsNewer(3, &newCount));
    EXPECT_EQ(newCount, 0);
}

}  // namespace
