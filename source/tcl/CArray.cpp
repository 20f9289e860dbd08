/*
 * Keeps fixed-size elements back to back in one resizable handle, addressed by 1-based index.
 * Inserting grows the block by blockSize slots when it is full, and deleting gives slots back once
 * more than blockSize are free. The block has room for one element beyond its slots, which moves
 * and swaps use as their temporary. Inserting, deleting, replacing, moving and swapping broadcast
 * the change after it is made; sorting, emptying and copying over the array do not. IArray must
 * run before anything else, since it allocates the handle.
 */
#include "CArray.h"

#include <climits>

#include "SKArrayLock.h"
#include "SKHandleLock.h"
#include "XMemory.h"

void CArray::IArray(SInt32 size) {
    ICollaborator();
    hItems = nullptr;
    blockSize = 3;
    numItems = 0;
    slots = 0;
    lockChanges = FALSE;
    usingTemporary = FALSE;
    elementSize = size;
    // Room for one element while slots is 0: this is the spare that serves as the temporary.
    hItems = XNewHandle(elementSize);
    if (hItems == nullptr) XThrowException(kErrMemFull, XSOURCE_FILE, 58);
}

void CArray::Dispose() {
    XForgetHandle(&hItems);
    CCollaborator::Dispose();
}

void CArray::SetBlockSize(SInt16 n) {
    // A block of no slots would let a full array take an item it has no
    // room for.
    blockSize = n > 0 ? n : 1;
}

// Returns the earlier setting so that a caller can put it back and locks can nest. While it is
// set, inserting, deleting and emptying assert; replacing, moving, swapping and sorting do not
// check it.
Boolean CArray::SetLockChanges(Boolean flag) {
    Boolean previous = lockChanges;
    lockChanges = flag;
    return previous;
}

void CArray::InsertAtIndex(const void* item, SInt32 index) {
    XAssertLine(index > 0, 161);
    XAssertLine(lockChanges == FALSE, 162);
    if (numItems >= slots) MoreSlots();
    // An index past the end means append, and the broadcast below carries this corrected index.
    if (index > numItems + 1) index = numItems + 1;
    XMemMove(ItemPtr(index), ItemPtr(index + 1), (numItems - index + 1) * elementSize);
    Store(item, index);
    ++numItems;
    BroadcastChange(kArrayItemInserted, &index);
}

void CArray::InsertAtEnd(const void* item) { InsertAtIndex(item, numItems + 1); }

void CArray::DeleteItem(SInt32 index) {
    XAssertLine(( index > 0)&&( index <= numItems), 197);
    XAssertLine(lockChanges == FALSE, 198);
    XMemMove(ItemPtr(index + 1), ItemPtr(index), (numItems - index) * elementSize);
    --numItems;
    // Shrinks only when more than blockSize slots are free, and still leaves a free one. With
    // blockSize 3 and 6 slots, dropping to 3 items keeps all 6, and dropping to 2 shrinks to 3.
    if (blockSize + numItems < slots) Shrink(slots - blockSize);
    BroadcastChange(kArrayItemDeleted, &index);
}

void CArray::GetArrayItem(void* buffer, SInt32 index) const {
    XAssertLine(( index > 0)&&( index <= numItems), 129);
    Retrieve(buffer, index);
}

void CArray::SetArrayItem(const void* item, SInt32 index) {
    XAssertLine(( index > 0)&&( index <= numItems), 101);
    Store(item, index);
    BroadcastChange(kArrayItemReplaced, &index);
}

void CArray::MoveItemToIndex(SInt32 currentIndex, SInt32 newIndex) {
    XAssertLine(( currentIndex > 0)&&( currentIndex <= numItems), 270);
    XAssertLine(( newIndex > 0)&&( newIndex <= numItems), 271);
    if (currentIndex == newIndex) return;
    // Moving item 2 to 4 saves item 2, shifts items 3 and 4 down to 2 and 3, then stores the saved
    // one at 4.
    CopyToTemporary(currentIndex);
    if (currentIndex < newIndex)
        XMemMove(ItemPtr(currentIndex + 1), ItemPtr(currentIndex), (newIndex - currentIndex) * elementSize);
    else
        XMemMove(ItemPtr(newIndex), ItemPtr(newIndex + 1), (currentIndex - newIndex) * elementSize);
    CopyFromTemporary(newIndex);
    SInt32 indexes[2] = {currentIndex, newIndex};
    BroadcastChange(kArrayItemMoved, indexes);
}

void CArray::Swap(SInt32 index1, SInt32 index2) {
    XAssertLine(( index1 > 0)&&( index1 <= numItems), 412);
    XAssertLine(( index2 > 0)&&( index2 <= numItems), 413);
    CopyToTemporary(index1);
    XMemMove(ItemPtr(index2), ItemPtr(index1), elementSize);
    CopyFromTemporary(index2);
    BroadcastChange(kArrayItemReplaced, &index1);
    BroadcastChange(kArrayItemReplaced, &index2);
}

SInt32 CArray::ItemOffset(SInt32 itemIndex) const {
    XAssertLine(( itemIndex > 0)&&( itemIndex <= numItems), 464);
    return (itemIndex - 1) * elementSize;
}

SInt32 CArray::Search(const void* key, USort::CompareFunc compare) {
    // The handle stays locked while the compare function is given raw pointers into the block.
    SKHandleLock lock(hItems);
    for (SInt32 i = 1; i <= numItems; ++i)
        if (compare(key, ItemPtr(i)) == 0) return i;
    return -1;
}

SInt32 CArray::FindElement1(ElementTest1 test, void* data) {
    SKHandleLock lock(hItems);
    for (SInt32 i = 1; i <= numItems; ++i)
        if (test(ItemPtr(i), data)) return i;
    return -1;
}

void CArray::DoForElements1(ElementFunc1 fn, void* data) {
    SKHandleLock handleLock(hItems);
    SKArrayLock arrayLock(this);
    for (SInt32 i = 1; i <= numItems; ++i) fn(ItemPtr(i), data);
}

void CArray::SortArray(USort::CompareFunc compare) {
    SKHandleLock lock(hItems);
    USort::HeapSort(*hItems, numItems, elementSize, compare);
}

Boolean CArray::IsArraySorted(USort::CompareFunc compare) {
    SKHandleLock lock(hItems);
    return USort::IsSorted(*hItems, numItems, elementSize, compare);
}

SInt32 CArray::BinarySearch(const void* key, USort::CompareFunc compare) {
    SKHandleLock lock(hItems);
    // USort works on a zero-based block, so 1 is added to give this class's 1-based index.
    return USort::BinarySearch(*hItems, numItems, key, elementSize, compare) + 1;
}

void CArray::EmptyContents() {
    XAssertLine(!lockChanges, 538);
    numItems = 0;
    Shrink(0);
}

// The result is a plain CArray even when called on a subclass, and the caller must dispose of it.
// The lock flag is not carried over.
CArray* CArray::CopyArray() {
    CArray* copy = New<CArray>(&CArray::IArray, elementSize);
    try {
        Handle items = XNewHandle(hItems);
        if (items == nullptr) XThrowException(kErrMemFull, XSOURCE_FILE, 490);
        // The copy's own first block is freed only once the duplicate exists, so a failure leaves
        // the copy fit to be disposed of.
        XForgetHandle(&copy->hItems);
        copy->hItems = items;
        copy->numItems = numItems;
        copy->slots = slots;
        copy->blockSize = blockSize;
    } catch (...) {
        copy->Dispose();
        throw;
    }
    return copy;
}

// Takes over the element size too. The fields change only after the bytes have been copied.
void CArray::CopyArray(CArray* other) {
    SInt32 err = XCopyHandle(other->hItems, hItems);
    if (err != 0) XThrowException(err, XSOURCE_FILE, 518);
    numItems = other->numItems;
    blockSize = other->blockSize;
    slots = other->slots;
    elementSize = other->elementSize;
}

void CArray::Store(const void* item, SInt32 index) { XMemMove(item, ItemPtr(index), elementSize); }

// Does no range check, unlike GetArrayItem; the caller must pass an index that exists.
void CArray::Retrieve(void* buffer, SInt32 index) const { XMemMove(ItemPtr(index), buffer, elementSize); }

void CArray::Resize(SInt32 n) {
    // The extra element is the temporary's place. The product is taken in 64 bits: with 8-byte
    // elements, n = 268435455 needs 2147483648 bytes, one more than INT_MAX, and is refused as out
    // of memory.
    SInt64 bytes = (SInt64(n) + 1) * elementSize;
    SInt32 err = bytes > INT_MAX ? SInt32(kErrMemFull) : XResizeHandle(hItems, SInt32(bytes));
    if (err != 0) XThrowException(err, XSOURCE_FILE, 240);
    slots = n;
}

// Callers pass no more than the current slots, a size the block has already had, so 32-bit
// arithmetic is enough.
void CArray::Shrink(SInt32 n) {
    // Giving memory back is only economy: when the block cannot shrink the
    // items stay where they are, in the larger block.
    if (XResizeHandle(hItems, (n + 1) * elementSize) == 0) slots = n;
}

void CArray::MoreSlots() { Resize(slots + blockSize); }

void CArray::CopyToTemporary(SInt32 index) {
    // There is one temporary place, so a second save before CopyFromTemporary would overwrite the
    // first.
    XAssertLine(!usingTemporary, 432);
    XMemMove(ItemPtr(index), ItemPtr(numItems + 1), elementSize);
    usingTemporary = TRUE;
}

void CArray::CopyFromTemporary(SInt32 index) {
    XAssertLine(usingTemporary, 448);
    XMemMove(ItemPtr(numItems + 1), ItemPtr(index), elementSize);
    usingTemporary = FALSE;
}
