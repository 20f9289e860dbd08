// What one HTTP request says, read line by line from a client: the request
// line gives the kind, the path (argument) and the query (params); the
// header lines give the picture preferences, the Basic credentials, the
// host, the body's type and length. A plain value; the web connection owns
// one per request and decides what the request may see.
//
// Everything here comes from the network and is bounded: a request or
// header line of more than 4096 bytes, more than 100 header lines or more
// than 16 KB of header make the reader refuse the request (Overflow), and
// every stored text is cut to its field (path, query and host 255 bytes;
// user name and password 31 bytes, as the credentials always were: a longer
// password cannot log in over the web). Nothing of a request is ever a
// format or a path.
//
// A request whose target or "Host:" value holds a control byte (below
// 0x21, or DEL) is a bad request (kBadRequest, answered 400): both reach
// the reply's header and its pages, where such a byte could start a header
// line of the client's choosing. Blanks and tabs around the host are no
// part of it. Any other "Host:" value that is not a host name or address
// with an optional port (IsHostAndPort) is not kept: a redirect then names
// the address the client reached.
#pragma once

#include <string>

#include "XTypes.h"

class CHTTPRequest {
public:
    enum Kind : SInt32 {
        kNone = 0,
        kGet = 1,
        kPost = 2,
        kHead = 3,
        kBadVersion = 4,
        kUnknownMethod = 5,
        kBadRequest = 6
    };
    enum Flags : UInt32 {
        kFlagPNG = 0x01,        // takes PNG as image/png
        kFlagRewritten = 0x02,  // the path was rewritten: the reply redirects
        kFlagXPNG = 0x04,       // takes PNG as image/x-png
        kFlagFormBody = 0x08,   // x-www-form-urlencoded body
        kFlagXMLBody = 0x10,    // text/xml body
        kFlagRoot = 0x20        // the path was exactly "/"
    };
    static constexpr size_t kMaxLine = 4096;
    static constexpr SInt32 kMaxHeaderLines = 100;
    static constexpr size_t kMaxHeaderBytes = 16384;
    static constexpr SInt32 kMaxCredential = 31;

    // What a fed stretch of bytes brought.
    enum Step { kNeedMore, kLine, kOverflow };

    // Cuts the next line (without CR LF or LF) from the unread input;
    // kNeedMore when no whole line is there yet.
    Step NextLine(std::string* line);
    // Appends received bytes to the unread input.
    void Receive(const void* data, size_t length);
    // The bytes received after the last line cut (a POST body's start).
    std::string TakeRest();

    // The request line: "GET /path?query HTTP/1.1". Keeps the line's
    // method (for the log) and sets the kind, argument and params; a
    // version fault outranks an unknown method, which outranks a control
    // byte in the target.
    void ReadRequestLine(const std::string& line);
    // One header line; recognised names in any case. A "Host:" value with
    // a control byte turns a GET, POST or HEAD into a bad request.
    void ReadHeaderLine(const std::string& line);
    // A byte that never stands in a request target or host: below 0x21,
    // or DEL.
    static Boolean IsControlByte(unsigned char c) { return c < 0x21 || c == 0x7F; }
    static Boolean HoldsControlByte(const std::string& text);
    // A host name, an IPv4 address or a bracketed IPv6 address, with an
    // optional ":port" (1 to 65535): what a "Host:" value must be to be
    // kept.
    static Boolean IsHostAndPort(const std::string& text);
    // True for a line that ends the header: empty, or its first byte 0x80
    // or above.
    static Boolean EndsHeader(const std::string& line);

    // "Basic" credentials: the Base64 text decoded and split at its first
    // ":" into user and password, each cut to 31 bytes; false, and both
    // empty, without ":".
    static Boolean DecodeBasicCredentials(const std::string& base64, unsigned char* user, unsigned char* password);

    Kind itsKind = kNone;
    UInt32 itsFlags = 0;
    std::string itsMethod;   // as sent, cut to 255
    std::string itsVersion;  // as sent, cut to 255
    Str255 itsArgument = {0};
    Str255 itsParams = {0};
    std::string itsHostName;  // a host name or address, with a port or not (IsHostAndPort); else empty
    Str31 itsUserName = {0};
    Str31 itsPassword = {0};
    SInt32 itsContentLength = 0;
    Boolean itsHasCredentials = FALSE;

private:
    std::string itsInput;
    SInt32 itsHeaderLines = 0;
    size_t itsHeaderBytes = 0;
};
