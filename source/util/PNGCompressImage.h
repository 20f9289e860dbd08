// Writes a rectangle of an 8-bit indexed pixel map as a PNG file into a
// stream that can move back to an earlier position: signature, IHDR
// (8 bits, colour type 3), PLTE from the pixel map's colour table, tRNS
// making index 0 transparent when asked, one IDAT holding the whole zlib
// stream of unfiltered rows (its length written over a placeholder once
// known), and IEND.
#pragma once

#include "XGeometry.h"
#include "XTypes.h"

class CStream;

struct ColorSpec {
    SInt16 value;
    RGBColor rgb;
};

// ctSize + 1 entries follow the header.
struct ColorTable {
    SInt32 ctSeed;
    SInt16 ctFlags;
    SInt16 ctSize;
    ColorSpec ctTable[1];
};
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;

// One byte a pixel. The low 14 bits of rowBytes are the bytes from one row
// to the next; the top bits are flags.
struct PixMap {
    Ptr baseAddr;
    SInt16 rowBytes;
    Rect bounds;
    SInt16 pixelSize;
    CTabHandle pmTable;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

// Called with each row's first pixel and the width before the row is
// compressed; it may rewrite the row's bytes in place.
typedef void (*PNGRowFilter)(unsigned char* row, SInt32 width);

// bounds in the pixel map's coordinates. 0 on success, else the error code
// (-50 for a pixel map without a colour table, -108 for memory, 1 for a
// failed assertion); never throws. What was written before a failure stays
// in the stream for the caller to restore or discard.
SInt32 PNGCompressImage(PixMapHandle pixMap, const Rect* bounds, bool transparent, PNGRowFilter rowFilter,
                        CStream* stream);
