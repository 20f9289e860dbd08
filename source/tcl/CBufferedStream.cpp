/*
 * Carries out reads and writes on one memory block and calls on the subclass at its edges: Fill
 * when a read has used up the valid bytes, Drain when a write finds the block full, Bracket when a
 * move leaves the window. The shared offsets tie these together, since the stream position is
 * bufStart + bufPos. Open must come before any data call, because it provides the block and
 * empties the window.
 */
#include "CBufferedStream.h"

#include <algorithm>
#include <cstring>

#include "XMemory.h"

void CBufferedStream::IBufferedStream(SInt32 bufferSize) {
    IStream();
    bufHandle = nullptr;
    bufMax = bufferSize;
    bufStart = bufPos = bufValid = 0;
    bufDirty = FALSE;
}

void CBufferedStream::Dispose() {
    XForgetHandle(&bufHandle);
    CStream::Dispose();
}

void CBufferedStream::SetBufferSize(SInt32 bufSize) {
    XAssert(bufValid <= bufSize);
    if (bufHandle == nullptr) {
        bufHandle = XNewHandle(bufSize);
        XThrowIfNULL(bufHandle);
    } else {
        XThrowIfError(XResizeHandle(bufHandle, bufSize));
    }
    bufMax = bufSize;
}

void CBufferedStream::Open(TCLStreamMode mode) {
    CStream::Open(mode);
    if (bufHandle == nullptr) {
        bufHandle = XNewHandle(bufMax);
        if (bufHandle == nullptr) {
            CStream::Close();  // so the stream may be opened again
            XThrow(kErrMemFull);
        }
    }
    bufPos = bufValid = 0;
    bufDirty = FALSE;
}

void CBufferedStream::Close() {
    // The drain runs while the stream is still open, so a subclass can write out what the buffer
    // holds.
    if (itsMode >= WriteStream) Drain();
    CStream::Close();
}

SInt32 CBufferedStream::Position() {
    XAssert(itsMode >= ReadStream);
    return bufStart + bufPos;
}

// With 100 bytes stored, bufStart 80 and bufValid 50, the size is 130: undrained bytes past the
// stored end count.
SInt32 CBufferedStream::Size() { return std::max(GetPhysicalSize(), bufStart + bufValid); }

void CBufferedStream::MoveTo(SInt32 pos) {
    XAssert(itsMode >= ReadStream);
    if (pos < 0 || pos > Size()) FailStream(kStreamErrBadPosition);
    // The window's end counts as inside: with bufStart 100 and bufValid 50, position 150 needs no
    // Bracket but 151 does.
    if (pos < bufStart || pos > bufStart + bufValid) Bracket(pos);
    bufPos = pos - bufStart;
}

void CBufferedStream::Truncate(SInt32 len) {
    XAssert(itsMode >= WriteStream);
    // Moving back first keeps bufPos from ending up beyond the bufValid that is cut next.
    if (Position() > len) MoveTo(len);
    if (len >= bufStart && bufValid > len - bufStart) bufValid = len - bufStart;
    SetPhysicalSize(len);
}

void CBufferedStream::Put(const void* data, SInt32 n) {
    XAssert(itsMode >= WriteStream && n >= 0);
    const char* src = static_cast<const char*>(data);
    // Most writes are short and fit: pages are written a few bytes at a
    // time.
    if (n > 0 && n <= bufMax - bufPos) {
        memmove(*bufHandle + bufPos, src, size_t(n));
        bufPos += n;
        if (bufValid < bufPos) bufValid = bufPos;
        bufDirty = TRUE;
        return;
    }
    while (n > 0) {
        if (bufPos == bufMax) {
            Drain();
            // A buffer of no bytes would never take anything.
            XAssert(bufPos < bufMax);
        }
        SInt32 count = std::min(n, bufMax - bufPos);
        // XMemMove takes the source first, unlike memmove. With bufMax 10 and bufPos 8, five bytes
        // go in as 2, then 3 after Drain has returned bufPos to 0.
        XMemMove(src, *bufHandle + bufPos, count);
        bufPos += count;
        if (bufValid < bufPos) bufValid = bufPos;
        bufDirty = TRUE;
        src += count;
        n -= count;
    }
}

void CBufferedStream::PutThru(const void* data, char term) {
    const char* bytes = static_cast<const char*>(data);
    // The data must contain term, since nothing else ends this scan.
    SInt32 n = 0;
    while (bytes[n] != term) ++n;
    Put(bytes, n + 1);
}

void CBufferedStream::PutChar(char c) { Put(&c, 1); }

void CBufferedStream::Get(void* buf, SInt32 n) {
    XAssert(n >= 0 && (itsMode == ReadStream || itsMode == ReadWriteStream));
    char* dst = static_cast<char*>(buf);
    while (n > 0) {
        // When Fill throws, the bytes already copied stay in buf and the position stays after
        // them.
        if (bufPos == bufValid) Fill();
        SInt32 count = std::min(n, bufValid - bufPos);
        XMemMove(*bufHandle + bufPos, dst, count);
        bufPos += count;
        dst += count;
        n -= count;
    }
}

SInt32 CBufferedStream::GetUntil(void* buf, char term, Boolean lineEnds, SInt32 max) {
    XAssert(itsMode == ReadStream || itsMode == ReadWriteStream);
    char* dst = static_cast<char*>(buf);
    SInt32 placed = 0;
    while (placed < max) {
        if (bufPos == bufValid) {
            // The end is tested before Fill, which would throw there. With "ab" left and max 10,
            // the result is "ab" plus term, 3 bytes; the next call returns 0.
            if (Position() == Size()) {
                if (placed > 0) dst[placed++] = term;
                break;
            }
            Fill();
        }
        char c = (*bufHandle)[bufPos++];
        dst[placed++] = c;
        if (c == term || (lineEnds && (c == '\r' || c == '\n'))) break;
    }
    return placed;
}

SInt32 CBufferedStream::GetThruN(void* buf, char term, SInt32 max) { return GetUntil(buf, term, FALSE, max); }

SInt32 CBufferedStream::GetLine(void* buf, SInt32 max) { return GetUntil(buf, '\r', TRUE, max); }

char CBufferedStream::GetChar() {
    XAssert(itsMode == ReadStream || itsMode == ReadWriteStream);
    if (bufPos == bufValid) Fill();
    return (*bufHandle)[bufPos++];
}

void CBufferedStream::Fill() {
    if (bufPos == bufValid) FailStream(kStreamErrDataEnded);
}

void CBufferedStream::Drain() { bufPos = 0; }
