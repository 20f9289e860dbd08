// libFuzzer entry point for the web server's request reader: any bytes, cut
// into pieces of any size, through the line cutter, the request line and
// the header lines as the connection feeds them. No input may reach an
// assertion; the reader must stay within its bounds and agree with a plain
// model:
//   - lines are the bytes between LF, without a CR just before the LF; a
//     line of more than 4096 bytes, more than 100 header lines or more than
//     16 KB of header end the request (overflow) and nothing more is cut;
//   - the method is the text before the first blank; GET, POST and HEAD in
//     any case are known; a line without a blank, or whose text after the
//     last blank does not begin with "http/1." or "http/0." in any case, is
//     a bad version unless the method is unknown and the version fine;
//     a known method with a good version whose target (between the first
//     and the last blank) holds a byte below 0x21 or DEL is a bad request,
//     and so is one whose "Host:" value (blanks and tabs around it aside)
//     holds one, which is then not kept;
//   - path and query are at most 255 bytes, credentials at most 31.
//
// Input: a byte giving the piece size (1 to 256), then the request bytes.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "CHTTPRequest.h"
#include "FuzzSupport.h"

namespace {

bool StartsCI(const std::string& s, const char* p) { return strncasecmp(s.c_str(), p, strlen(p)) == 0; }

CHTTPRequest::Kind ModelKind(const std::string& line) {
    size_t blank = line.find(' ');
    if (blank == std::string::npos) return CHTTPRequest::kUnknownMethod;
    std::string method = line.substr(0, blank);
    std::string rest = line.substr(blank + 1);
    size_t last = rest.rfind(' ');
    if (last == std::string::npos) return CHTTPRequest::kBadVersion;
    std::string version = rest.substr(last + 1);
    if (!StartsCI(version, "http/1.") && !StartsCI(version, "http/0.")) return CHTTPRequest::kBadVersion;
    CHTTPRequest::Kind kind = CHTTPRequest::kUnknownMethod;
    if (strcasecmp(method.c_str(), "GET") == 0 && method.size() == 3) kind = CHTTPRequest::kGet;
    if (strcasecmp(method.c_str(), "POST") == 0 && method.size() == 4) kind = CHTTPRequest::kPost;
    if (strcasecmp(method.c_str(), "HEAD") == 0 && method.size() == 4) kind = CHTTPRequest::kHead;
    if (kind == CHTTPRequest::kUnknownMethod) return kind;
    for (unsigned char c : rest.substr(0, last))
        if (c < 0x21 || c == 0x7F) return CHTTPRequest::kBadRequest;
    return kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CHTTPRequest_fuzz", true);
    if (size < 1) return 0;
    size_t piece = size_t(data[0]) + 1;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    CHTTPRequest request;
    std::string consumed;
    bool overflow = false, ended = false;
    int headerLines = 0;
    for (size_t at = 0; at < input.size() && !overflow && !ended; at += piece) {
        request.Receive(input.data() + at, std::min(piece, input.size() - at));
        std::string line;
        while (!overflow && !ended) {
            CHTTPRequest::Step step = request.NextLine(&line);
            if (step == CHTTPRequest::kNeedMore) break;
            if (step == CHTTPRequest::kOverflow) {
                overflow = true;
                break;
            }
            if (line.size() > CHTTPRequest::kMaxLine) tqfuzz::Finding("a line above the bound");
            if (line.find('\n') != std::string::npos) tqfuzz::Finding("a line holds its end");
            // The line's bytes are the next input bytes.
            if (input.compare(consumed.size(), line.size(), line) != 0) tqfuzz::Finding("a line is not the input");
            consumed += line;
            if (input[consumed.size()] == '\r') consumed += '\r';
            if (input[consumed.size()] != '\n') tqfuzz::Finding("a line did not end at LF");
            consumed += '\n';
            if (CHTTPRequest::EndsHeader(line)) {
                if (request.itsKind != CHTTPRequest::kNone) ended = true;
                continue;
            }
            if (request.itsKind == CHTTPRequest::kNone) {
                request.ReadRequestLine(line);
                if (request.itsKind != ModelKind(line)) tqfuzz::Finding("the request kind differs from the model");
            } else {
                headerLines++;
                const CHTTPRequest::Kind before = request.itsKind;
                request.ReadHeaderLine(line);
                if (StartsCI(line, "host:")) {
                    size_t start = line.find_first_not_of(" \t", 5), end = line.find_last_not_of(" \t");
                    std::string host = start == std::string::npos ? "" : line.substr(start, end + 1 - start);
                    bool control = false;
                    for (unsigned char c : host) control = control || c < 0x21 || c == 0x7F;
                    const bool known = before == CHTTPRequest::kGet || before == CHTTPRequest::kPost ||
                                       before == CHTTPRequest::kHead;
                    if (request.itsKind != (control && known ? CHTTPRequest::kBadRequest : before))
                        tqfuzz::Finding("the kind after a host differs from the model");
                }
                for (unsigned char c : request.itsHostName)
                    if (c < 0x21 || c == 0x7F) tqfuzz::Finding("a host with a control byte was kept");
            }
        }
    }
    if (headerLines > CHTTPRequest::kMaxHeaderLines) tqfuzz::Finding("too many header lines were read");
    if (consumed.size() > CHTTPRequest::kMaxHeaderBytes + CHTTPRequest::kMaxLine + 2)
        tqfuzz::Finding("too many header bytes were read");
    if (request.itsUserName[0] > CHTTPRequest::kMaxCredential || request.itsPassword[0] > CHTTPRequest::kMaxCredential)
        tqfuzz::Finding("credentials above 31 bytes");
    if (request.itsContentLength < 0) tqfuzz::Finding("a negative content length");
    if (request.itsKind < CHTTPRequest::kNone || request.itsKind > CHTTPRequest::kBadRequest)
        tqfuzz::Finding("a kind out of range");
    return 0;
}
