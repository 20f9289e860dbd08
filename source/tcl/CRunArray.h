// A sequence of 32-bit values stored as runs of equal values: the row
// heights and column widths of a grid, and a printer's strip sizes.
//
// Each item of the underlying CArray is one run (count, at least 1, then
// the value); neighbouring runs never hold equal values, since every
// change merges them. Values are 1-based; GetNumItems counts values, not
// runs. Changes broadcast kRunCountChanged with the new value count
// (SInt32) or kRunValueChanged with the index set (SInt32), besides the
// array's own broadcasts about its runs.
//
// Indexes and counts out of range are programming errors (assertions).
#pragma once

#include "CArray.h"

class CRunArray : public CArray {
public:
    enum : SInt32 { kRunCountChanged = 5, kRunValueChanged = 6 };
    struct Run {
        SInt32 count;
        SInt32 value;
    };

    void IRunArray();

    // count copies of value, the first at item (past the end: appended).
    virtual void InsertValue(SInt32 item, SInt32 value, SInt32 count);
    virtual void SetValue(SInt32 index, SInt32 value);
    virtual SInt32 GetValue(SInt32 index);
    virtual void DeleteValue(SInt32 index);
    virtual void DeleteAll();
    // The sum of items first..last, the range cut to the array; 0 when it
    // is empty.
    virtual SInt32 SumRange(SInt32 first, SInt32 last);
    // The item whose span holds the 0-based position target, where item 1
    // spans 0 up to its value and each later item the next positions of
    // its own value. The total itself gives the last item; beyond it, or
    // before 0, -1.
    virtual SInt32 FindSum(SInt32 target);
    virtual SInt32 GetNumItems() const { return itemCount; }
    // The 0-based run holding the item and that run's first item; both -1
    // outside 1..count.
    virtual void FindRun(SInt32 item, SInt32* runIndex, SInt32* firstItem);
    virtual void InsertRun(SInt32 runIndex, SInt32 count, SInt32 value);
    // Merges the runs that then touch when their values are equal.
    virtual void DeleteRun(SInt32 runIndex);

    SInt32 GetRunCount() const { return CArray::GetNumItems(); }
    Run GetRun(SInt32 runIndex) const;

protected:
    ~CRunArray() override = default;

private:
    void PutRun(SInt32 runIndex, const Run& run);
    // Value changes without their broadcast, for the insertion that uses
    // them.
    void ChangeValue(SInt32 index, SInt32 value);

    SInt32 itemCount = 0;
};
