// The line stream over a scripted network stream: line cutting with and
// without the CR flag, long lines, chunks, BER elements, form lines, raw
// reads and telnet refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CLineStream.h"
#include "TestSupport.h"
#include "support/FakeNetStream.h"

namespace {

// A line stream over a fake stream, disposed at the end of the test.
struct LineStreamFixture {
    FakeNetStream* fake = new FakeNetStream;
    CLineStream* stream = new CLineStream;
    // The line stream reads from and writes to the fake, so tests queue input with Add and find
    // the output in itsWritten.
    LineStreamFixture() { stream->Init(fake); }
    ~LineStreamFixture() { stream->Dispose(); }

    // Every line that can be had now, after each piece is queued.
    std::vector<std::string> Lines(const std::vector<std::string>& pieces, bool html = false) {
        // Drains the stream after each piece, so that the pieces count as separate arrivals. The
        // local buffer has room for the default line length only; a test that raises the limit
        // needs its own.
        std::vector<std::string> lines;
        for (const std::string& piece : pieces) {
            fake->Add(piece);
            char line[CLineStream::kDefaultMaxLineLength + 4];
            SInt16 result;
            while ((result = html ? stream->GetlineHTML(line) : stream->Getline(line)) == 0) lines.push_back(line);
            // The loop stops at any result other than 0, and this makes sure it was a lack of
            // input and not an error.
            EXPECT_EQ(result, CLineStream::kNoUnitYet);
        }
        return lines;
    }
};

// Runs through 26 letters again and again, so a line cut in the wrong place differs from the
// expected one. Start at 'a' or 'A' to stay within the letters.
std::string Letters(char from, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char(from + i % 26);
    return s;
}

TEST(CLineStream, CutsLinesAtTheirEnds) {
    const std::string x300 = Letters('a', 300);
    // The longest line that fits. Once 255 bytes are there without a line end they are dropped and
    // the line goes on with what follows: 300 bytes leave the last 45, and exactly 255 leave an
    // empty line. A CR as byte 255 is held back until the next byte shows whether it belongs to
    // the line end.
    const std::string x254 = Letters('A', 254);
    struct Case {
        const char* name;
        // With the flag a CR ends the line at once. An LF that comes later then counts as another,
        // empty line, while one already buffered behind the CR is taken with it.
        bool acceptCR;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        // Bytes still buffered when no further line can be had: the unfinished "d" of the split
        // line, or all four of "abc" and a CR that is waiting.
        SInt32 leftOver;
    } cases[] = {
        {"CR LF", false, {"abc\r\n"}, {"abc"}, 0},
        {"LF", false, {"abc\n"}, {"abc"}, 0},
        {"CR waits", false, {"abc\r"}, {}, 4},
        {"CR accepted", true, {"abc\r"}, {"abc"}, 0},
        {"empty lines", false, {"\r\n\r\n"}, {"", ""}, 0},
        {"bare CR is text", false, {"a\rb\n"}, {"a\rb"}, 0},
        {"CR then LF later", true, {"abc\r", "\ndef\r\n"}, {"abc", "", "def"}, 0},
        {"CR LF together", true, {"abc\r\ndef\r"}, {"abc", "def"}, 0},
        {"split line", false, {"ab", "c\r", "\nd"}, {"abc"}, 1},
        {"300 bytes", false, {x300 + "\r\n"}, {x300.substr(255)}, 0},
        {"300 bytes in pieces", false, {x300.substr(0, 100), x300.substr(100), "\r\n"}, {x300.substr(255)}, 0},
        {"255 bytes", false, {x300.substr(0, 255) + "\n"}, {""}, 0},
        {"254 bytes, CR LF split", false, {x254 + "\r", "\n"}, {x254}, 0},
        {"254 bytes, bare CR", false, {x254 + "\r", "z\n"}, {"z"}, 0},
    };
    for (const Case& c : cases) {
        LineStreamFixture f;
        f.stream->SetAcceptCRDelimiter(c.acceptCR);
        EXPECT_EQ(f.Lines(c.pieces), c.lines) << c.name;
        EXPECT_EQ(f.stream->GetBufferedCount(), c.leftOver) << c.name;
        EXPECT_EQ(f.fake->itsZeroLengthReads, 0) << c.name;
    }
}

TEST(CLineStream, LongerPiecesKeepWholeLines) {
    LineStreamFixture f;
    // The header line has 5008 characters, far above the default limit, so the limit is raised
    // before the first read.
    f.stream->SetMaxLineLength(8192);
    const std::string header = "Cookie: " + Letters('a', 5000);
    char line[8192 + 1];
    f.fake->Add(header.substr(0, 3000));
    f.fake->Add(header.substr(3000) + "\r\nHost: x\r\n");
    ASSERT_EQ(f.stream->Getline(line), 0);
    EXPECT_EQ(std::string(line), header);
    ASSERT_EQ(f.stream->Getline(line), 0);
    EXPECT_EQ(std::string(line), "Host: x");
    // The buffer has to hold more than the longest line, as the line end must fit in as well.
    EXPECT_GE(f.stream->GetLineBufferLen(), 8192 + 3);
}

TEST(CLineStream, StreamErrorsPassOnAndDropTheLineTheyCut) {
    // A line waits for its end while the stream is well; an error before
    // the end passes on and the partial line is gone, for text and form
    // lines alike. Complete lines buffered before the error still come.
    for (Boolean form : {FALSE, TRUE}) {
        LineStreamFixture f;
        char line[300];
        // Both readers go through the same steps, so the expectations below are written once.
        auto get = [&] { return form ? f.stream->GetlineHTML(line) : f.stream->Getline(line); };
        f.fake->Add("whole\npartial");
        ASSERT_EQ(get(), 0);
        EXPECT_EQ(std::string(line), "whole");
        EXPECT_EQ(get(), CLineStream::kNoUnitYet);
        // The fake reports this error on one read only; the bytes queued afterwards arrive
        // normally.
        f.fake->itsReadError = -3;
        EXPECT_EQ(get(), -3);
        // Had "partial" been kept, the next line would come out as "partialnext".
        EXPECT_EQ(f.stream->GetBufferedCount(), 0);
        f.fake->Add("next\n");
        ASSERT_EQ(get(), 0);
        EXPECT_EQ(std::string(line), "next");
    }
}

TEST(CLineStream, DecodesFormLines) {
    struct Case {
        // An escaped CR or LF ends a line just as a raw one does, and a CR needs no flag here. A
        // plus sign stays as it is, and so does an escape without hex digits.
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a%41b%2fc%zz\r"}, {"aAb/c%zz"}},
        {{"x+y%0Az%0d"}, {"x+y", "z"}},
        {{"a%2", "5%0", "A"}, {"a%"}},   // an escape split across reads
        {{"%250A\n"}, {"%0A"}},          // a stepped-over escape hides no line end
        {{"tail%4"}, {}},
        {{"q%0D%0A"}, {"q", ""}},
    };
    // In the split case "%2" and "5" join to a percent sign, then "%0" and "A" to the line end,
    // which leaves "a%". For "%250A" the decoded percent sign is not read again as the start of an
    // escape.
    for (const Case& c : cases) {
        LineStreamFixture f;
        EXPECT_EQ(f.Lines(c.pieces, true), c.lines) << c.pieces[0];
    }
}

TEST(CLineStream, ChunksWaitUntilComplete) {
    LineStreamFixture f;
    char chunk[10];
    f.fake->Add("123456");
    // Six of ten bytes are not enough: nothing is handed out and all six stay buffered for the
    // next try.
    EXPECT_EQ(f.stream->Getchunk(chunk, 10), CLineStream::kNoUnitYet);
    EXPECT_EQ(f.stream->GetBufferedCount(), 6);
    f.fake->Add("7890rest");
    ASSERT_EQ(f.stream->Getchunk(chunk, 10), 0);
    EXPECT_EQ(std::string(chunk, 10), "1234567890");
    EXPECT_EQ(f.stream->GetBufferedCount(), 4);
    // A chunk larger than the buffer could not become complete, so the request itself is an error.
    // It is caught before the small array is touched.
    EXPECT_ASSERTION(f.stream->Getchunk(chunk, 5000), "len <= itsLineBufferLen");
}

TEST(CLineStream, BERElements) {
    tqtest::CapturingDebug debug;
    {
        // Cut to the room with a debug line, consumed whole.
        LineStreamFixture f;
        unsigned char out[16];
        // On the way in the room in the caller's buffer, on the way out the number of bytes
        // stored.
        SInt32 count = 2;
        f.fake->Add(std::string("\x30\x02\x01\x05\x04", 5));
        ASSERT_EQ(f.stream->GetchunkBER(out, &count), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(out[0], 0x30);
        EXPECT_EQ(out[1], 0x02);
        // The element is 4 bytes long, two of header and two of contents. All four are consumed
        // although two were stored, so the next element's tag is what remains.
        EXPECT_EQ(f.stream->GetBufferedCount(), 1);
        EXPECT_NE(debug.itsText.find("CLineStream::GetchunkBER -- buffer too small to read l4 bytes BER data"),
                  std::string::npos);
    }
    {
        // Tag, length and contents arriving in pieces; a long length form.
        LineStreamFixture f;
        unsigned char out[400];
        SInt32 count = sizeof out;
        // 0x82 says that two length bytes follow, and 0x012C is 300. With the four header bytes
        // the element has 304.
        std::string element = std::string("\x04\x82\x01\x2c", 4) + Letters('a', 300);
        f.fake->Add(element.substr(0, 1));
        EXPECT_EQ(f.stream->GetchunkBER(out, &count), CLineStream::kNoUnitYet);
        // Now the tag, the length form and one of the two length bytes are there, so the size is
        // still unknown.
        f.fake->Add(element.substr(1, 2));
        EXPECT_EQ(f.stream->GetchunkBER(out, &count), CLineStream::kNoUnitYet);
        f.fake->Add(element.substr(3));
        ASSERT_EQ(f.stream->GetchunkBER(out, &count), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(count)), element);
    }
    {
        // An element larger than the buffer still completes.
        LineStreamFixture f;
        std::vector<unsigned char> out(4096);
        SInt32 count = 4096;
        // 0x1388 is 5000, so the element has 5004 bytes. The caller gets the first 4096, the
        // remainder is read and dropped, and the final 0x05 belongs to the next element.
        f.fake->Add(std::string("\x04\x82\x13\x88", 4) + std::string(5000, 'z') + "\x05");
        ASSERT_EQ(f.stream->GetchunkBER(out.data(), &count), 0);
        EXPECT_EQ(count, 4096);
        EXPECT_EQ(f.stream->Poll(), 0);
        EXPECT_EQ(f.stream->GetBufferedCount(), 1);
    }
}

TEST(CLineStream, UnreadableBERLengthIsNeverConsumedNorReadAsClosed) {
    tqtest::CapturingDebug debug;
    LineStreamFixture f;
    unsigned char out[64];
    // Three length bytes, 0x010000, announce 65536 bytes of contents. The reader does not accept
    // this length and reports it as no unit yet.
    f.fake->Add(std::string("\x30\x83\x01\x00\x00", 5));
    for (int i = 0; i < 3; i++) {
        // Set anew in each round, because the call may change it.
        SInt32 count = sizeof out;
        EXPECT_EQ(f.stream->GetchunkBER(out, &count), CLineStream::kNoUnitYet);
    }
    EXPECT_EQ(f.stream->GetBufferedCount(), 5);
    const std::string logged = "CLineStream::GetchunkBER -- exception thrown!";
    size_t first = debug.itsText.find(logged);
    ASSERT_NE(first, std::string::npos);
    // Three attempts have been made by now, so a second line in the log would mean that each poll
    // adds one.
    EXPECT_EQ(debug.itsText.find(logged, first + 1), std::string::npos) << "logged once";
    // The peer keeps sending and the connection keeps polling: the buffer
    // fills, and a full buffer is never asked for zero bytes.
    f.fake->Add(std::string(10000, 'q'));
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(f.stream->Poll(), 0);
        SInt32 count = sizeof out;
        EXPECT_EQ(f.stream->GetchunkBER(out, &count), CLineStream::kNoUnitYet);
    }
    // The 10000 bytes are more than fit, so polling stops at a full buffer and the rest waits in
    // the fake.
    EXPECT_EQ(f.stream->GetBufferedCount(), f.stream->GetLineBufferLen());
    EXPECT_EQ(f.fake->itsZeroLengthReads, 0);
}

TEST(CLineStream, ReadGivesBufferedBytesFirstAndLosesNone) {
    LineStreamFixture f;
    char line[300];
    char out[8];
    f.fake->Add("line\nraw bytes");
    // This read buffers everything that was queued, so the raw bytes behind the line are already
    // in the line stream when Read is called.
    ASSERT_EQ(f.stream->Getline(line), 0);
    SInt32 count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    EXPECT_EQ(std::string(out, size_t(count)), "raw byte");
    // A stream error right after: the buffered byte is still delivered.
    f.fake->itsReadError = -3;
    // The previous call left the number of bytes read here, so the room has to be stated again.
    count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    EXPECT_EQ(std::string(out, size_t(count)), "s");
    count = sizeof out;
    // The error comes out only after the buffer is empty, and the next read goes on with the
    // stream.
    EXPECT_EQ(f.stream->Read(out, &count), -3);
    f.fake->Add("direct");
    count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    EXPECT_EQ(std::string(out, size_t(count)), "direct");
}

TEST(CLineStream, HeldReadsTakeOnlyWhatIsBufferedUntilReleased) {
    // Each reader with a unit and a half buffered and the rest waiting in
    // the stream: held, the whole unit comes and the half waits, without
    // the stream being read; released, the rest is read and completes it.
    struct Case {
        const char* name;
        std::function<SInt16(CLineStream*, std::string*)> get;
        // These strings are measured with strlen below, so none of them may contain a zero byte.
        const char* buffered;
        const char* first;
        const char* rest;
    } cases[] = {
        {"line", [](CLineStream* s, std::string* out) {
             char line[300];
             SInt16 r = s->Getline(line);
             *out = line;
             return r;
         }, "one\ntw", "one", "o\n"},
        {"form line", [](CLineStream* s, std::string* out) {
             char line[300];
             SInt16 r = s->GetlineHTML(line);
             *out = line;
             return r;
         }, "one%0Atw", "one", "o%0A"},
        {"chunk", [](CLineStream* s, std::string* out) {
             char chunk[3];
             SInt16 r = s->Getchunk(chunk, 3);
             // A chunk has no terminator, so its length is given; without a unit the array holds
             // nothing to copy.
             out->assign(chunk, r == 0 ? 3 : 0);
             return r;
         }, "onetw", "one", "o"},
        {"BER", [](CLineStream* s, std::string* out) {
             char element[16];
             SInt32 count = sizeof element;
             SInt16 r = s->GetchunkBER(element, &count);
             out->assign(element, r == 0 ? size_t(count) : 0);
             return r;
         }, "\x04\x01o\x04\x01", "\x04\x01o", "t"},
    };
    for (const Case& c : cases) {
        LineStreamFixture f;
        f.fake->Add(c.buffered);
        // The poll must come before the rest is queued, otherwise both parts would be buffered and
        // holding would make no difference.
        ASSERT_EQ(f.stream->Poll(), 0);
        f.fake->Add(c.rest);
        f.stream->HoldReads(TRUE);
        std::string unit;
        ASSERT_EQ(c.get(f.stream, &unit), 0) << c.name;
        EXPECT_EQ(unit, c.first) << c.name;
        EXPECT_EQ(c.get(f.stream, &unit), CLineStream::kNoUnitYet) << c.name;
        // The count of bytes the fake has given out has not moved, which proves that neither call
        // read from it.
        EXPECT_EQ(f.fake->itsDelivered, strlen(c.buffered)) << c.name;
        f.stream->HoldReads(FALSE);
        ASSERT_EQ(c.get(f.stream, &unit), 0) << c.name;
        EXPECT_EQ(f.fake->itsDelivered, strlen(c.buffered) + strlen(c.rest)) << c.name;
    }
    // Raw reads: buffered bytes come, the stream waits; Poll reads even
    // while held.
    LineStreamFixture f;
    f.fake->Add("abc");
    ASSERT_EQ(f.stream->Poll(), 0);
    f.fake->Add("def");
    f.stream->HoldReads(TRUE);
    char out[16];
    SInt32 count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    EXPECT_EQ(std::string(out, size_t(count)), "abc");
    count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    // A held read with an empty buffer succeeds with zero bytes; it reports neither an error nor a
    // missing unit.
    EXPECT_EQ(count, 0);
    ASSERT_EQ(f.stream->Poll(), 0);
    count = sizeof out;
    ASSERT_EQ(f.stream->Read(out, &count), 0);
    EXPECT_EQ(std::string(out, size_t(count)), "def");
}

TEST(CLineStream, RefusesTelnetOptions) {
    // A request to enable an option, FD, is answered with FC, and an offer, FB, with FE, each for
    // the same option number. Both are cut out of the data. FE and FC ask for nothing new, so they
    // get no answer and stay in the text.
    struct Case {
        std::string received;
        std::string delivered;
        std::string answered;
    } cases[] = {
        {"\xff\xfd\x01\xff\xfb\x03", "", "\xff\xfc\x01\xff\xfe\x03"},
        {"a\xff\xfd\x18z", "az", "\xff\xfc\x18"},
        {"\xff\xfe\x01", "\xff\xfe\x01", ""},
        {"\xff\xfc\x01", "\xff\xfc\x01", ""},
        {"\xff\xff\xfd\x01", "\xff\xff\xfd\x01", ""},   // a data byte 255, then text
        {"\xff\xfa\x18\x01\xff\xf0", "\xff\xfa\x18\x01\xff\xf0", ""},
        {"x\xff\xfd", "x\xff\xfd", ""},                  // split negotiations stay
    };
    for (const Case& c : cases) {
        LineStreamFixture f;
        // Set before any bytes arrive, so the filter sees them on their way in.
        f.stream->SetRejectTelnetOptions(TRUE);
        f.fake->Add(c.received);
        char out[32];
        SInt32 count = sizeof out;
        ASSERT_EQ(f.stream->Read(out, &count), 0);
        EXPECT_EQ(std::string(out, size_t(count)), c.delivered);
        EXPECT_EQ(f.fake->itsWritten, c.answered);
    }
    // Through the buffer too: the line arrives without the negotiation.
    LineStreamFixture f;
    f.stream->SetRejectTelnetOptions(TRUE);
    EXPECT_EQ(f.Lines({"\xff\xfd\x01user\r\n"}), std::vector<std::string>{"user"});
    EXPECT_EQ(f.fake->itsWritten, "\xff\xfc\x01");
    // Switched on after the first bytes were buffered: they are filtered
    // too.
    LineStreamFixture late;
    late.fake->Add("\xff\xfb\x18na");
    char line[300];
    // The three negotiation bytes are now buffered in front of "na" and no answer has been sent.
    EXPECT_EQ(late.stream->Getline(line), CLineStream::kNoUnitYet);
    late.stream->SetRejectTelnetOptions(TRUE);
    // Switching the option on filters the buffer at once and sends the answer without waiting for
    // another read.
    EXPECT_EQ(late.fake->itsWritten, "\xff\xfe\x18");
    EXPECT_EQ(late.Lines({"me\n"}), std::vector<std::string>{"name"});
}

TEST(CLineStream, PutlineAndReleaseDropInput) {
    LineStreamFixture f;
    EXPECT_EQ(f.stream->Putline("HELO x"), 0);
    // Putline adds the CR LF itself, so callers pass the bare text.
    EXPECT_EQ(f.fake->itsWritten, "HELO x\r\n");
    f.fake->Add("pending");
    char line[300];
    EXPECT_EQ(f.stream->Getline(line), CLineStream::kNoUnitYet);
    // Release throws away the seven unread bytes and is passed on to the stream below.
    EXPECT_EQ(f.stream->Release(), 0);
    EXPECT_EQ(f.stream->GetBufferedCount(), 0);
    EXPECT_TRUE(f.fake->itsReleased);
}

}  // namespace
