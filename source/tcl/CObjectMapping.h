// A dictionary keyed by identity: the key's address is both its hash and
// its equality. A key is mapped at most once.
#pragma once

#include "CDictionary.h"

class CObjectMapping : public CObject {
public:
    void IObjectMapping();
    void Dispose() override;

    // Fails "GetValue(obj) == NULL" when the key is already mapped.
    void AddMapping(void* obj, void* value);
    void RmvMapping(void* obj);
    // The value, or NULL when the key is not mapped.
    void* GetValue(const void* obj);
    SInt32 GetKeyCount() const;
    void DoForValues1(CDictionary::DictFunc1 fn, void* data);

    static UInt32 Hash(const void* key);
    static Boolean Compare(const void* key1, const void* key2);

protected:
    ~CObjectMapping() override = default;

private:
    CDictionary* itsTable = nullptr;
};
