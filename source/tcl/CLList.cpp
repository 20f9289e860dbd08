/*
 * Implements a ring of nodes closed by a sentinel inside the list, so linking and unlinking need
 * no special case for an empty list or for either end. Each walk puts its iterator on the chain at
 * itsFirstIter. Unlink corrects the iterators on that chain before it frees a node, and Dispose
 * detaches them all first, which lets a callback remove items or dispose the list in mid-walk.
 */
#include "CLList.h"

// A walk's iterator lives on the walk's stack and registers itself with the
// list; its destructor unregisters it before the walk returns, which the
// compiler cannot see once the constructor is inlined into a walk.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

LListIter::LListIter(CLList* theList) : itsList(theList), itsCurrent(nullptr) {
    XAssertLine(theList, 72);
    // On an empty list this is the sentinel, so the walk is at its end at once.
    itsCurrent = theList->itsSentinel.Next();
    theList->RegisterIter(this);
}

LListIter::~LListIter() {
    // NULL after AbandonShip: the list may be gone and must not be touched.
    if (itsList) itsList->UnregisterIter(this);
}

Boolean LListIter::AtEnd() const {
    return itsList == nullptr || itsCurrent == nullptr || itsCurrent == &itsList->itsSentinel;
}

CObject* LListIter::Item() const { return AtEnd() ? nullptr : itsCurrent->Object(); }

void LListIter::Advance() {
    if (itsMovedOn) {
        itsMovedOn = FALSE;
        return;
    }
    if (!AtEnd()) itsCurrent = itsCurrent->Next();
}

void LListIter::AbandonShip() {
    itsList = nullptr;
    itsCurrent = nullptr;
}

CLList::CLList() {
    itsSentinel.itsPrev = &itsSentinel;
    itsSentinel.itsNext = &itsSentinel;
}

void CLList::ILList() {
    ICollaborator();
    itsSentinel.itsPrev = &itsSentinel;
    itsSentinel.itsNext = &itsSentinel;
    // Must stay NULL, because FirstItem and LastItem read it when the list is empty.
    itsSentinel.itsObject = nullptr;
    itsCount = 0;
    itsFirstIter = nullptr;
}

void CLList::Dispose() {
    while (itsFirstIter) {
        LListIter* iter = itsFirstIter;
        itsFirstIter = iter->itsNextIter;
        iter->itsNextIter = nullptr;
        iter->AbandonShip();
    }
    while (itsSentinel.Next() != &itsSentinel) Unlink(itsSentinel.Next());
    XAssertLine(itsSentinel.Next() == itsSentinel.Prev(), 254);
    CCollaborator::Dispose();
}

void CLList::Append(CObject* obj) { Link(obj, &itsSentinel); }

void CLList::Prepend(CObject* obj) { Link(obj, itsSentinel.Next()); }

void CLList::Remove(CObject* obj) {
    LListNode* node = FindNode(obj);
    if (node) Unlink(node);
}

void CLList::DoForEach(CObjectFunc fn) {
    // If fn disposes the list, the iterator has been detached, and neither Advance nor AtEnd
    // reaches for the list again.
    for (LListIter it(this); !it.AtEnd(); it.Advance()) fn(it.Item());
}

void CLList::DoForEach1(CObjectFunc1 fn, void* data) {
    for (LListIter it(this); !it.AtEnd(); it.Advance()) fn(it.Item(), data);
}

CObject* CLList::FindItem(CObjectTest test) {
    for (LListIter it(this); !it.AtEnd(); it.Advance()) {
        CObject* obj = it.Item();
        if (test(obj)) return obj;
    }
    return nullptr;
}

CObject* CLList::FindItem1(CObjectTest1 test, void* data) {
    for (LListIter it(this); !it.AtEnd(); it.Advance()) {
        CObject* obj = it.Item();
        if (test(obj, data)) return obj;
    }
    return nullptr;
}

void CLList::DisposeItems() {
    while (itsSentinel.Next() != &itsSentinel) {
        LListNode* node = itsSentinel.Next();
        CObject* obj = node->itsObject;
        // Cleared before the object is disposed: should its Dispose call Remove on this list,
        // FindNode no longer finds this node, which is still needed for the Unlink below.
        node->itsObject = nullptr;
        if (obj) obj->Dispose();
        Unlink(node);
    }
}

// Inserts in front of the given node: the sentinel makes it an append, the first node a prepend. A
// failed allocation throws before any link has changed.
void CLList::Link(CObject* obj, LListNode* before) {
    LListNode* node = new (std::nothrow) LListNode;
    XThrowIfNULL(node);
    node->itsObject = obj;
    node->itsNext = before;
    node->itsPrev = before->itsPrev;
    // Needs the old predecessor, so it must come before the next line replaces it.
    before->itsPrev->itsNext = node;
    before->itsPrev = node;
    ++itsCount;
}

void CLList::Unlink(LListNode* node) {
    for (LListIter* iter = itsFirstIter; iter; iter = iter->itsNextIter) {
        if (iter->itsCurrent == node) {
            iter->itsCurrent = node->itsNext;
            // In A, B, C with the iterator on B, removing B puts it on C with this set. Removing C
            // as well moves it to the sentinel, and the next Advance finds the end.
            iter->itsMovedOn = TRUE;
        }
    }
    node->itsPrev->itsNext = node->itsNext;
    node->itsNext->itsPrev = node->itsPrev;
    --itsCount;
    delete node;
}

LListNode* CLList::FindNode(CObject* obj) const {
    for (LListNode* node = itsSentinel.Next(); node != &itsSentinel; node = node->Next())
        if (node->itsObject == obj) return node;
    return nullptr;
}

void CLList::RegisterIter(LListIter* iter) {
    iter->itsNextIter = itsFirstIter;
    itsFirstIter = iter;
}

void CLList::UnregisterIter(LListIter* iter) {
    if (itsFirstIter == nullptr) {
        // Runs from a destructor, which must not throw: the report is
        // written and the walk goes on.
        try {
            XAssertLine(itsFirstIter, 557);
        } catch (const XPlatform_Exception&) {
        }
        return;
    }
    if (itsFirstIter == iter) {
        itsFirstIter = iter->itsNextIter;
        return;
    }
    // Reached when the iterator is not the newest one; its predecessor on the chain has to be
    // found to close the gap.
    for (LListIter* prev = itsFirstIter; prev->itsNextIter; prev = prev->itsNextIter) {
        if (prev->itsNextIter == iter) {
            prev->itsNextIter = iter->itsNextIter;
            return;
        }
    }
}
