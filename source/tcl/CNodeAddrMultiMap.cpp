/*
 * Stores either a bare device or a tagged list in one trie pointer, which Tagged encodes and
 * EntryOf decodes for the calls that branch on it. An address goes from empty to a device on the
 * first Add and to a list on the second, and is empty again once its last listing is removed.
 */
#include "CNodeAddrMultiMap.h"

#include <cstdint>

void CNodeAddrMultiMap::INodeAddrMultiMap() { itsMap = New<CNodeAddrMap>(&CNodeAddrMap::INodeAddrMap); }

void CNodeAddrMultiMap::Dispose() {
    // The lists go first, since the inner map's Dispose leaves stored objects alone.
    if (itsMap) itsMap->ReleaseItems(DisposeListEntry);
    CObject::ForgetCObject(&itsMap);
    CObject::Dispose();
}

CNodeAddrMultiMap::Entry CNodeAddrMultiMap::EntryOf(const CNodeAddr* addr) const {
    Entry e;
    void* stored = itsMap->Lookup(addr);
    // An odd pointer such as 0x1001 means the list at 0x1000. NULL is even and leaves both fields
    // NULL, the empty entry.
    if (std::uintptr_t(stored) & 1)
        e.list = reinterpret_cast<CLList*>(std::uintptr_t(stored) - 1);
    else
        e.node = static_cast<CObject*>(stored);
    return e;
}

void* CNodeAddrMultiMap::Tagged(CLList* list) { return reinterpret_cast<void*>(std::uintptr_t(list) + 1); }

void CNodeAddrMultiMap::DisposeListEntry(void* stored) {
    if (std::uintptr_t(stored) & 1) reinterpret_cast<CLList*>(std::uintptr_t(stored) - 1)->Dispose();
}

void CNodeAddrMultiMap::Add(const CNodeAddr* addr, CObject* node) {
    XAssertLine(addr, 72);
    XAssertLine(node, 73);
    Entry e = EntryOf(addr);
    if (e.list) {
        e.list->Prepend(node);
        return;
    }
    if (e.node == nullptr) {
        itsMap->Add(addr, node);
        return;
    }
    CLList* list = New<CLList>(&CLList::ILList);
    try {
        // Until Replace runs the trie still holds the lone device, so an error here costs just the
        // new list.
        list->Add(e.node);
        list->Prepend(node);
    } catch (...) {
        list->Dispose();
        throw;
    }
    itsMap->Replace(addr, Tagged(list));
}

void CNodeAddrMultiMap::Remove(const CNodeAddr* addr, CObject* node) {
    XAssertLine(addr, 99);
    XAssertLine(node, 100);
    Entry e = EntryOf(addr);
    if (e.IsEmpty()) {
        gDebug->Printf("Address does not exist!!\r");
        return;
    }
    if (e.node) {
        // Another device at this address is left in place without a report.
        if (e.node == node) itsMap->Remove(addr);
        return;
    }
    e.list->Remove(node);
    if (e.list->IsEmpty()) {
        // The entry goes before its list, so the trie does not lead to a disposed list.
        itsMap->Remove(addr);
        e.list->Dispose();
    }
}

void CNodeAddrMultiMap::RemoveAll() { itsMap->ReleaseItems(DisposeListEntry); }

SInt32 CNodeAddrMultiMap::CountNodes(const CNodeAddr* addr) const {
    Entry e = EntryOf(addr);
    return e.list ? e.list->GetNumItems() : e.node ? 1 : 0;
}

CObject* CNodeAddrMultiMap::FirstNode(const CNodeAddr* addr) const {
    Entry e = EntryOf(addr);
    return e.list ? e.list->FirstItem() : e.node;
}

Boolean CNodeAddrMultiMap::Exists(const CNodeAddr* addr, CObject* node) const {
    Entry e = EntryOf(addr);
    return e.list ? e.list->Includes(node) : e.node != nullptr && e.node == node;
}

void CNodeAddrMultiMap::DoForEach1(const CNodeAddr* addr, CObjectFunc1 fn, void* data) {
    Entry e = EntryOf(addr);
    if (e.list)
        e.list->DoForEach1(fn, data);
    else if (e.node)
        fn(e.node, data);
}

CObject* CNodeAddrMultiMap::FindNode1(const CNodeAddr* addr, CObjectTest1 test, void* data) {
    Entry e = EntryOf(addr);
    if (e.list) return e.list->FindItem1(test, data);
    return e.node && test(e.node, data) ? e.node : nullptr;
}
