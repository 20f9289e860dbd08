// A window's content rectangle kept in a numbered preference: four 16-bit
// numbers (top, left, bottom, right), high byte first, through
// gPrefsReader.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class UWindowPlace {
public:
    // FALSE (and an empty rectangle) without a store, without the
    // preference, or for a stored rectangle that is empty or short.
    static Boolean Load(SInt16 pref, Rect* place);
    // Nothing without a store.
    static void Save(SInt16 pref, const Rect& place);
};
