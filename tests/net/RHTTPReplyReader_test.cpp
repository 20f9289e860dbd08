// The reply reader fed whole and byte by byte: the body it hands on, how
// it ends, and the replies it refuses.
#include <gtest/gtest.h>

#include <string>

#include "RHTTPReplyReader.h"

namespace {

// Gathers the body across calls: it appends because one body can arrive in several pieces, for
// example over separate Feed calls when the reply is fed byte by byte.
struct Collect : RHTTPReplyReader::BodySink {
    void Body(const unsigned char* data, SInt32 length) override {
        body.append(reinterpret_cast<const char*>(data), size_t(length));
    }
    std::string body;
};

// Taken after the last piece and after any End, so for a refused reply it still holds the status
// read and the body handed on before the failure.
struct Outcome {
    RHTTPReplyReader::Result result;
    SInt32 status;
    std::string body;
};

// Feeds the reply in pieces of `piece` bytes (all at once for 0), then
// ends the connection when `close`.
Outcome Read(const std::string& reply, size_t piece, bool close) {
    RHTTPReplyReader reader;
    Collect sink;
    // For 0 the step is one more than the reply's size, so the loop runs once and the step stays
    // above zero even for an empty reply, where the loop doesn't run at all.
    const size_t step = piece ? piece : reply.size() + 1;
    for (size_t at = 0; at < reply.size(); at += step) {
        const std::string part = reply.substr(at, step);
        // The result is not looked at here, so feeding goes on after the reply is complete or
        // refused. Bytes such as "IGNORED" then arrive in later calls, and must change neither
        // result nor body.
        reader.Feed(reinterpret_cast<const unsigned char*>(part.data()), SInt32(part.size()), &sink);
    }
    // Without this call a case has to reach its result from the bytes alone, which is how the
    // self-delimiting replies differ from the one that runs to the end of the connection.
    if (close) reader.End();
    return {reader.GetResult(), reader.GetStatusCode(), sink.body};
}

TEST(RHTTPReplyReader, DecodesEveryBodyFormInAnyPieces) {
    // With "X-Big: " before it the line is 8007 bytes, just under 8192; doubled, it is 16007 and
    // must be refused.
    const std::string longLine(8000, 'x');
    struct Case {
        const char* what;
        // Chunk sizes are hex: in the first case 5 covers "hello" and 19 means 25 bytes, the rest
        // of the text. The eighteen Fs need 72 bits, more than a 64-bit integer holds.
        std::string reply;
        bool close;
        RHTTPReplyReader::Result result;
        // Expected for errors too: 200 if the status line was read before the failure, 0 if there
        // was none to read.
        SInt32 status;
        std::string body;
    } cases[] = {
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n19\r\n, the string is here.....\r\n"
         "0\r\nX-Trailer: 1\r\n\r\nIGNORED",
         false, RHTTPReplyReader::kComplete, 200, "hello, the string is here....."},
        {"content length, bare line ends",
         "HTTP/1.0 404 Not Found\nContent-Length: 4\nServer: x\n\nbodyEXTRA", false, RHTTPReplyReader::kComplete,
         404, "body"},
        {"to the end of the connection", "HTTP/1.1 200 OK\r\n\r\nall of it", true, RHTTPReplyReader::kComplete, 200,
         "all of it"},
        {"interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, RHTTPReplyReader::kComplete, 201, "ok"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false,
         RHTTPReplyReader::kComplete, 204, ""},
        {"an 8 KB header line is taken", "HTTP/1.1 200 OK\r\nX-Big: " + longLine + "\r\nContent-Length: 1\r\n\r\n!",
         false, RHTTPReplyReader::kComplete, 200, "!"},
        {"header line over 8 KB", "HTTP/1.1 200 OK\r\nX-Big: " + longLine + longLine + "\r\n\r\n", false,
         RHTTPReplyReader::kError, 200, ""},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         RHTTPReplyReader::kError, 200, ""},
        {"chunk size beyond reason", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n",
         false, RHTTPReplyReader::kError, 200, ""},
        {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", false,
         RHTTPReplyReader::kError, 200, "ab"},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab", false,
         RHTTPReplyReader::kError, 200, ""},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, RHTTPReplyReader::kError, 200,
         "abc"},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true,
         RHTTPReplyReader::kError, 200, "abc"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", false, RHTTPReplyReader::kError, 0, ""},
        {"ended in the header", "HTTP/1.1 200 OK\r\nServer", true, RHTTPReplyReader::kError, 200, ""},
    };
    for (const Case& c : cases) {
        // One byte at a time splits each line end and chunk size between calls; pieces of seven
        // cut at places unrelated to the reply's structure.
        for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Outcome out = Read(c.reply, piece, c.close);
            EXPECT_EQ(out.result, c.result);
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.body, c.body);
        }
    }
}

TEST(RHTTPReplyReader, AnErrorIsFinal) {
    RHTTPReplyReader reader;
    // The minus sign is not a hex digit, so the size must be refused rather than read as a
    // negative number.
    const std::string bad = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n";
    Collect sink;
    EXPECT_EQ(reader.Feed(reinterpret_cast<const unsigned char*>(bad.data()), SInt32(bad.size()), &sink),
              RHTTPReplyReader::kError);
    // A well-formed run of chunks: a reader that took up parsing again at a chunk size would hand
    // on "hello", which the empty body below rules out.
    const std::string more = "5\r\nhello\r\n0\r\n\r\n";
    EXPECT_EQ(reader.Feed(reinterpret_cast<const unsigned char*>(more.data()), SInt32(more.size()), &sink),
              RHTTPReplyReader::kError);
    EXPECT_EQ(reader.End(), RHTTPReplyReader::kError);
    EXPECT_EQ(sink.body, "");
    EXPECT_FALSE(reader.GetErrorText().empty());
}

}  // namespace
