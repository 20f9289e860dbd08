// Base64 as a stream filter: data handed over in pieces of any size is
// encoded or decoded and the result written to a stream, one character or
// byte at a time with PutChar, without line breaks.
//
// Encoding holds the 0 to 2 bytes of an incomplete group until the next
// piece, so any split of the input gives the same text. EncodeFinish writes
// the last group padded with "="; with no byte held it writes "====", which
// the readers of that text expect.
//
// Decoding skips bytes outside the alphabet and holds the 1 to 3 characters
// of an incomplete group until the next piece. A group holding a "=" writes
// its bytes and ends the decoding of that piece. DecodeFinish drops what is
// held without decoding it.
//
// One object either encodes or decodes. The stream is not owned.
#pragma once

#include "CStream.h"
#include "XTypes.h"

class RBase64 {
public:
    explicit RBase64(CStream* stream);

    void Encode(const void* data, SInt32 len);
    // The handle's bytes (locked meanwhile).
    void Encode(Handle dataH);
    void EncodeFinish();

    void Decode(const void* data, SInt32 len);
    // The handle's text (locked meanwhile).
    void Decode(Handle dataH);
    void DecodeFinish();

    // The number of bytes (encoding) or characters (decoding) held.
    SInt32 GetRemainder() const { return itsRemainder; }

private:
    void EncodeQuantum(const UInt8* bytes);
    // Writes the bytes of four character values; FALSE when the group
    // holds a "=", which ends the data.
    Boolean DecodeQuantum(const UInt8* values);

    CStream* itsStream;
    SInt32 itsRemainder = 0;
    UInt8 itsHeld[3] = {0, 0, 0};
};
