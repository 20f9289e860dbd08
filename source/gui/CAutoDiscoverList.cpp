// The discovery filters of a subnet scan, read from string list 650.
#include "CAutoDiscoverList.h"

#include <algorithm>

#include "UResource.h"
#include "XMemory.h"

// The record size given here has to match AutoDiscoverItem, as the other methods move whole
// records in and out through a local copy.
void CAutoDiscoverList::IAutoDiscoverList() { IArray(sizeof(AutoDiscoverItem)); }

void CAutoDiscoverList::Dispose() {
    // The names are freed while the records can still be read, before the inherited Dispose gives
    // up the array.
    for (SInt32 i = 1; i <= GetNumItems(); ++i) {
        AutoDiscoverItem item;
        GetArrayItem(&item, i);
        if (item.name) XDisposeHandle(item.name);
    }
    CArray::Dispose();
}

// ---------------------------------------------------------------------------
// Building

void CAutoDiscoverList::SplitFilterItem(const unsigned char* item, unsigned char* name, SInt32* bitNum) {
    SInt32 colon = 0;
    // Searching from the end lets a name contain colons of its own. "SNMP]:3" has length 7 and its
    // last colon at 6, so the name gets 5 bytes, "SNMP]", and the number becomes 3.
    for (SInt32 i = item[0]; i >= 1; --i)
        if (item[i] == ':') {
            colon = i;
            break;
        }
    *bitNum = 0;
    if (colon == 0) {
        std::copy_n(item, item[0] + 1, name);
        return;
    }
    name[0] = UInt8(colon - 1);
    std::copy_n(item + 1, colon - 1, name + 1);
    SInt32 digits = 0;
    // Nine digits give at most 999999999, which fits a signed 32-bit number; later digits are
    // passed over without being added.
    for (SInt32 i = colon + 1; i <= item[0] && item[i] >= '0' && item[i] <= '9'; ++i)
        if (++digits <= 9) *bitNum = *bitNum * 10 + (item[i] - '0');
}

UInt32 CAutoDiscoverList::BitNumMask(SInt32 bitNum) {
    // The range test keeps the shift within 0 to 31. Bit number 1 gives mask 1, 3 gives 4 and 32
    // gives the top bit; 0 gives an empty mask, so such a filter adds nothing to the flags.
    return bitNum >= 1 && bitNum <= 32 ? UInt32(1) << (bitNum - 1) : 0;
}

void CAutoDiscoverList::BuildFilterList() {
    const SInt16 count = UResource::GetIndStringCount(kFilterListID);
    // Names sit at the even items, each followed by its description. A count of 5 reads items 2
    // and 4 and so makes two filters.
    for (SInt16 index = 2; index <= count; index = SInt16(index + 2)) {
        Str255 item;
        UResource::GetIndString(item, kFilterListID, index);
        Str255 name;
        SInt32 bitNum = 0;
        SplitFilterItem(item, name, &bitNum);
        AddFilterItem(name, bitNum);
    }
}

void CAutoDiscoverList::AddFilterItem(const unsigned char* name, SInt32 bitNum) {
    // The handle holds the bare bytes without the length byte and belongs to the list from here
    // until Dispose.
    AutoDiscoverItem item = {XNewHandle(name + 1, name[0]), FALSE, bitNum};
    InsertAtEnd(&item);
}

// ---------------------------------------------------------------------------
// Records

Boolean CAutoDiscoverList::GetRecord(SInt32 index, AutoDiscoverItem* item) const {
    // The other accessors lean on this range check, and they get a copy: a change to the record
    // has to be written back.
    if (index < 1 || index > GetNumItems()) return FALSE;
    GetArrayItem(item, index);
    return TRUE;
}

void CAutoDiscoverList::GetFilterName(SInt32 index, unsigned char* name) const {
    name[0] = 0;
    AutoDiscoverItem item;
    if (!GetRecord(index, &item) || !item.name) return;
    // Capped because the length has to fit the one length byte of the result.
    const SInt32 size = std::min<SInt32>(XGetHandleSize(item.name), 255);
    name[0] = UInt8(size);
    std::copy_n(*item.name, size, name + 1);
}

Boolean CAutoDiscoverList::GetFilterChecked(SInt32 index) const {
    AutoDiscoverItem item;
    return GetRecord(index, &item) && item.checked != 0;
}

void CAutoDiscoverList::SetFilterChecked(SInt32 index, Boolean checked) {
    AutoDiscoverItem item;
    // An unchanged state returns before the write, so dependents are not told of a change that did
    // not happen. Both sides are reduced to true or false first, so any nonzero value counts as
    // checked.
    if (!GetRecord(index, &item) || (item.checked != 0) == (checked != 0)) return;
    item.checked = checked ? TRUE : FALSE;
    SetArrayItem(&item, index);
}

SInt32 CAutoDiscoverList::GetFilterBitNum(SInt32 index) const {
    AutoDiscoverItem item;
    return GetRecord(index, &item) ? item.bitNum : 0;
}

void CAutoDiscoverList::GetFilterDescription(SInt32 index, unsigned char* text) const {
    text[0] = 0;
    if (index < 1 || index > GetNumItems()) return;
    // Filter 1 has its description at item 3, filter 2 at item 5, in step with the names read by
    // BuildFilterList.
    UResource::GetIndString(text, kFilterListID, SInt16(2 * index + 1));
}

void CAutoDiscoverList::GetInstructions(unsigned char* text) const {
    UResource::GetIndString(text, kFilterListID, kInstructionsItem);
}

// ---------------------------------------------------------------------------
// Flags

void CAutoDiscoverList::GetNetidFlags(RNetidDiscFlags* flags) const {
    UInt32 bits = 0;
    for (SInt32 i = 1; i <= GetNumItems(); ++i) {
        AutoDiscoverItem item;
        GetArrayItem(&item, i);
        if (item.checked) bits |= BitNumMask(item.bitNum);
    }
    *flags = RNetidDiscFlags(bits);
}

void CAutoDiscoverList::SetNetidFlags(RNetidDiscFlags flags) {
    // Clearing first makes the result depend on the new flags alone. A filter that was on and
    // stays on is therefore switched off and on again, and changes twice for anyone listening.
    UncheckAll();
    for (SInt32 bitNum = 1; bitNum <= 32; ++bitNum)
        if (flags.Contains(BitNumMask(bitNum))) CheckBitNum(bitNum, TRUE);
}

SInt32 CAutoDiscoverList::FindBitNum(SInt32 bitNum) const {
    // The first match wins: if two filters shared a bit number, only the earlier would be checked
    // from the flags.
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (GetFilterBitNum(i) == bitNum) return i;
    return 0;
}

void CAutoDiscoverList::UncheckAll() {
    for (SInt32 i = 1; i <= GetNumItems(); ++i) SetFilterChecked(i, FALSE);
}

void CAutoDiscoverList::CheckBitNum(SInt32 bitNum, Boolean checked) {
    // Index 0 means no filter has this bit number, and the request is dropped.
    if (SInt32 index = FindBitNum(bitNum)) SetFilterChecked(index, checked);
}
