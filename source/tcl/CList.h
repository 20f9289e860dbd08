// The general list of objects: a CArray of object pointers.
//
// Positions are 1-based. The walks (DoForEach, DoForEach1, FindItem,
// FirstSuccess, LastSuccess ...) lock the list against insertions and
// removals for their whole length and read the count again after each
// call; DoForEachMutable1 walks without the lock.
#pragma once

#include "CArray.h"

class CList : public CArray {
public:
    void IList();

    void Add(CObject* obj) { InsertAtIndex(&obj, numItems + 1); }
    void Append(CObject* obj) { InsertAtIndex(&obj, numItems + 1); }
    void Prepend(CObject* obj) { InsertAtIndex(&obj, 1); }
    void InsertAt(CObject* obj, SInt32 index) { InsertAtIndex(&obj, index); }
    // Just after `after`; at position 2 when `after` is not listed.
    void InsertAfter(CObject* obj, CObject* after);
    // Deletes the first occurrence; nothing when absent.
    void Remove(CObject* obj);

    // These move the first occurrence and do nothing when obj is absent.
    void BringFront(CObject* obj);
    void SendBack(CObject* obj);
    void MoveUp(CObject* obj);
    void MoveDown(CObject* obj);
    void MoveToIndex(CObject* obj, SInt32 index);

    // NULL when n is out of range.
    CObject* NthItem(SInt32 n) const;
    CObject* FirstItem() const { return NthItem(1); }
    CObject* LastItem() const { return NthItem(numItems); }
    Boolean Includes(CObject* obj) const { return FindIndex(obj) != 0; }
    // 1-based position of the first occurrence, 0 when absent.
    SInt32 FindIndex(CObject* obj) const;
    // 0-based position of the first occurrence, -1 when absent.
    SInt32 Offset(CObject* obj) const { return FindIndex(obj) - 1; }

    void DoForEach(CObjectFunc fn);
    void DoForEach1(CObjectFunc1 fn, void* data);
    // The same walk without the lock, for callbacks that change the list.
    // Positions simply count up: removing the current item or one before
    // it skips the item that moves into the current position.
    void DoForEachMutable1(CObjectFunc1 fn, void* data);
    CObject* FindItem(CObjectTest test);
    CObject* FindItem1(CObjectTest1 test, void* data);
    CObject* FirstSuccess(CObjectTest test) { return FindItem(test); }
    CObject* FirstSuccess1(CObjectTest1 test, void* data) { return FindItem1(test, data); }
    // Walk from the last item to the first.
    CObject* LastSuccess(CObjectTest test);
    CObject* LastSuccess1(CObjectTest1 test, void* data);

    // Disposes every object and empties the list, broadcasting
    // kArrayItemDeleted for each position.
    void DisposeItems();
    // The same for every object but `keep`, which ends as the only item.
    void DisposeItemsExcept(CObject* keep);
    // DisposeItems, then disposes the list itself.
    void DisposeAll();

protected:
    ~CList() override = default;

    CObject* At(SInt32 index) const {
        CObject* obj;
        Retrieve(&obj, index);
        return obj;
    }
};
