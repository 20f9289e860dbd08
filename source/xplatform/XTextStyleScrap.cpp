// The 'styl' form: writer and checked reader.
#include "XTextStyleScrap.h"

#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Turns style runs into a big-endian byte form and back, one byte at a time, so neither the
// machine's byte order nor struct padding affects the result. Write builds the bytes and
// WriteHandle puts them in a handle; Read checks each element as it decodes it. Write and Read use
// the same field positions, so a layout change must be made in both and in kElementSize.
void PutStyleScrap16(std::vector<UInt8>* out, UInt16 v) {
    out->push_back(UInt8(v >> 8));
    out->push_back(UInt8(v));
}

UInt16 GetStyleScrap16(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }

UInt32 GetStyleScrap32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

}  // namespace

// The runs' order and sizes are not checked here. An empty list gives just the two count bytes,
// which Read refuses.
std::vector<UInt8> XTextStyleScrap::Write(const std::vector<XTextStyleRun>& runs) {
    if (runs.size() > 0xFFFF) XThrow(-50);
    std::vector<UInt8> out;
    out.reserve(2 + runs.size() * kElementSize);
    PutStyleScrap16(&out, UInt16(runs.size()));
    for (const XTextStyleRun& r : runs) {
        UInt32 start = UInt32(r.start);
        PutStyleScrap16(&out, UInt16(start >> 16));
        PutStyleScrap16(&out, UInt16(start));
        PutStyleScrap16(&out, UInt16(r.lineHeight));
        PutStyleScrap16(&out, UInt16(r.ascent));
        PutStyleScrap16(&out, UInt16(r.style.font));
        // Only the low 8 bits are kept, enough for the face bits up to 64. The zero after it keeps
        // the size at byte 12 of the element.
        out.push_back(UInt8(r.style.face));
        out.push_back(0);
        PutStyleScrap16(&out, UInt16(r.style.size));
        PutStyleScrap16(&out, r.style.color.red);
        PutStyleScrap16(&out, r.style.color.green);
        PutStyleScrap16(&out, r.style.color.blue);
    }
    return out;
}

Handle XTextStyleScrap::WriteHandle(const std::vector<XTextStyleRun>& runs) {
    std::vector<UInt8> bytes = Write(runs);
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    XThrowIfNULL(h);
    return h;
}

Boolean XTextStyleScrap::Read(const void* data, SInt32 size, SInt32 textLength, std::vector<XTextStyleRun>* runs) {
    if (!data || size < 2 || textLength < 0) return FALSE;
    const UInt8* p = static_cast<const UInt8*>(data);
    SInt32 count = GetStyleScrap16(p);
    // The count must account for every byte: no element cut short, nothing
    // trailing that another reader might take for more runs.
    if (count == 0 || SInt64(size) != 2 + SInt64(count) * kElementSize) return FALSE;
    std::vector<XTextStyleRun> out;
    out.reserve(size_t(count));
    for (SInt32 i = 0; i < count; ++i) {
        const UInt8* e = p + 2 + i * kElementSize;
        // Kept unsigned so that a start with the top bit set compares as huge, not negative, and
        // is refused. With a text of 10 bytes, starts 0, 4, 9 pass and 0, 4, 10 fail.
        UInt32 start = GetStyleScrap32(e);
        XTextStyleRun r;
        // Starts rise from 0 and stay inside the text (a text of 0 bytes
        // has its one run at 0).
        if (i == 0 ? start != 0 : (start <= UInt32(out.back().start) || start >= UInt32(textLength))) return FALSE;
        r.start = SInt32(start);
        r.lineHeight = SInt16(GetStyleScrap16(e + 4));
        r.ascent = SInt16(GetStyleScrap16(e + 6));
        r.style.font = SInt16(GetStyleScrap16(e + 8));
        r.style.face = e[10];
        r.style.size = SInt16(GetStyleScrap16(e + 12));
        if (r.style.size <= 0) return FALSE;
        r.style.color.red = GetStyleScrap16(e + 14);
        r.style.color.green = GetStyleScrap16(e + 16);
        r.style.color.blue = GetStyleScrap16(e + 18);
        out.push_back(r);
    }
    // Swapped in only once every element has passed, so a refusal halfway leaves the caller's runs
    // alone.
    runs->swap(out);
    return TRUE;
}
