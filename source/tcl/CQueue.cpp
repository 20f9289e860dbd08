/*
 * Keeps arrival order by appending at the end and removing item 1.
 */
#include "CQueue.h"

void CQueue::IQueue() { IList(); }

void CQueue::Enqueue(CObject* obj) { Append(obj); }

CObject* CQueue::Dequeue() {
    if (numItems == 0) return nullptr;
    CObject* first = FirstItem();
    DeleteItem(1);
    return first;
}
