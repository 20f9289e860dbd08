// Map pictures as data on a stream. A picture is the palette surface that
// a picture operation leaves in gXGraphics (CInfinitePanorama::SavePicture,
// see UMapPicture.h for the whole round); this writes it as PNG, the one
// compressed form the program makes. There are no PICT pictures and no
// JPEG compression: the web's PICT and JPEG names get PNG (see
// CTQDoc::DoHTMLMethod).
//
// The stream contract: the PNG bytes are written to the stream as the
// encoder produces them; when the encoder fails the stream is cut back to
// where it was before the picture, the failure is written as an "http"
// event line, and the error is answered, so that the caller can send or
// write something else in its place.
//
// No state but the encoder, which tests replace. Main thread only.
#pragma once

#include "XTypes.h"

class CStream;
class XGraphics;

class CPICTUtils {
public:
    // Why JPEG compression is not available.
    enum JPEGSupport : SInt16 {
        kJPEGAvailable = 0,
        kJPEGNoQuickTime = 1,
        kJPEGNoCompressionManager = 2,
        kJPEGNoCompressImage = 3
    };
    // FALSE: the program makes no JPEG. The reason (kJPEGNoQuickTime) is
    // stored when reason is not NULL.
    static Boolean IsJPEGCompressionAvailable(JPEGSupport* reason);
    static Boolean IsPNGCompressionAvailable() { return TRUE; }

    // The picture as PNG onto the stream, which must be able to move back
    // and cut (a file or handle stream); with transparent, the picture's
    // background becomes transparent. 0, or the encoder's error (see
    // above): -4 or -108 (memory) is logged as
    // "HTTP   - ERROR: PNG compression failed because there is not enough
    // memory. (%lu K available)", any other as
    // "HTTP   - ERROR: PNG compression failed. (Error = %d)". A picture
    // without pixels is an assertion failure.
    static SInt32 WritePictureAsPNG(XGraphics* picture, CStream* stream, Boolean transparent);

    // Writes the picture's PNG to the stream; 0 or an error code, never
    // throws. The program's is the picture's own (XGraphics::WriteAsPNG),
    // byte for byte what the web server sends for a picture.
    using PNGEncoder = SInt32 (*)(XGraphics* picture, CStream* stream);
    // Installs an encoder (NULL: the program's) and answers the one before.
    static PNGEncoder SetPNGEncoder(PNGEncoder encoder);
};
