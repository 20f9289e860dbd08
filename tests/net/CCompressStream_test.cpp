// The compressing stream against Python's base64 and zlib: whatever text it
// writes must decode and inflate back to exactly the bytes put in.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CCompressStream.h"
#include "CHandleStream.h"
#include "TestSupport.h"

namespace {

// Everything written to a handle stream so far, as text.
std::string Text(CHandleStream* out) {
    // The length comes from the stream's size, not from a terminator or the handle's own size. The
    // handle still belongs to the stream and is not disposed of here.
    Handle h = out->GetBufferHandle();
    return std::string(*h, size_t(out->Size()));
}

// Python's reading of the text: the inflated bytes as hexadecimal.
std::string PythonInflate(const std::string& text) {
    // validate=True makes Python reject any character outside the base64 alphabet, even a line
    // break, and zlib refuses a stream that is cut short or has a wrong checksum. Printing
    // hexadecimal lets binary data, zeros included, come back as one line of text.
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("zip.txt"), text);
    return tqtest::OracleLine("/usr/bin/python3 -c \"import base64, sys, zlib\n"
                              "data = open(sys.argv[1], 'rb').read()\n"
                              "print(zlib.decompress(base64.b64decode(data, validate=True)).hex())\" '" +
                              dir.File("zip.txt") + "'");
}

std::string Sample(size_t n) {
    // Text with repetition and variety, as map XML has.
    std::string s;
    // 7919 and 1000 share no factor, so the ids go through all of 0 to 999 in scattered order
    // before repeating: 0, 919, 838, 757. The loop may overshoot, and the resize then cuts the
    // text to exactly n bytes.
    for (size_t i = 0; s.size() < n; ++i) s += "<vertex id='v" + std::to_string(i * 7919 % 1000) + "'/>";
    s.resize(n);
    return s;
}

// The member order matters: zip is built on out, so out must be initialized first. The destructor
// goes the other way, because disposing of a zip that is still open writes the rest of its text to
// out.
struct Streams {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
    CCompressStream* zip = New<CCompressStream>(&CCompressStream::ICompressStream, static_cast<CStream*>(out));
    ~Streams() {
        CObject::ForgetCObject(&zip);
        CObject::ForgetCObject(&out);
    }
};

TEST(CCompressStream, EmptyStreamIsACompleteZlibStream) {
    Streams s;
    s.zip->Open(WriteStream);
    s.zip->Close();
    std::string text = Text(s.out);
    EXPECT_FALSE(text.empty());
    // Base64 comes in groups of four characters, the last one padded. Even without input there is
    // a zlib header, an empty final block and a checksum to encode.
    EXPECT_EQ(text.size() % 4, 0u) << text;
    EXPECT_EQ(PythonInflate(text), "");
}

TEST(CCompressStream, OneCallAndSingleBytesInflateToTheSameInput) {
    const std::string input = Sample(100000);
    Streams whole, single;
    whole.zip->Open(WriteStream);
    whole.zip->Put(input.data(), SInt32(input.size()));
    whole.zip->Close();
    single.zip->Open(WriteStream);
    // Feeds the same input through PutChar. The two texts are not compared with each other; each
    // only has to inflate to the input.
    for (char c : input) single.zip->PutChar(c);
    single.zip->Close();
    const std::string hex = tqtest::Hex(input);
    EXPECT_EQ(PythonInflate(Text(whole.out)), hex);
    EXPECT_EQ(PythonInflate(Text(single.out)), hex);
    // Compressed, not just encoded.
    EXPECT_LT(Text(whole.out).size(), input.size() / 4);
}

TEST(CCompressStream, PositionIsTheTextWrittenToTheOtherStream) {
    Streams s;
    // Text already in the output counts: the compressing stream reports the other stream's
    // position, so it starts at 5, not 0.
    s.out->Put("<zip>", 5);
    s.zip->Open(WriteStream);
    EXPECT_EQ(s.zip->Position(), 5);
    EXPECT_EQ(s.zip->Size(), 5);
    // Bytes that do not compress, so deflate passes text on before the end.
    std::string input(60000, '\0');
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (char& c : input) c = char(random());
    s.zip->Put(input.data(), SInt32(input.size()));
    // Counts of zero and below must add nothing; the comparison at the end expects the input
    // exactly once.
    s.zip->Put(input.data(), 0);
    s.zip->Put(input.data(), -3);
    EXPECT_GT(s.zip->Position(), 5);
    EXPECT_EQ(s.zip->Position(), s.out->Position());
    s.zip->Close();
    EXPECT_EQ(s.zip->Position(), s.out->Position());
    s.out->Put("</zip>", 6);
    const std::string text = Text(s.out);
    ASSERT_EQ(text.substr(0, 5), "<zip>");
    ASSERT_EQ(text.substr(text.size() - 6), "</zip>");
    // The 11 characters taken off are the 5 of the opening tag and the 6 of the closing one. What
    // lies between must be complete base64 by itself.
    EXPECT_EQ(PythonInflate(text.substr(5, text.size() - 11)), tqtest::Hex(input));
}

TEST(CCompressStream, ReopeningWritesASecondIndependentStream) {
    Streams s;
    s.zip->Open(WriteStream);
    s.zip->Put("first", 5);
    s.zip->Close();
    s.zip->Close();  // closing twice does nothing
    // Taken after both Close calls, so it marks where the first text ends. Each Close ends its own
    // base64 text, which is why the halves are decoded separately.
    const SInt32 split = s.out->Size();
    s.zip->Open(WriteStream);
    s.zip->Put("second", 6);
    s.zip->Close();
    const std::string text = Text(s.out);
    EXPECT_EQ(PythonInflate(text.substr(0, size_t(split))), tqtest::Hex("first"));
    EXPECT_EQ(PythonInflate(text.substr(size_t(split))), tqtest::Hex("second"));
}

TEST(CCompressStream, DisposingAnOpenStreamFinishesTheText) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
    CCompressStream* zip = New<CCompressStream>(&CCompressStream::ICompressStream, static_cast<CStream*>(out));
    zip->Open(WriteStream);
    zip->Put("map", 3);
    // Disposing of the compressing stream finishes the text but leaves the output stream alive, so
    // the test can still read it and must dispose of it.
    CObject::ForgetCObject(&zip);
    EXPECT_EQ(PythonInflate(Text(out)), tqtest::Hex("map"));
    CObject::ForgetCObject(&out);
}

// An output stream that fails like a full disk after a number of bytes.
class CFullStream : public CHandleStream {
public:
    // Starts at zero, so any Put of one byte or more throws until a test grants some room.
    SInt32 itsRoom = 0;
    void Put(const void* data, SInt32 n) override {
        // A write that does not fit is refused whole: nothing is stored and the room stays as it
        // was. One that fits exactly goes through.
        if (n > itsRoom) XThrow(-34);
        itsRoom -= n;
        CHandleStream::Put(data, n);
    }
    // Sent through Put so that single characters use up room too.
    void PutChar(char c) override { Put(&c, 1); }
};

TEST(CCompressStream, OutputErrorsPassThroughAndLeaveTheStreamClosed) {
    CFullStream* out = New<CFullStream>(&CFullStream::IHandleStream, Handle(nullptr), SInt32(256));
    out->Open(WriteStream);
    // Two bytes are less than one base64 group of four, so not even the start of the text fits.
    out->itsRoom = 2;
    CCompressStream* zip = New<CCompressStream>(&CCompressStream::ICompressStream, static_cast<CStream*>(out));
    zip->Open(WriteStream);
    zip->Put("abc", 3);
    // The header and the final block only leave at the end.
    EXPECT_XTHROW(zip->Close(), -34);
    // The failed Close must still leave the stream closed, because Open asserts that it is not
    // open already.
    EXPECT_FALSE(zip->IsOpen());
    // The stream can be used again once the output has room.
    out->itsRoom = 1000;
    zip->Open(WriteStream);
    zip->Put("abc", 3);
    zip->Close();
    CObject::ForgetCObject(&zip);
    CObject::ForgetCObject(&out);
}

TEST(CCompressStream, OnlyWritingIsSupported) {
    Streams s;
    // The refused mode must not leave the stream half open; the Open for writing that follows
    // depends on it.
    EXPECT_ASSERTION(s.zip->Open(ReadStream), "mode == WriteStream");
    EXPECT_FALSE(s.zip->IsOpen());
    s.zip->Open(WriteStream);
    EXPECT_ASSERTION(s.zip->Open(WriteStream), "!IsOpen()");
    char buf[4];
    // The stream is open for writing from here on, so these assertions come from the operations
    // themselves and not from a closed stream.
    EXPECT_ASSERTION(s.zip->Get(buf, 1), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->GetChar(), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->MoveTo(0), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->Truncate(0), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->PutThru("a\r", '\r'), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->GetLine(buf, 4), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(s.zip->GetThruN(buf, '\r', 4), "_IMPOSSIBLE_");
    EXPECT_ASSERTION(New<CCompressStream>(&CCompressStream::ICompressStream, static_cast<CStream*>(nullptr)),
                     "stream");
}

}  // namespace
