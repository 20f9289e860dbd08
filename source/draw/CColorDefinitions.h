// The table of the colours maps are drawn in: 22 colour codes, each an RGB
// triple (16-bit components) with a name. Codes 0 to 8 are constant
// drawing colours ("white", "black", an unnamed grey, "red", "orange",
// "yellow", "green", "blue", "brown"); 9 to 20 are the map colours a user
// may change ("warning", "alarm", "down", "up", "acknowledge", "discover",
// "background", "links", "ants", "networks", "labels", "unknown"); 21 is
// reserved (its name repeats "black", so no name ever reaches it), carried
// only by the binary form and the old preference record.
//
// gColorDefs is the application-wide table, made and loaded from the
// preference store (2012, the XML form; else 1002, the old 78-byte record)
// by the server-core start-up; a map may keep a private table in its graph.
// Names compare ignoring case. Forms:
//   binary: 13 colours (stream colour form) in the code order 15, 21, 16,
//     18, 17, 19, 14, 12, 9, 10, 11, 13, 20;
//   XML: "<colortable>" then "<color name='..' r='..' g='..' b='..'/>" for
//     each code 0 to 20 with a name, components as their high byte.
// Reading XML acts only on "colortable" as the root and "color" directly in
// it; an element lacking an attribute or naming no colour is skipped, and a
// malformed document stops with "Error: %s\r" on gDebug, keeping what was
// read. Outside values never reach an assertion: components above 255 are
// clamped to 255, and codes from files or clients go through
// CheckColorCode (out of range: 1, black). A code out of range handed to
// GetColor, SetColor or LookupColorName by our own code fails
// "ARRAY_INDEX(colorCode, itsColorTable)" (source/gui/CColorDefinitions).
#pragma once

#include "CObject.h"
#include "XGeometry.h"

class CStream;
class CTQFileLoader;

class CColorDefinitions : public CObject {
public:
    enum : SInt16 {
        kWhite = 0,
        kBlack = 1,
        kGrey = 2,
        kWarning = 9,
        kAlarm = 10,
        kDown = 11,
        kUp = 12,
        kAcknowledge = 13,
        kDiscover = 14,
        kBackground = 15,
        kLinks = 16,
        kAnts = 17,
        kNetworks = 18,
        kLabels = 19,
        kUnknown = 20,
        kReserved = 21
    };
    static constexpr SInt32 kColorCount = 22;
    static constexpr SInt32 kStoredCount = 13;
    // The codes of the binary form and of preference 1002, in their order.
    static constexpr SInt16 kStoredCodes[kStoredCount] = {15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20};
    // The twelve map colours a user may change, in the order the colour
    // settings (the preferences' colour page, a map's settings) show them.
    static constexpr SInt32 kUserColorCount = 12;
    static constexpr SInt16 kUserColorCodes[kUserColorCount] = {
        kBackground, kLinks, kAnts,        kDiscover, kUp,     kWarning,
        kAlarm,      kDown,  kAcknowledge, kNetworks, kLabels, kUnknown};
    enum : SInt16 { kPrefXML = 2012, kPrefOldRecord = 1002 };

    // Every entry zero, then the nine constant colours.
    void IColorDefinitions();
    // A copy of another table.
    void IColorDefinitions(const CColorDefinitions* colorDefs);
    // FALSE when the tables are equal (nothing changes).
    Boolean CopyColorDefinitions(const CColorDefinitions* colorDefs);

    // A code from outside: itself when 0 to 21, else 1 (black).
    static SInt16 CheckColorCode(SInt32 code);

    RGBColor* GetColor(SInt32 colorCode);
    void GetColor(SInt32 colorCode, RGBColor* color) const;
    // FALSE (nothing written) when the entry already holds the colour.
    Boolean SetColor(SInt32 colorCode, const RGBColor* color);
    void GetBackgroundColor(RGBColor* color) const { GetColor(kBackground, color); }
    // The colour of the code, blended toward the background when dimmed,
    // as gXGraphics's foreground (background) colour.
    void SpecifyForeColor(SInt16 colorCode, Boolean dimmed) const;
    void SpecifyBackColor(SInt16 colorCode, Boolean dimmed) const;
    // The same for a background that shapes switch to and back while
    // they draw: an equal palette entry is reused.
    void UseBackColor(SInt16 colorCode, Boolean dimmed) const;
    // Blends the colour toward the other by the dimming weight.
    static void BlendColor(RGBColor* color, const RGBColor* toward);

    // "" for the unnamed grey.
    static const char* LookupColorName(SInt16 colorCode);
    // The first code 0..21 whose name equals the text ignoring case.
    static Boolean LookupColorCode(const char* name, SInt16* colorCode);

    void Save(CStream* stream) const;
    void Load(CStream* stream, CTQFileLoader* loader);
    void SaveXML(CStream* stream) const;
    // dataH: the XML text (not NUL-terminated; its handle size counts).
    void LoadXML(char** dataH);
    // Reads a colour element's attributes: r, g, b as unsigned decimals,
    // clamped to 255. Used by the XML reader.
    void LoadColorAttributes(const unsigned char* name, const unsigned char* r, const unsigned char* g,
                             const unsigned char* b);
    void LoadFromPrefs();
    void SaveToPrefs() const;

    // Makes gColorDefs and loads it; disposes it.
    static void MakeGlobal();
    static void DisposeGlobal();

protected:
    ~CColorDefinitions() override = default;

private:
    RGBColor itsColorTable[kColorCount] = {};
};

extern CColorDefinitions* gColorDefs;
