// The map file's header and record framing (see UTQFileFormat.h).
#include "UTQFileFormat.h"

#include "CStream.h"

namespace UTQFileFormat {

// Frames a map file on a stream the caller supplies: header, record codes and object references.
// WriteHeader puts zeros in the long fields at bytes 10 and 14, and PatchHeader seeks back to
// overwrite the two in that order, so the stream must allow moving. Tagged longs take five bytes
// and plain ones four, which is where the header offsets come from. The prefix and extras checks
// answer a mismatch with FALSE or 0, while ReadReference fails the stream.
void WriteHeader(CStream* stream, UInt32 dateComplement, const unsigned char* versionText) {
    stream->SafePutLong(SInt32(kHeader));
    stream->SafePutLong(kFormatVersion);
    stream->PutLong(0);
    stream->PutLong(0);
    stream->PutLong(SInt32(dateComplement));
    stream->SafePutStr255(versionText);
}

void PatchHeader(CStream* stream, SInt32 endOfMain, SInt32 recordCount) {
    SInt32 back = stream->Position();
    stream->MoveTo(kEndOfMainOffset);
    stream->PutLong(endOfMain);
    stream->PutLong(recordCount);
    stream->MoveTo(back);
}

void WriteRecordCode(CStream* stream, UInt32 code) { stream->SafePutLong(SInt32(code)); }

UInt32 ReadRecordCode(CStream* stream) { return UInt32(stream->SafeGetLong()); }

void WriteReference(CStream* stream, UInt32 type, SInt32 number) {
    stream->PutLong(SInt32(type));
    stream->PutLong(number);
}

SInt32 ReadReference(CStream* stream, UInt32 type) {
    UInt32 kind = UInt32(stream->GetLong());
    SInt32 number = stream->GetLong();
    if (kind != type) stream->FailStream(kStreamErrBadData);
    return number;
}

Boolean IsMapPrefix(const UInt8 bytes[kMapPrefixSize]) {
    return bytes[0] == kStreamTagLong &&
           ((UInt32(bytes[1]) << 24) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 8) | bytes[4]) == kHeader;
}

Boolean HasMapPrefix(CStream* stream) {
    if (stream->Size() < kMapPrefixSize) return FALSE;
    stream->MoveTo(0);
    UInt8 bytes[kMapPrefixSize];
    stream->Get(bytes, kMapPrefixSize);
    return IsMapPrefix(bytes);
}

SInt32 FindExtrasOffset(CStream* stream) {
    SInt32 size = stream->Size();
    // Two tagged longs and the offset: anything shorter is not a file whose
    // extras can be found.
    if (size < kEndOfMainOffset + 4) return 0;
    stream->MoveTo(0);
    UInt8 head[kEndOfMainOffset + 4];
    stream->Get(head, sizeof head);
    auto long_at = [&](SInt32 at) {
        return (UInt32(head[at]) << 24) | (UInt32(head[at + 1]) << 16) | (UInt32(head[at + 2]) << 8) | head[at + 3];
    };
    if (head[0] != kStreamTagLong || long_at(1) != kHeader) return 0;
    // Up to version 15 the header has no offset field, so bytes 10 to 13 must not be taken for
    // one. The signed compare also turns away a version with its top bit set.
    if (head[5] != kStreamTagLong || SInt32(long_at(kVersionOffset)) <= 15) return 0;
    SInt32 end = SInt32(long_at(kEndOfMainOffset));
    // The 'END0' code is a tagged long: five bytes before the offset.
    if (end <= 5 || end >= size) return 0;
    // For an offset of 100 this reads bytes 95 to 99. The range check above keeps the start above
    // 0 and leaves at least one byte after the code.
    stream->MoveTo(end - 5);
    UInt8 code[5];
    stream->Get(code, 5);
    if (code[0] != kStreamTagLong) return 0;
    UInt32 value = (UInt32(code[1]) << 24) | (UInt32(code[2]) << 16) | (UInt32(code[3]) << 8) | code[4];
    return value == kEndOfMain ? end : 0;
}

}  // namespace UTQFileFormat
