/*
 * Writes a PNG chunk by chunk in the order the format requires. WriteChunk handles chunks whose
 * size is known beforehand. The image data is written by hand instead: rows go through an
 * RZStream, whose output WriteCompressed puts on the stream while updating the checksum in
 * IdatSink, and the chunk length is filled in afterwards. Both paths share UpdateCrc. Exceptions,
 * including failed assertions, end in one catch that turns them into the return code.
 */
#include "PNGCompressImage.h"

#include <array>

#include "CStream.h"
#include "RZStream.h"
#include "XPlatform.h"

namespace {

// The PNG chunk checksum: CRC-32 with the ISO 3309 polynomial, started at
// all ones and inverted at the end.
const std::array<UInt32, 256>& CrcTable() {
    static const std::array<UInt32, 256> table = [] {
        std::array<UInt32, 256> t{};
        for (UInt32 n = 0; n < 256; ++n) {
            UInt32 c = n;
            // The polynomial is in bit-reversed form, so bits are taken from the low end and the
            // shifts go right.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Takes and returns the running value without the starting or final inversion, so calls can be
// chained over several pieces. A length of 0 returns crc unchanged.
UInt32 UpdateCrc(UInt32 crc, const void* data, SInt32 length) {
    const std::array<UInt32, 256>& table = CrcTable();
    const UInt8* p = static_cast<const UInt8*>(data);
    for (SInt32 i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// With length 0, data may be null.
void WriteChunk(CStream* stream, const char* type, const void* data, SInt32 length) {
    stream->PutLong(length);
    stream->Put(type, 4);
    if (length > 0) stream->Put(data, length);
    UInt32 crc = UpdateCrc(0xFFFFFFFFu, type, 4);
    crc = UpdateCrc(crc, data, length);
    stream->PutLong(SInt32(crc ^ 0xFFFFFFFFu));
}

// Shifts put the most significant byte first whatever the machine's byte order.
void PutBE32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

struct IdatSink {
    CStream* stream;
    UInt32 crc;
};

void WriteCompressed(const unsigned char* bytes, SInt32 length, void* refCon) {
    IdatSink* sink = static_cast<IdatSink*>(refCon);
    sink->stream->Put(bytes, length);
    sink->crc = UpdateCrc(sink->crc, bytes, length);
}

}  // namespace

SInt32 PNGCompressImage(PixMapHandle pixMap, const Rect* bounds, bool transparent, PNGRowFilter rowFilter,
                        CStream* stream) {
    try {
        XAssert(bounds->right > bounds->left);
        XAssert(bounds->bottom > bounds->top);
        const PixMap& pm = **pixMap;
        SInt32 width = SInt32(bounds->right) - bounds->left;
        SInt32 height = SInt32(bounds->bottom) - bounds->top;

        static const UInt8 kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
        stream->Put(kSignature, 8);
        UInt8 ihdr[13];
        PutBE32(ihdr, UInt32(width));
        PutBE32(ihdr + 4, UInt32(height));
        ihdr[8] = 8;   // bits per pixel
        ihdr[9] = 3;   // palette indexes
        ihdr[10] = 0;  // deflate
        ihdr[11] = 0;  // adaptive filters (each row says none)
        ihdr[12] = 0;  // not interlaced
        WriteChunk(stream, "IHDR", ihdr, 13);

        if (!pm.pmTable || !*pm.pmTable) XThrow(kErrParam);
        const ColorTable* ct = *pm.pmTable;
        // ctSize is one less than the number of entries, so 255 means 256 colours, the most an
        // 8-bit index can reach and the most plte holds.
        SInt32 entries = SInt32(ct->ctSize) + 1;
        if (entries < 1 || entries > 256) XThrow(kErrParam);
        const ColorSpec* colours = ct->ctTable;
        UInt8 plte[256 * 3];
        for (SInt32 i = 0; i < entries; ++i) {
            // Colour components are 16 bits wide; the high byte is kept, so 0xFFFF becomes 0xFF.
            plte[3 * i] = UInt8(colours[i].rgb.red >> 8);
            plte[3 * i + 1] = UInt8(colours[i].rgb.green >> 8);
            plte[3 * i + 2] = UInt8(colours[i].rgb.blue >> 8);
        }
        WriteChunk(stream, "PLTE", plte, entries * 3);
        // Must stand between PLTE and IDAT. Its single alpha byte covers index 0; the PNG format
        // treats entries without one as opaque.
        if (transparent) {
            const UInt8 clear = 0;
            WriteChunk(stream, "tRNS", &clear, 1);
        }

        SInt32 lengthPos = stream->Position();
        stream->PutLong(0);
        stream->Put("IDAT", 4);
        IdatSink sink{stream, UpdateCrc(0xFFFFFFFFu, "IDAT", 4)};
        // Moves the rectangle so that the pixel map's first pixel is 0,0: with pm.bounds.left at
        // 10, a left of 30 becomes column 20. The assertions below then keep the row addresses
        // inside the pixel map.
        Rect r = *bounds;
        r.left = SInt16(r.left - pm.bounds.left);
        r.right = SInt16(r.right - pm.bounds.left);
        r.top = SInt16(r.top - pm.bounds.top);
        r.bottom = SInt16(r.bottom - pm.bounds.top);
        XAssert(r.right > r.left && r.bottom > r.top);
        XAssert(r.left >= 0 && r.top >= 0);
        XAssert(r.right <= pm.bounds.right - pm.bounds.left && r.bottom <= pm.bounds.bottom - pm.bounds.top);
        {
            RZStream z(WriteCompressed, &sink);
            SInt32 rowBytes = pm.rowBytes & 0x3FFF;
            const UInt8 noFilter = 0;
            for (SInt32 row = r.top; row < r.bottom; ++row) {
                unsigned char* p = reinterpret_cast<unsigned char*>(pm.baseAddr) + rowBytes * row + r.left;
                // The filter changes the pixel map's own bytes, not a copy, so its changes remain
                // after the call.
                if (rowFilter) rowFilter(p, width);
                // Every PNG row starts with a filter type byte, here 0 for none. It is not part of
                // the pixels, so rowFilter does not see it.
                z.Deflate(&noFilter, 1, false);
                z.Deflate(p, width, false);
            }
            z.Deflate(nullptr, 0, true);
        }
        stream->PutLong(SInt32(sink.crc ^ 0xFFFFFFFFu));
        // Just behind the checksum. With lengthPos 100 and 50 compressed bytes, the data runs from
        // 108 to 158 and savedPos is 162, so the length is 162 - 4 - 108 = 50.
        SInt32 savedPos = stream->Position();
        stream->MoveTo(lengthPos);
        // From after the type to before the checksum.
        stream->PutLong(savedPos - 4 - (lengthPos + 8));
        stream->MoveTo(savedPos);
        // Holds only when the stream had nothing beyond the written data, so the caller must start
        // at its end.
        XAssert(savedPos == stream->Size());

        WriteChunk(stream, "IEND", nullptr, 0);
        return 0;
    } catch (...) {
        XCatchLog();
        return XCaughtException();
    }
}
