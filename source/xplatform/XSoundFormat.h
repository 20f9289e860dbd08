// What the GUI reads of sounds: the header of a Sun/NeXT audio file (.au,
// the form of the program's sound resources and sound files) and the
// sound server's report of its output volume. Both read outside bytes and
// check every length against what they were given.
//
// An .au header is six 32-bit numbers, high byte first: the magic ".snd",
// the offset of the sample data, its length (0xFFFFFFFF: to the end),
// the encoding, the sample rate and the channel count. The encoding is
// reported as a format code: 1 'ulaw', 2 and 3 'twos' (8- and 16-bit
// signed), 4 'in24', 5 'in32', 6 'fl32', 7 'fl64', 27 'alaw'.
#pragma once

#include <string>

#include "XTypes.h"

class XSoundFormat {
public:
    enum : SInt16 { kErrBadFormat = -206 };
    enum : SInt32 { kHeaderSize = 24 };

    // 0 with the format code and the offset of the sample data; or
    // kErrBadFormat for bytes that are no usable .au sound: short, another
    // magic, data outside the bytes given, an unknown encoding, no channel
    // or a rate of 0.
    static SInt16 ParseAuHeader(const void* bytes, SInt32 length, OSType* format, SInt32* offset);

    // The output volume in the report of "pactl get-sink-volume" ("Volume:
    // front-left: 32768 /  50% / ...", the first channel counting),
    // turned from the server's scale (65536 full) to 0 to 256; a louder
    // setting gives 256. FALSE when the report holds no volume.
    static Boolean ParseVolumeReport(const std::string& report, SInt32* volume);
};
