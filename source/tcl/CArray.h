// A 1-based array of fixed-size items in one relocatable block.
//
// The block holds `slots` items plus one spare slot just after the last
// item, where moves and swaps park an item. It grows and shrinks by
// `blockSize` slots. Every structural change is broadcast to the array's
// dependents, with info pointing at the 1-based index (an SInt32):
//
//     kArrayItemInserted  1  its index
//     kArrayItemDeleted   2  the index it had
//     kArrayItemMoved     3  two SInt32s: the old index, then the new one
//     kArrayItemReplaced  4  its index (set, or each side of a swap)
//
// While lockChanges is set (SKArrayLock, taken by every walk) inserting
// and deleting fail "lockChanges == FALSE"; replacing, moving and swapping
// stay allowed.
#pragma once

#include "CCollaborator.h"
#include "USort.h"

enum : SInt32 {
    kArrayItemInserted = 1,
    kArrayItemDeleted = 2,
    kArrayItemMoved = 3,
    kArrayItemReplaced = 4
};

class CArray : public CCollaborator {
public:
    typedef void (*ElementFunc1)(void* item, void* data);
    typedef Boolean (*ElementTest1)(void* item, void* data);

    void IArray(SInt32 elementSize);
    void Dispose() override;

    void SetBlockSize(SInt16 n);
    SInt32 GetNumItems() const { return numItems; }
    Boolean IsEmpty() const { return numItems == 0; }
    Handle GetItemsHandle() const { return hItems; }
    Boolean IsLocked() const { return lockChanges; }
    // Returns the previous flag, for keepers that restore it.
    Boolean SetLockChanges(Boolean flag);

    // An index beyond the end inserts at numItems + 1.
    void InsertAtIndex(const void* item, SInt32 index);
    void InsertAtEnd(const void* item);
    void DeleteItem(SInt32 index);
    void GetArrayItem(void* buffer, SInt32 index) const;
    void SetArrayItem(const void* item, SInt32 index);
    void MoveItemToIndex(SInt32 currentIndex, SInt32 newIndex);
    void Swap(SInt32 index1, SInt32 index2);
    SInt32 ItemOffset(SInt32 itemIndex) const;

    // The first item for which compare(key, item) is 0, or -1.
    SInt32 Search(const void* key, USort::CompareFunc compare);
    // The first item for which test(item, data) is true, or -1.
    SInt32 FindElement1(ElementTest1 test, void* data);
    // fn(item, data) for every item in order, the array locked.
    void DoForElements1(ElementFunc1 fn, void* data);

    void SortArray(USort::CompareFunc compare);
    Boolean IsArraySorted(USort::CompareFunc compare);
    // The 1-based position of the first item not less than key;
    // numItems + 1 when every item is less.
    SInt32 BinarySearch(const void* key, USort::CompareFunc compare);

    // Drops every item without broadcasting.
    void EmptyContents();
    // A new plain CArray holding the same items, without dependents.
    CArray* CopyArray();
    // Makes this array's items and sizes an exact copy of other's.
    void CopyArray(CArray* other);

protected:
    ~CArray() override = default;

    void Store(const void* item, SInt32 index);
    void Retrieve(void* buffer, SInt32 index) const;
    char* ItemPtr(SInt32 index) const { return *hItems + SInt64(index - 1) * elementSize; }
    void Resize(SInt32 n);
    void Shrink(SInt32 n);
    void MoreSlots();
    void CopyToTemporary(SInt32 index);
    void CopyFromTemporary(SInt32 index);

    SInt32 numItems = 0;
    SInt32 slots = 0;
    Handle hItems = nullptr;
    SInt32 elementSize = 0;
    SInt16 blockSize = 3;
    Boolean lockChanges = FALSE;
    Boolean usingTemporary = FALSE;
};
