/*
 * Checks the MD5 class against published digests, against itself with the input cut differently,
 * and against Python's hashlib. Two helpers carry the work: one hashes a text in a single call,
 * the other feeds it through a context in pieces, and both return hex so results compare as
 * strings. A further test looks at the raw bytes of a finished context and then uses it again.
 */
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "RMesgDigest5.h"
#include "TestSupport.h"

namespace {

std::string Hex(const UInt8* digest) { return tqtest::Hex(std::string(reinterpret_cast<const char*>(digest), 16)); }

std::string Md5(const std::string& text) {
    UInt8 digest[16];
    RMesgDigest5::MakeDigest(text.data(), SInt32(text.size()), digest);
    return Hex(digest);
}

// The message fed in pieces of the given size.
std::string Md5InPieces(const std::string& text, size_t piece) {
    RMesgDigest5 md5;
    // The last piece is whatever remains: 80 bytes in pieces of 63 go in as 63 and 17. Empty text
    // makes no Update call at all, so Finish then runs on a fresh context.
    for (size_t i = 0; i < text.size(); i += piece)
        md5.Update(text.data() + i, SInt32(std::min(piece, text.size() - i)));
    UInt8 digest[16];
    md5.Finish(digest);
    return Hex(digest);
}

TEST(RMesgDigest5, Rfc1321TestSuite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(Md5(text), digest) << text;
        // Sizes 63, 64 and 65 fall just below, on and just above MD5's 64-byte block.
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) EXPECT_EQ(Md5InPieces(text, piece), digest) << text;
    }
    EXPECT_EQ(Md5InPieces(std::string(1000000, 'a'), 4093), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(RMesgDigest5, FinishClearsTheContext) {
    RMesgDigest5 md5;
    md5.Update("secret key material", 19);
    UInt8 digest[16];
    md5.Finish(digest);
    // The object is the context and nothing else.
    static_assert(sizeof(RMesgDigest5) == 4 * 4 + 2 * 4 + 64);
    unsigned char bytes[sizeof(RMesgDigest5)];
    std::memcpy(bytes, static_cast<const void*>(&md5), sizeof bytes);
    for (unsigned char b : bytes) ASSERT_EQ(b, 0);
    // Finish left the state zeroed, so Init has to reload the starting values before the object
    // can hash again.
    md5.Init();
    md5.Update("abc", 3);
    md5.Finish(digest);
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

bool HavePythonHashlib() { return std::system("python3 -c 'import hashlib' >/dev/null 2>&1") == 0; }

// Lengths around the padding boundaries (55, 56, 63, 64, 119, 120 ...) and
// every byte value.
TEST(RMesgDigest5, AgreesWithPython) {
    if (!HavePythonHashlib()) GTEST_SKIP() << "python3 is not installed";
    std::istringstream oracle(tqtest::RunOracle(
        "python3 -c 'import hashlib\n"
        "for n in range(300): print(hashlib.md5(bytes((i * 131 + n) % 256 for i in range(n))).hexdigest())'"));
    for (int n = 0; n < 300; ++n) {
        std::string data;
        // Must stay the same formula as in the Python script; for n = 2 both give bytes 2 and 133.
        for (int i = 0; i < n; ++i) data += char((i * 131 + n) % 256);
        std::string expected;
        std::getline(oracle, expected);
        ASSERT_EQ(Md5(data), expected) << n;
        ASSERT_EQ(Md5InPieces(data, 7), expected) << n;
    }
}

}  // namespace
