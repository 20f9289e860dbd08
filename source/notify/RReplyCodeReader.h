// Reads the numbered replies of the line-based client protocols the
// notifications speak (SMTP, RFC 5321; SNPP, RFC 1861): one line at a
// time, as the connection's line stream delivers them, and says whether
// the line continues a reply, ends it, or makes the reply unreadable.
//
// A reply line is three decimal digits, then the end of the line, a blank
// or "-", then text; "-" marks a continuation line, whose reply goes on.
// Any other line has code 0 and ends its reply.
//
// Bounds, both an error rather than a truncation: a line of kMaxReplyLine
// bytes or more (or one the stream had to cut: a peer that hides "250 OK"
// at the end of a long refusal must not be read as accepting), and more
// than kMaxContinuationLines continuation lines in one reply. After an
// unreadable reply the dialogue cannot be trusted: the caller ends it.
// A plain value class; nothing the peer sends reaches an assertion.
#pragma once

#include "XTypes.h"

class RReplyCodeReader {
public:
    static constexpr SInt32 kMaxReplyLine = 4096;
    static constexpr SInt32 kMaxContinuationLines = 100;

    enum Kind : SInt32 { kContinued = 1, kFinal = 2, kUnreadable = 3 };
    struct Line {
        Kind kind;
        // The line's code; 0 for an unreadable one that was cut (the rest
        // of a cut line is not the peer's reply).
        SInt32 code;
    };

    // The next line, NUL-terminated; cut: the stream dropped part of it.
    Line Take(const char* line, Boolean cut);
    // A new reply starts with the next line.
    void Reset() { itsContinuations = 0; }

    // The code of a line and its continuation mark (0 and false for a line
    // without a code).
    static SInt32 GetServerCode(const char* line, Boolean* continued);

private:
    SInt32 itsContinuations = 0;
};
