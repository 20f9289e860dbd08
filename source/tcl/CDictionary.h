// An open-addressing hash table from pointer-sized keys to pointer-sized
// values, with the caller's hash and equality functions.
//
// The table is one handle of associations (key word, value word). An
// association is vacant when its value is kEmptySlot (never used) or
// kDeletedSlot (used, then removed): vacancy is decided by the value alone,
// so NULL and the all-ones word can never be stored as values. Probing is
// linear from the key's home slot (hash modulo the slot count), wrapping at
// the end. The table never has fewer than 64 slots and doubles before an
// insertion that finds it nine tenths full.
//
// Adding does not look for an existing equal key: a key added twice is
// stored twice, and lookups find the one met first.
#pragma once

#include <cstdint>

#include "CObject.h"

class CDictionary : public CObject {
public:
    typedef UInt32 (*HashFunc)(const void* key);
    typedef Boolean (*CompareFunc)(const void* key1, const void* key2);
    typedef void (*DictFunc1)(void* item, void* data);
    typedef Boolean (*DictTest1)(void* item, void* data);

    static constexpr SInt32 kMinSlotCount = 64;
    static constexpr uintptr_t kEmptySlot = 0;
    static constexpr uintptr_t kDeletedSlot = ~uintptr_t(0);

    struct Association {
        void* key;
        void* value;
    };

    // At least 64 slots; throws -108 when the table cannot be made.
    void IDictionaryX(SInt32 size, HashFunc hash, CompareFunc compare);
    void Dispose() override;

    // Stores the pair (growing the table first when needed) and returns
    // the slot it went to. The value may be neither NULL nor all ones.
    SInt32 AddX(void* key, void* value);
    // The value of the first association holding an equal key, or NULL.
    void* LookupX(const void* key);
    // Removes the first association holding an equal key. An absent key
    // is only reported to the debug output.
    void RemoveX(const void* key);

    // fn(key or value, data) for every occupied association in table
    // order, the table locked.
    void DoForKeysX(DictFunc1 fn, void* data);
    void DoForValuesX(DictFunc1 fn, void* data);
    // The first value in table order for which test(value, data) is true.
    void* FindValueX(DictTest1 test, void* data);

    SInt32 GetKeyCount() const { return itsKeyCount; }
    SInt32 GetSlotCount() const { return itsSlotCount; }

protected:
    ~CDictionary() override = default;

private:
    static Boolean VacantSlot(const Association& assoc) {
        uintptr_t v = reinterpret_cast<uintptr_t>(assoc.value);
        return v == kEmptySlot || v == kDeletedSlot;
    }
    Association* Table() const { return reinterpret_cast<Association*>(*itsAssociations); }
    SInt32 HomeSlot(const void* key) const { return SInt32(itsHashFunc(key) % UInt32(itsSlotCount)); }
    // The slot holding an equal key, or -1.
    SInt32 LookupIndex(const void* key);
    void MakeBiggerTable();
    void Swap(CDictionary* other);

    Handle itsAssociations = nullptr;
    SInt32 itsSlotCount = 0;
    SInt32 itsKeyCount = 0;
    HashFunc itsHashFunc = nullptr;
    CompareFunc itsCompareFunc = nullptr;
};
