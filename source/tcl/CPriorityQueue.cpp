/*
 * Keeps a list ordered as a binary heap by sifting items up or down after a change. Keys are not
 * stored but asked for at each comparison, so a key that changes while queued breaks the order
 * until it is repaired.
 */
#include "CPriorityQueue.h"

void CPriorityQueue::IPriorityQueue(KeyFunc keyFunc) {
    IList();
    itsKeyFunc = keyFunc;
}

SInt32 CPriorityQueue::Key(SInt32 i) { return itsKeyFunc(NthItem(i)); }

void CPriorityQueue::MoveUp(SInt32 i) {
    while (i > 1 && Key(i) < Key(i / 2)) {
        Swap(i, i / 2);
        i /= 2;
    }
}

void CPriorityQueue::Insert(CObject* obj) {
    Append(obj);
    MoveUp(numItems);
}

CObject* CPriorityQueue::Minimum() { return FirstItem(); }

CObject* CPriorityQueue::ExtractMin() {
    if (numItems == 0) return nullptr;
    CObject* min = FirstItem();
    // Swapping with the last item lets the removal leave no gap in the tree.
    Swap(1, numItems);
    DeleteItem(numItems);
    Heapify(1);
    return min;
}

void CPriorityQueue::DecreaseKey(CObject* obj) {
    SInt32 i = FindIndex(obj);
    XAssertLine(i > 0, 107);
    MoveUp(i);
}

void CPriorityQueue::BuildHeap() {
    // Works from the last parent back to the root, because Heapify expects both subtrees to be in
    // order already.
    for (SInt32 i = numItems / 2; i >= 1; --i) Heapify(i);
}

void CPriorityQueue::Heapify(SInt32 i) {
    // Iterative form of the recursive sift-down: a long list cannot use up
    // the stack.
    for (;;) {
        SInt32 l = 2 * i, r = 2 * i + 1, smallest = i;
        if (l <= numItems && Key(l) < Key(i)) smallest = l;
        if (r <= numItems && Key(r) < Key(smallest)) smallest = r;
        if (smallest == i) return;
        Swap(i, smallest);
        i = smallest;
    }
}
