// What the framework knows of the system: the application's four-character
// signature (set at start-up; "????" until then), the system version it
// reports and the texts of versions.
//
// There is no Gestalt here: the system version is a fixed modern 0x1049,
// which every minimum the framework asserts meets (temporary memory, Apple
// events, aliases, the folder manager), and the platform has no
// application menu of its own, so the program's menus keep Quit and
// Preferences. The version shown to people is the kernel's (uname).
#pragma once

#include "LongRect.h"
#include "XGeometry.h"
#include "XTypes.h"

class XBundle;

// What the GUI learns of the system once, at start-up. The toolbox is the
// window system stand-in over Qt: its version is Qt's, and every
// capability asked of it is there.
struct TCLSystemInfo {
    UInt32 systemVersion;
    UInt32 networkVersion;  // set later by SetNetworkVersion
    UInt32 carbonVersion;   // the four-byte form (major in bits 24-31)
    SInt32 sciValue;        // unknown here: 1
    Boolean hasColorQuickDraw;
    Boolean hasDragManager;
    Boolean hasAppearance;
    Boolean hasAppearanceNoCompat;
    Boolean hasWindowManager;
    Boolean hasMenuManager;
    Boolean hasControlManager;
    Str255 applicationVersion;  // the short text of 'vers' 1
};

class TCLSystem {
public:
    static inline OSType cSignature = FourCC("????");

    // Only the GUI has a body of these. Initialize makes the record once
    // (later calls return it) and keeps the creator and the program's
    // resource file (NULL when the program has none); the readers assert
    // that it exists ("cInfo").
    static const TCLSystemInfo* Initialize(OSType creator);
    static const TCLSystemInfo* GetInfo();
    static XBundle* GetResFile() { return cResFile; }
    static void SetNetworkVersion(UInt32 version);
    static void GetApplicationVersionStr(unsigned char* text);
    static void GetCarbonVersionStr(unsigned char* text);
    static void GetNetworkVersionStr(unsigned char* text);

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

private:
    static inline TCLSystemInfo* cInfo = nullptr;
    static inline XBundle* cResFile = nullptr;
};

// Moves the point into the rectangle, both edges included.
void TCLPinInRect(const LongRect* rect, LongPt* point);

// The system font: the family that family 0 draws in and the size that
// size 0 draws at; (0, 12) at start, family 0 being DejaVu Sans. Only
// the GUI draws text on screen, so only the GUI has a body of these.
void TCLSetSystemFont(SInt16 family, SInt16 size);
void TCLGetSystemFont(SInt16* family, SInt16* size);
// Asks the next inversion to show in the highlight colour. The highlight
// here is always the inversion of the pixels (the window system's
// selections are drawn by their widgets, not by this), so there is no
// mode to change and the call does nothing. GUI only.
void TCLSetHiliteMode();

// Whether the key with that virtual key code is held now (58 is Option).
// The daemon's body (source/headless) has no keyboard: never.
Boolean TCLKeyIsDown(SInt16 keyCode);

// Draws small icon number index (from 1) of the 'SICN' resource sicnID
// (16 x 16 pixels, 32 bytes each, 2 bytes a row) into the current surface,
// its top-left at where, copying width x height of it; the set bits take
// the foreground colour. A missing resource or icon throws -192.
void TCLDrawSICN(SInt16 sicnID, SInt16 index, Point where, SInt16 width, SInt16 height);
