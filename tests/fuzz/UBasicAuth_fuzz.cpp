// libFuzzer entry point for the decoder of "Authorization: Basic"
// credentials: any text. No input may reach an assertion; the answer must
// equal a plain model: Base64 of RFC 2045 with bytes outside the alphabet
// skipped, the first "=" ending the data and a short last group giving its
// whole bytes; the result split at its first ":" into user and password,
// each cut to 31 bytes; without ":" both empty and false.
#include <cstdint>
#include <cstring>
#include <string>

#include "CHTTPRequest.h"
#include "FuzzSupport.h"

namespace {

std::string ModelDecode(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    UInt32 bits = 0;
    int count = 0;
    for (char c : text.substr(0, CHTTPRequest::kMaxLine)) {
        if (c == '=') break;
        size_t v = kAlphabet.find(c);
        if (v == std::string::npos || c == '\0') continue;
        bits = bits << 6 | UInt32(v);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) out += char(bits >> 4);
    if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UBasicAuth_fuzz", true);
    std::string text(reinterpret_cast<const char*>(data), size);
    unsigned char user[256], password[256];
    Boolean ok = CHTTPRequest::DecodeBasicCredentials(text, user, password);
    std::string decoded = ModelDecode(text);
    size_t colon = decoded.find(':');
    if (bool(ok) != (colon != std::string::npos)) tqfuzz::Finding("the colon verdict differs from the model");
    std::string u = ok ? decoded.substr(0, colon).substr(0, 31) : "";
    std::string p = ok ? decoded.substr(colon + 1).substr(0, 31) : "";
    if (std::string(reinterpret_cast<char*>(user + 1), user[0]) != u) tqfuzz::Finding("the user differs");
    if (std::string(reinterpret_cast<char*>(password + 1), password[0]) != p) tqfuzz::Finding("the password differs");
    return 0;
}
