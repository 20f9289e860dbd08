// The MD5 message digest of RFC 1321.
//
//     RMesgDigest5 md5;
//     md5.Update(part1, n1);
//     md5.Update(part2, n2);
//     UInt8 digest[16];
//     md5.Finish(digest);       // the context is all zeros afterwards
//
// The fields are the context of RFC 1321, in its order; the object holds
// nothing else.
#pragma once

#include "XTypes.h"

class RMesgDigest5 {
public:
    enum { kDigestSize = 16 };

    RMesgDigest5() { Init(); }
    ~RMesgDigest5();

    // Starts a new digest.
    void Init();
    void Update(const void* data, SInt32 len);
    // Pads, appends the length, writes the 16-byte digest, then clears the
    // whole context to zeros (a new digest needs Init).
    void Finish(UInt8* digest);

    static void MakeDigest(const void* data, SInt32 len, UInt8* digest);

private:
    void Transform(const UInt8* block);
    void Clear();

    UInt32 itsState[4];
    UInt32 itsCount[2];  // length in bits, low word first
    UInt8 itsBuffer[64];
};
