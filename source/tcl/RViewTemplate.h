// The bytes of a view template: the resource a view, pane, panorama, scroll
// pane or text pane is made from (IViewRes and IViewTemp). Fields sit at
// fixed byte offsets, high byte first; each class's part follows its base's.
//
// A template comes from a resource file, so it is outside input: every read
// is checked against the template's length, and a field that reaches past
// the end throws kErrParam (-50) instead of reading beyond the bytes.
// Initialisers call Require with the length their whole part needs before
// they change anything, so a short template leaves no half-made view.
#pragma once

#include "XGeometry.h"

class RResourceReader;

class RViewTemplate {
public:
    RViewTemplate(const void* bytes, SInt32 length);

    const unsigned char* GetBytes() const { return itsBytes; }
    SInt32 GetLength() const { return itsLength; }

    // Throws kErrParam unless the template holds at least `length` bytes.
    void Require(SInt32 length) const;

    UInt8 GetByte(SInt32 offset) const;
    SInt16 GetShort(SInt32 offset) const;
    SInt32 GetLong(SInt32 offset) const;
    // A 16-bit word, true when not zero.
    Boolean GetBoolean(SInt32 offset) const;
    // Four 16-bit words: top, left, bottom, right.
    Rect GetRect(SInt32 offset) const;
    // Two 16-bit words: v, h.
    Point GetPoint(SInt32 offset) const;

private:
    // A reader at the offset; kErrParam when the offset lies past the end.
    RResourceReader At(SInt32 offset) const;

    const unsigned char* itsBytes;
    SInt32 itsLength;
};
