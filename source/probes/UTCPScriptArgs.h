// The argument forms of TCP script command lines, read from a line after
// its variables are filled. Positions are 0-based byte indexes into the
// line's text (the length byte not counted).
//
//   numeric   "#", an optional sign, decimal digits (at most 30 read; the
//             value saturates at the 32-bit limits). A sign marks the
//             value relative. "#" with no digits is 0.
//   failure   the last "#" of the whole line, wherever it stands (inside a
//             quoted pattern too). A "#" with no digits there is relative
//             0: the line itself.
//   string    the next double-quoted text. It ends at the next quote not
//             preceded by a backslash; without one it runs up to, not
//             including, the last byte of the line and has no flags. "m"
//             or "M" right before the opening quote, or "r"/"R" among the
//             (at most two) bytes after the closing quote, make it a
//             regular expression; "i"/"I" there makes matching ignore
//             case. The second byte is looked at only when the first is
//             not a blank.
//   word      from position 4, blanks skipped, the run of non-blanks
//   status    from position 4, the first run of letters; only a run of
//             exactly four letters counts
//
// Escapes inside strings: \a \b \t \n \v \f \r (either case) give 7 to 13;
// \" and \\ themselves; \x with up to two hex digits that byte; one to
// three octal digits that byte; \P (either case) one byte holding the
// quoted text's length as written minus 2; any other byte itself.
//
// Nothing here fails: a missing argument reads as 0 or empty.
#pragma once

#include "XTypes.h"

class UTCPScriptArgs {
public:
    struct Number {
        SInt32 value = 0;
        Boolean relative = FALSE;
        Boolean digits = FALSE;  // at least one digit was read
    };
    struct String {
        Str255 text = {0};        // unescaped
        Boolean regex = FALSE;
        Boolean ignoreCase = FALSE;
        Boolean found = FALSE;
    };

    // Reads the arguments of one line left to right: numbers and strings
    // each keep their own search position. The line must outlive it.
    class Reader {
    public:
        explicit Reader(const unsigned char* line) : itsLine(line) {}
        // The next numeric argument; value 0 (not found) once none is left,
        // and every later call gives 0 too.
        Number NextNumber();
        // The next string argument; empty and not found when none is left.
        String NextString();

    private:
        const unsigned char* itsLine;
        SInt32 itsNumberPos = 0;
        SInt32 itsStringPos = 0;
        Boolean itsNumbersDone = FALSE;
    };

    // The number whose "#" stands at pos; *next becomes the position
    // behind it.
    static Number ReadNumberAt(const unsigned char* text, SInt32 len, SInt32 pos, SInt32* next);
    // The failure argument; not found (value 0, absolute) without a "#".
    static Number FailureArgument(const unsigned char* line, Boolean* found);
    // The string whose opening quote is the first at or after start, with
    // its flags; the position behind it (behind its closing quote), or -1
    // when there is no quote.
    static SInt32 ScanString(const unsigned char* text, SInt32 len, SInt32 start, String* out);
    // Unescapes raw text as written between quotes, cut at 255 bytes.
    static void Unescape(const unsigned char* raw, SInt32 len, unsigned char* out);

    // The first run of letters anywhere in the line.
    static void CommandWord(const unsigned char* line, unsigned char* word);
    static void WordArgument(const unsigned char* line, unsigned char* word);
    // Empty unless the run is exactly four letters.
    static void StatusWord(const unsigned char* line, unsigned char* word);

    static Boolean IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static Boolean IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
};
