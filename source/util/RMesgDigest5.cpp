/*
 * Computes a 16-byte MD5 digest over data that arrives in pieces of any length. Update counts the
 * bits, tops up a partly filled 64-byte buffer and hands each full block to Transform, which folds
 * it into the four state words. Finish sends the padding and the saved length through Update as
 * well, writes the state out and wipes the context, so Init must run before the object is used
 * again.
 */
#include "RMesgDigest5.h"

#include <cstring>

namespace {

inline UInt32 RotateLeft(UInt32 x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
inline UInt32 GetLE32(const UInt8* p) {
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}

inline void PutLE32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
    p[2] = UInt8(v >> 16);
    p[3] = UInt8(v >> 24);
}

// Per step: the shift, the message word taken, and the constant
// floor(abs(sin(i + 1)) * 2^32).
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const UInt32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

RMesgDigest5::~RMesgDigest5() {
    Clear();
}

void RMesgDigest5::Init() {
    itsState[0] = 0x67452301;
    itsState[1] = 0xEFCDAB89;
    itsState[2] = 0x98BADCFE;
    itsState[3] = 0x10325476;
    itsCount[0] = itsCount[1] = 0;
    std::memset(itsBuffer, 0, sizeof itsBuffer);
}

void RMesgDigest5::Clear() {
    // The context may hold key material (HMAC pads); the clearing must not
    // be dropped as a dead store.
    explicit_bzero(itsState, sizeof itsState);
    explicit_bzero(itsCount, sizeof itsCount);
    explicit_bzero(itsBuffer, sizeof itsBuffer);
}

void RMesgDigest5::Transform(const UInt8* block) {
    UInt32 x[16];
    for (int i = 0; i < 16; ++i) x[i] = GetLE32(block + 4 * i);
    UInt32 a = itsState[0], b = itsState[1], c = itsState[2], d = itsState[3];
    for (int i = 0; i < 64; ++i) {
        UInt32 f;
        int k;
        switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // Visits all 16 words in another order: step 16 takes word 81 % 16 = 1, step 17
                // word 86 % 16 = 6.
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        // The sums are meant to wrap modulo 2^32, which needs unsigned operands.
        UInt32 next = b + RotateLeft(a + f + x[k] + kSine[i], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    itsState[0] += a;
    itsState[1] += b;
    itsState[2] += c;
    itsState[3] += d;
    // x is a copy of the message block, which can be key material just like the context.
    explicit_bzero(x, sizeof x);
}

void RMesgDigest5::Update(const void* data, SInt32 len) {
    if (len <= 0) return;
    const UInt8* src = static_cast<const UInt8*>(data);
    // The fill of itsBuffer follows from the bit count, so it must be read before the count
    // changes. After 100 bytes the count is 800, and 100 & 63 leaves 36 bytes waiting.
    UInt32 used = (itsCount[0] >> 3) & 63;
    UInt32 bits = UInt32(len) << 3;
    itsCount[0] += bits;
    // A sum below the addend means the low word wrapped, so one is carried.
    if (itsCount[0] < bits) ++itsCount[1];
    // Adds the top three bits of len, which the shift by 3 pushed out of the low word.
    itsCount[1] += UInt32(len) >> 29;

    UInt32 n = UInt32(len);
    if (used > 0) {
        UInt32 take = 64 - used < n ? 64 - used : n;
        std::memcpy(itsBuffer + used, src, take);
        src += take;
        n -= take;
        if (used + take < 64) return;
        Transform(itsBuffer);
    }
    for (; n >= 64; n -= 64, src += 64) Transform(src);
    if (n > 0) std::memcpy(itsBuffer, src, n);
}

void RMesgDigest5::Finish(UInt8* digest) {
    // The length is saved first because the padding goes through Update, which counts it too.
    UInt8 length[8];
    PutLE32(length, itsCount[0]);
    PutLE32(length + 4, itsCount[1]);
    UInt32 used = (itsCount[0] >> 3) & 63;
    static const UInt8 kPadding[64] = {0x80};
    // Fills up to 56 bytes modulo 64, leaving room for the 8 length bytes. With 10 bytes waiting
    // it adds 46; with 60 it adds 60, running into a second block. The result lies between 1 and
    // 64, so kPadding is long enough.
    Update(kPadding, SInt32(used < 56 ? 56 - used : 120 - used));
    Update(length, 8);
    for (int i = 0; i < 4; ++i) PutLE32(digest + 4 * i, itsState[i]);
    Clear();
}

void RMesgDigest5::MakeDigest(const void* data, SInt32 len, UInt8* digest) {
    RMesgDigest5 md5;
    md5.Update(data, len);
    md5.Finish(digest);
}
