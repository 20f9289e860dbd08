/*
 * Compresses what is put in and passes it on as Base64 text. Put feeds the compressor, which hands
 * its output to myFlush, which gives it to the encoder writing into the other stream. Both coders
 * exist only while the stream is open. ICompressStream comes first, then Open, Put and Close, and
 * finally Dispose.
 */
#include "CCompressStream.h"

#include <new>

#include "RBase64.h"
#include "RZStream.h"

void CCompressStream::ICompressStream(CStream* out) {
    XAssertText(out != nullptr, "stream");
    IStream();
    // Must stay valid as long as this stream is used: Close still writes to it, and Position and
    // Size ask it even when this stream is closed.
    itsStream = out;
    itsZStream = nullptr;
    itsBase64 = nullptr;
}

void CCompressStream::Dispose() {
    Close();
    XAssertText(itsBase64 == nullptr, "itsBase64 == NULL");
    XAssertText(itsZStream == nullptr, "itsZStream == NULL");
    CStream::Dispose();
}

void CCompressStream::Open(TCLStreamMode mode) {
    XAssertText(!IsOpen(), "!IsOpen()");
    XAssertText(itsZStream == nullptr, "itsZStream == NULL");
    XAssertText(itsBase64 == nullptr, "itsBase64 == NULL");
    XAssertText(mode == WriteStream, "mode == WriteStream");
    // The encoder comes first because the compressor is given its address as refCon.
    itsBase64 = new (std::nothrow) RBase64(itsStream);
    if (itsBase64 == nullptr) XThrow(kErrMemFull);
    try {
        itsZStream = new (std::nothrow) RZStream(myFlush, itsBase64);
        if (itsZStream == nullptr) XThrow(kErrMemFull);
    } catch (...) {
        // The compressor's pool may be what is missing: leave the stream
        // closed and empty, ready for another try.
        DestroyCoders();
        throw;
    }
    // Marked open only once both coders exist, so a failed Open leaves IsOpen false.
    CStream::Open(mode);
}

void CCompressStream::Close() {
    if (!IsOpen()) return;
    XAssertText(itsZStream != nullptr, "itsZStream != NULL");
    XAssertText(itsBase64 != nullptr, "itsBase64 != NULL");
    try {
        // The last Deflate pushes the remaining compressed bytes through myFlush, so it must
        // precede EncodeFinish; otherwise data would follow the Base64 padding.
        itsZStream->Deflate(nullptr, 0, true);
        itsBase64->EncodeFinish();
    } catch (...) {
        // A failing output stream still leaves this one closed, so that
        // Dispose never finds coders behind a closed stream.
        CStream::Close();
        DestroyCoders();
        throw;
    }
    CStream::Close();
    DestroyCoders();
}

void CCompressStream::DestroyCoders() {
    // The compressor holds the encoder's address, so it goes first. Deleting NULL does nothing,
    // which also covers an Open that made only the encoder.
    delete itsZStream;
    itsZStream = nullptr;
    delete itsBase64;
    itsBase64 = nullptr;
}

// May stay unchanged after a small Put, since zlib can hold input back.
SInt32 CCompressStream::Position() { return itsStream->Position(); }

SInt32 CCompressStream::Size() { return itsStream->Size(); }

void CCompressStream::Put(const void* data, SInt32 n) {
    // Tested before the assertion, so an empty Put is harmless even on a closed stream.
    if (n <= 0) return;
    XAssertText(itsZStream != nullptr, "itsZStream");
    // FALSE for the last argument keeps the zlib stream going, so successive Puts join without a
    // boundary.
    itsZStream->Deflate(data, n, false);
}

void CCompressStream::myFlush(const unsigned char* bytes, SInt32 length, void* refCon) {
    XAssertText(refCon != nullptr, "base64");
    static_cast<RBase64*>(refCon)->Encode(bytes, length);
}

// An output path only: nothing can be read back or rewritten.
void CCompressStream::MoveTo(SInt32) { XImpossible(); }
void CCompressStream::Truncate(SInt32) { XImpossible(); }
void CCompressStream::PutThru(const void*, char) { XImpossible(); }
void CCompressStream::Get(void*, SInt32) { XImpossible(); }
SInt32 CCompressStream::GetThruN(void*, char, SInt32) { XImpossible(); }
SInt32 CCompressStream::GetLine(void*, SInt32) { XImpossible(); }
