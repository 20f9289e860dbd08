// The look that new icons of one kind start with: vertex shape and colour,
// label font, size, style and position, and label format.
//
// Class-wide values, one set per kind (CRouterPaneDefaults for devices,
// CNetworkPaneDefaults for networks), stored as seven consecutive
// preferences from kFirstPref: six shorts, then the format string. They
// hold their start values until the server-core start-up loads them; from
// then on the preference values hold (a value found nowhere reads 0 or
// empty). Every setter stores its preference at once. They need the
// preference store (gPrefs) to load, store and set.
#pragma once

#include <cstring>

#include "CTQPrefs.h"
#include "XPlatform.h"
#include "XTypes.h"

template <SInt16 kFirstPref, SInt16 kStartShape>
class TPaneDefaults {
public:
    enum : SInt16 {
        kPrefVertexShape = kFirstPref,
        kPrefVertexColor,
        kPrefLabelFont,
        kPrefLabelSize,
        kPrefLabelStyle,
        kPrefLabelPosition,
        kPrefLabelFormat
    };

    static inline SInt16 cDefaultVertexShape = kStartShape;
    static inline SInt16 cDefaultVertexColor = 1;
    static inline SInt16 cDefaultLabelFont = 3;
    static inline SInt16 cDefaultLabelSize = 9;
    static inline SInt16 cDefaultLabelStyle = 0;
    static inline SInt16 cDefaultLabelPosition = 5;
    static inline Str255 cDefaultLabelFormatString = {0};

    static void LoadPrefSettings() {
        CTQPrefs* prefs = Prefs();
        for (const Field& f : kShorts) *f.value = prefs->GetPrefShort(f.number);
        prefs->GetPrefString(kPrefLabelFormat, cDefaultLabelFormatString);
    }
    static void SavePrefSettings() {
        CTQPrefs* prefs = Prefs();
        for (const Field& f : kShorts) prefs->SetPrefShort(f.number, *f.value);
        prefs->SetPrefString(kPrefLabelFormat, cDefaultLabelFormatString);
    }

    static SInt16 GetDefaultVertexShape() { return cDefaultVertexShape; }
    static SInt16 GetDefaultVertexColor() { return cDefaultVertexColor; }
    static SInt16 GetDefaultLabelFont() { return cDefaultLabelFont; }
    static SInt16 GetDefaultLabelSize() { return cDefaultLabelSize; }
    static SInt16 GetDefaultLabelStyle() { return cDefaultLabelStyle; }
    static SInt16 GetDefaultLabelPosition() { return cDefaultLabelPosition; }
    // Copies the format into `out` when given; returns the stored one.
    static const unsigned char* GetDefaultLabelFormatString(unsigned char* out) {
        if (out) memcpy(out, cDefaultLabelFormatString, size_t(cDefaultLabelFormatString[0]) + 1);
        return cDefaultLabelFormatString;
    }

    static void SetDefaultVertexShape(SInt16 v) { Store(&cDefaultVertexShape, kPrefVertexShape, v); }
    static void SetDefaultVertexColor(SInt16 v) { Store(&cDefaultVertexColor, kPrefVertexColor, v); }
    static void SetDefaultLabelFont(SInt16 v) { Store(&cDefaultLabelFont, kPrefLabelFont, v); }
    static void SetDefaultLabelSize(SInt16 v) { Store(&cDefaultLabelSize, kPrefLabelSize, v); }
    static void SetDefaultLabelStyle(SInt16 v) { Store(&cDefaultLabelStyle, kPrefLabelStyle, v); }
    static void SetDefaultLabelPosition(SInt16 v) { Store(&cDefaultLabelPosition, kPrefLabelPosition, v); }
    static void SetDefaultLabelFormatString(const unsigned char* str) {
        XAssert(str);
        CTQPrefs* prefs = Prefs();
        memmove(cDefaultLabelFormatString, str, size_t(str[0]) + 1);
        prefs->SetPrefString(kPrefLabelFormat, cDefaultLabelFormatString);
    }

private:
    struct Field {
        SInt16* value;
        SInt16 number;
    };
    static inline const Field kShorts[] = {
        {&cDefaultVertexShape, kPrefVertexShape},   {&cDefaultVertexColor, kPrefVertexColor},
        {&cDefaultLabelFont, kPrefLabelFont},       {&cDefaultLabelSize, kPrefLabelSize},
        {&cDefaultLabelStyle, kPrefLabelStyle},     {&cDefaultLabelPosition, kPrefLabelPosition}};

    static CTQPrefs* Prefs() {
        XAssert(gPrefs);
        return gPrefs;
    }
    static void Store(SInt16* field, SInt16 number, SInt16 value) {
        CTQPrefs* prefs = Prefs();
        *field = value;
        prefs->SetPrefShort(number, value);
    }
};
