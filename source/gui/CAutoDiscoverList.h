// The discovery filters a subnet scan can use, as one check box each: a
// 1-based array of records (the filter's name in a handle the list owns,
// whether it is checked, the 1-based bit number of its method in
// RNetidDiscFlags: bit n is the mask 1 << (n - 1)).
//
// The filters come from string list 650: item 1 is the instructions,
// items 2k and 2k + 1 the name and the description of filter k. A name
// item is split at its last ":" into the name and the bit number in
// decimal ("SNMP]:3"); an item without ":" is a name with bit number 0,
// which stands for no method. Every filter starts unchecked. A name
// ending in "]" closes the general filters (the table draws a rule under
// it).
//
// Broadcasts the array's codes (CArray.h): 4 for each row whose check
// changed. Main thread only.
#pragma once

#include "CArray.h"
#include "RNetidDiscFlags.h"

class CAutoDiscoverList : public CArray {
public:
    enum : SInt16 { kFilterListID = 650, kInstructionsItem = 1 };

    // One record of the array.
    struct AutoDiscoverItem {
        Handle name;  // owned, the name's bytes without a length byte
        SInt32 checked;
        SInt32 bitNum;
    };

    void IAutoDiscoverList();
    // Frees every name.
    void Dispose() override;

    // Reads list 650 (see above); a missing list gives no filters.
    void BuildFilterList();
    void AddFilterItem(const unsigned char* name, SInt32 bitNum);

    // Indexes are 1-based; one outside the list gives an empty name, FALSE
    // and nothing set.
    void GetFilterName(SInt32 index, unsigned char* name) const;
    Boolean GetFilterChecked(SInt32 index) const;
    void SetFilterChecked(SInt32 index, Boolean checked);
    SInt32 GetFilterBitNum(SInt32 index) const;
    // Item 2 * index + 1 of list 650.
    void GetFilterDescription(SInt32 index, unsigned char* text) const;
    // Item 1 of list 650.
    void GetInstructions(unsigned char* text) const;

    // The union of the masks of the checked filters.
    void GetNetidFlags(RNetidDiscFlags* flags) const;
    // Unchecks all, then checks the filter of every set bit; bits without
    // a filter are ignored.
    void SetNetidFlags(RNetidDiscFlags flags);
    // The index of the filter with that bit number, or 0.
    SInt32 FindBitNum(SInt32 bitNum) const;
    void UncheckAll();
    void CheckBitNum(SInt32 bitNum, Boolean checked);

    // An item of list 650 split at its last ":" into the name and the
    // decimal bit number after it; no ":" leaves the whole item as the
    // name with bit number 0. Digits past the ninth are ignored, and
    // anything but digits after the ":" ends the number.
    static void SplitFilterItem(const unsigned char* item, unsigned char* name, SInt32* bitNum);
    // The mask of a 1-based bit number; 0 for numbers outside 1 to 32.
    static UInt32 BitNumMask(SInt32 bitNum);

protected:
    ~CAutoDiscoverList() override = default;

private:
    Boolean GetRecord(SInt32 index, AutoDiscoverItem* item) const;
};
