// An array of length-prefixed strings, each with an optional icon number.
//
// Each item is a handle holding the length byte and the characters,
// optionally followed by a 16-bit icon number (high byte first). An empty
// string is kept as a NULL handle.
#pragma once

#include "CArray.h"

class CStringArray : public CArray {
public:
    void IStringArray();
    // Frees every string, then the array.
    void Dispose() override;

    void AddString(const unsigned char* s);
    void InsertStringAt(const unsigned char* s, SInt32 index);
    // Adds the bytes as one string, cut at 255.
    void AddStringPtr(const void* bytes, SInt32 length);
    // Adds each piece of the text between delimiters, in order: a piece
    // between two adjacent delimiters is an empty string, and the piece
    // after the last delimiter is added only when it is not empty. A failure
    // part way is logged and the remaining pieces are dropped.
    void AddTextHandle(Handle someText, char delimiter);
    // Replaces the string; drops its icon number.
    void SetStringAt(const unsigned char* aString, SInt32 index);
    void GetString(unsigned char* buffer, SInt32 index) const;
    // The first string equal to s ignoring case, or -1. An empty s finds
    // nothing.
    SInt32 FindIndexCaseInsens(const unsigned char* s) const;
    // The test FindIndexCaseInsens applies to each item (an ElementTest1):
    // element points at the item's handle, target is the string sought.
    // FALSE for an empty string (a NULL handle).
    static Boolean findStrCaseInsens(void* element, void* target);
    void RemoveString(SInt32 index);
    // Removes every string, last first.
    void RemoveAll();
    // Not for an empty string; nothing changes when memory runs out.
    void SetIconID(SInt32 index, SInt16 icon);
    // 0 when the string has no icon number, or is empty.
    SInt16 GetIconID(SInt32 index) const;

protected:
    ~CStringArray() override = default;
};
