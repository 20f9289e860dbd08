/*
 * Keeps pairs of a number and a name in a single handle: a count, an array of codes, an array of
 * name offsets, then the names as length-prefixed strings. A table is either made empty with fixed
 * room and filled through Add, or takes over an existing block after checking it. Lookups scan the
 * arrays in order and reach a name through its offset from the start of the block. The numbers are
 * stored big-endian, so the block reads the same on any host.
 */
#include "CCodeNameMap.h"

#include "CStream.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace {

// The address is taken from the handle at each access, because the block may move when it grows.
SInt32 GetLong(Handle h, SInt32 offset) { return SInt32(GetBE32(reinterpret_cast<unsigned char*>(*h + offset))); }
void PutLong(Handle h, SInt32 offset, SInt32 value) { PutBE32(reinterpret_cast<unsigned char*>(*h + offset), UInt32(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// Making and reading back

void CCodeNameMap::ICodeNameMap(SInt32 maxItemCount) {
    XAssert(maxItemCount >= 0);
    // A room too large for one block is a shortage like any other.
    if (maxItemCount > (0x7FFFFFFF - 4) / 8) XThrow(kErrMemFull);
    // Four bytes for the count and eight for each item: room for 10 makes 84 bytes, so the first
    // name goes to offset 84.
    SInt32 size = 4 + 8 * maxItemCount;
    itsData = XNewHandle(size);
    XThrowIfNULL(itsData);
    XMemSet(*itsData, size, 0);
    itsMaxItemCount = maxItemCount;
    itsDataPos = size;
}

void CCodeNameMap::ICodeNameMap(Handle dataH) {
    XAssert(dataH != NULL);
    SInt32 size = XGetHandleSize(dataH);
    // Everything below is checked before the table takes the block, so a
    // forged or truncated one never reaches a lookup.
    if (size < 4) XThrow(kStreamErrBadData);
    SInt32 count = GetLong(dataH, 0);
    // Dividing the size avoids the overflow that multiplying an unchecked count could cause. A
    // block of 20 bytes can hold at most 2 items.
    if (count < 0 || count > (size - 4) / 8) XThrow(kStreamErrBadData);
    for (SInt32 i = 0; i < count; ++i) {
        // The offsets are expected right after count codes, which is why the room is set to the
        // count below.
        SInt32 offset = GetLong(dataH, 4 + 4 * count + 4 * i);
        // Offset 0 marks an item without a name; NameAt gives an empty string for it.
        if (offset == 0) continue;
        if (offset < 0 || offset >= size) XThrow(kStreamErrBadData);
        SInt32 length = UInt8((*dataH)[offset]);
        // The length byte and the text must both fit: at offset 30 of a 40-byte block a name may
        // have 9 characters.
        if (length > size - offset - 1) XThrow(kStreamErrBadData);
    }
    // Ownership passes here, after the last check; when a check throws, the block is still the
    // caller's.
    itsData = dataH;
    itsMaxItemCount = count;
    // Position 0 closes the table to Add, which asserts a position above 0.
    itsDataPos = 0;
}

void CCodeNameMap::Dispose() {
    XForgetHandle(&itsData);
    CObject::Dispose();
}

// ---------------------------------------------------------------------------
// Growing and looking up

void CCodeNameMap::Add(SInt32 code, const unsigned char* name) {
    SInt32 itemCount = GetItemCount();
    XAssert(itemCount < itsMaxItemCount);
    XAssert(itemCount >= 0);
    XAssert(itsDataPos > 0);
    // Appending comes first as the step that can fail: on an error the count and arrays are
    // untouched. With room for 10, "test1" takes offsets 84 to 89 and the next name starts at 90.
    XThrowIfError(XAppendHandle(itsData, name, name[0] + 1));
    PutLong(itsData, 4 + 4 * itemCount, code);
    PutLong(itsData, 4 + 4 * itsMaxItemCount + 4 * itemCount, itsDataPos);
    PutLong(itsData, 0, itemCount + 1);
    itsDataPos += name[0] + 1;
    XAssert(itsDataPos == XGetHandleSize( (Handle) itsData));
}

SInt32 CCodeNameMap::CodeAt(SInt32 index) const { return GetLong(itsData, 4 + 4 * index); }

SInt32 CCodeNameMap::NameOffsetAt(SInt32 index) const { return GetLong(itsData, 4 + 4 * itsMaxItemCount + 4 * index); }

void CCodeNameMap::NameAt(SInt32 offset, unsigned char* name) const {
    name[0] = 0;
    if (offset > 0) UString::CopyPString(reinterpret_cast<unsigned char*>(*itsData + offset), name);
}

// The first item with the code wins if it was added twice. TRUE may come with an empty name, when
// the item has none.
Boolean CCodeNameMap::LookupName(SInt32 code, unsigned char* name) const {
    XAssert(name);
    name[0] = 0;
    SInt32 count = GetItemCount();
    for (SInt32 i = 0; i < count; ++i) {
        if (CodeAt(i) != code) continue;
        NameAt(NameOffsetAt(i), name);
        return TRUE;
    }
    return FALSE;
}

Boolean CCodeNameMap::LookupCode(const unsigned char* name, SInt32* code) const {
    XAssert(name);
    *code = 0;
    SInt32 count = GetItemCount();
    Str255 itemName;
    for (SInt32 i = 0; i < count; ++i) {
        NameAt(NameOffsetAt(i), itemName);
        // The comparison includes the length byte, so "test1" does not match "test10".
        if (XMemEquals(itemName, name, name[0] + 1)) {
            *code = CodeAt(i);
            return TRUE;
        }
    }
    return FALSE;
}

SInt32 CCodeNameMap::GetItemCount() const { return GetLong(GetItemHandle(), 0); }

void CCodeNameMap::SetItemCount(SInt32 count) {
    // The lookups trust the count: it must stay within the checked room.
    XAssert(count >= 0 && count <= itsMaxItemCount);
    // Lowering the count hides the last items but leaves their names in the block, and itsDataPos
    // does not move back.
    PutLong(GetItemHandle(), 0, count);
}

Handle CCodeNameMap::GetItemHandle() const {
    XAssert(itsData);
    return itsData;
}

// ---------------------------------------------------------------------------
// Debugging

void CCodeNameMap::DebugPrint() const {
    Str255 name;
    for (SInt32 code = 0; code <= 24; ++code) {
        if (LookupName(code, name))
            gDebug->Printf("Found %ld = %#s\r", code, name);
        else
            gDebug->Printf("Can't find %ld\r", code);
    }
}

// Codes 1 to 3 are added, so both loops should report 1, 2 and 3 as found and the other seven as
// missing.
void CCodeNameMap::DebugTest() {
    CCodeNameMap* table = New<CCodeNameMap>([](CCodeNameMap* t) { t->ICodeNameMap(SInt32(10)); });
    Str255 name;
    for (SInt32 code = 1; code <= 3; ++code) {
        UString::Printf(name, "test%ld", code);
        table->Add(code, name);
    }
    for (SInt32 code = 0; code <= 9; ++code) {
        if (table->LookupName(code, name))
            gDebug->Printf("Found %ld = %#s\r", code, name);
        else
            gDebug->Printf("Can't find %ld\r", code);
    }
    for (SInt32 n = 0; n <= 9; ++n) {
        SInt32 code;
        UString::Printf(name, "test%ld", n);
        if (table->LookupCode(name, &code))
            gDebug->Printf("Found %#s = %ld\r", name, code);
        else
            gDebug->Printf("Can't find %#s\r", name);
    }
    CObject::ForgetCObject(&table);
}
