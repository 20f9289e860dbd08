// The input side of one TCP connection: owns the connection's CNetStream
// and an input buffer, and cuts the bytes received into the units the
// servers and probes consume:
//   - text lines (Getline): a line ends at LF or at CR LF, and with the CR
//     flag also at a CR alone; the line end is not delivered;
//   - fixed-size chunks (Getchunk);
//   - BER elements, tag and length included (GetchunkBER);
//   - URL-encoded form lines (GetlineHTML), ending at CR, LF, %0A or %0D,
//     delivered with every %XX decoded;
//   - whatever arrived (Read).
// With telnet refusal on, every IAC DO x received is answered IAC WONT x and
// every IAC WILL x IAC DONT x, and those three bytes are removed from the
// input.
//
// Line length: a line of more than the maximum line length minus one bytes
// (254 by default) loses each complete piece of the maximum length (255),
// and only the rest up to its line end is delivered: the system's text
// protocols have always read this way. A caller that needs whole long lines
// (HTTP request lines and headers) asks for a larger piece with
// SetMaxLineLength. The caller's line buffer holds the maximum length plus
// 1 byte for Getline and plus 3 for GetlineHTML.
//
// Results of the reading operations: 0 a unit was delivered; kNoUnitYet
// (-20000) no complete unit is buffered yet, and nothing was consumed; any
// other value is the stream's error, passed on. Only the two truncations
// (a cut line piece, an element larger than the caller's room) and a line
// the stream failed in the middle of (dropped with the error) consume bytes
// that are not delivered. The stream's exceptions pass through.
//
// A plain class, main thread only. Dispose ends it with its stream.
#pragma once

#include "XTypes.h"

class CNetStream;

class CLineStream {
public:
    enum : SInt16 { kNoUnitYet = -20000 };
    static constexpr SInt32 kInitialBufferLen = 4096;
    static constexpr SInt32 kDefaultMaxLineLength = 255;
    // Telnet commands.
    enum : UInt8 { kTelnetIAC = 255, kTelnetDONT = 254, kTelnetDO = 253, kTelnetWONT = 252, kTelnetWILL = 251 };

    CLineStream() = default;
    CLineStream(const CLineStream&) = delete;
    CLineStream& operator=(const CLineStream&) = delete;

    // Takes the uninitialised stream (it is the line stream's from now on,
    // even when this throws), allocates the buffer (-108 when it cannot be
    // had) and keeps what the stream's Init returns.
    void Init(CNetStream* stream);
    // Frees the buffer, disposes the stream (which releases the
    // connection), then deletes this object.
    void Dispose();

    // Reads what the stream has into the buffer; the stream's result.
    SInt16 Poll();
    SInt16 Getline(char* line);
    // Exactly count bytes; count never exceeds the buffer length (assertion
    // "len <= itsLineBufferLen": callers grow the buffer first).
    SInt16 Getchunk(void* buffer, SInt32 count);
    // *count: the room on entry, the bytes delivered on return. An element
    // longer than the room is cut to it (with a debug line) and consumed
    // whole. Lengths in a form other than short, 0x81 or 0x82 are never
    // consumed: the input cannot get past them.
    SInt16 GetchunkBER(void* buffer, SInt32* count);
    SInt16 GetlineHTML(char* line);
    // Up to *count bytes of whatever arrived; *count becomes the bytes
    // delivered (possibly 0).
    SInt16 Read(void* buffer, SInt32* count);
    SInt16 Write(const void* data, SInt32 count, Boolean flag);
    // The text (at most kMaxPutline bytes are sent) and CR LF in one Write.
    SInt16 Putline(const char* text);
    // Drops everything buffered.
    void Reset();
    // While held, the reading operations take only what is buffered and
    // never ask the stream: a caller whose Poll of this turn found nothing
    // new spares the stream a second read that would find nothing either.
    // Poll itself always reads.
    void HoldReads(Boolean hold) { itsReadsHeld = hold; }

    // These drop the buffered input first.
    SInt16 Connect(const char* host, UInt16 port, Boolean active, SInt32 bufferSize);
    SInt16 Drain();
    SInt16 Interrupt();
    SInt16 Release();

    SInt16 Result();
    Boolean Connected();
    Boolean Disconnected();
    Boolean OnceConnected();
    UInt32 LocalAddr();
    UInt16 LocalPort();
    UInt32 RemoteAddr();
    UInt16 RemotePort();
    SInt16 Disconnect();
    Boolean IsWriting();

    // Switching refusal on also filters what is buffered and not yet
    // consumed: a client's first negotiation often arrives with the very
    // read that shows the connection.
    void SetRejectTelnetOptions(Boolean reject);
    void SetAcceptCRDelimiter(Boolean accept) { itsAcceptCRDelimiter = accept; }
    // Answers and removes the option requests in data[0 .. *count); a
    // negotiation split across two blocks stays in the data, and so do
    // IAC DONT, IAC WONT, sub-negotiation and doubled IAC.
    void RejectTelnetOptions(unsigned char* data, SInt32* count);
    // Grows the buffer to at least size bytes, keeping the unconsumed
    // input; nothing changes when the memory cannot be had.
    void ResizeLineBuffer(SInt32 size);
    // The piece length of the line cutters (2 to 65536); the buffer grows
    // to hold a piece.
    void SetMaxLineLength(SInt32 length);
    SInt32 GetMaxLineLength() const { return itsMaxLineLength; }
    // How many cut pieces Getline has dropped so far: a caller that must
    // not take the rest of an over-long line for a whole one watches it.
    UInt32 GetCutCount() const { return itsCutCount; }

    SInt32 GetLineBufferLen() const { return itsLineBufferLen; }
    // Bytes received and not yet consumed.
    SInt32 GetBufferedCount() const { return SInt32(itsEnd - itsPos); }
    // The peer has sent a byte since the stream began (telnet negotiation
    // that the filter removes included).
    Boolean HasReceived() const { return itsReceived; }
    // The tick at which the last bytes came (once HasReceived).
    UInt32 GetLastReceived() const { return itsLastReceived; }
    CNetStream* GetNetStream() const { return itsStream; }

    static constexpr SInt32 kMaxPutline = 1024;

    // Decodes a form line in place: every "%" followed by two hexadecimal
    // digits inside the line becomes that byte; a last decoded byte CR or LF
    // is not counted. Returns the new length.
    static SInt32 ConvertHTML(unsigned char* line, SInt32 len);

private:
    ~CLineStream() = default;

    enum Scan { kScanFound, kScanCut, kScanNeedMore };
    // Where the next unit ends: its length without the line end and the
    // bytes it takes from the buffer.
    Scan ScanLine(SInt32* lineLen, SInt32* used) const;
    Scan ScanLineHTML(SInt32* used) const;
    // Getline and GetlineHTML.
    SInt16 CutLine(char* line, Boolean form);
    // Poll that tells whether it brought new bytes (never while reads are
    // held).
    SInt16 PollMore(Boolean* gotMore);
    // Poll, unless reads are held.
    SInt16 Refill();

    unsigned char* itsBuffer = nullptr;
    unsigned char* itsEnd = nullptr;
    unsigned char* itsPos = nullptr;
    SInt32 itsLineBufferLen = kInitialBufferLen;
    SInt16 itsResult = 0;
    Boolean itsRejectTelnetOptions = FALSE;
    Boolean itsAcceptCRDelimiter = FALSE;
    CNetStream* itsStream = nullptr;
    SInt32 itsMaxLineLength = kDefaultMaxLineLength;
    UInt32 itsCutCount = 0;
    // An unreadable BER length at the read position was reported: a stuck
    // element is logged once, not on every poll. Cleared when input is
    // consumed.
    Boolean itsBERReported = FALSE;
    Boolean itsReadsHeld = FALSE;
    Boolean itsReceived = FALSE;
    UInt32 itsLastReceived = 0;
};
