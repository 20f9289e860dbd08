/*
 * Keeps key and value pairs in a hash table held in one handle, marking removed slots instead of
 * emptying them. AddX and LookupIndex follow the same probe path from a key's home slot; LookupX
 * and RemoveX both rest on LookupIndex, while the other walks scan the slots in table order.
 * Growth rehashes the occupied slots into a second dictionary and takes over its table, so a slot
 * number from AddX holds only until the next growth.
 */
#include "CDictionary.h"

#include <utility>

#include "SKHandleLock.h"
#include "XMemory.h"

void CDictionary::IDictionaryX(SInt32 size, HashFunc hash, CompareFunc compare) {
    itsSlotCount = size > kMinSlotCount ? size : kMinSlotCount;
    itsKeyCount = 0;
    itsHashFunc = hash;
    itsCompareFunc = compare;
    // Multiplied in 64 bits, so that a huge size fails here instead of wrapping to a small
    // allocation.
    SInt64 bytes = SInt64(itsSlotCount) * SInt64(sizeof(Association));
    if (bytes > 0x7FFFFFFF) XThrowException(kErrMemFull, XSOURCE_FILE, 73);
    itsAssociations = XNewHandle(SInt32(bytes));
    if (itsAssociations == nullptr) XThrowException(kErrMemFull, XSOURCE_FILE, 73);
    XMemSet(*itsAssociations, SInt32(bytes), 0);
}

void CDictionary::Dispose() {
    XForgetHandle(&itsAssociations);
    CObject::Dispose();
}

SInt32 CDictionary::AddX(void* key, void* value) {
    // A vacant value would make the pair vanish and the key count lie.
    XAssert(reinterpret_cast<uintptr_t>(value) != kEmptySlot && reinterpret_cast<uintptr_t>(value) != kDeletedSlot);
    // With 64 slots the limit is 57.6, so the 59th key first doubles the table to 128. This must
    // come before the lock, because growing replaces itsAssociations and disposes the old handle.
    if (double(itsKeyCount) >= 0.9 * double(itsSlotCount)) MakeBiggerTable();
    SKHandleLock lock(itsAssociations);
    Association* table = Table();
    SInt32 index = HomeSlot(key);
    // Below nine tenths full there is always a vacant association.
    while (!VacantSlot(table[index])) index = index + 1 < itsSlotCount ? index + 1 : 0;
    table[index].key = key;
    table[index].value = value;
    ++itsKeyCount;
    return index;
}

SInt32 CDictionary::LookupIndex(const void* key) {
    SKHandleLock lock(itsAssociations);
    const Association* table = Table();
    SInt32 index = HomeSlot(key);
    // Removed slots do not count towards growth, so a table can run out of never-used slots; the
    // probe count then ends the search after one full round.
    for (SInt32 probes = 0; probes < itsSlotCount; ++probes) {
        const Association& assoc = table[index];
        uintptr_t v = reinterpret_cast<uintptr_t>(assoc.value);
        if (v == kEmptySlot) break;
        // A removed slot is passed over, since an equal key may lie further along the path.
        if (v != kDeletedSlot && itsCompareFunc(key, assoc.key)) return index;
        index = index + 1 < itsSlotCount ? index + 1 : 0;
    }
    return -1;
}

void* CDictionary::LookupX(const void* key) {
    SInt32 index = LookupIndex(key);
    return index < 0 ? nullptr : Table()[index].value;
}

void CDictionary::RemoveX(const void* key) {
    XAssertLine(key != NULL, 136);
    SInt32 index = LookupIndex(key);
    if (index < 0) {
        gDebug->Printf("CDictionary::RemoveX failed.\r");
        return;
    }
    Association* assoc = Table();
    XAssertLine(index < itsSlotCount, 144);
    XAssertLine(!VacantSlot( assoc[index]), 148);
    assoc[index].key = reinterpret_cast<void*>(kEmptySlot);
    // An empty mark would cut the probe path: with two keys of home slot 5 stored in 5 and 6,
    // removing the first must leave the second reachable.
    assoc[index].value = reinterpret_cast<void*>(kDeletedSlot);
    --itsKeyCount;
    XAssertLine(itsKeyCount >= 0, 156);
}

void CDictionary::DoForKeysX(DictFunc1 fn, void* data) {
    SKHandleLock lock(itsAssociations);
    for (SInt32 i = 0; i < itsSlotCount; ++i) {
        const Association& assoc = Table()[i];
        if (!VacantSlot(assoc)) fn(assoc.key, data);
    }
}

void CDictionary::DoForValuesX(DictFunc1 fn, void* data) {
    SKHandleLock lock(itsAssociations);
    for (SInt32 i = 0; i < itsSlotCount; ++i) {
        const Association& assoc = Table()[i];
        if (!VacantSlot(assoc)) fn(assoc.value, data);
    }
}

void* CDictionary::FindValueX(DictTest1 test, void* data) {
    SKHandleLock lock(itsAssociations);
    for (SInt32 i = 0; i < itsSlotCount; ++i) {
        const Association& assoc = Table()[i];
        if (!VacantSlot(assoc) && test(assoc.value, data)) return assoc.value;
    }
    return nullptr;
}

// The new table is built in a second dictionary whose fields are then
// exchanged with this one's, so the old table goes with that object.
void CDictionary::MakeBiggerTable() {
    CDictionary* bigger = New<CDictionary>(&CDictionary::IDictionaryX, itsSlotCount * 2, itsHashFunc, itsCompareFunc);
    try {
        SKHandleLock lock(itsAssociations);
        for (SInt32 i = 0; i < itsSlotCount; ++i) {
            const Association& assoc = Table()[i];
            if (!VacantSlot(assoc)) bigger->AddX(assoc.key, assoc.value);
        }
    } catch (...) {
        bigger->Dispose();
        throw;
    }
    // Reached only once every pair is copied; until then this table is unchanged, so a failed
    // growth loses nothing.
    Swap(bigger);
    bigger->Dispose();
}

void CDictionary::Swap(CDictionary* other) {
    std::swap(itsAssociations, other->itsAssociations);
    std::swap(itsSlotCount, other->itsSlotCount);
    std::swap(itsKeyCount, other->itsKeyCount);
}
