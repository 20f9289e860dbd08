#include "CHTTPRequest.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "UBase64.h"
#include "UString.h"

namespace {

void ToStr(const std::string& text, unsigned char* out, size_t max) {
    size_t len = std::min(text.size(), max);
    out[0] = UInt8(len);
    memcpy(out + 1, text.data(), len);
}

Boolean StartsCaseInsens(const std::string& s, const char* prefix) {
    size_t n = strlen(prefix);
    return s.size() >= n && strncasecmp(s.data(), prefix, n) == 0;
}

Boolean ContainsCaseInsens(const std::string& s, const char* part) {
    size_t n = strlen(part);
    if (n > s.size()) return FALSE;
    for (size_t i = 0; i + n <= s.size(); i++)
        if (strncasecmp(s.data() + i, part, n) == 0) return TRUE;
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

void CHTTPRequest::Receive(const void* data, size_t length) {
    itsInput.append(static_cast<const char*>(data), length);
}

CHTTPRequest::Step CHTTPRequest::NextLine(std::string* line) {
    size_t lf = itsInput.find('\n');
    size_t scanned = lf == std::string::npos ? itsInput.size() : lf;
    // The line end's CR is not part of the line.
    size_t length = lf != std::string::npos && lf > 0 && itsInput[lf - 1] == '\r' ? lf - 1 : scanned;
    if (length > kMaxLine || (lf == std::string::npos && scanned > kMaxLine + 1)) return kOverflow;
    if (lf == std::string::npos) return kNeedMore;
    itsHeaderBytes += lf + 1;
    if (itsKind != kNone) itsHeaderLines++;
    if (itsHeaderLines > kMaxHeaderLines || itsHeaderBytes > kMaxHeaderBytes) return kOverflow;
    line->assign(itsInput, 0, length);
    itsInput.erase(0, lf + 1);
    return kLine;
}

std::string CHTTPRequest::TakeRest() {
    std::string rest;
    rest.swap(itsInput);
    return rest;
}

Boolean CHTTPRequest::HoldsControlByte(const std::string& text) {
    for (char c : text)
        if (IsControlByte(static_cast<unsigned char>(c))) return TRUE;
    return FALSE;
}

Boolean CHTTPRequest::IsHostAndPort(const std::string& text) {
    std::string host = text;
    // The port: 1 to 65535 in at most five digits, after the last ":"
    // that follows a name or a bracketed address.
    size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(port) == 0 || std::stoul(port) > 65535)
            return FALSE;
        host.erase(colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address;
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1;
    }
    // A name (an IPv4 address is one as well): labels of letters, digits and
    // inner hyphens, 1 to 63 bytes each, 253 in all, an optional final dot.
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || host.size() > 253) return FALSE;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos) end = host.size();
        const size_t length = end - start;
        if (length == 0 || length > 63 || host[start] == '-' || host[end - 1] == '-') return FALSE;
        for (size_t i = start; i < end; i++)
            if (!isalnum(static_cast<unsigned char>(host[i])) && host[i] != '-') return FALSE;
        start = end + 1;
    }
    return TRUE;
}

Boolean CHTTPRequest::EndsHeader(const std::string& line) {
    return line.empty() || static_cast<signed char>(line[0]) <= 0;
}

// ---------------------------------------------------------------------------
// The request line

void CHTTPRequest::ReadRequestLine(const std::string& line) {
    size_t blank = line.find(' ');
    itsMethod = line.substr(0, std::min(blank, line.size())).substr(0, 255);
    if (blank == std::string::npos) {
        // No blank at all: an unknown method.
        itsKind = kUnknownMethod;
        return;
    }
    std::string rest = line.substr(blank + 1);
    size_t last = rest.rfind(' ');
    std::string uri = last == std::string::npos ? rest : rest.substr(0, last);
    itsVersion = last == std::string::npos ? std::string() : rest.substr(last + 1).substr(0, 255);
    // Lines are cut at LF only, so a CR (or any other control byte) can sit
    // inside the target; the whole target counts, its host part too.
    const Boolean controlled = HoldsControlByte(uri);

    if (strcasecmp(itsMethod.c_str(), "GET") == 0 && itsMethod.size() == 3)
        itsKind = kGet;
    else if (strcasecmp(itsMethod.c_str(), "POST") == 0 && itsMethod.size() == 4)
        itsKind = kPost;
    else if (strcasecmp(itsMethod.c_str(), "HEAD") == 0 && itsMethod.size() == 4)
        itsKind = kHead;
    else
        itsKind = kUnknownMethod;

    if (itsKind != kUnknownMethod) {
        if (StartsCaseInsens(uri, "http://")) {
            uri.erase(0, 7);
            size_t slash = uri.find('/');
            if (slash != std::string::npos) uri.erase(0, slash);
        }
        size_t query = uri.find('?');
        ToStr(uri.substr(0, query), itsArgument, 255);
        ToStr(query == std::string::npos ? std::string() : uri.substr(query + 1), itsParams, 255);
    }
    // The version test comes after the method's, so a line with both
    // faults is a version fault.
    if (last == std::string::npos || !(StartsCaseInsens(itsVersion, "http/1.") || StartsCaseInsens(itsVersion, "http/0.")))
        itsKind = kBadVersion;
    if (itsKind != kBadVersion && itsKind != kUnknownMethod && controlled) {
        itsKind = kBadRequest;
        itsArgument[0] = itsParams[0] = 0;
    }
}

// ---------------------------------------------------------------------------
// Header lines

Boolean CHTTPRequest::DecodeBasicCredentials(const std::string& base64, unsigned char* user, unsigned char* password) {
    user[0] = password[0] = 0;
    std::string decoded(size_t(UBase64::ApproxLengthAsRawData(SInt32(std::min<size_t>(base64.size(), kMaxLine)))), '\0');
    SInt32 n = UBase64::DecodeBase64(base64.data(), SInt32(std::min<size_t>(base64.size(), kMaxLine)), decoded.data(),
                                     SInt32(decoded.size()));
    decoded.resize(size_t(std::max<SInt32>(n, 0)));
    size_t colon = decoded.find(':');
    if (colon == std::string::npos) return FALSE;
    ToStr(decoded.substr(0, colon), user, kMaxCredential);
    ToStr(decoded.substr(colon + 1), password, kMaxCredential);
    // The decoded copy held the password.
    std::fill(decoded.begin(), decoded.end(), '\0');
    return TRUE;
}

void CHTTPRequest::ReadHeaderLine(const std::string& line) {
    if (StartsCaseInsens(line, "Accept:")) {
        if (ContainsCaseInsens(line, "image/png"))
            itsFlags |= kFlagPNG;
        else if (ContainsCaseInsens(line, "image/x-png"))
            itsFlags |= kFlagXPNG;
    } else if (StartsCaseInsens(line, "Cookie:")) {
        if (ContainsCaseInsens(line, "AcceptPNG=TRUE")) itsFlags |= kFlagPNG;
    } else if (StartsCaseInsens(line, "User-Agent:")) {
        if (ContainsCaseInsens(line, "iCab"))
            itsFlags |= kFlagPNG;
        else if (ContainsCaseInsens(line, "MSIE 5.") || ContainsCaseInsens(line, "MSIE 6."))
            itsFlags |= kFlagXPNG;
    } else if (StartsCaseInsens(line, "Authorization: Basic ")) {
        itsHasCredentials = TRUE;
        DecodeBasicCredentials(line.substr(21), itsUserName, itsPassword);
    } else if (StartsCaseInsens(line, "Host:")) {
        size_t start = line.find_first_not_of(" \t", 5), end = line.find_last_not_of(" \t");
        std::string host = start == std::string::npos ? std::string() : line.substr(start, end + 1 - start);
        if (HoldsControlByte(host)) {
            // Never kept, whatever the reply: nothing may copy it on.
            host.clear();
            if (itsKind == kGet || itsKind == kPost || itsKind == kHead) itsKind = kBadRequest;
        } else if (!IsHostAndPort(host)) {
            // Not a place to send a client to: the reply names the
            // server's own address instead.
            host.clear();
        }
        itsHostName = host;
    } else if (StartsCaseInsens(line, "Content-Type:")) {
        if (ContainsCaseInsens(line, "x-www-form-urlencoded"))
            itsFlags |= kFlagFormBody;
        else if (ContainsCaseInsens(line, "text/xml"))
            itsFlags |= kFlagXMLBody;
    } else if (StartsCaseInsens(line, "Content-Length:")) {
        // Decimal; a negative or overflowing value counts as 0 and the
        // connection refuses anything above its limit.
        const char* p = line.c_str() + 15;
        while (*p == ' ' || *p == '\t') p++;
        Boolean negative = *p == '-';
        if (*p == '-' || *p == '+') p++;
        SInt64 value = 0;
        while (*p >= '0' && *p <= '9' && value <= 0x7FFFFFFF) value = value * 10 + (*p++ - '0');
        itsContentLength = negative ? 0 : SInt32(std::min<SInt64>(value, 0x7FFFFFFF));
    }
    // "If-Modified-Since:" is recognised and ignored, like any other line.
}
