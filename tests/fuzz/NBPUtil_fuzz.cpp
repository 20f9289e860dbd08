// libFuzzer entry point for AppleTalk names: NBP lookup replies and the
// text form of entity names.
//
// The first input byte picks the buffer's entry limit (0 to 8) and the
// reply's ID; the rest is read as a lookup reply, into buffers of 100 and
// 1024 bytes, with an empty zone and with the zone "Sales", copied into a
// buffer of exactly its length so that a read past it is a sanitizer
// report. Every accepted tuple is extracted. Then the same bytes are parsed
// as entity-name text (up to 255 of them).
//
// A finding is any sanitizer report, an assertion, more tuples than the
// limit, an extracted name over 32 characters, extraction giving other
// than the accepted count, or a parsed name whose printed form does not
// parse back to the same three fields.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "NBPUtil.h"
#include "SNBPUtil.h"

namespace {

const unsigned char kNoZone[] = {0};
const unsigned char kSales[] = "\005Sales";

void ReadReply(const unsigned char* data, SInt32 size, SInt32 bufferSize, SInt16 limit, UInt8 id,
               const unsigned char* zone) {
    NbpBuffer buffer;
    NBPInitBuffer(&buffer, bufferSize, limit);
    (void)NBPReadPkt(data, size, &buffer, id, zone);
    if (buffer.count > limit) tqfuzz::Finding("more tuples than the limit");
    SInt16 accepted = buffer.count;
    NBPResetBuffer(&buffer);
    UInt32 address;
    Str255 object, type;
    SInt16 extracted = 0;
    while (NBPExtractNext(&buffer, &address, object, type)) {
        if (object[0] > 32 || type[0] > 32) tqfuzz::Finding("extracted name over 32 characters");
        ++extracted;
    }
    if (extracted != accepted) tqfuzz::Finding("extracted other than accepted");
}

void ParseName(const uint8_t* data, size_t size) {
    Str255 text;
    text[0] = UInt8(size > 255 ? 255 : size);
    std::memcpy(text + 1, data, text[0]);
    NBPEntityName ent;
    if (!SNBPStringToEntity(text, &ent)) return;
    if (ent.objStr[0] > 32 || ent.typeStr[0] > 32 || ent.zoneStr[0] > 32) tqfuzz::Finding("field over 32");
    Str255 printed;
    SNBPEntityToString(&ent, printed);
    NBPEntityName again;
    if (!SNBPStringToEntity(printed, &again)) tqfuzz::Finding("printed name does not parse");
    if (std::memcmp(ent.objStr, again.objStr, ent.objStr[0] + 1) != 0 ||
        std::memcmp(ent.typeStr, again.typeStr, ent.typeStr[0] + 1) != 0 ||
        std::memcmp(ent.zoneStr, again.zoneStr, ent.zoneStr[0] + 1) != 0)
        tqfuzz::Finding("printed name parses to other fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("NBPUtil_fuzz", true);
    if (size < 1 || size > 4096) return 0;
    SInt16 limit = SInt16(data[0] % 9);
    UInt8 id = data[0];
    size_t n = size - 1;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[n ? n : 1]);
    if (n) std::memcpy(copy.get(), data + 1, n);
    for (SInt32 bufferSize : {100, 1024}) {
        if (bufferSize - 16 - limit * 6 < 0) continue;
        ReadReply(copy.get(), SInt32(n), bufferSize, limit, id, kNoZone);
        ReadReply(copy.get(), SInt32(n), bufferSize, limit, id, kSales);
    }
    ParseName(data + 1, n);
    return 0;
}
