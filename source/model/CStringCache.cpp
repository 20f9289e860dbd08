/*
 * Packs keyed, length-prefixed strings into a single handle and searches them from the front.
 * FindKey serves both reading and writing: it gives the offset of a length byte, which FetchString
 * copies from and UpdateString overwrites once MakeBigger or MakeSmaller has fitted the entry. A
 * resize may move the block, so offsets are kept across it and pointers are fetched again from
 * itsData. IStringCache must run before the other methods, because lookups dereference the handle.
 */
#include "CStringCache.h"

#include <cstring>

#include "CStream.h"
#include "SKForgetHandle.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr SInt32 kKeySize = 4;
constexpr SInt32 kOutOfMemory = -108;

}  // namespace

void CStringCache::IStringCache() {
    INetAttribute(kKey);
    itsData = XNewHandle(0);
    if (itsData == nullptr) XThrowIfError(kOutOfMemory);
}

void CStringCache::Dispose() {
    XForgetHandle(&itsData);
    CNetAttribute::Dispose();
}

SInt32 CStringCache::GetDataSize() const { return XGetHandleSize(itsData); }

SInt32 CStringCache::FindKey(UInt32 key) const {
    const SInt32 size = XGetHandleSize(itsData);
    const auto* data = reinterpret_cast<const unsigned char*>(*itsData);
    SInt32 at = 0;
    // Every entry counts, the last one too even when its text is empty.
    while (at + kKeySize < size) {
        if (GetBE32(data + at) == key) return at + kKeySize;
        // Steps over key, length byte and text: an entry holding "abc" takes 4 + 1 + 3 = 8 bytes,
        // so the one after offset 0 starts at 8.
        at += kKeySize + 1 + data[at + kKeySize];
    }
    return -1;
}

Boolean CStringCache::FetchString(UInt32 key, unsigned char* out) const {
    out[0] = 0;
    const SInt32 at = FindKey(key);
    if (at < 0) return FALSE;
    const auto* data = reinterpret_cast<const unsigned char*>(*itsData);
    memcpy(out, data + at, size_t(data[at]) + 1);
    return TRUE;
}

void CStringCache::UpdateString(UInt32 key, const unsigned char* str) {
    const SInt32 at = FindKey(key);
    if (at < 0) {
        // Room for the longest entry, 4 + 1 + 255 bytes. Key and text go in with one append, so a
        // failure cannot leave half an entry behind.
        unsigned char entry[kKeySize + 256];
        PutBE32(entry, key);
        memcpy(entry + kKeySize, str, size_t(str[0]) + 1);
        XThrowIfError(XAppendHandle(itsData, entry, kKeySize + 1 + str[0]));
        return;
    }
    const SInt32 old = reinterpret_cast<unsigned char*>(*itsData)[at];
    const SInt32 now = str[0];
    // The end passed on is one past the old text. With at 4, old 3 and now 5, everything from
    // offset 8 on moves up by 2.
    if (now > old)
        MakeBigger(at + old + 1, now - old);
    else if (now < old)
        MakeSmaller(at + old + 1, old - now);
    memcpy(*itsData + at, str, size_t(now) + 1);
}

void CStringCache::MakeBigger(SInt32 end, SInt32 delta) {
    const SInt32 size = XGetHandleSize(itsData);
    XAssertText(end >= 0 && end <= size, "end >= 0 && end <= dataSize");
    XAssertText(delta > 0, "delta > 0");
    // Growing comes first, since the tail needs the new room; size still holds the old length,
    // which gives the tail's length.
    XThrowIfError(XResizeHandle(itsData, size + delta));
    memmove(*itsData + end + delta, *itsData + end, size_t(size - end));
}

void CStringCache::MakeSmaller(SInt32 end, SInt32 delta) {
    const SInt32 size = XGetHandleSize(itsData);
    XAssertText(end >= 0 && end <= size, "end >= 0 && end <= dataSize");
    XAssertText(delta > 0, "delta > 0");
    XAssertText(delta <= end, "delta <= end");
    // Here the tail moves first, because the resize cuts off the last delta bytes.
    memmove(*itsData + end - delta, *itsData + end, size_t(size - end));
    XThrowIfError(XResizeHandle(itsData, size - delta));
}

Boolean CStringCache::IsWellFormed(const unsigned char* data, SInt32 size) {
    SInt32 at = 0;
    while (at < size) {
        if (size - at < kKeySize + 1) return FALSE;
        at += kKeySize + 1 + data[at + kKeySize];
        if (at > size) return FALSE;
    }
    return TRUE;
}

void CStringCache::Save(CStream* stream) const { stream->SafePutHandle(itsData); }

void CStringCache::Load(CStream* stream) {
    SKForgetHandle loaded(stream->SafeGetHandle());
    Handle h = loaded.Get();
    const SInt32 size = h ? XGetHandleSize(h) : 0;
    // A stored block is outside input: an entry running past its end
    // would make every later lookup read beyond the block.
    if (h != nullptr && !IsWellFormed(reinterpret_cast<const unsigned char*>(*h), size))
        XThrowIfError(kStreamErrBadData);
    if (h == nullptr) {
        // The handle is emptied rather than dropped, so later lookups still have a block to
        // dereference.
        XThrowIfError(XResizeHandle(itsData, 0));
        return;
    }
    XDisposeHandle(itsData);
    itsData = loaded.Detach();
}
