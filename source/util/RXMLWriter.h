// Writes text into the system's XML documents (remote-access messages,
// settings stored as XML, probe definitions).
//
// The documents are declared ISO-8859-1 and quote attribute values with
// apostrophes:
//
//     RXMLWriter xml(stream);
//     xml.WriteHeader();
//     RXMLWriter::EncodeString(name);              // Mac Roman -> attribute text
//     stream->Printf("<map name='%#s'>", name);
//     xml.WriteElementValue(text, len);
//     stream->Printf("</map>");
//
// The writer holds its stream without owning it. Every run of bytes that
// needs no escaping goes out in one Put, every replacement in another.
#pragma once

#include "CStream.h"
#include "XTypes.h"

// The declaration every document of the system begins with (no line end).
extern const char kXMLHeader[];

class RXMLWriter {
public:
    explicit RXMLWriter(CStream* stream);
    ~RXMLWriter() = default;
    RXMLWriter(const RXMLWriter&) = delete;
    RXMLWriter& operator=(const RXMLWriter&) = delete;

    CStream* GetStream() const { return itsStream; }

    void WriteHeader();

    // Character data: the five markup characters become their entities;
    // all other bytes pass unchanged (no character-set conversion).
    void WritePCData(const void* bytes, SInt32 len);
    void WritePCData(Handle h);

    // Element content: '<' and '&' become entities, and so does the '>' of
    // a "]]>" inside the text, which element content cannot hold; a
    // carriage return becomes "&#13;" (a parser would read a raw one, and
    // CR LF, as a line feed).
    void WriteElementValue(const void* bytes, SInt32 len);
    void WriteElementValue(Handle h);

    // Each byte as two upper-case hex digits.
    void WriteHexValue(const void* bytes, SInt32 len);
    void WriteHexValue(Handle h);

    // The reference that stands for byte c in attribute text, or NULL when
    // the byte stands for itself: the five markup characters' entities,
    // and "&#9;", "&#10;" and "&#13;" for tab, line feed and carriage
    // return, which a parser would otherwise turn into blanks. The same
    // references read back exactly in element text.
    static const char* AttributeReference(unsigned char c);

    // In place: a Mac Roman string becomes attribute text. Characters
    // outside Latin-1 become "&#x%4.4x;", bytes with an attribute reference
    // that reference, the rest their Latin-1 byte. The result is cut at 255
    // characters before a character whose encoding no longer fits whole,
    // so it never ends in part of a reference.
    static void EncodeString(unsigned char* strP);

    // The remote-access wire is pure ASCII, so any XML parser reads it as
    // we do: every byte above 0x7F (Mac Roman) becomes "&#N;" with its
    // Unicode code point, and a control byte other than tab, line feed and
    // carriage return (which XML cannot carry) becomes "?".
    // WriteASCII leaves markup as it is (text already
    // escaped, or markup itself); WritePCDataASCII also writes the bytes
    // that have an attribute reference as that reference.
    void WriteASCII(const void* bytes, SInt32 len);
    void WritePCDataASCII(const void* bytes, SInt32 len);
    // In place: a Mac Roman string becomes ASCII attribute text, the bytes
    // with an attribute reference and bytes above 0x7F as references; cut
    // at 255 characters
    // before a reference that no longer fits whole.
    static void EncodeStringASCII(unsigned char* strP);

    // In place: the handle's text escaped as by WriteElementValue. Throws
    // -108 when memory runs out; the handle is then unchanged.
    static void EncodeElementValue(Handle h);

private:
    CStream* itsStream;
};
