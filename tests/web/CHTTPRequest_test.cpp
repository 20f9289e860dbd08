// The request reader's rule for control bytes: a request target or "Host:"
// value holding a byte below 0x21 or DEL makes a bad request, and nothing
// of it is kept; the other faults of a request line keep their rank.
#include <gtest/gtest.h>

#include <string>

#include "CHTTPRequest.h"
#include "TestSupport.h"

namespace {

using tqtest::P;

const char* KindName(CHTTPRequest::Kind kind) {
    static const char* const kNames[] = {"none", "GET", "POST", "HEAD", "bad version", "unknown method", "bad request"};
    return kind >= 0 && kind <= CHTTPRequest::kBadRequest ? kNames[kind] : "?";
}

}  // namespace

TEST(CHTTPRequest, AControlByteInTheTargetMakesABadRequest) {
    struct Case {
        std::string line;
        CHTTPRequest::Kind kind;
        const char* argument;
    } cases[] = {
        {"GET /foo\rSet-Cookie:x=1 HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        {"GET /a\x01" "b HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        {"POST /a\x7F" "b HTTP/1.1", CHTTPRequest::kBadRequest, ""},
        {"HEAD /a\tb HTTP/1.1", CHTTPRequest::kBadRequest, ""},
        {std::string("GET /a\0b HTTP/1.1", 17), CHTTPRequest::kBadRequest, ""},
        // A blank inside the target: the line had more than two.
        {"GET /a b HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        {"GET  /a HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        // The host part of an absolute target counts too, though it is
        // dropped.
        {"GET http://h\x1b/x HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        {"GET /x?q=\x0b HTTP/1.0", CHTTPRequest::kBadRequest, ""},
        // Bytes above DEL are no control bytes (map names in Mac Roman).
        {"GET /caf\x8E/x?y=\xFF HTTP/1.0", CHTTPRequest::kGet, "/caf\x8E/x"},
        {"GET /~guest/index.html HTTP/1.1", CHTTPRequest::kGet, "/~guest/index.html"},
        {"GET /!\"#$%&'()*+,-.:;<=>@[\\]^_`{|}~ HTTP/1.1", CHTTPRequest::kGet, "/!\"#$%&'()*+,-.:;<=>@[\\]^_`{|}~"},
        // A version fault and an unknown method outrank it.
        {"GET /a\rb HTTP/2.0", CHTTPRequest::kBadVersion, "/a\rb"},
        {"FOO /a\rb HTTP/1.0", CHTTPRequest::kUnknownMethod, ""},
    };
    for (const Case& c : cases) {
        CHTTPRequest request;
        request.ReadRequestLine(c.line);
        EXPECT_STREQ(KindName(request.itsKind), KindName(c.kind)) << c.line;
        EXPECT_EQ(P(request.itsArgument), c.argument) << c.line;
        if (c.kind == CHTTPRequest::kBadRequest) {
            EXPECT_EQ(request.itsParams[0], 0) << c.line;
        }
    }
}

TEST(CHTTPRequest, AControlByteInTheHostMakesABadRequest) {
    struct Case {
        std::string requestLine, header;
        CHTTPRequest::Kind kind;
        const char* host;
    } cases[] = {
        {"GET / HTTP/1.0", "Host: example.org", CHTTPRequest::kGet, "example.org"},
        {"GET / HTTP/1.0", "host:  \texample.org:8080 \t", CHTTPRequest::kGet, "example.org:8080"},
        {"GET / HTTP/1.0", "Host:", CHTTPRequest::kGet, ""},
        // No control byte, but no host name either: a plain GET whose
        // host is not kept.
        {"GET / HTTP/1.0", "Host: h\xE9te", CHTTPRequest::kGet, ""},
        {"GET / HTTP/1.0", "Host: ex\x01" "ample", CHTTPRequest::kBadRequest, ""},
        {"POST / HTTP/1.0", "Host: ex\x7F" "ample", CHTTPRequest::kBadRequest, ""},
        {"HEAD / HTTP/1.0", "Host: h\rSet-Cookie: x=1", CHTTPRequest::kBadRequest, ""},
        {"GET / HTTP/1.0", "Host: a b", CHTTPRequest::kBadRequest, ""},
        // The reply of another fault copies no host either.
        {"GET / HTTP/3.0", "Host: a\x01", CHTTPRequest::kBadVersion, ""},
        {"BREW / HTTP/1.0", "Host: a\x01", CHTTPRequest::kUnknownMethod, ""},
    };
    for (const Case& c : cases) {
        CHTTPRequest request;
        request.ReadRequestLine(c.requestLine);
        request.ReadHeaderLine(c.header);
        EXPECT_STREQ(KindName(request.itsKind), KindName(c.kind)) << c.header;
        EXPECT_EQ(request.itsHostName, c.host) << c.header;
    }
    // A good host after a bad one leaves the request bad.
    CHTTPRequest request;
    request.ReadRequestLine("GET / HTTP/1.1");
    request.ReadHeaderLine("Host: a\x01");
    request.ReadHeaderLine("Host: a");
    EXPECT_EQ(request.itsKind, CHTTPRequest::kBadRequest);
}

// A "Host:" value is kept only when it names a host: a name, an IPv4 or a
// bracketed IPv6 address, each with an optional port of 1 to 65535. Any
// other is dropped (the request stays good), so a redirect never sends a
// client to a path, query or user part of the client's choosing.
TEST(CHTTPRequest, OnlyAHostNameOrAddressWithAPortIsKeptAsTheHost) {
    const std::string label63(63, 'a'), name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    struct Case {
        std::string host;
        bool kept;
    } cases[] = {
        {"example.org", true},
        {"Example-1.org.", true},
        {"localhost:8480", true},
        {"127.0.0.1", true},
        {"10.1.2.3:65535", true},
        {"[::1]", true},
        {"[2001:db8::7]:443", true},
        {"h", true},
        {label63 + ".org", true},
        {name253, true},
        {name253 + ":65535", true},  // kept whole, past 255 bytes
        {name253 + "b", false},
        {label63 + "a.org", false},
        {"evil.example/x?", false},
        {"evil.example/", false},
        {"user@evil.example", false},
        {"evil.example?q", false},
        {"evil.example#f", false},
        {"a..b", false},
        {".a", false},
        {"-a.org", false},
        {"a-.org", false},
        {"a_b.org", false},
        {"h:", false},
        {"h:0", false},
        {"h:65536", false},
        {"h:123456", false},
        {"h:8x", false},
        {"h:-1", false},
        {"h:1:2", false},
        {":80", false},
        {"[::1", false},
        {"[::g]", false},
        {"[::1]x", false},
        {"::1", false},
        {"h\xE9te", false},
        {"%65vil.example", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bool(CHTTPRequest::IsHostAndPort(c.host)), c.kept) << c.host;
        CHTTPRequest request;
        request.ReadRequestLine("GET / HTTP/1.1");
        request.ReadHeaderLine("Host: " + c.host);
        EXPECT_EQ(request.itsKind, CHTTPRequest::kGet) << c.host;
        EXPECT_EQ(request.itsHostName, c.kept ? c.host : "") << c.host;
    }
}
