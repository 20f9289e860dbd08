/*
 * Puts a picture on a stream as PNG through one replaceable function pointer. The default encoder
 * turns exceptions into error codes, because the write reacts to a failure only through the code
 * it gets back: an encoder that threw would skip cutting the stream back and the log line.
 */
#include "CPICTUtils.h"

#include "CStream.h"
#include "UServerLog.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"
#include "XPlatform.h"

namespace {

constexpr SInt32 kPNGOutOfMemory = -4;

SInt32 EncodeWithPicture(XGraphics* picture, CStream* stream) {
    try {
        picture->WriteAsPNG(stream);
    } catch (...) {
        return XCaughtException();
    }
    return 0;
}

CPICTUtils::PNGEncoder sEncoder = EncodeWithPicture;

}  // namespace

Boolean CPICTUtils::IsJPEGCompressionAvailable(JPEGSupport* reason) {
    if (reason) *reason = kJPEGNoQuickTime;
    return FALSE;
}

CPICTUtils::PNGEncoder CPICTUtils::SetPNGEncoder(PNGEncoder encoder) {
    PNGEncoder before = sEncoder;
    // NULL brings the default back, so sEncoder is never null and can be called without a check.
    sEncoder = encoder ? encoder : EncodeWithPicture;
    return before;
}

SInt32 CPICTUtils::WritePictureAsPNG(XGraphics* picture, CStream* stream, Boolean transparent) {
    XAssertText(IsPNGCompressionAvailable(), "IsPNGCompressionAvailable()");
    XAssertText(stream, "stream");
    const tqgd::gdImage* image = picture ? picture->GetImage() : nullptr;
    XAssertText(image && image->sx > 0 && image->sy > 0, "!EmptyRect( &pictBounds)");
    if (transparent) picture->MakeColorTransparent(0);
    const SInt32 start = stream->Position();
    const SInt32 error = sEncoder(picture, stream);
    if (error == 0) return 0;
    // With 500 bytes on the stream before the picture and 200 written when the encoder failed,
    // both calls use 500, so the caller's next write follows its own earlier data.
    stream->Truncate(start);
    stream->MoveTo(start);
    if (error == kPNGOutOfMemory || error == kErrMemFull)
        UServerLog::Printf("http"_p,
                           "HTTP   - ERROR: PNG compression failed because there is not enough memory. (%lu K available)",
                           UInt32(XFreeMemory() / 1024));
    else
        UServerLog::Printf("http"_p, "HTTP   - ERROR: PNG compression failed. (Error = %d)", error);
    return error;
}
