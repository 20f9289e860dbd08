/*
 * Wraps a dictionary that hashes and compares keys as bare pointers, so the key objects are not
 * read here.
 */
#include "CObjectMapping.h"

#include <cstdint>

void CObjectMapping::IObjectMapping() {
    itsTable = New<CDictionary>(&CDictionary::IDictionaryX, 0, &CObjectMapping::Hash, &CObjectMapping::Compare);
}

void CObjectMapping::Dispose() {
    // NULL when IObjectMapping failed to make the dictionary; nothing is disposed then.
    CObject::ForgetCObject(&itsTable);
    CObject::Dispose();
}

void CObjectMapping::AddMapping(void* obj, void* value) {
    XAssertLine(GetValue(obj) == NULL, 55);
    itsTable->AddX(obj, value);
}

void CObjectMapping::RmvMapping(void* obj) { itsTable->RemoveX(obj); }

void* CObjectMapping::GetValue(const void* obj) { return itsTable->LookupX(obj); }

SInt32 CObjectMapping::GetKeyCount() const { return itsTable->GetKeyCount(); }

void CObjectMapping::DoForValues1(CDictionary::DictFunc1 fn, void* data) {
    XAssertLine(itsTable, 103);
    itsTable->DoForValuesX(fn, data);
}

// The low 32 bits of the address: enough spread for the home slot.
UInt32 CObjectMapping::Hash(const void* key) { return UInt32(reinterpret_cast<uintptr_t>(key)); }

// Hash keeps 32 bits, so with 64-bit pointers two keys 4 GiB apart share a hash; the full
// comparison separates them.
Boolean CObjectMapping::Compare(const void* key1, const void* key2) { return key1 == key2; }
