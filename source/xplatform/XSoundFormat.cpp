/*
 * Reads two kinds of outside data without keeping any state: the header of an .au sound file, and
 * the text of a volume report. Both parsers zero their results first and fill them only once every
 * check has passed, so a refused input leaves zeros.
 */
#include "XSoundFormat.h"

#include <cctype>

#include "XByteOrder.h"

SInt16 XSoundFormat::ParseAuHeader(const void* bytes, SInt32 length, OSType* format, SInt32* offset) {
    *format = 0;
    *offset = 0;
    if (!bytes || length < kHeaderSize) return kErrBadFormat;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    if (GetBE32(p) != FourCC(".snd")) return kErrBadFormat;
    UInt32 dataOffset = GetBE32(p + 4), dataSize = GetBE32(p + 8), encoding = GetBE32(p + 12);
    UInt32 rate = GetBE32(p + 16), channels = GetBE32(p + 20);
    if (dataOffset < UInt32(kHeaderSize) || dataOffset > UInt32(length)) return kErrBadFormat;
    // All ones means the size is unknown. The sum is taken in 64 bits because offset 24 plus size
    // 0xFFFFFFF0 would wrap to 8 in 32 and pass.
    if (dataSize != 0xFFFFFFFF && UInt64(dataOffset) + dataSize > UInt64(length)) return kErrBadFormat;
    if (rate == 0 || channels == 0) return kErrBadFormat;
    OSType code;
    switch (encoding) {
        case 1: code = FourCC("ulaw"); break;
        case 2:
        case 3: code = FourCC("twos"); break;
        case 4: code = FourCC("in24"); break;
        case 5: code = FourCC("in32"); break;
        case 6: code = FourCC("fl32"); break;
        case 7: code = FourCC("fl64"); break;
        case 27: code = FourCC("alaw"); break;
        default: return kErrBadFormat;
    }
    *format = code;
    *offset = SInt32(dataOffset);
    return 0;
}

Boolean XSoundFormat::ParseVolumeReport(const std::string& report, SInt32* volume) {
    *volume = 0;
    size_t at = report.find("Volume:");
    if (at == std::string::npos) return FALSE;
    // The first channel's name ends at the next colon on the same line.
    size_t colon = report.find(':', at + 7);
    size_t lineEnd = report.find('\n', at);
    // Without a newline lineEnd is npos, the largest value, so a last line still passes.
    if (colon == std::string::npos || colon > lineEnd) return FALSE;
    size_t i = colon + 1;
    while (i < report.size() && report[i] == ' ') ++i;
    UInt64 raw = 0;
    size_t digits = 0;
    for (; i < report.size() && isdigit(static_cast<unsigned char>(report[i])); ++i) {
        // Ten digits at most, so raw * 256 cannot overflow.
        if (++digits > 10) return FALSE;
        raw = raw * 10 + UInt64(report[i] - '0');
    }
    if (digits == 0) return FALSE;
    const UInt64 kFull = 65536;
    // Rounds to the nearest step of 0 to 256: 32768 gives 128, 65536 gives 256, and 98304 gives
    // 384, cut to 256.
    UInt64 scaled = (raw * 256 + kFull / 2) / kFull;
    *volume = SInt32(scaled > 256 ? 256 : scaled);
    return TRUE;
}
