// libFuzzer entry point for the web server's URL grammar: any path through
// the parsers, the unescaper, the escapers and the rewrite of the
// dispatcher (no web files and no maps: "/" goes to the admin index). No
// input may reach an assertion, and:
//   - escaping then unescaping gives the text back (for texts without NUL
//     short enough to escape whole), and escaped text holds only printable
//     bytes outside the escape set;
//   - a per-map path's parts, joined by "/", are the path (but for a
//     last "/");
//   - a rewritten path begins with "/" and names the admin index page or
//     a map's index page.
#include <cstdint>
#include <cstring>
#include <string>

#include "CWebDispatcher.h"
#include "FuzzSupport.h"

namespace {

std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UWebURL_fuzz", true);
    unsigned char path[256];
    path[0] = UInt8(std::min<size_t>(size, 255));
    memcpy(path + 1, data, path[0]);
    std::string text = S(path);

    unsigned char a[256], b[256], c[256], d[256];
    if (UWebURL::ParseWebArgumentPerMap(path, a, b, c, d)) {
        // The splitter gives no empty part after a last "/".
        std::string joined = "/" + S(a) + "/" + S(b) + "/" + S(c) + "/" + S(d);
        if (joined != text && joined + "/" != text) tqfuzz::Finding("per-map parts are not the path");
        unsigned char instance[256];
        if (!UWebURL::GetInstancePath(path, instance)) tqfuzz::Finding("no instance path for a per-map path");
    }
    if (UWebURL::ParseWebArgumentGlobal(path, a, b) && "/~" + S(a) + "/" + S(b) != text &&
        "/~" + S(a) + "/" + S(b) + "/" != text)
        tqfuzz::Finding("global parts are not the path");
    UWebURL::ParseWebArgumentDocName(path, a);
    UWebURL::IsPublicResource(path);

    unsigned char escaped[256], back[256];
    UWebURL::EscapeStr(path, escaped);
    for (int i = 1; i <= escaped[0]; i++) {
        unsigned char ch = escaped[i];
        if (ch < 33 || ch > 126 || (ch != '%' && strchr("<>#{}|\\^~[];/?:@=&\"'`", ch) != nullptr))
            tqfuzz::Finding("an escaped text holds a byte of the escape set");
    }
    memcpy(back, escaped, size_t(escaped[0]) + 1);
    UWebURL::UnescapeStr(back);
    if (text.size() <= 85 && text.find('\0') == std::string::npos && S(back) != text)
        tqfuzz::Finding("unescaping the escaped text does not give it back");
    UWebURL::EscapeAsciiStr(path, escaped);

    unsigned char unescaped[256];
    memcpy(unescaped, path, size_t(path[0]) + 1);
    UWebURL::UnescapeStr(unescaped);
    if (unescaped[0] > path[0]) tqfuzz::Finding("unescaping made the text longer");

    unsigned char rewritten[256];
    memcpy(rewritten, path, size_t(path[0]) + 1);
    if (CWebDispatcher::IsRewrittenResource(rewritten)) {
        std::string r = S(rewritten);
        const std::string tail = "/document/~/!index.html";
        bool mapIndex = r.size() > tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
        if (r != "/~admin/!index.html" && !mapIndex) tqfuzz::Finding("an odd rewrite");
        if (r[0] != '/') tqfuzz::Finding("a rewrite without its slash");
    }
    return 0;
}
