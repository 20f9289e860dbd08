// A table of numeric codes and names in one relocatable block, through
// which the map file and the icon and probe databases refer to probe
// types and icon files by number.
//
// Block layout, every number 32-bit big-endian:
//     0              item count n
//     4              max codes (signed); the first n are used
//     4 + 4 x max    max name offsets from the start of the block; 0 for
//                    no name
//     4 + 8 x max    the names, length-prefixed, in the order of Add
// The map file stores the block as it is. A table made with room for max
// items grows by Add; one read back from a block cannot grow and takes
// its room from the item count, so only full tables can be re-read.
//
// A block read back is outside input: one whose count, offsets or name
// lengths reach outside it is refused with the stream's bad-data error
// (2052), and the block stays the caller's. The table owns its block.
#pragma once

#include "CObject.h"

class CCodeNameMap : public CObject {
public:
    // An empty table with room for maxItemCount items; -108 when memory is
    // short.
    void ICodeNameMap(SInt32 maxItemCount);
    // Takes over a stored block after checking it (see above).
    void ICodeNameMap(Handle dataH);
    void Dispose() override;

    // Appends the code and its name; the table must be growable and have
    // room.
    void Add(SInt32 code, const unsigned char* name);
    // The name of the first item with the code (empty when it has none):
    // true; false and an empty name when no item has the code.
    Boolean LookupName(SInt32 code, unsigned char* name) const;
    // The code of the first item whose name equals name exactly: true;
    // false and 0 when none does.
    Boolean LookupCode(const unsigned char* name, SInt32* code) const;

    SInt32 GetItemCount() const;
    // count must lie within the table's room.
    void SetItemCount(SInt32 count);
    Handle GetItemHandle() const;

    // The lookups of the codes 0 to 24, to the debug output.
    void DebugPrint() const;
    // Builds a table of 10 with three names and writes its lookups.
    static void DebugTest();

protected:
    ~CCodeNameMap() override = default;

private:
    SInt32 CodeAt(SInt32 index) const;
    SInt32 NameOffsetAt(SInt32 index) const;
    // The name at offset (empty when 0).
    void NameAt(SInt32 offset, unsigned char* name) const;

    Handle itsData = nullptr;
    SInt32 itsMaxItemCount = 0;
    SInt32 itsDataPos = 0;
};
