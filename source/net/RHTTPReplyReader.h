// Reads an HTTP/1.1 reply as its bytes arrive, in pieces of any size, and
// hands the decoded body on as it goes: nothing of the body is kept.
//
// The status line and the header lines are read first (interim 1xx
// replies are skipped); the body then runs by "Transfer-Encoding: chunked"
// (chunk sizes in hex, extensions and trailer lines ignored), by
// "Content-Length", or to the end of the connection. Replies to HEAD and
// the statuses 204 and 304 have no body.
//
// Errors end the reading for good (kError, with the reason in
// GetErrorText): a status or header line, chunk-size line or trailer line
// over kMaxLine bytes, more than kMaxHeaderLines header lines, a status
// line that is not HTTP, a Content-Length that is not a number or differs
// from another, a chunk size that is not hex or too large, a chunk not
// followed by its line end, and an end of connection before the body is
// whole (End). Nothing from the peer reaches an assertion.
#pragma once

#include <string>

#include "XTypes.h"

class RHTTPReplyReader {
public:
    enum Result : SInt32 { kMore = 0, kComplete = 1, kError = 2 };
    enum : SInt32 { kMaxLine = 8192, kMaxHeaderLines = 256 };

    // Receives decoded body bytes; the bytes are valid during the call.
    class BodySink {
    public:
        virtual void Body(const unsigned char* data, SInt32 length) = 0;

    protected:
        ~BodySink() = default;
    };

    // A reply to a HEAD request has no body.
    explicit RHTTPReplyReader(Boolean headRequest = FALSE) : itsHeadRequest(headRequest) {}

    // Reads the next bytes; the body they hold goes to sink. Bytes after
    // the end of the reply are ignored.
    Result Feed(const unsigned char* data, SInt32 length, BodySink* sink);
    // The connection ended: complete when the body runs to the end (or
    // was already whole), an error otherwise.
    Result End();

    Result GetResult() const { return itsResult; }
    // 0 until the status line was read.
    SInt32 GetStatusCode() const { return itsStatusCode; }
    Boolean HeaderDone() const { return itsPhase > kHeaders; }
    const std::string& GetErrorText() const { return itsErrorText; }

private:
    enum Phase : SInt32 {
        kStatusLine,
        kHeaders,
        kChunkSize,
        kChunkData,
        kChunkDataEnd,
        kTrailers,
        kLengthBody,
        kCloseBody,
        kDone
    };

    Result Fail(const char* why);
    // Adds bytes to the line being read; true (and *used) once it is whole.
    Boolean TakeLine(const unsigned char* data, SInt32 length, SInt32* used);
    Result LineDone();
    Result StatusLine();
    Result HeaderLine();
    Result HeadersEnd();
    Result ChunkSizeLine();

    Phase itsPhase = kStatusLine;
    Result itsResult = kMore;
    SInt32 itsStatusCode = 0;
    SInt32 itsHeaderLines = 0;
    Boolean itsHeadRequest = FALSE;
    Boolean itsChunked = FALSE;
    Boolean itsHasLength = FALSE;
    UInt64 itsLength = 0;     // Content-Length
    UInt64 itsRemaining = 0;  // of the chunk or the body
    std::string itsLine;
    Boolean itsLineTooLong = FALSE;
    std::string itsErrorText;
};
