// The one translation of the window system's keys and modifiers into the
// framework's: Ctrl is Command (0x100), Shift 0x200, Alt is Option
// (0x800), Meta is Control (0x1000); keys get the virtual key codes of the
// Apple extended keyboard (Escape 0x35, Help at Insert 0x72, Home 0x73, F1
// 0x7A, ...) and their characters in Mac Roman. A character that Mac Roman
// lacks gives no event at all. Committed input-method text becomes one key
// down per character.
//
// The arguments are Qt's values as plain numbers (Qt::Key,
// Qt::KeyboardModifiers, the event's UTF-16 text), so callers need no Qt
// header.
#pragma once

#include <string>
#include <vector>

#include "XEvents.h"

UInt16 XTranslateModifiers(UInt32 qtModifiers);
// what is keyDown, keyUp or autoKey. FALSE when the key gives no event.
Boolean XTranslateKey(UInt16 what, SInt32 qtKey, UInt32 qtModifiers, const std::u16string& text, EventRecord* out);
// One key down per character of committed text that Mac Roman has.
std::vector<EventRecord> XTranslateCommittedText(const std::u16string& text, UInt32 qtModifiers);

// The keyboard as the windows saw it: a key down or repeat holds its key
// until the key's key up (every key is let go when a window loses the
// keyboard: no key up reaches it after). The modifier keys are asked of
// the window system: 55 Command (Ctrl), 56 Shift, 58 Option (Alt), 59
// Control (Meta).
void XNoteKey(const EventRecord& event);
void XReleaseAllKeys();
Boolean XKeyIsDown(SInt16 keyCode);
