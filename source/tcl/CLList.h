// A doubly linked list of object pointers whose walks survive the removal
// of any item, and the disposal of the list itself.
//
// Every walk registers an LListIter with the list. Removing a node first
// moves every iterator standing on it to the node's successor; disposing
// the list detaches every iterator, so its walk ends at the next step.
#pragma once

#include "CCollaborator.h"

class CLList;

class LListNode {
public:
    LListNode* Prev() const { return itsPrev; }
    LListNode* Next() const { return itsNext; }
    CObject* Object() const { return itsObject; }

private:
    friend class CLList;
    LListNode* itsPrev = nullptr;
    LListNode* itsNext = nullptr;
    CObject* itsObject = nullptr;
};

// Stands on a node of a list, starting at the first, and follows removals.
//
//     for (LListIter it(list); !it.AtEnd(); it.Advance())
//         Visit(it.Item());
class LListIter {
public:
    explicit LListIter(CLList* theList);
    ~LListIter();
    LListIter(const LListIter&) = delete;
    LListIter& operator=(const LListIter&) = delete;

    // True past the last node, or once the list is gone.
    Boolean AtEnd() const;
    // The object of the current node (NULL at the end).
    CObject* Item() const;
    // To the next node. After a removal moved the iterator on to the
    // removed node's successor, the first Advance stays there, so that
    // successor is still visited.
    void Advance();
    // Leaves the list: the walk ends.
    void AbandonShip();

private:
    friend class CLList;
    CLList* itsList;
    LListNode* itsCurrent;
    LListIter* itsNextIter = nullptr;
    Boolean itsMovedOn = FALSE;
};

class CLList : public CCollaborator {
public:
    CLList();
    void ILList();
    // Detaches every iterator and frees every node; the objects stay.
    void Dispose() override;

    void Add(CObject* obj) { Append(obj); }
    void Append(CObject* obj);
    void Prepend(CObject* obj);
    // Unlinks and frees the first node holding obj; nothing when absent.
    void Remove(CObject* obj);

    CObject* FirstItem() const { return itsSentinel.Next()->Object(); }
    CObject* LastItem() const { return itsSentinel.Prev()->Object(); }
    Boolean IsEmpty() const { return itsCount == 0; }
    SInt32 GetNumItems() const { return itsCount; }
    Boolean Includes(CObject* obj) const { return FindNode(obj) != nullptr; }

    void DoForEach(CObjectFunc fn);
    void DoForEach1(CObjectFunc1 fn, void* data);
    CObject* FindItem(CObjectTest test);
    CObject* FindItem1(CObjectTest1 test, void* data);

    // Disposes every object and frees every node.
    void DisposeItems();

protected:
    ~CLList() override = default;

private:
    friend class LListIter;
    void Link(CObject* obj, LListNode* before);
    void Unlink(LListNode* node);
    LListNode* FindNode(CObject* obj) const;
    void RegisterIter(LListIter* iter);
    void UnregisterIter(LListIter* iter);

    LListNode itsSentinel;
    SInt32 itsCount = 0;
    LListIter* itsFirstIter = nullptr;
};
