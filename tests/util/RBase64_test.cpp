/*
 * Encodes and decodes Base64 in pieces and checks that where the input is cut makes no difference.
 * A Sink collects the output, while one RBase64 object per run carries an incomplete group from
 * piece to piece until the finish call ends it. The expected text comes from fixed strings, from
 * round trips and, when it is installed, from Python. An ending with nothing held is special: the
 * encoder still writes "====", and the decoder accepts it.
 */
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "RBase64.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

// A write stream collecting what the filter writes.
class Sink {
public:
    Sink() : itsStream(CHandleStream::OpenOutputStream(nullptr, 64)) {}
    ~Sink() { CObject::ForgetCObject(&itsStream); }
    CStream* Stream() const { return itsStream; }
    std::string Text() const {
        Handle h = itsStream->GetBufferHandle();
        // The length is taken from the stream because decoded data may contain zero bytes.
        return std::string(*h, size_t(itsStream->Size()));
    }

private:
    CHandleStream* itsStream;
};

std::string EncodePieces(const std::vector<std::string>& pieces) {
    Sink sink;
    RBase64 b64(sink.Stream());
    for (const std::string& p : pieces) b64.Encode(p.data(), SInt32(p.size()));
    b64.EncodeFinish();
    return sink.Text();
}

std::string DecodePieces(const std::vector<std::string>& pieces, SInt32* heldAtEnd = nullptr) {
    Sink sink;
    RBase64 b64(sink.Stream());
    for (const std::string& p : pieces) b64.Decode(p.data(), SInt32(p.size()));
    // Must be read before DecodeFinish, which sets the remainder back to 0.
    if (heldAtEnd) *heldAtEnd = b64.GetRemainder();
    b64.DecodeFinish();
    EXPECT_EQ(b64.GetRemainder(), 0);
    return sink.Text();
}

TEST(RBase64, EncodingFinishesEveryGroup) {
    EXPECT_EQ(EncodePieces({"abc"}), "YWJj====");  // nothing held: "===="
    EXPECT_EQ(EncodePieces({"ab", "c"}), "YWJj====");
    EXPECT_EQ(EncodePieces({"abcd"}), "YWJjZA==");
    // Five bytes across four pieces, one of them empty: "abc" gives "YWJj" and the two held bytes
    // give "ZGU=".
    EXPECT_EQ(EncodePieces({"a", "", "b", "cde"}), "YWJjZGU=");
    EXPECT_EQ(EncodePieces({}), "====");
    EXPECT_EQ(EncodePieces({"foob", "ar"}), "Zm9vYmFy====");
}

TEST(RBase64, AnySplitEncodesAsOnePiece) {
    std::mt19937 rng(2045);
    std::string data(40, '\0');
    for (char& c : data) c = char(rng());
    // The lengths leave 2, 0 and 1 bytes after the last full group of three, so each kind of
    // ending is covered.
    for (size_t len : {38u, 39u, 40u}) {
        std::string whole = EncodePieces({data.substr(0, len)});
        // Both loops include their end points, so empty first, middle and last pieces are tried as
        // well.
        for (size_t i = 0; i <= len; ++i)
            for (size_t j = i; j <= len; ++j)
                ASSERT_EQ(EncodePieces({data.substr(0, i), data.substr(i, j - i), data.substr(j, len - j)}), whole)
                    << len << " split at " << i << ", " << j;
    }
}

TEST(RBase64, DecodingCarriesGroupsAcrossPieces) {
    SInt32 held = -1;
    // Neither piece is a full group of four characters; the first two are held until the others
    // arrive.
    EXPECT_EQ(DecodePieces({"YW", "Jj"}), "abc");
    EXPECT_EQ(DecodePieces({"YWJjZA"}, &held), "abc");  // "ZA" is held and dropped
    EXPECT_EQ(held, 2);
    EXPECT_EQ(DecodePieces({"YWJjZA=="}), "abcd");
    EXPECT_EQ(DecodePieces({"YWJjZA", "=="}), "abcd");
    // Line ends and spaces are skipped and do not count towards a group.
    EXPECT_EQ(DecodePieces({"Y", "W\r\n", "J", " j"}), "abc");
    EXPECT_EQ(DecodePieces({"YQ==YWJj"}), "a");         // "=" ends this piece
    EXPECT_EQ(DecodePieces({"YQ==", "YWJj"}), "aabc");  // the next piece decodes afresh
    EXPECT_EQ(DecodePieces({"YWJj===="}), "abc");       // the encoder's own ending
}

TEST(RBase64, OneBytePiecesDecodeAsAWhole) {
    std::mt19937 rng(1);
    // 301 bytes are 100 groups and one byte over, so the text ends in "==" and each "=" arrives as
    // a piece of its own.
    std::string data(301, '\0');
    for (char& c : data) c = char(rng());
    std::string text = EncodePieces({data});
    std::vector<std::string> pieces;
    for (size_t i = 0; i < text.size(); ++i) {
        pieces.push_back(text.substr(i, 1));
        // Adds a line break after 60 characters, again as a separate piece.
        if (i % 60 == 59) pieces.push_back("\r\n");
    }
    EXPECT_EQ(DecodePieces(pieces), data);
    EXPECT_EQ(DecodePieces({text}), data);
}

TEST(RBase64, HandlesAndPreconditions) {
    Sink sink;
    RBase64 b64(sink.Stream());
    Handle bytes = XNewHandle("abcd", 4);
    b64.Encode(bytes);
    // Three of the four bytes are already written as a group; the fourth waits for EncodeFinish.
    EXPECT_EQ(b64.GetRemainder(), 1);
    b64.EncodeFinish();
    Handle text = XNewHandle("YWJj", 4);
    RBase64 decoder(sink.Stream());
    decoder.Decode(text);
    // Both objects write to the same sink, so the decoded text follows the encoded text. The full
    // group "YWJj" is written without a call to DecodeFinish.
    EXPECT_EQ(sink.Text(), "YWJjZA==abc");
    EXPECT_ASSERTION(b64.Encode(nullptr, 0), "data != NULL");
    EXPECT_ASSERTION(b64.Encode(Handle(nullptr)), "dataH");
    EXPECT_ASSERTION(decoder.Decode(Handle(nullptr)), "dataH");
    EXPECT_ASSERTION(RBase64 none(nullptr), "stream");
    EXPECT_NE(tqtest::RecordedBugReports().back().find("#source/util/RBase64#"), std::string::npos);
    XDisposeHandle(bytes);
    XDisposeHandle(text);
}

bool HavePython() { return std::system("python3 -c 'import base64' >/dev/null 2>&1") == 0; }

TEST(RBase64, AgreesWithPython) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
    // Lengths that are not multiples of three end as standard Base64 does.
    std::string data;
    for (int i = 0; i < 1000; ++i) data += char(i * 31 + 7);
    std::vector<std::string> pieces;
    // 97 is one more than a multiple of three, so the cuts fall at changing places within a group.
    for (size_t i = 0; i < data.size(); i += 97) pieces.push_back(data.substr(i, 97));
    std::string expected = tqtest::RunOracle(
        "python3 -c 'import base64; print(base64.b64encode(bytes((i * 31 + 7) % 256 for i in range(1000))).decode(), end=\"\")'");
    EXPECT_EQ(EncodePieces(pieces), expected);
    // 501 is 125 groups of four and one character, so the cut leaves a single character held.
    EXPECT_EQ(DecodePieces({expected.substr(0, 501), expected.substr(501)}), data);
}

}  // namespace
