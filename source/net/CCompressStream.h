// A write-only stream that deflates everything put into it and writes the
// compressed bytes as Base64 text into another stream: how whole maps and
// the additions to large maps travel to remote clients inside "<zip>" and
// "</zip>". The receiver decodes the Base64 text and inflates the bytes.
//
// Between Open and Close the text written to the other stream is the
// Base64 form of one complete zlib stream (header, deflate data, Adler-32),
// with the encoder's padding at the end ("====" when no byte is held).
// Compressed bytes reach the other stream as soon as zlib produces them,
// so Position and Size are those of the other stream: the amount of text
// written there, not the number of bytes put in. The stream may be opened
// again after Close and then writes a second, independent zlib stream.
//
// The other stream is not owned, opened or closed here. Open makes the
// encoder and the compressor (-108 when memory is short; the compressor's
// pool and zlib errors pass through) and Close or Dispose ends them, so
// disposing an open stream still finishes the text. Errors of the other
// stream (a full disk) pass through Put and Close. Reading, moving,
// truncating and PutThru are assertion failures: this is an output path
// only. Main thread only.
#pragma once

#include "CStream.h"

class RBase64;
class RZStream;

class CCompressStream : public CStream {
public:
    // Asserts "stream" (out not NULL).
    void ICompressStream(CStream* out);
    // Closes first, so the text in the other stream is complete.
    void Dispose() override;

    // WriteStream only.
    void Open(TCLStreamMode mode) override;
    // Finishes the zlib stream and the Base64 text; nothing when closed.
    void Close() override;

    SInt32 Position() override;
    SInt32 Size() override;
    void MoveTo(SInt32 pos) override;
    void Truncate(SInt32 len) override;
    void Put(const void* data, SInt32 n) override;
    void PutThru(const void* data, char term) override;
    void Get(void* buf, SInt32 n) override;
    SInt32 GetThruN(void* buf, char term, SInt32 max) override;
    SInt32 GetLine(void* buf, SInt32 max) override;

    // The compressor's flush procedure: refCon is the encoder.
    static void myFlush(const unsigned char* bytes, SInt32 length, void* refCon);

protected:
    ~CCompressStream() override = default;

private:
    void DestroyCoders();

    CStream* itsStream = nullptr;
    RZStream* itsZStream = nullptr;
    RBase64* itsBase64 = nullptr;
};
