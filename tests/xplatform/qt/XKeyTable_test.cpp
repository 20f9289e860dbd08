/*
 * Checks how Qt key presses and committed text become event records. A table of presses goes
 * through XTranslateKey, and each record's kind, message and modifiers are compared; a second test
 * feeds in characters that Mac Roman lacks.
 */
#include "XKeyTable.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

struct KeyCase {
    const char* name;
    SInt32 qtKey;
    UInt32 qtModifiers;
    std::u16string text;
    UInt8 charCode;
    UInt8 keyCode;
    UInt16 modifiers;
};

const KeyCase kKeys[] = {
    {"PlainLetter", Qt::Key_A, 0, u"a", 'a', 0x00, 0},
    {"CtrlIsCommandAndTheKeyNamesTheCharacter", Qt::Key_Q, Qt::ControlModifier, u"\x11", 'q', 0x0C, 0x100},
    {"ShiftAltMetaAreShiftOptionControl", Qt::Key_Z, Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier, u"Z",
     'Z', 0x06, 0x200 | 0x800 | 0x1000},
    {"EscapeHasItsCode", Qt::Key_Escape, 0, u"\x1b", 0x1B, 0x35, 0},
    {"KeypadClearIsEscapesCharacterWithAnotherCode", Qt::Key_Clear, Qt::KeypadModifier, u"", 0x1B, 0x47, 0},
    {"InsertIsHelp", Qt::Key_Insert, 0, u"", 0x05, 0x72, 0},
    {"Home", Qt::Key_Home, 0, u"", 0x01, 0x73, 0},
    {"F1", Qt::Key_F1, 0, u"", 0x10, 0x7A, 0},
    {"F4", Qt::Key_F4, 0, u"", 0x10, 0x76, 0},
    {"CommandPeriod", Qt::Key_Period, Qt::ControlModifier, u"", '.', 0x2F, 0x100},
    {"MacRomanCharacter", Qt::Key_Eacute, 0, u"\u00e9", 0x8E, 0x7F, 0},
};

TEST(KeyTable, TranslatesKeysCodesAndModifiers) {
    for (const KeyCase& k : kKeys) {
        EventRecord e = {};
        ASSERT_TRUE(XTranslateKey(keyDown, k.qtKey, k.qtModifiers, k.text, &e)) << k.name;
        EXPECT_EQ(e.what, keyDown) << k.name;
        // The low byte of message is the character and the next byte the key code: Ctrl+Q gives
        // 'q' (0x71) and 0x0C, so the low 16 bits are 0x0C71, although the text passed in is the
        // control character 0x11.
        EXPECT_EQ(e.message & 0xFF, k.charCode) << k.name;
        EXPECT_EQ((e.message >> 8) & 0xFF, k.keyCode) << k.name;
        EXPECT_EQ(e.modifiers, k.modifiers) << k.name;
    }
}

TEST(KeyTable, CharactersOutsideMacRomanAreDropped) {
    EventRecord e;
    EXPECT_FALSE(XTranslateKey(keyDown, 0x4E2D, 0, u"\u4e2d", &e));
    // Four characters go in and three records come out: the one without a Mac Roman code is
    // skipped, and those after it still arrive in order.
    std::vector<EventRecord> typed = XTranslateCommittedText(u"a\u4e2d\u00fc\u2022", 0);
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[0].message & 0xFF, 'a');
    EXPECT_EQ(typed[1].message & 0xFF, 0x9F);  // u umlaut
    EXPECT_EQ(typed[2].message & 0xFF, 0xA5);  // the bullet is Mac Roman's own
}

}  // namespace
