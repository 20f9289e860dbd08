// Writes styled text (the system's bracket markup) in the form sent to
// remote clients: the four bracket characters (0xB2, 0xC7 open, 0xB3, 0xC8
// close) each become one backslash, a backslash is doubled, CR becomes LF,
// and every other byte above 0x7F becomes the Latin-1 byte of its Unicode
// value, or "\x" and four upper-case hex digits when Latin-1 lacks it.
//
// Callers escape the text for XML first (RXMLWriter::WritePCData into a
// scratch stream) and hand the scratch copy over: ModifyWrite rewrites the
// bytes it is given as it goes.
//
// The writer holds its stream without owning it.
#pragma once

#include "CStream.h"
#include "XTypes.h"

class RTQMLWriter {
public:
    explicit RTQMLWriter(CStream* stream);
    ~RTQMLWriter() = default;
    RTQMLWriter(const RTQMLWriter&) = delete;
    RTQMLWriter& operator=(const RTQMLWriter&) = delete;

    CStream* GetStream() const { return itsStream; }

    void ModifyWrite(void* data, SInt32 len);
    void ModifyWrite(Handle data);

    // The transfer text of one byte above 0x7F, as a length-prefixed
    // string in a buffer that the next call (on the same thread) reuses.
    static const unsigned char* GetTQMLChar(unsigned char c);

private:
    CStream* itsStream;
};
