// BER templates of TCP scripts: BSND encodes the template written in its
// command line, BRCV decodes a received BER element against one. The
// template is the whole filled line, scanned from its first byte; bytes
// that are no mark (the command word, comments) are ignored.
//
//   "text"        encode: an element with the pending tag (default 4)
//                 holding the unescaped text. decode: an element that must
//                 carry the pending tag (default 4); a non-empty text is
//                 the variable that receives its contents (cut at 255)
//   #n            encode: an INTEGER (pending tag, default 2) of n in
//                 minimal two's complement. decode: an integer with the
//                 pending tag (default 2); the run of letters and digits
//                 behind the mark (blanks skipped) is a fixed value when it
//                 starts with a digit (another value fails the decode),
//                 else the variable that receives the value in decimal
//   [hh           the pending tag: one or two hex digits
//   ["name"       decode only: the next constructed element may carry any
//                 tag, stored in decimal in name (a string or number after
//                 it must carry the tag 0xFF)
//   { ... }       encode: a constructed element (pending tag, default
//                 0x30) holding the encoding of the text between the brace
//                 and its match, unescaped once per level. decode: reads
//                 the tag and length and goes on with the contents; the
//                 brace that closes the outermost level ends the decode
//                 successfully, whatever follows
//   blank , ]     separators; the pending tag stays
//   anything else ignored; the pending tag is dropped
//
// After an element the pending tag returns to its default. The byte after
// a closing quote is skipped.
//
// Messages are at most kMessageSize bytes at every level. Both directions
// report failures as RBERError (RBERBuf.h): no room (-2), a tag that
// differs (-7), a length form other than one byte or 81/82, a length past
// the block (-3). The caller ends the script's command with a failure;
// nothing here reaches an assertion whatever the template or the data.
#pragma once

#include "XTypes.h"

class CTCPStringMap;
class RBERBuf;

class RBERTemplate {
public:
    enum { kMessageSize = 512 };

    // Appends the encoding of text (len bytes) to out.
    static void Encode(const unsigned char* text, SInt32 len, RBERBuf& out);
    // Decodes data against the template in text, storing variables in vars
    // as they are read (a later failure leaves them set). FALSE when a
    // fixed integer differs; decoding errors throw.
    static Boolean Decode(const unsigned char* text, SInt32 len, const unsigned char* data, SInt32 dataLen,
                          CTCPStringMap* vars);
};
