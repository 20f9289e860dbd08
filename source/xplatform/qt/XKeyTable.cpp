#include "XKeyTable.h"

#include <QGuiApplication>
#include <Qt>
#include <bitset>

#include "UString.h"

namespace {

struct KeyEntry {
    SInt32 qtKey;
    UInt8 keyCode;
    UInt8 charCode;  // 0: the event's text gives it
};

// Keys without a printable character: their code and the character the
// framework expects of them.
constexpr KeyEntry kSpecialKeys[] = {
    {Qt::Key_Escape, kVKEscape, 0x1B},  {Qt::Key_Return, 0x24, 0x0D},   {Qt::Key_Enter, 0x4C, 0x03},
    {Qt::Key_Tab, 0x30, 0x09},          {Qt::Key_Backtab, 0x30, 0x09},  {Qt::Key_Backspace, 0x33, 0x08},
    {Qt::Key_Delete, 0x75, 0x7F},       {Qt::Key_Insert, kVKHelp, 0x05}, {Qt::Key_Help, kVKHelp, 0x05},
    {Qt::Key_Home, kVKHome, 0x01},      {Qt::Key_End, 0x77, 0x04},      {Qt::Key_PageUp, 0x74, 0x0B},
    {Qt::Key_PageDown, 0x79, 0x0C},     {Qt::Key_Left, 0x7B, 0x1C},     {Qt::Key_Right, 0x7C, 0x1D},
    {Qt::Key_Up, 0x7E, 0x1E},           {Qt::Key_Down, 0x7D, 0x1F},     {Qt::Key_F1, kVKF1, 0x10},
    {Qt::Key_F2, kVKF2, 0x10},          {Qt::Key_F3, kVKF3, 0x10},      {Qt::Key_F4, kVKF4, 0x10},
    {Qt::Key_F5, 0x60, 0x10},           {Qt::Key_F6, 0x61, 0x10},       {Qt::Key_F7, 0x62, 0x10},
    {Qt::Key_F8, 0x64, 0x10},           {Qt::Key_F9, 0x65, 0x10},       {Qt::Key_F10, 0x6D, 0x10},
    {Qt::Key_F11, 0x67, 0x10},          {Qt::Key_F12, 0x6F, 0x10},      {Qt::Key_Space, 0x31, ' '},
    // The keypad's Clear (the 5 without Num Lock): Escape's character
    // with a code of its own, so that it edits a field where Escape
    // cancels a dialog.
    {Qt::Key_Clear, 0x47, 0x1B},
};

// Virtual codes of the printable keys of the US layout, by the unshifted
// character the key carries.
UInt8 KeyCodeOfCharacter(char16_t c) {
    static const char kByCode[] = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0 `";
    if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
    for (UInt8 code = 0; code < sizeof kByCode - 1; ++code)
        if (kByCode[code] && char16_t(kByCode[code]) == c) return code;
    return 0x7F;  // no key of its own (a composed character)
}

// 0 when Mac Roman has no such character.
UInt8 MacRomanOf(char16_t c) {
    if (c < 0x80) return UInt8(c);
    unsigned char m = UString::UnicodeToMacRoman(c);
    // 0xA5 stands in for every character without a Mac Roman form; it is
    // also the bullet's own code.
    if (m == 0xA5 && c != 0x2022) return 0;
    return m;
}

}  // namespace

UInt16 XTranslateModifiers(UInt32 qtModifiers) {
    UInt16 m = 0;
    if (qtModifiers & Qt::ControlModifier) m |= cmdKey;
    if (qtModifiers & Qt::ShiftModifier) m |= shiftKey;
    if (qtModifiers & Qt::AltModifier) m |= optionKey;
    if (qtModifiers & Qt::MetaModifier) m |= controlKey;
    return m;
}

Boolean XTranslateKey(UInt16 what, SInt32 qtKey, UInt32 qtModifiers, const std::u16string& text, EventRecord* out) {
    UInt8 keyCode = 0;
    UInt8 charCode = 0;
    Boolean found = FALSE;
    for (const KeyEntry& entry : kSpecialKeys)
        if (entry.qtKey == qtKey) {
            keyCode = entry.keyCode;
            charCode = entry.charCode;
            found = TRUE;
            break;
        }
    if (!found) {
        // With Command held the text is a control character (or empty):
        // the key itself names the character, as menu keys expect.
        char16_t c = 0;
        if (qtKey >= 0x20 && qtKey < 0x7F)
            c = char16_t((qtModifiers & Qt::ShiftModifier) || qtKey < 'A' || qtKey > 'Z' ? qtKey : qtKey - 'A' + 'a');
        if (!text.empty() && text[0] >= 0x20 && !(qtModifiers & Qt::ControlModifier)) c = text[0];
        if (c == 0 && qtKey > 0x7F && qtKey < 0x10000) c = char16_t(qtKey);
        if (c == 0) return FALSE;
        charCode = MacRomanOf(c);
        if (charCode == 0) return FALSE;
        keyCode = KeyCodeOfCharacter(c < 0x80 ? c : 0);
    }
    *out = EventRecord{what, UInt32(charCode) | (UInt32(keyCode) << 8), 0, Point{0, 0}, XTranslateModifiers(qtModifiers)};
    return TRUE;
}

std::vector<EventRecord> XTranslateCommittedText(const std::u16string& text, UInt32 qtModifiers) {
    std::vector<EventRecord> events;
    for (char16_t c : text) {
        UInt8 m = MacRomanOf(c);
        if (m == 0) continue;
        events.push_back(EventRecord{keyDown, UInt32(m) | (UInt32(KeyCodeOfCharacter(c < 0x80 ? c : 0)) << 8), 0,
                                     Point{0, 0}, XTranslateModifiers(qtModifiers)});
    }
    return events;
}

namespace {

std::bitset<128>& HeldKeys() {
    static std::bitset<128> held;
    return held;
}

}  // namespace

void XNoteKey(const EventRecord& event) {
    size_t code = (event.message & keyCodeMask) >> 8;
    if (code >= 128) return;
    if (event.what == keyDown || event.what == autoKey) HeldKeys().set(code);
    if (event.what == keyUp) HeldKeys().reset(code);
}

void XReleaseAllKeys() { HeldKeys().reset(); }

Boolean XKeyIsDown(SInt16 keyCode) {
    Qt::KeyboardModifier modifier;
    switch (keyCode) {
        case 55: modifier = Qt::ControlModifier; break;
        case 56: modifier = Qt::ShiftModifier; break;
        case 58: modifier = Qt::AltModifier; break;
        case 59: modifier = Qt::MetaModifier; break;
        default: return keyCode >= 0 && keyCode < 128 && HeldKeys().test(size_t(keyCode));
    }
    return qApp && (QGuiApplication::queryKeyboardModifiers() & modifier) ? TRUE : FALSE;
}
