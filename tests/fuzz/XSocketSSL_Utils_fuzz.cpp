// libFuzzer entry point for what reads certificate material from outside:
// subject names in one-line form, PEM certificates and requests, and the
// server's credentials (certificate chain and private key) as they come
// from the "Certificates" folder or preference 6000.
//
// The first input byte picks the reader; the rest is its input:
//   0  one-line subject name: every value found must equal a plain
//      reference split of the same text (codes "/X=" or "/XY=" of capital
//      letters as the matcher's classes read them, low seven bits; values
//      run to the next code, cut at 255 bytes)
//   1  PEM certificate and PEM request: their subject fields
//   2  server credentials: the certificate chain, the chain added again,
//      and the private key, on a fresh server context
//   3  a private key for a signing request
// A finding is any sanitizer report, an assertion, an exception leaving a
// reader that must not throw, or a subject that differs from the
// reference.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "UString.h"
#include "XMemory.h"
#include "XSocketSSL.h"
#include "XSocketSSL_Utils.h"

namespace {

const char* const kCodes[] = {"C", "ST", "L", "O", "OU", "CN"};

bool IsCapital(unsigned char c) {
    c &= 0x7F;
    return c >= 'A' && c <= 'Z';
}

// The fields as a plain left-to-right split finds them.
std::vector<std::string> ReferenceSplit(const std::string& text, bool* found) {
    std::vector<std::string> fields(6);
    *found = false;
    int field = -1;
    size_t valueStart = 0;
    auto finish = [&](size_t end) {
        if (field < 0) return;
        fields[size_t(field)] = text.substr(valueStart, std::min<size_t>(end - valueStart, 255));
        *found = true;
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t codeLength = 0;
        if (text[i] == '/' && i + 1 < text.size() && IsCapital(text[i + 1])) {
            // The longest code first, as the matcher's greedy option does.
            if (i + 3 < text.size() && IsCapital(text[i + 2]) && text[i + 3] == '=')
                codeLength = 2;
            else if (i + 2 < text.size() && text[i + 2] == '=')
                codeLength = 1;
        }
        if (codeLength == 0) {
            i++;
            continue;
        }
        finish(i);
        field = -1;
        std::string code = text.substr(i + 1, codeLength);
        for (int k = 0; k < 6; k++)
            if (code == kCodes[k]) field = k;
        valueStart = i + 2 + codeLength;
        i = valueStart;
    }
    finish(text.size());
    return fields;
}

struct Subject {
    Str255 values[6];
    SSLSubjectName name;
    Subject() {
        for (int i = 0; i < 6; i++) {
            values[i][0] = 0;
            name.fields[i] = values[i];
        }
    }
};

void OneLine(const uint8_t* data, size_t size) {
    // The program's one-line names are at most 511 bytes and end at NUL.
    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 511));
    text = text.substr(0, strlen(text.c_str()));
    Subject subject;
    Boolean found = XSocketSSL_Utils::GetSubjectNameFromText(text.c_str(), &subject.name);
    bool expectedFound;
    std::vector<std::string> expected = ReferenceSplit(text, &expectedFound);
    if (bool(found) != expectedFound) tqfuzz::Finding("found differs from the reference");
    for (int i = 0; i < 6; i++) {
        std::string value(reinterpret_cast<const char*>(subject.values[i] + 1), subject.values[i][0]);
        if (value != expected[size_t(i)]) tqfuzz::Finding("a field differs from the reference");
    }
}

void Credentials(Handle pem) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) return;
    // The server's own loading throws an error code on bad material;
    // that is its answer, not a finding.
    try {
        XSocketSSL::UseCertificateChain(context, pem);
    } catch (const XPlatform_Exception&) {
    }
    try {
        XSocketSSL::AddCertificateChain(context, pem);
    } catch (const XPlatform_Exception&) {
    }
    try {
        XSocketSSL::UsePrivateKey(context, pem);
    } catch (const XPlatform_Exception&) {
    }
    SSL_CTX_free(context);
    ERR_clear_error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XSocketSSL_Utils_fuzz", true);
    if (size < 1) return 0;
    UInt8 mode = data[0] % 4;
    data++;
    size--;
    if (mode == 0) {
        OneLine(data, size);
        return 0;
    }
    Handle pem = XNewHandle(data, SInt32(size));
    if (pem == nullptr) return 0;
    try {
        if (mode == 1) {
            Subject subject;
            XSocketSSL_Utils::GetSubjectNameFromX509(pem, &subject.name);
            XSocketSSL_Utils::GetSubjectNameFromCSR(pem, &subject.name);
        } else if (mode == 2) {
            Credentials(pem);
        } else {
            Subject subject;
            Handle request = XSocketSSL_Utils::GenerateCSR(pem, &subject.name, nullptr, "abc"_p);
            if (request != nullptr) XDisposeHandle(request);
        }
    } catch (...) {
        tqfuzz::Finding("an exception left a reader");
    }
    XDisposeHandle(pem);
    ERR_clear_error();
    return 0;
}
