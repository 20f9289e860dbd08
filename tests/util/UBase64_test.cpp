/*
 * Checks the Base64 encoder and decoder on fixed vectors, malformed text, length limits and random
 * bytes encoded by Python. Encode and Decode use the buffer forms: they size the buffer with the
 * class's own length functions and cut it to the count returned. EncodeP and DecodeP run the same
 * input through the Pascal string forms, which hold at most 255 characters.
 */
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UBase64.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

std::string Encode(const std::string& bytes) {
    std::string buf(size_t(UBase64::LengthAsBase64(SInt32(bytes.size()))), '\0');
    SInt32 n = UBase64::EncodeBase64(bytes.data(), SInt32(bytes.size()), buf.data(), SInt32(buf.size()));
    return buf.substr(0, size_t(n));
}

std::string Decode(const std::string& text) {
    // The size is an upper bound, so the cut to the returned count is needed: "YQ==" decodes to a
    // single byte.
    std::string buf(size_t(UBase64::ApproxLengthAsRawData(SInt32(text.size()))), '\0');
    SInt32 n = UBase64::DecodeBase64(text.data(), SInt32(text.size()), buf.data(), SInt32(buf.size()));
    return buf.substr(0, size_t(n));
}

std::string EncodeP(const std::string& bytes) {
    // One length byte and up to 255 characters.
    unsigned char s[256];
    UBase64::EncodeBase64(bytes.data(), SInt32(bytes.size()), s);
    return P(s);
}

std::string DecodeP(const std::string& text) {
    unsigned char s[256];
    UBase64::DecodeBase64(text.data(), SInt32(text.size()), s);
    return P(s);
}

TEST(UBase64, Rfc4648VectorsBothWays) {
    // The last vector reaches the two symbols that are neither letters nor digits: FB FF BF splits
    // into the six-bit values 62, 63, 62 and 63.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},  {"ab", "YWI="},        {"a", "YQ=="},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const auto& [raw, text] : vectors) {
        EXPECT_EQ(Encode(raw), text);
        EXPECT_EQ(EncodeP(raw), text);
        EXPECT_EQ(Decode(text), raw);
        EXPECT_EQ(DecodeP(text), raw);
    }
    // Each started group of three bytes takes four characters, so 4 bytes need 8.
    EXPECT_EQ(UBase64::LengthAsBase64(0), 0);
    EXPECT_EQ(UBase64::LengthAsBase64(1), 4);
    EXPECT_EQ(UBase64::LengthAsBase64(3), 4);
    EXPECT_EQ(UBase64::LengthAsBase64(4), 8);
    // An estimate on the high side: 8 characters hold at most 6 bytes.
    EXPECT_EQ(UBase64::ApproxLengthAsRawData(8), 9);
    EXPECT_EQ(UBase64::ApproxLengthAsRawData(3), 3);
}

TEST(UBase64, MalformedTextIsNeverAnError) {
    // Each character carries six bits and only whole bytes come out: two characters give one byte,
    // three give two, and a single one gives none.
    const std::pair<std::string, std::string> cases[] = {
        {"YW Jj", "abc"},              // foreign characters are skipped
        {"\r\nY\tW*J-j\r\n", "abc"},
        {"YQ==YWJj", "a"},             // the first "=" ends the data
        {"YWJj=YWJj", "abc"},
        {"=YWJj", ""},
        {"YQ=x", "a"},
        {"YQ", "a"},                   // a missing tail yields the whole bytes
        {"YWI", "ab"},
        {"YWJjZ", "abc"},              // a lone character yields nothing
        {"!!!", ""},
    };
    for (const auto& [text, raw] : cases) {
        EXPECT_EQ(Decode(text), raw) << text;
        EXPECT_EQ(DecodeP(text), raw) << text;
    }
}

TEST(UBase64, CharacterMaps) {
    EXPECT_EQ(UBase64::CharBase64('A'), 0);
    EXPECT_EQ(UBase64::CharBase64('z'), 51);
    EXPECT_EQ(UBase64::CharBase64('9'), 61);
    EXPECT_EQ(UBase64::CharBase64('/'), 63);
    // The padding sign gets a value of its own, apart from the 0 to 63 of the alphabet and the 255
    // of foreign characters.
    EXPECT_EQ(UBase64::CharBase64('='), 64);
    EXPECT_EQ(UBase64::CharBase64('-'), 255);
    // Where char is signed this is a negative number, and it still has to map to 255.
    EXPECT_EQ(UBase64::CharBase64(char(0xC1)), 255);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(UBase64::CharBase64(UBase64::Base64Char(UInt8(x))), x);
    const char text[] = " Q\n=";
    const char* cursor = text;
    // Skips the blank, returns the value of Q and leaves the cursor just behind it. The end of the
    // text gives the same 64 as the padding sign, so a caller has one value to stop on.
    EXPECT_EQ(UBase64::NextCharBase64(&cursor, text + 4), 16);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(UBase64::NextCharBase64(&cursor, text + 4), 64);  // "="
    EXPECT_EQ(UBase64::NextCharBase64(&cursor, text + 4), 64);  // the end
    EXPECT_EQ(cursor, text + 4);
}

TEST(UBase64, StringFormsCutAt255) {
    std::string raw;
    // Since 7 is odd, the first 256 bytes are all different, and a shifted or repeated piece would
    // show.
    for (int i = 0; i < 300; ++i) raw += char(i * 7);
    // 189 bytes give 252 characters and still fit. 190 bytes give 256, the first length to be cut,
    // and here the cut takes off the last character of a group.
    for (size_t n : {189u, 190u, 191u, 192u, 300u}) {
        std::string part = raw.substr(0, n);
        EXPECT_EQ(EncodeP(part), Encode(part).substr(0, 255)) << n;
    }
    EXPECT_EQ(EncodeP(raw.substr(0, 189)).size(), 252u);
    EXPECT_EQ(DecodeP(Encode(raw)), raw.substr(0, 255));
}

TEST(UBase64, PreconditionsAreAssertions) {
    char buf[8];
    // Four bytes need 8 characters, so 7 is one too few.
    EXPECT_ASSERTION(UBase64::EncodeBase64("abcd", 4, buf, 7), "buflen >= LengthAsBase64( len)");
    EXPECT_NE(tqtest::RecordedBugReports().back().find("#source/server/UBase64#"), std::string::npos);
    // The estimate of 9 is what counts, although the text decodes to only 6 bytes.
    EXPECT_ASSERTION(UBase64::DecodeBase64("YWJjYWJj", 8, buf, 8), "buflen >= ApproxLengthAsRawData( len)");
    unsigned char s[256];
    EXPECT_ASSERTION(UBase64::DecodeBase64("YQ==", -1, s), "len >= 0");
    // Null is refused even with a length of zero.
    EXPECT_ASSERTION(UBase64::DecodeBase64(nullptr, 0, s), "data");
    EXPECT_ASSERTION(UBase64::Base64Char(64), "x < 64");
}

bool HavePythonBase64() { return std::system("python3 -c 'import base64' >/dev/null 2>&1") == 0; }

TEST(UBase64, AgreesWithPython) {
    if (!HavePythonBase64()) GTEST_SKIP() << "python3 is not installed";
    tqtest::TempDir dir;
    std::mt19937 rng(4648);
    std::vector<std::string> inputs;
    std::ofstream hex(dir.File("in.hex"));
    for (int n = 0; n < 200; ++n) {
        // The first hundred inputs have the lengths 0 to 99, which covers the empty input and
        // every remainder of a division by three; the others have random lengths.
        std::string bytes(size_t(n < 100 ? n : std::uniform_int_distribution<int>(100, 2000)(rng)), '\0');
        for (char& c : bytes) c = char(rng());
        // The cast comes before the shift because a negative char would give a negative index.
        for (char c : bytes) hex << "0123456789abcdef"[UInt8(c) >> 4] << "0123456789abcdef"[c & 15];
        // An empty input still writes its line, so the lines Python prints stay in step with
        // inputs.
        hex << "\n";
        inputs.push_back(bytes);
    }
    // Closing writes out what is still buffered before Python opens the file.
    hex.close();
    std::istringstream oracle(tqtest::RunOracle(
        "python3 -c 'import base64,sys\n"
        "for line in open(sys.argv[1]): print(base64.b64encode(bytes.fromhex(line.strip())).decode())' " +
        dir.File("in.hex")));
    for (const std::string& bytes : inputs) {
        std::string expected;
        std::getline(oracle, expected);
        ASSERT_EQ(Encode(bytes), expected);
        // Line breaks and blanks in the text change nothing.
        std::string wrapped;
        // Puts a line break before every 76th character, the first one at index 75.
        for (size_t i = 0; i < expected.size(); ++i) wrapped += (i % 76 == 75 ? "\r\n" : "") + expected.substr(i, 1);
        EXPECT_EQ(Decode(wrapped), bytes);
    }
}

}  // namespace
