#include "CNodeAddrMultiMap.h"

void CNodeAddrMultiMap::INodeAddrMultiMap() { itsMap = New<CNodeAddrMap>(&CNodeAddrMap::INodeAddrMap); }

void CNodeAddrMultiMap::Dispose() {
    if (itsMap) itsMap->DisposeItems();
    CObject::ForgetCObject(&itsMap);
    CObject::Dispose();
}

void CNodeAddrMultiMap::Add(const CNodeAddr* addr, CObject* node) {
    XAssertLine(addr, 72);
    XAssertLine(node, 73);
    if (CLList* list = ListOf(addr)) {
        list->Prepend(node);
        return;
    }
    CLList* list = New<CLList>(&CLList::ILList);
    try {
        list->Add(node);
        itsMap->Add(addr, list);
    } catch (...) {
        list->Dispose();
        throw;
    }
}

void CNodeAddrMultiMap::Remove(const CNodeAddr* addr, CObject* node) {
    XAssertLine(addr, 99);
    XAssertLine(node, 100);
    CLList* list = ListOf(addr);
    if (list == nullptr) {
        gDebug->Printf("Address does not exist!!\r");
        return;
    }
    list->Remove(node);
    if (list->IsEmpty()) {
        itsMap->Remove(addr);
        list->Dispose();
    }
}

void CNodeAddrMultiMap::RemoveAll() { itsMap->DisposeItems(); }

SInt32 CNodeAddrMultiMap::CountNodes(const CNodeAddr* addr) const {
    CLList* list = ListOf(addr);
    return list ? list->GetNumItems() : 0;
}

CObject* CNodeAddrMultiMap::FirstNode(const CNodeAddr* addr) const {
    CLList* list = ListOf(addr);
    return list ? list->FirstItem() : nullptr;
}

Boolean CNodeAddrMultiMap::Exists(const CNodeAddr* addr, CObject* node) const {
    CLList* list = ListOf(addr);
    return list != nullptr && list->Includes(node);
}

void CNodeAddrMultiMap::DoForEach1(const CNodeAddr* addr, CObjectFunc1 fn, void* data) {
    if (CLList* list = ListOf(addr)) list->DoForEach1(fn, data);
}

CObject* CNodeAddrMultiMap::FindNode1(const CNodeAddr* addr, CObjectTest1 test, void* data) {
    CLList* list = ListOf(addr);
    return list ? list->FindItem1(test, data) : nullptr;
}
