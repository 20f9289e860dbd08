/*
 * Keeps name and value pairs in one flat block: a big-endian 16-bit count of strings, twice the
 * number of pairs, then each name followed by its value as length-prefixed strings. Pairs are
 * found by walking from byte 2, so an offset holds only until something before it changes size.
 * The static functions work on bare blocks and announce nothing; the object wraps one block, owned
 * or borrowed, and broadcasts from Add, SetNthValue and ReloadData. Names starting with "_!" are
 * temporary, and the name "_!_" marks the end of the permanent part.
 */
#include "CTCPStringMap.h"

#include <cstring>
#include <vector>

#include "CStream.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace {

// Fetch the pointer again after any resize, which may move the block.
const unsigned char* Bytes(Handle h) { return reinterpret_cast<const unsigned char*>(*h); }

// Read as signed: a count with its top bit set is negative, and the walks then find no pairs.
SInt32 StringCount(Handle h) { return SInt16(GetBE16(Bytes(h))); }

void SetStringCount(Handle h, SInt32 count) {
    PutBE16(reinterpret_cast<unsigned char*>(*h), UInt16(SInt16(count)));
}

// The offsets of the pairs, in order: as many as the count says, but never
// one whose name or value would reach past the block.
std::vector<SInt32> PairOffsets(Handle h) {
    std::vector<SInt32> offsets;
    SInt32 size = XGetHandleSize(h);
    if (size < 2) return offsets;
    const unsigned char* p = Bytes(h);
    SInt32 pairs = StringCount(h) / 2;
    SInt32 pos = 2;
    for (SInt32 i = 0; i < pairs; ++i) {
        if (pos >= size) break;
        // With the name "ab" at 2 and the value "c", the value's length byte is at 2 + 1 + 2 = 5
        // and the next pair starts at 5 + 1 + 1 = 7.
        SInt32 valuePos = pos + 1 + p[pos];
        // A value may end exactly at the block's end. The first test must come first, as it keeps
        // the second from reading a length byte past the block.
        if (valuePos >= size || valuePos + 1 + p[valuePos] > size) break;
        offsets.push_back(pos);
        pos = valuePos + 1 + p[valuePos];
    }
    return offsets;
}

// Checks no bounds, so the offset must come from a walk that did. The 2 stands for the two length
// bytes.
SInt32 PairSize(Handle h, SInt32 offset) {
    const unsigned char* p = Bytes(h);
    SInt32 valuePos = offset + 1 + p[offset];
    return 2 + p[offset] + p[valuePos];
}

// The length byte first: the name's bytes are then inside the pair. The
// last byte next: names of one list often share a prefix and a length
// ("_!TYPE4001", "_!TYPE4002").
Boolean NameIs(Handle h, SInt32 offset, const unsigned char* name) {
    const unsigned char* p = Bytes(h) + offset;
    const unsigned char n = name[0];
    // An empty name has to stop at n == 0, because n - 1 would otherwise become a huge length for
    // memcmp.
    return p[0] == n && (n == 0 || (p[n] == name[n] && memcmp(p + 1, name + 1, n - 1) == 0));
}

// The name begins with "_!" (a temporary value or the marker).
Boolean IsTempName(Handle h, SInt32 offset) {
    const unsigned char* p = Bytes(h) + offset;
    return p[0] >= 2 && p[1] == '_' && p[2] == '!';
}

Boolean IsMarker(Handle h, SInt32 offset) { return NameIs(h, offset, "_!_"_p); }

// Either output may be NULL to skip it; the others need room for the length byte and up to 255
// characters.
void CopyPair(Handle h, SInt32 offset, unsigned char* name, unsigned char* value) {
    const unsigned char* p = Bytes(h) + offset;
    if (name) memcpy(name, p, size_t(p[0]) + 1);
    p += 1 + p[0];
    if (value) memcpy(value, p, size_t(p[0]) + 1);
}

// Removes len bytes at offset, moving the rest down before shrinking.
void CutBytes(Handle h, SInt32 offset, SInt32 len) {
    SInt32 size = XGetHandleSize(h);
    memmove(*h + offset, *h + offset + len, size_t(size - offset - len));
    XThrowIfError(XResizeHandle(h, size - len));
}

// The same walk as PairOffsets, stopping at the name: lookups are the
// common use and need no list of every pair.
SInt32 FindOffset(Handle h, const unsigned char* name) {
    const SInt32 size = XGetHandleSize(h);
    if (size < 2) return 0;
    const unsigned char* p = Bytes(h);
    const SInt32 pairs = StringCount(h) / 2;
    SInt32 pos = 2;
    for (SInt32 i = 0; i < pairs && pos < size; ++i) {
        const SInt32 valuePos = pos + 1 + p[pos];
        if (valuePos >= size || valuePos + 1 + p[valuePos] > size) break;
        if (NameIs(h, pos, name)) return pos;
        pos = valuePos + 1 + p[valuePos];
    }
    return 0;
}

// Counts from 1. A number out of range is an assertion here, while FindNthItemInHandle answers it
// with FALSE.
SInt32 NthOffset(Handle h, SInt32 n) {
    std::vector<SInt32> offsets = PairOffsets(h);
    XAssertText(n >= 1 && n <= SInt32(offsets.size()), "n >= 1 && n <= numItems");
    return offsets[size_t(n - 1)];
}

// Works with offsets and reads *h anew after each resize, because the block may have moved.
void SetValueAt(Handle h, SInt32 offset, const unsigned char* value) {
    SInt32 valuePos = offset + 1 + Bytes(h)[offset];
    SInt32 oldLen = Bytes(h)[valuePos];
    SInt32 newLen = value[0];
    SInt32 size = XGetHandleSize(h);
    SInt32 tail = valuePos + 1 + oldLen;
    if (newLen > oldLen) {
        // Grow first, then move the rest up.
        XThrowIfError(XResizeHandle(h, size + newLen - oldLen));
        memmove(*h + tail + newLen - oldLen, *h + tail, size_t(size - tail));
    } else if (newLen < oldLen) {
        // Cuts the surplus off the old value's end. With valuePos 10, an old length of 5 and a new
        // one of 2, tail is 16 and the 3 bytes from 13 go, leaving 10 to 12 for the new value.
        CutBytes(h, tail - (oldLen - newLen), oldLen - newLen);
    }
    memcpy(*h + valuePos, value, size_t(newLen) + 1);
}

// The caller must have looked for the name first, or the list gets a duplicate. A count of 32764
// still grows to 32766, but 32766 is refused, as 32768 would read back as negative.
void AppendPair(Handle h, const unsigned char* name, const unsigned char* value) {
    SInt32 count = StringCount(h);
    // The 16-bit count is full: the list can grow no more than memory can.
    if (count > 0x7FFF - 2) XThrow(kErrMemFull);
    XThrowIfError(XAppendHandle(h, name, name[0] + 1));
    XThrowIfError(XAppendHandle(h, value, value[0] + 1));
    SetStringCount(h, count + 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Checking blocks from outside

Boolean CTCPStringMap::IsValidData(const void* data, SInt32 size) {
    if (data == nullptr || size < 2) return FALSE;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    SInt32 count = SInt16(GetBE16(p));
    if (count < 0 || count % 2 != 0) return FALSE;
    SInt32 pos = 2;
    for (SInt32 i = 0; i < count; ++i) {
        if (pos >= size) return FALSE;
        pos += 1 + p[pos];
        if (pos > size) return FALSE;
    }
    return pos == size;
}

Boolean CTCPStringMap::IsValidHandle(Handle block) {
    return block != nullptr && *block != nullptr && IsValidData(*block, XGetHandleSize(block));
}

void CTCPStringMap::CheckHandle(Handle block) {
    if (!IsValidHandle(block)) XThrow(kStreamErrBadData);
}

Handle CTCPStringMap::NewEmptyHandle() {
    Handle h = XNewHandle(2);
    XThrowIfNULL(h);
    SetStringCount(h, 0);
    return h;
}

// ---------------------------------------------------------------------------
// The object

void CTCPStringMap::ITCPStringMap(Handle block, Boolean owns) {
    ICollaborator();
    if (block) {
        // Throws before the block is taken over, so a bad block stays with the caller even when
        // owns is true.
        CheckHandle(block);
        itsData = block;
        itsOwnsData = owns;
    } else {
        itsData = NewEmptyHandle();
        itsOwnsData = TRUE;
    }
}

void CTCPStringMap::Dispose() {
    // A borrowed block is left to its owner, and just the pointer is dropped.
    if (itsOwnsData) XForgetHandle(&itsData);
    itsData = nullptr;
    CCollaborator::Dispose();
}

void CTCPStringMap::Add(const unsigned char* name, const unsigned char* value) {
    // A known name goes through SetNthValue, which broadcasts kValueChanged, so each call
    // announces one change. A new name lands at the end, after the marker if there is one, and so
    // goes with the temporary part.
    SInt32 n = FindIndexInHandle(itsData, name);
    if (n > 0) {
        SetNthValue(n, value);
        return;
    }
    AppendPair(itsData, name, value);
    BroadcastChange(kListChanged, nullptr);
}

Boolean CTCPStringMap::Find(const unsigned char* name, unsigned char* value) const {
    return FindInHandle(itsData, name, value);
}

SInt32 CTCPStringMap::GetNumItems() const { return GetNumItemsInHandle(itsData); }

void CTCPStringMap::NthItem(SInt32 n, unsigned char* name, unsigned char* value) const {
    CopyPair(itsData, NthOffset(itsData, n), name, value);
}

void CTCPStringMap::SetNthValue(SInt32 n, const unsigned char* value) {
    SetNthValueInHandle(itsData, n, value);
    // Listeners get the address of this local, counted from 1, which is gone once the method
    // returns.
    SInt32 number = n;
    BroadcastChange(kValueChanged, &number);
}

void CTCPStringMap::ReloadData(Handle block) {
    // Going on with the same block would free it when owned and then keep using it.
    if (block != nullptr && block == itsData) return;
    Handle fresh = block ? block : NewEmptyHandle();
    // Checked before the old block is let go, so a bad block throws and leaves the current list in
    // place.
    if (block) CheckHandle(block);
    if (itsOwnsData) XForgetHandle(&itsData);
    itsData = fresh;
    BroadcastChange(kListChanged, nullptr);
}

// Sends no broadcast. The pairs a, "_!x", "_!_", b end up as a alone, with a count of 2.
void CTCPStringMap::RemoveTempItems() {
    SInt32 kept = 0;
    SInt32 pos = 2;
    SInt32 pairs = GetNumItemsInHandle(itsData);
    for (SInt32 i = 0; i < pairs; ++i) {
        SInt32 size = XGetHandleSize(itsData);
        if (pos >= size) break;
        // Tested before IsTempName, which the marker also passes. Shrinking to pos drops the
        // marker and all that follows it.
        if (IsMarker(itsData, pos)) {
            XThrowIfError(XResizeHandle(itsData, pos));
            break;
        }
        if (IsTempName(itsData, pos)) {
            // pos stays put, because the next pair has moved down to it.
            CutBytes(itsData, pos, PairSize(itsData, pos));
        } else {
            pos += PairSize(itsData, pos);
            ++kept;
        }
    }
    // The count in the block is out of date during the loop and is set right here, two strings for
    // each pair kept.
    SetStringCount(itsData, kept * 2);
}

// Takes out the first match without a broadcast; a missing name changes nothing.
void CTCPStringMap::Remove(const unsigned char* name) {
    SInt32 offset = FindOffset(itsData, name);
    if (offset == 0) return;
    CutBytes(itsData, offset, PairSize(itsData, offset));
    SetStringCount(itsData, StringCount(itsData) - 2);
}

// ---------------------------------------------------------------------------
// Bare blocks

Boolean CTCPStringMap::FindInHandle(Handle block, const unsigned char* name, unsigned char* value) {
    SInt32 offset = FindOffset(block, name);
    if (offset == 0) return FALSE;
    CopyPair(block, offset, nullptr, value);
    return TRUE;
}

SInt32 CTCPStringMap::FindIDInHandle(Handle block, const unsigned char* name, unsigned char* value) {
    std::vector<SInt32> offsets = PairOffsets(block);
    bool afterMarker = false;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // Pairs up to and including the first marker are skipped, but they still count in the
        // result. In a, "_!_", b the name b gives 3 and a gives 0.
        if (!afterMarker) {
            afterMarker = IsMarker(block, offsets[i]);
            continue;
        }
        if (NameIs(block, offsets[i], name)) {
            CopyPair(block, offsets[i], nullptr, value);
            return SInt32(i + 1);
        }
    }
    return 0;
}

// Trusts the count without walking the pairs, and asserts that it is even and not negative.
SInt32 CTCPStringMap::GetNumItemsInHandle(Handle block) {
    XAssertText(XGetHandleSize(block) >= 2, "dataSize >= 2");
    SInt32 count = StringCount(block);
    XAssertText(count >= 0 && count % 2 == 0, "(count & 1) == 0");
    return count / 2;
}

Boolean CTCPStringMap::FindNthItemInHandle(Handle block, SInt32 n, unsigned char* name, unsigned char* value) {
    std::vector<SInt32> offsets = PairOffsets(block);
    if (n < 1 || n > SInt32(offsets.size())) return FALSE;
    CopyPair(block, offsets[size_t(n - 1)], name, value);
    return TRUE;
}

SInt32 CTCPStringMap::FindIndexInHandle(Handle block, const unsigned char* name) {
    std::vector<SInt32> offsets = PairOffsets(block);
    for (size_t i = 0; i < offsets.size(); ++i)
        if (NameIs(block, offsets[i], name)) return SInt32(i + 1);
    return 0;
}

void CTCPStringMap::SetNthValueInHandle(Handle block, SInt32 n, const unsigned char* value) {
    SetValueAt(block, NthOffset(block, n), value);
}

// The counterpart of Add for a bare block, with no broadcast.
void CTCPStringMap::AddToHandle(Handle block, const unsigned char* name, const unsigned char* value) {
    SInt32 offset = FindOffset(block, name);
    if (offset != 0)
        SetValueAt(block, offset, value);
    else
        AppendPair(block, name, value);
}

Boolean CTCPStringMap::HasPrefix(Handle data, Handle prefix) {
    SInt32 prefixSize = XGetHandleSize(prefix);
    for (SInt32 offset : PairOffsets(prefix)) {
        const unsigned char* p = Bytes(prefix) + offset;
        // The prefix ends at its first three-character name starting with "_!", such as the
        // marker, so temporary pairs from there on need not match.
        if (p[0] == 3 && p[1] == '_' && p[2] == '!') {
            prefixSize = offset;
            break;
        }
    }
    SInt32 dataSize = XGetHandleSize(data);
    if (dataSize < prefixSize) {
        gDebug->Printf("CTCPStringMap: dataSize=%ld, prefixSize=%ld\r", dataSize, prefixSize);
        return FALSE;
    }
    if (prefixSize <= 2) return TRUE;
    // Skips the two count bytes, which differ when data holds more pairs than the prefix.
    return memcmp(*data + 2, *prefix + 2, size_t(prefixSize - 2)) == 0;
}

UInt32 CTCPStringMap::GetPermanentHash(Handle block) {
    // FNV-1a over each permanent pair's name and value with their length
    // bytes (so that "ab"+"c" and "a"+"bc" differ); a secret's value is
    // left out and stands as one byte no length can be.
    UInt32 hash = 2166136261u;
    auto mix = [&hash](const unsigned char* p, SInt32 n) {
        for (SInt32 i = 0; i < n; ++i) hash = (hash ^ p[i]) * 16777619u;
    };
    if (block != nullptr) {
        for (SInt32 offset : PairOffsets(block)) {
            const unsigned char* name = Bytes(block) + offset;
            // Must come before the temporary test, which the marker passes too; that would skip
            // the marker alone and hash the pairs behind it.
            if (IsMarker(block, offset)) break;
            if (IsTempName(block, offset)) continue;
            const unsigned char* value = name + 1 + name[0];
            mix(name, 1 + name[0]);
            if (IsSecretName(name)) {
                static const unsigned char kHidden = 0xFF;
                mix(&kHidden, 1);
            } else {
                mix(value, 1 + value[0]);
            }
        }
    }
    // Zero is never returned, so it cannot be mistaken for a real hash. NULL and an empty list
    // give the same start value.
    return hash != 0 ? hash : 1;
}

// Either word anywhere in the name counts, in any case, so "MyPassword2" is secret.
Boolean CTCPStringMap::IsSecretName(const unsigned char* name) {
    return UString::FindSubstringCaseInsens(name, "password"_p, 1) > 0 ||
           UString::FindSubstringCaseInsens(name, "secret"_p, 1) > 0;
}

// "Mode[on,off]" has open 5 and close 12, so list gets the 6 characters "on", a return and "off",
// and name is cut to "Mode". The first "[" and the last "]" count, and text after the "]" is lost.
// On FALSE name is unchanged and list is empty.
Boolean CTCPStringMap::StripValueList(unsigned char* name, unsigned char* list) {
    list[0] = 0;
    SInt32 len = name[0];
    SInt32 open = 0, close = 0;
    for (SInt32 i = 1; i <= len; ++i) {
        if (name[i] == '[' && open == 0) open = i;
        if (name[i] == ']') close = i;
    }
    if (open == 0 || close < open) return FALSE;
    SInt32 listLen = close - open - 1;
    for (SInt32 i = 0; i < listLen; ++i) {
        unsigned char c = name[open + 1 + i];
        list[1 + i] = c == ',' ? '\r' : c;
    }
    list[0] = static_cast<unsigned char>(listLen);
    name[0] = static_cast<unsigned char>(open - 1);
    return TRUE;
}
