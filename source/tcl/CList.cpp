/*
 * Holds object pointers in a CArray and finds them by pointer identity. The methods that take an
 * object turn it into a 1-based position with FindIndex, a linear search from the front, and hand
 * that position to the array; 0 means absent. The locked walks keep their SKArrayLock on the
 * stack, so an early return releases it too. Removing an object drops only its pointer; the
 * Dispose methods end the objects themselves.
 */
#include "CList.h"

#include "SKArrayLock.h"

// Each element is one pointer wide, so inserting, storing and retrieving pass the address of a
// pointer variable, not the object.
void CList::IList() { IArray(sizeof(CObject*)); }

void CList::InsertAfter(CObject* obj, CObject* after) {
    SInt32 index = FindIndex(after);
    InsertAtIndex(&obj, index != 0 ? index + 1 : 2);
}

void CList::Remove(CObject* obj) {
    SInt32 index = FindIndex(obj);
    if (index != 0) DeleteItem(index);
}

void CList::BringFront(CObject* obj) {
    SInt32 index = FindIndex(obj);
    // One test covers both cases without work: 0 is absent, 1 is already in front.
    if (index > 1) MoveItemToIndex(index, 1);
}

void CList::SendBack(CObject* obj) {
    SInt32 index = FindIndex(obj);
    // Absence needs its own test here, since 0 would pass as a position below the count.
    if (index != 0 && index < numItems) MoveItemToIndex(index, numItems);
}

void CList::MoveUp(CObject* obj) {
    SInt32 index = FindIndex(obj);
    if (index > 1) MoveItemToIndex(index, index - 1);
}

void CList::MoveDown(CObject* obj) {
    SInt32 index = FindIndex(obj);
    if (index != 0 && index < numItems) MoveItemToIndex(index, index + 1);
}

void CList::MoveToIndex(CObject* obj, SInt32 index) {
    SInt32 current = FindIndex(obj);
    // The target position goes to the array as given; the caller keeps it in range.
    if (current != 0) MoveItemToIndex(current, index);
}

CObject* CList::NthItem(SInt32 n) const { return n > 0 && n <= numItems ? At(n) : nullptr; }

SInt32 CList::FindIndex(CObject* obj) const {
    for (SInt32 i = 1; i <= numItems; ++i)
        if (At(i) == obj) return i;
    return 0;
}

void CList::DoForEach(CObjectFunc fn) {
    SKArrayLock lock(this);
    for (SInt32 i = 1; i <= numItems; ++i) fn(At(i));
}

void CList::DoForEach1(CObjectFunc1 fn, void* data) {
    SKArrayLock lock(this);
    for (SInt32 i = 1; i <= numItems; ++i) fn(At(i), data);
}

void CList::DoForEachMutable1(CObjectFunc1 fn, void* data) {
    for (SInt32 i = 1; i <= numItems; ++i) fn(At(i), data);
}

CObject* CList::FindItem(CObjectTest test) {
    SKArrayLock lock(this);
    for (SInt32 i = 1; i <= numItems; ++i) {
        CObject* obj = At(i);
        if (test(obj)) return obj;
    }
    return nullptr;
}

CObject* CList::FindItem1(CObjectTest1 test, void* data) {
    SKArrayLock lock(this);
    for (SInt32 i = 1; i <= numItems; ++i) {
        CObject* obj = At(i);
        if (test(obj, data)) return obj;
    }
    return nullptr;
}

CObject* CList::LastSuccess(CObjectTest test) {
    SKArrayLock lock(this);
    // The count is read once, for the starting position; an empty list starts at 0 and makes no
    // turn.
    for (SInt32 i = numItems; i >= 1; --i) {
        CObject* obj = At(i);
        if (test(obj)) return obj;
    }
    return nullptr;
}

CObject* CList::LastSuccess1(CObjectTest1 test, void* data) {
    SKArrayLock lock(this);
    for (SInt32 i = numItems; i >= 1; --i) {
        CObject* obj = At(i);
        if (test(obj, data)) return obj;
    }
    return nullptr;
}

void CList::DisposeItems() {
    // Each slot is cleared before its object goes, so an object that looks
    // for itself in the list while it is disposed no longer finds itself;
    // objects appended meanwhile are disposed in the same pass.
    for (SInt32 position = 1; position <= numItems; ++position) {
        CObject* itemToPurge = At(position);
        CObject* cleared = nullptr;
        Store(&cleared, position);
        XAssertLine(itemToPurge, 74);
        itemToPurge->Dispose();
        // Slots are not closed up during the loop, so a list of three reports positions 1, 2 and 3
        // while the count still stands at 3.
        BroadcastChange(kArrayItemDeleted, &position);
    }
    numItems = 0;
    if (slots > blockSize) Shrink(blockSize);
}

void CList::DisposeItemsExcept(CObject* keep) {
    Boolean found = FALSE;
    for (SInt32 position = 1; position <= numItems; ++position) {
        CObject* itemToPurge = At(position);
        if (itemToPurge == keep) {
            // `keep` may be listed only once; a second occurrence trips the assertion.
            XAssertLine(!found, 113);
            found = TRUE;
            continue;
        }
        CObject* cleared = nullptr;
        Store(&cleared, position);
        XAssertLine(itemToPurge, 107);
        itemToPurge->Dispose();
        BroadcastChange(kArrayItemDeleted, &position);
    }
    numItems = found ? 1 : 0;
    // With `keep` third of five, the other slots are null by now: it is written to slot 1 and the
    // count of 1 hides the rest.
    if (found) Store(&keep, 1);
}

void CList::DisposeAll() {
    // The items go first because they are reached through the list, which must not be used after
    // this call.
    DisposeItems();
    Dispose();
}
