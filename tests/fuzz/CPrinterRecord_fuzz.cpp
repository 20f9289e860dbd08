// libFuzzer entry point for the printer record a map file keeps with its
// document, as any map file (another program's, a damaged one) hands it
// over.
//
// The input is the record's bytes. A finding is any sanitizer report, an
// assertion or an exception escaping the decoder, settings taken from
// something that is not exactly what encoding them gives back, or taken
// settings whose margins leave less than an inch of paper.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CPrinter.h"
#include "FuzzSupport.h"

using tqfuzz::Finding;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CPrinterRecord_fuzz", true);
    CPrinter::Settings settings;
    Boolean taken = FALSE;
    try {
        taken = CPrinter::DecodeRecord(data, SInt32(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), &settings);
    } catch (...) {
        Finding("an exception escaped decoding");
    }
    if (!taken) return 0;
    unsigned char again[CPrinter::kRecordSize];
    CPrinter::EncodeRecord(settings, again);
    if (size != sizeof again || memcmp(again, data, size) != 0) Finding("taken settings encode to other bytes");
    SInt32 across = settings.landscape ? settings.paperHeight : settings.paperWidth;
    SInt32 down = settings.landscape ? settings.paperWidth : settings.paperHeight;
    if (across - settings.marginLeft - settings.marginRight < 72 || down - settings.marginTop - settings.marginBottom < 72)
        Finding("the margins leave less than an inch");
    return 0;
}
