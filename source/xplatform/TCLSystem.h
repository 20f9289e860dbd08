// What the framework knows of the system: the application's four-character
// signature (set at start-up; "????" until then), the system version it
// reports and the texts of versions.
//
// There is no Gestalt here: the system version is a fixed modern 0x1049,
// which every minimum the framework asserts meets, and the platform has no
// application menu of its own, so the program's menus keep Quit and
// Preferences. The version shown to people is the kernel's (uname).
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class TCLSystem {
public:
    static inline OSType cSignature = FourCC("????");

    enum : UInt32 { kSystemVersion = 0x1049 };
    static UInt32 GetSystemVersion() { return kSystemVersion; }
    // Only the GUI has menus, so only the GUI has a body of this.
    static Boolean HasApplicationMenu();

    // A value below 0x10000 is a system version in nibbles (0x1039 is
    // 10.3.9); above, the four-byte form: major (bits 24-31), minor
    // (20-23), bug fix (16-19), stage (8-15: 0x20 d, 0x40 a, 0x60 b, 0x80
    // release) and pre-release number (0-7). The text is major.minor, then
    // .bugfix unless 0, then the stage letter and number unless released
    // or the number is 0 ("2.1b16").
    static void GestaltVersionToString(UInt32 version, unsigned char* text);
    // The kernel's release as uname gives it, at most 255 bytes.
    static void GetSystemVersionStr(unsigned char* text);
};

// Whether the key with that virtual key code is held now (58 is Option).
// Only the GUI has a keyboard, so only the GUI has a body of this.
Boolean TCLKeyIsDown(SInt16 keyCode);

// Draws small icon number index (from 1) of the 'SICN' resource sicnID
// (16 x 16 pixels, 32 bytes each, 2 bytes a row) into the current surface,
// its top-left at where, copying width x height of it; the set bits take
// the foreground colour. A missing resource or icon throws -192.
void TCLDrawSICN(SInt16 sicnID, SInt16 index, Point where, SInt16 width, SInt16 height);
