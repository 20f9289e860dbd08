// Writes text into web pages. Every byte of the system's Mac Roman text
// goes through one fixed table: the HTML special characters and all bytes
// above 0x7F become character references, CR becomes "<BR>". Characters
// Latin-1 holds keep their Latin-1 number; dashes, quotes, dagger,
// ellipsis, trade mark and the ligatures take their Windows-1252 number;
// the bullet becomes an asterisk, and what has no counterpart the section
// sign (167).
//
// The writer holds its stream without owning it.
#pragma once

#include "CStream.h"
#include "XTypes.h"

class RHTMLWriter {
public:
    explicit RHTMLWriter(CStream* stream);
    ~RHTMLWriter() = default;
    RHTMLWriter(const RHTMLWriter&) = delete;
    RHTMLWriter& operator=(const RHTMLWriter&) = delete;

    CStream* GetStream() const { return itsStream; }

    // Text through the table: each run of unchanged bytes in one Put, each
    // replacement in another.
    void Write(const void* bytes, SInt32 len);
    void Write(Handle h);
    // Ready-made HTML, unescaped.
    void WriteHTML(const unsigned char* strP);
    // Styled text (the system's bracket markup) rendered as HTML, inside
    // <pre> when `pre` is set.
    void InsertMarkedText(Handle h, Boolean pre);

    // The replacement text of each byte; NULL where the byte passes
    // unchanged.
    static const char* const cCompleteISOCharSet[256];

private:
    CStream* itsStream;
};
