/*
 * Turns the bytes of an HTTP reply into a status code, a few header facts and a decoded body. Feed
 * is driven by itsPhase: body bytes pass straight to the sink, while in the line phases TakeLine
 * gathers a line in itsLine, across calls if need be, and LineDone hands it to the parser for that
 * phase. The parsers move itsPhase on and, when the reply ends or fails, set itsResult, which
 * stops Feed's loop. HeadersEnd picks how the body is delimited, so it relies on what HeaderLine
 * has stored by then.
 */
#include "RHTTPReplyReader.h"

#include <cstring>

namespace {

// Folds ASCII letters, for header names.
Boolean EqualsNoCase(const std::string& a, const char* b) {
    const size_t n = strlen(b);
    if (a.size() != n) return FALSE;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return FALSE;
    }
    return TRUE;
}

// Strips blanks and tabs at both ends; a string of nothing else comes back empty, which is how a
// blank Content-Length gets refused.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Sizes beyond this are refused rather than counted down for days.
constexpr UInt64 kMaxBodySize = UInt64(1) << 48;

}  // namespace

// Sets phase and result together, so Feed's loop ends even though it ignores what LineDone
// returns.
RHTTPReplyReader::Result RHTTPReplyReader::Fail(const char* why) {
    itsErrorText = why;
    itsPhase = kDone;
    itsResult = kError;
    return itsResult;
}

RHTTPReplyReader::Result RHTTPReplyReader::Feed(const unsigned char* data, SInt32 length, BodySink* sink) {
    SInt32 at = 0;
    while (itsResult == kMore && at < length) {
        const unsigned char* p = data + at;
        const SInt32 left = length - at;
        switch (itsPhase) {
            case kChunkData:
            case kLengthBody: {
                // The comparison is made in 64 bits, and itsRemaining is narrowed only when it is
                // no larger than left. With 100 bytes at hand and 26 remaining, n is 26 and the
                // other 74 go through the loop again in the next phase.
                const SInt32 n = UInt64(left) < itsRemaining ? left : SInt32(itsRemaining);
                if (sink && n > 0) sink->Body(p, n);
                at += n;
                itsRemaining -= UInt64(n);
                if (itsRemaining == 0) {
                    if (itsPhase == kChunkData) {
                        itsPhase = kChunkDataEnd;
                    } else {
                        itsPhase = kDone;
                        itsResult = kComplete;
                    }
                }
                break;
            }
            // With no length to count, only End can complete this phase.
            case kCloseBody:
                if (sink) sink->Body(p, left);
                at = length;
                break;
            case kDone:
                at = length;
                break;
            default: {
                SInt32 used = 0;
                const Boolean whole = TakeLine(p, left, &used);
                at += used;
                if (itsLineTooLong) return Fail("line too long");
                if (whole) LineDone();
                break;
            }
        }
    }
    return itsResult;
}

RHTTPReplyReader::Result RHTTPReplyReader::End() {
    if (itsResult != kMore) return itsResult;
    if (itsPhase == kCloseBody) {
        itsPhase = kDone;
        itsResult = kComplete;
        return itsResult;
    }
    // The message is chosen before Fail overwrites itsPhase. The test depends on kStatusLine and
    // kHeaders coming first in the Phase enum.
    return Fail(itsPhase <= kHeaders ? "connection ended in the header" : "connection ended in the body");
}

Boolean RHTTPReplyReader::TakeLine(const unsigned char* data, SInt32 length, SInt32* used) {
    const void* nl = memchr(data, '\n', size_t(length));
    const SInt32 n = nl ? SInt32(static_cast<const unsigned char*>(nl) - data) : length;
    // Checked before appending, so itsLine never grows past kMaxLine. A carriage return counts
    // towards the limit, the newline does not.
    if (itsLine.size() + size_t(n) > size_t(kMaxLine)) {
        itsLineTooLong = TRUE;
        *used = length;
        return FALSE;
    }
    itsLine.append(reinterpret_cast<const char*>(data), size_t(n));
    *used = nl ? n + 1 : n;
    if (!nl) return FALSE;
    // Done only once the newline is found, so a CR that ended one piece is still removed when its
    // LF opens the next.
    if (!itsLine.empty() && itsLine.back() == '\r') itsLine.pop_back();
    return TRUE;
}

RHTTPReplyReader::Result RHTTPReplyReader::LineDone() {
    Result r = kMore;
    switch (itsPhase) {
        case kStatusLine:
            r = StatusLine();
            break;
        case kHeaders:
            r = itsLine.empty() ? HeadersEnd() : HeaderLine();
            break;
        case kChunkSize:
            r = ChunkSizeLine();
            break;
        case kChunkDataEnd:
            // The line end after a chunk's data reads as an empty line; any text here means the
            // data ran past the stated size.
            if (!itsLine.empty()) r = Fail("chunk not followed by its line end");
            else itsPhase = kChunkSize;
            break;
        case kTrailers:
            if (itsLine.empty()) {
                itsPhase = kDone;
                itsResult = kComplete;
                r = itsResult;
            }
            break;
        default:
            break;
    }
    // TakeLine appends, so the line must be emptied after every phase, and only after the parsers
    // have finished reading it.
    itsLine.clear();
    return r;
}

RHTTPReplyReader::Result RHTTPReplyReader::StatusLine() {
    // "HTTP/1.1 200 OK": the version, a blank, three digits.
    const std::string& s = itsLine;
    if (s.size() < 12 || s.compare(0, 5, "HTTP/") != 0) return Fail("not an HTTP reply");
    const size_t blank = s.find(' ');
    // For "HTTP/1.1 200 OK" the blank is at 8, the digits at 9 to 11, and the text must reach at
    // least 12 characters.
    if (blank == std::string::npos || blank + 4 > s.size()) return Fail("not an HTTP reply");
    SInt32 code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (s[i] < '0' || s[i] > '9') return Fail("not an HTTP reply");
        code = code * 10 + (s[i] - '0');
    }
    if (blank + 4 < s.size() && s[blank + 4] != ' ') return Fail("not an HTTP reply");
    if (code < 100) return Fail("not an HTTP reply");
    itsStatusCode = code;
    itsPhase = kHeaders;
    return kMore;
}

RHTTPReplyReader::Result RHTTPReplyReader::HeaderLine() {
    // Lines without a colon count too; the 257th line fails.
    if (++itsHeaderLines > kMaxHeaderLines) return Fail("too many header lines");
    const size_t colon = itsLine.find(':');
    if (colon == std::string::npos) return kMore;  // not a field: ignored
    const std::string name = Trimmed(itsLine.substr(0, colon));
    const std::string value = Trimmed(itsLine.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
        if (value.empty()) return Fail("bad Content-Length");
        UInt64 n = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return Fail("bad Content-Length");
            n = n * 10 + UInt64(c - '0');
            // Tested after each digit, so n stays small enough that the next multiplication cannot
            // overflow 64 bits.
            if (n > kMaxBodySize) return Fail("bad Content-Length");
        }
        // A repeated field with the same value is accepted. itsHasLength tells a stated length of
        // 0 from none at all.
        if (itsHasLength && n != itsLength) return Fail("bad Content-Length");
        itsHasLength = TRUE;
        itsLength = n;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
        // The last coding decides: chunked must be applied last.
        const size_t comma = value.rfind(',');
        const std::string last = Trimmed(comma == std::string::npos ? value : value.substr(comma + 1));
        // A later Transfer-Encoding line replaces the verdict of an earlier one. "gzip, chunked"
        // gives TRUE, "chunked, gzip" FALSE.
        itsChunked = EqualsNoCase(last, "chunked");
    }
    return kMore;
}

RHTTPReplyReader::Result RHTTPReplyReader::HeadersEnd() {
    if (itsStatusCode < 200) {
        if (itsStatusCode == 101) return Fail("protocol switch refused");
        // An interim reply: the real one follows.
        itsPhase = kStatusLine;
        // Everything the interim header set is cleared, or its length or coding would be applied
        // to the reply that follows.
        itsStatusCode = 0;
        itsHeaderLines = 0;
        itsChunked = itsHasLength = FALSE;
        itsLength = 0;
        return kMore;
    }
    // Tested before the body headers, since such a reply may state a length for a body that is not
    // sent.
    if (itsHeadRequest || itsStatusCode == 204 || itsStatusCode == 304) {
        itsPhase = kDone;
        // Chunked is tested before the length, so it wins when a reply has both.
        itsResult = kComplete;
    } else if (itsChunked) {
        itsPhase = kChunkSize;
    } else if (itsHasLength) {
        itsRemaining = itsLength;
        itsPhase = itsLength > 0 ? kLengthBody : kDone;
        // An empty body completes here, because Feed would otherwise wait for a byte that need not
        // come.
        if (itsLength == 0) itsResult = kComplete;
    } else {
        itsPhase = kCloseBody;
    }
    return itsResult;
}

RHTTPReplyReader::Result RHTTPReplyReader::ChunkSizeLine() {
    size_t i = 0;
    UInt64 size = 0;
    while (i < itsLine.size() && HexValue(itsLine[i]) >= 0) {
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        size = size * 16 + UInt64(HexValue(itsLine[i]));
        if (size > kMaxBodySize) return Fail("bad chunk size");
        ++i;
    }
    if (i == 0) return Fail("bad chunk size");
    // What follows the digits may only be blanks and extensions.
    while (i < itsLine.size() && (itsLine[i] == ' ' || itsLine[i] == '\t')) ++i;
    if (i < itsLine.size() && itsLine[i] != ';') return Fail("bad chunk size");
    // A zero size marks the last chunk: no data follows, only trailer lines up to an empty one.
    if (size == 0) {
        itsPhase = kTrailers;
    } else {
        itsRemaining = size;
        itsPhase = kChunkData;
    }
    return kMore;
}
