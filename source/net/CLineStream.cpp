#include "CLineStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CNetStream.h"
#include "RBERBuf.h"
#include "UString.h"
#include "XDateTime.h"

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CLineStream::Init(CNetStream* stream) {
    itsStream = stream;
    itsRejectTelnetOptions = FALSE;
    itsAcceptCRDelimiter = FALSE;
    itsBuffer = new (std::nothrow) unsigned char[kInitialBufferLen];
    XThrowIfNULL(itsBuffer);
    itsLineBufferLen = kInitialBufferLen;
    itsPos = itsEnd = itsBuffer;
    itsStream = stream->Init();
}

void CLineStream::Dispose() {
    delete[] itsBuffer;
    itsBuffer = itsPos = itsEnd = nullptr;
    CObject::ForgetCObject(&itsStream);
    delete this;
}

// ---------------------------------------------------------------------------
// Filling the buffer

SInt16 CLineStream::Poll() {
    if (itsPos >= itsEnd) itsPos = itsEnd = itsBuffer;
    // Compacting only once the data reaches past the middle keeps most
    // polls free of copying.
    if (itsEnd - itsBuffer > itsLineBufferLen / 2 && itsPos != itsBuffer) {
        SInt32 kept = SInt32(itsEnd - itsPos);
        memmove(itsBuffer, itsPos, size_t(kept));
        itsPos = itsBuffer;
        itsEnd = itsBuffer + kept;
    }
    SInt32 room = SInt32(itsBuffer + itsLineBufferLen - itsEnd);
    // A full buffer holds one unit that cannot complete. Asking the stream
    // for zero bytes would read as the peer having closed.
    if (room <= 0) return itsResult = 0;
    SInt32 n = room;
    itsResult = itsStream->Read(itsEnd, &n);
    if (itsResult == 0 && n > 0) {
        itsReceived = TRUE;
        itsLastReceived = XTickCount();
        n = std::min(n, room);
        if (itsRejectTelnetOptions) RejectTelnetOptions(itsEnd, &n);
        itsEnd += n;
    }
    return itsResult;
}

SInt16 CLineStream::Refill() { return itsReadsHeld ? 0 : Poll(); }

SInt16 CLineStream::PollMore(Boolean* gotMore) {
    SInt32 before = GetBufferedCount();
    SInt16 result = Refill();
    *gotMore = GetBufferedCount() > before;
    return result;
}

void CLineStream::Reset() {
    itsPos = itsEnd = itsBuffer;
    itsBERReported = FALSE;
}

void CLineStream::ResizeLineBuffer(SInt32 size) {
    if (size <= itsLineBufferLen) return;
    unsigned char* bigger = new (std::nothrow) unsigned char[size_t(size)];
    if (bigger == nullptr) return;
    SInt32 len = GetBufferedCount();
    SInt32 bufLen = size;
    XAssert(len <= bufLen);
    memcpy(bigger, itsPos, size_t(len));
    delete[] itsBuffer;
    itsBuffer = itsPos = bigger;
    itsEnd = bigger + len;
    itsLineBufferLen = size;
}

void CLineStream::SetMaxLineLength(SInt32 length) {
    length = std::clamp<SInt32>(length, 2, 65536);
    // Room for a whole piece and a line end of three bytes behind it.
    ResizeLineBuffer(length + 3);
    if (itsLineBufferLen >= length + 3) itsMaxLineLength = length;
}

// ---------------------------------------------------------------------------
// Text lines

CLineStream::Scan CLineStream::ScanLine(SInt32* lineLen, SInt32* used) const {
    SInt32 avail = GetBufferedCount();
    SInt32 limit = std::min(avail, itsMaxLineLength);
    for (SInt32 i = 0; i < limit; i++) {
        unsigned char c = itsPos[i];
        if (c == kLF) {
            *lineLen = i;
            *used = i + 1;
            return kScanFound;
        }
        if (c != kCR) continue;
        if (i + 1 < avail && itsPos[i + 1] == kLF) {
            *lineLen = i;
            *used = i + 2;
            return kScanFound;
        }
        if (itsAcceptCRDelimiter) {
            *lineLen = i;
            *used = i + 1;
            return kScanFound;
        }
        // A CR that is the last byte received may be the first half of a
        // CR LF: wait for the next byte rather than cut the line before it.
        if (i + 1 == avail) return kScanNeedMore;
    }
    if (avail >= itsMaxLineLength) {
        *lineLen = *used = itsMaxLineLength;
        return kScanCut;
    }
    return kScanNeedMore;
}

SInt16 CLineStream::Getline(char* line) { return CutLine(line, FALSE); }

SInt16 CLineStream::GetlineHTML(char* line) { return CutLine(line, TRUE); }

SInt16 CLineStream::CutLine(char* line, Boolean form) {
    if (itsPos >= itsEnd) {
        // Nothing buffered and nothing came: no line, without asking the
        // stream a second time.
        Boolean gotMore;
        SInt16 result = PollMore(&gotMore);
        if (result != 0) return result;
        if (!gotMore) return kNoUnitYet;
    }
    for (;;) {
        SInt32 lineLen = 0, used = 0;
        Scan scan = form ? ScanLineHTML(&used) : ScanLine(&lineLen, &used);
        if (scan == kScanNeedMore) {
            Boolean gotMore;
            SInt16 result = PollMore(&gotMore);
            if (result != 0) {
                // The stream has failed before the line ended: what came of
                // the line is dropped, never delivered later as a whole one.
                itsPos = itsEnd;
                return result;
            }
            if (!gotMore) return kNoUnitYet;
            continue;
        }
        if (form) {
            memcpy(line, itsPos, size_t(used));
            lineLen = ConvertHTML(reinterpret_cast<unsigned char*>(line), used);
        } else {
            memcpy(line, itsPos, size_t(lineLen));
        }
        line[lineLen] = 0;
        itsPos += used;
        itsBERReported = FALSE;
        if (scan == kScanFound) return 0;
        // A cut piece is dropped: only the rest of the line is delivered.
        itsCutCount++;
    }
}

CLineStream::Scan CLineStream::ScanLineHTML(SInt32* used) const {
    SInt32 avail = GetBufferedCount();
    SInt32 i = 0;
    while (i < avail && i < itsMaxLineLength) {
        unsigned char c = itsPos[i];
        if (c == kCR || c == kLF) {
            *used = i + 1;
            return kScanFound;
        }
        if (c != '%') {
            i++;
            continue;
        }
        // A "%" is judged with both its characters: "%0A" and "%0D" end
        // the line, any other escape is stepped over whole.
        if (i + 2 >= avail) return kScanNeedMore;
        unsigned char k = itsPos[i + 2];
        if (itsPos[i + 1] == '0' && (k == 'A' || k == 'a' || k == 'D' || k == 'd')) {
            *used = i + 3;
            return kScanFound;
        }
        i += 3;
    }
    if (i >= itsMaxLineLength) {
        *used = itsMaxLineLength;
        return kScanCut;
    }
    return kScanNeedMore;
}

SInt32 CLineStream::ConvertHTML(unsigned char* line, SInt32 len) {
    SInt32 out = 0;
    SInt32 i = 0;
    while (i < len) {
        if (line[i] == '%' && i + 2 < len) {
            SInt32 high = UString::HexValue(line[i + 1]);
            SInt32 low = UString::HexValue(line[i + 2]);
            if (high >= 0 && low >= 0) {
                line[out++] = UInt8(high << 4 | low);
                i += 3;
                continue;
            }
        }
        line[out++] = line[i++];
    }
    // "+" stays a plus; the line end does not reach the caller.
    if (out > 0 && (line[out - 1] == kCR || line[out - 1] == kLF)) out--;
    return out;
}

// ---------------------------------------------------------------------------
// Chunks and BER elements

SInt16 CLineStream::Getchunk(void* buffer, SInt32 count) {
    SInt32 len = count;
    XAssert(len <= itsLineBufferLen);
    if (itsPos >= itsEnd) {
        SInt16 result = Refill();
        if (result != 0) return result;
    }
    while (GetBufferedCount() < count) {
        Boolean gotMore;
        SInt16 result = PollMore(&gotMore);
        if (result != 0) return result;
        if (!gotMore) return kNoUnitYet;
    }
    memcpy(buffer, itsPos, size_t(count));
    itsPos += count;
    itsBERReported = FALSE;
    return 0;
}

SInt16 CLineStream::GetchunkBER(void* buffer, SInt32* len_p) {
    XAssert(*len_p <= itsLineBufferLen);
    if (itsPos >= itsEnd) {
        SInt16 result = Refill();
        if (result != 0) return result;
    }
    SInt32 total;
    for (;;) {
        total = -1;
        try {
            RBERBuf reader(itsPos, GetBufferedCount());
            UInt8 tag;
            SInt32 contents;
            reader.DecodeTag(tag);
            reader.DecodeLength(contents, FALSE);
            total = reader.GetWritten() + contents;
        } catch (const RBERError& e) {
            // Past the end: tag or length not all here yet. Anything else is
            // a length form the reader refuses, which no amount of input
            // gets past.
            if (e.code != kBERErrPastEnd) {
                if (!itsBERReported)
                    gDebug->Printf("CLineStream::GetchunkBER -- exception thrown! file=%s, line=%ld\r",
                                   XSOURCE_FILE, SInt32(__LINE__));
                itsBERReported = TRUE;
                return kNoUnitYet;
            }
        }
        // An element longer than the buffer could never complete; its
        // length is at most 65535 + 4, so the buffer grows to hold it.
        if (total > itsLineBufferLen) ResizeLineBuffer(total);
        if (total >= 0 && GetBufferedCount() >= total) break;
        Boolean gotMore;
        SInt16 result = PollMore(&gotMore);
        if (result != 0) return result;
        if (!gotMore) return kNoUnitYet;
    }
    if (total > *len_p) {
        gDebug->Printf("CLineStream::GetchunkBER -- buffer too small to read l%d bytes BER data", total);
    } else {
        *len_p = total;
    }
    memcpy(buffer, itsPos, size_t(*len_p));
    itsPos += total;
    itsBERReported = FALSE;
    return 0;
}

// ---------------------------------------------------------------------------
// Whatever arrived

SInt16 CLineStream::Read(void* buffer, SInt32* count) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    SInt32 room = *count;
    SInt32 got = std::min(GetBufferedCount(), std::max<SInt32>(room, 0));
    memcpy(out, itsPos, size_t(got));
    itsPos += got;
    if (got > 0) itsBERReported = FALSE;
    // The stream is read only when nothing was buffered: a stream error
    // after buffered bytes were taken would lose them.
    if (got == 0 && room > 0 && !itsReadsHeld) {
        SInt32 n = room;
        SInt16 result = itsStream->Read(out, &n);
        if (result != 0) return result;
        n = std::clamp<SInt32>(n, 0, room);
        // Nothing came: the stream is not asked a second time.
        if (n > 0) {
            if (itsRejectTelnetOptions) RejectTelnetOptions(out, &n);
            got = n;
        }
    }
    *count = got;
    return 0;
}

// ---------------------------------------------------------------------------
// Telnet option refusal

void CLineStream::SetRejectTelnetOptions(Boolean reject) {
    Boolean wasOn = itsRejectTelnetOptions;
    itsRejectTelnetOptions = reject;
    if (!reject || wasOn || itsPos >= itsEnd) return;
    SInt32 n = GetBufferedCount();
    RejectTelnetOptions(itsPos, &n);
    itsEnd = itsPos + n;
}

void CLineStream::RejectTelnetOptions(unsigned char* data, SInt32* count) {
    SInt32 len = *count;
    SInt32 in = 0, out = 0;
    while (in < len) {
        SInt32 keep = 1;
        if (data[in] == kTelnetIAC && in + 1 < len && data[in + 1] == kTelnetIAC) {
            // A doubled IAC is a data byte 255, never the start of a command.
            keep = 2;
        } else if (data[in] == kTelnetIAC && in + 2 < len) {
            UInt8 command = data[in + 1];
            UInt8 option = data[in + 2];
            if (command == kTelnetDO || command == kTelnetWILL) {
                const unsigned char answer[3] = {kTelnetIAC, command == kTelnetDO ? kTelnetWONT : kTelnetDONT,
                                                 option};
                Write(answer, 3, TRUE);
                in += 3;
                continue;
            }
            if (command == kTelnetDONT || command == kTelnetWONT) keep = 3;
        }
        while (keep-- > 0) data[out++] = data[in++];
    }
    len = out;
    XAssert(len >= 0);
    *count = len;
}

// ---------------------------------------------------------------------------
// Output and the stream's own operations

SInt16 CLineStream::Write(const void* data, SInt32 count, Boolean flag) { return itsStream->Write(data, count, flag); }

SInt16 CLineStream::Putline(const char* text) {
    SInt32 len = SInt32(strnlen(text, kMaxPutline));
    std::unique_ptr<char[]> line(new (std::nothrow) char[size_t(len) + 2]);
    XThrowIfNULL(line.get());
    memcpy(line.get(), text, size_t(len));
    line[len] = char(kCR);
    line[len + 1] = char(kLF);
    itsResult = itsStream->Write(line.get(), len + 2, TRUE);
    return itsResult;
}

SInt16 CLineStream::Connect(const char* host, UInt16 port, Boolean active, SInt32 bufferSize) {
    Reset();
    return itsStream->Connect(host, port, active, bufferSize);
}

SInt16 CLineStream::Drain() {
    Reset();
    return itsStream->Drain();
}

SInt16 CLineStream::Interrupt() {
    Reset();
    return itsStream->Interrupt();
}

SInt16 CLineStream::Release() {
    Reset();
    return itsStream->Release();
}

SInt16 CLineStream::Result() { return itsStream->Result(); }
Boolean CLineStream::Connected() { return itsStream->Connected(); }
Boolean CLineStream::Disconnected() { return itsStream->Disconnected(); }
Boolean CLineStream::OnceConnected() { return itsStream->OnceConnected(); }
UInt32 CLineStream::LocalAddr() { return itsStream->LocalAddr(); }
UInt16 CLineStream::LocalPort() { return itsStream->LocalPort(); }
UInt32 CLineStream::RemoteAddr() { return itsStream->RemoteAddr(); }
UInt16 CLineStream::RemotePort() { return itsStream->RemotePort(); }
SInt16 CLineStream::Disconnect() { return itsStream->Disconnect(); }
Boolean CLineStream::IsWriting() { return itsStream->IsWriting(); }
