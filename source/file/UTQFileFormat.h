// The byte form shared by map documents and map selections on the
// clipboard: a stream of records, each a tagged 32-bit record code and
// then the record's own fields, all big-endian, with no length in front.
//
// The first record is the header 'TQh0' at byte 0:
//     0   0xF7 'TQh0'
//     5   0xF7, format version (33 written)
//    10   end of the main part: the byte just after the 'END0' code
//    14   records before 'END0', counting the header but not 'PCm0' and
//         'Icf0'
//    18   bitwise complement of the map's creation date
//    22   0xF3 and the writing program's version text
// Files of version 15 and below carry only the version and the text.
//
// This file knows the record codes, the header and the checks that do not
// need the map model; the writer and reader of the model (CTQFileSaver,
// CTQFileLoader) stand above it. Everything read here is outside input:
// a wrong tag or a value that cannot be right ends the read with the
// stream's bad-data error (2052), never an assertion.
#pragma once

#include "XPlatform.h"
#include "XTypes.h"

class CStream;

namespace UTQFileFormat {

// The newest format this program writes and reads; newer files are refused.
constexpr SInt32 kFormatVersion = 33;

// Offsets within the header.
constexpr SInt32 kVersionOffset = 6;
constexpr SInt32 kEndOfMainOffset = 10;
constexpr SInt32 kRecordCountOffset = 14;
constexpr SInt32 kDateOffset = 18;
constexpr SInt32 kVersionTextOffset = 22;

// Record codes.
constexpr UInt32 kHeader = FourCC("TQh0");
constexpr UInt32 kLastUniqueID = FourCC("LUid");
constexpr UInt32 kThresholds = FourCC("ITh0");
constexpr UInt32 kWatermarks = FourCC("IWm0");
constexpr UInt32 kProbeCodeMap = FourCC("PCm0");
constexpr UInt32 kIconFileMap = FourCC("Icf0");
constexpr UInt32 kGraph = FourCC("Grp0");
constexpr UInt32 kInternet = FourCC("Irt0");
constexpr UInt32 kRouterOld = FourCC("Rtr0");
constexpr UInt32 kRouter = FourCC("Rtr1");
constexpr UInt32 kNetwork = FourCC("Net0");
constexpr UInt32 kLink = FourCC("Lnk0");
constexpr UInt32 kRouterVertex = FourCC("RVx0");
constexpr UInt32 kNetworkVertex = FourCC("NVx0");
constexpr UInt32 kBackgroundVertex = FourCC("BVx0");
constexpr UInt32 kGenericVertex = FourCC("GVx0");
constexpr UInt32 kLinkEdge = FourCC("LEg0");
constexpr UInt32 kGenericEdge = FourCC("GEg0");
constexpr UInt32 kReferencePoint = FourCC("RfP0");
constexpr UInt32 kBackgroundImage = FourCC("BIm0");
constexpr UInt32 kChartWindow = FourCC("ChW0");
constexpr UInt32 kPollIntervalOld = FourCC("IPo0");
constexpr UInt32 kPollInterval = FourCC("IPo1");
constexpr UInt32 kWebAccessList = FourCC("WAc0");
constexpr UInt32 kTarnAccessList = FourCC("KAc0");
constexpr UInt32 kSelectionRect = FourCC("SelR");
constexpr UInt32 kEndOfMain = FourCC("END0");
constexpr UInt32 kWindowRect = FourCC("WRct");
constexpr UInt32 kPrinterRecord = FourCC("PrRc");
constexpr UInt32 kGraphPosition = FourCC("GrPo");
constexpr UInt32 kChartRect = FourCC("ChRc");
constexpr UInt32 kEndOfFile = FourCC("END1");

// Class codes of object references.
constexpr UInt32 kTypeRouter = FourCC("tRtr");
constexpr UInt32 kTypeNetwork = FourCC("tNet");
constexpr UInt32 kTypeLink = FourCC("tLnk");
constexpr UInt32 kTypeVertex = FourCC("tVtx");
constexpr UInt32 kTypeEdge = FourCC("tEdg");

// Vertex shapes at or above this, taken as unsigned 16 bits, are the
// built-in (negative) shapes; below it a shape names an icon.
constexpr UInt16 kFirstBuiltInShape = 61536;
// The shape of an icon that could not be found.
constexpr SInt16 kNoIcon = 0x7FFF;
// Polling intervals below this (and above 0) are raised to it on reading.
constexpr SInt32 kMinPollInterval = 30;

// The one of five things kept per reference class (a writer's or reader's
// object table) that the class code type names; another code is a program
// error.
template <typename T>
T& PerReferenceClass(UInt32 type, T& routers, T& networks, T& links, T& vertices, T& edges) {
    switch (type) {
        case kTypeRouter: return routers;
        case kTypeNetwork: return networks;
        case kTypeLink: return links;
        case kTypeVertex: return vertices;
        default: XAssertText(type == kTypeEdge, "reference class"); return edges;
    }
}

inline Boolean ShapeNamesIcon(SInt16 shape) { return UInt16(shape) < kFirstBuiltInShape; }
inline SInt32 ClampPollInterval(SInt32 seconds) {
    return seconds > 0 && seconds < kMinPollInterval ? kMinPollInterval : seconds;
}

// The header with the end and count fields 0, to be patched once the main
// part is written. dateComplement is already complemented.
void WriteHeader(CStream* stream, UInt32 dateComplement, const unsigned char* versionText);
// Writes end and count at byte 10 and moves back to where the stream was.
void PatchHeader(CStream* stream, SInt32 endOfMain, SInt32 recordCount);

// A record code (tagged long).
void WriteRecordCode(CStream* stream, UInt32 code);
UInt32 ReadRecordCode(CStream* stream);
// A plain reference: class code and object number.
void WriteReference(CStream* stream, UInt32 type, SInt32 number);
// Reads a plain reference whose class must be type (2052 otherwise) and
// returns its object number.
SInt32 ReadReference(CStream* stream, UInt32 type);

// A map file's first five bytes, 0xF7 'TQh0': whether bytes hold them.
constexpr SInt32 kMapPrefixSize = 5;
Boolean IsMapPrefix(const UInt8 bytes[kMapPrefixSize]);

// Whether the stream, read from byte 0, starts with 0xF7 'TQh0'. Leaves the
// position where the check stopped.
Boolean HasMapPrefix(CStream* stream);

// For rewriting the extras of a file in place: the end of its main part
// when it is a map file of a version above 15 whose stored offset P lies
// inside the file (0 < P < size) and points just past an 'END0' code;
// 0 otherwise. Reads only; the stream must be open for reading.
SInt32 FindExtrasOffset(CStream* stream);

}  // namespace UTQFileFormat
