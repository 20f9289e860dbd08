// The string cache of a device ('SCaK'): the latest text of each custom
// SNMP variable that holds a string, an object identifier or an IP
// address, keyed by the variable's item ID.
//
// One block of entries, one after the other: a 4-byte key (high byte
// first) and a length-prefixed string of up to 255 bytes. An update of a
// known key resizes its entry in place, so a text that shrinks and grows
// again keeps one entry; every entry is examined on a lookup, also a last
// one with an empty text.
//
// Failures: growing the block throws (-108 or the system's code) and
// leaves the cache as it was. A stored block (Load) is checked entry by
// entry before it is taken: one that runs past the block's end is the
// stream's bad-data error 2052, and the cache keeps what it had. The cache
// owns its block.
#pragma once

#include "CNetAttribute.h"

class CStream;

class CStringCache : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("SCaK");

    // Key 'SCaK', an empty block; -108 when it cannot be had.
    void IStringCache();
    void Dispose() override;

    // Stores str (at most 255 bytes) under key.
    void UpdateString(UInt32 key, const unsigned char* str);
    // The stored string; false and an empty out when key is not stored.
    Boolean FetchString(UInt32 key, unsigned char* out) const;
    // The offset of the key's length byte in the block, or -1.
    SInt32 FindKey(UInt32 key) const;

    // The block as a tagged handle, and back (checked, see above).
    void Save(CStream* stream) const;
    void Load(CStream* stream);
    SInt32 GetDataSize() const;
    // Whether data holds whole entries and nothing else.
    static Boolean IsWellFormed(const unsigned char* data, SInt32 size);

protected:
    ~CStringCache() override = default;

private:
    // Grow or shrink the block by delta bytes at offset end, moving what
    // follows.
    void MakeBigger(SInt32 end, SInt32 delta);
    void MakeSmaller(SInt32 end, SInt32 delta);

    Handle itsData = nullptr;
};
