// libFuzzer entry point for what the GUI reads of sounds: the same bytes
// as an .au header and as the sound server's volume report. No input may
// reach an assertion or read past the bytes; an accepted header must have
// its samples inside the bytes and a known format, and a volume must be on
// the 0-to-256 scale.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "XByteOrder.h"
#include "XSoundFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XSoundFormat_fuzz", true);
    if (size > 0x7FFFFFFF) return 0;
    // A copy of exactly the input's size, so a read past it is caught.
    std::vector<unsigned char> bytes(data, data + size);
    OSType format = 1;
    SInt32 offset = 1;
    SInt16 err = XSoundFormat::ParseAuHeader(bytes.data(), SInt32(size), &format, &offset);
    if (err == 0) {
        if (offset < XSoundFormat::kHeaderSize || size_t(offset) > size) tqfuzz::Finding("the samples start outside");
        UInt32 length = GetBE32(bytes.data() + 8);
        if (length != 0xFFFFFFFF && size_t(offset) + length > size) tqfuzz::Finding("the samples end outside");
        static const OSType kFormats[] = {FourCC("ulaw"), FourCC("twos"), FourCC("in24"), FourCC("in32"),
                                          FourCC("fl32"), FourCC("fl64"), FourCC("alaw")};
        bool known = false;
        for (OSType f : kFormats) known = known || format == f;
        if (!known) tqfuzz::Finding("an unknown format was accepted");
    } else if (err != XSoundFormat::kErrBadFormat || format != 0 || offset != 0) {
        tqfuzz::Finding("a refused header left results or another error");
    }
    SInt32 volume = -1;
    Boolean found = XSoundFormat::ParseVolumeReport(std::string(reinterpret_cast<const char*>(data), size), &volume);
    if (found ? (volume < 0 || volume > 256) : volume != 0) tqfuzz::Finding("the volume is off the scale");
    return 0;
}
