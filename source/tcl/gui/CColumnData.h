// One column of typed cells: each element is null, a signed or unsigned
// 32-bit number, or a string the column owns (a handle of its own,
// freed when the element is cleared, replaced or the column disposed).
// Rows are 1-based, as the array's items.
//
// As text, null is "-", and both kinds of number are written signed (an
// unsigned 0xFFFFFFFF reads "-1"): the column's own convention, unlike the
// table data's. Assertions: "numRows >= GetNumItems()" (SetSize), and
// the array's own for rows out of range, source/tcl/gui/CColumnData.
#pragma once

#include "CArray.h"

class CColumnData : public CArray {
public:
    enum : SInt16 { kElemNull = 0, kElemInteger = 1, kElemUnsigned = 2, kElemString = 3 };
    // Holds a handle, so 16 bytes on this system.
    struct Element {
        SInt16 type;
        union {
            SInt32 integer;
            UInt32 number;
            Handle text;
        };
    };

    // Empty, growing by 20 elements.
    void IColumnData();
    // Clears every element first.
    void Dispose() override;

    void AddElemNull();
    void AddElemInteger(SInt32 n);
    void AddElemUnsigned(UInt32 n);
    // The string is copied into a handle of the column's.
    void AddElemString(const unsigned char* text);
    // Appends null elements up to numRows; never shrinks.
    void SetSize(SInt32 numRows);
    // Frees a string and leaves a null element.
    void ClearItem(SInt32 row);
    Element GetElement(SInt32 row) const;
    // The element as text (256 bytes).
    void GetElem(SInt32 row, unsigned char* text) const;

protected:
    ~CColumnData() override = default;
};
