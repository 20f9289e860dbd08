// libFuzzer entry point for what reads certificate material from outside:
// subject names in one-line form, PEM certificates and requests, and the
// server's credentials (certificate chain and private key) as they come
// from the "Certificates" folder or preference 6000. What the readers find
// is checked against OpenSSL's own reading of the same bytes, done here.
//
// The first input byte picks the reader (its value modulo 5); the rest is
// its input:
//   0  one-line subject name: every value found must equal a plain
//      reference split of the same text (codes "/X=" or "/XY=" of capital
//      letters as the matcher's classes read them, low seven bits; values
//      run to the next code, cut at 255 bytes)
//   1  PEM certificate and PEM request: their subject fields
//   2  server credentials: the certificate chain, the chain added again,
//      and the private key, on a fresh server context
//   3  a private key for a signing request
//   4  DER certificate and request, which the harness wraps as PEM
// Subject fields (1 and 4) must be what OpenSSL reads: nothing when it
// reads no certificate or request; otherwise, per field, the last entry of
// its kind found by walking all entries, in OpenSSL's UTF-8, decoded here
// and carried to Mac Roman through the inverse of the system's table (a
// control character, a character Mac Roman lacks and each byte beginning
// no well-formed sequence read as the bullet 0xA5), cut after 255
// characters; an entry OpenSSL cannot turn into UTF-8 reads empty. The
// first byte divided by 5 names fields the caller does not want (bit k:
// field k): those must stay untouched and not count as found.
// A signing request (3) must come out exactly when OpenSSL reads an RSA or
// DSA key from the text (with the pass phrase "abc") and can sign a request
// with it here; it must carry that key and verify as the harness's own does
// (for DSA, whose signing draws a random number, only the key is checked).
// A finding is any sanitizer report, an assertion, an exception leaving a
// reader that must not throw, or an answer that differs from the
// reference.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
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
    // Fields named in `unwanted` (bit k: field k) are not asked for; their
    // buffers hold a mark that must survive.
    explicit Subject(unsigned unwanted = 0) {
        for (int i = 0; i < 6; i++) {
            values[i][0] = 0;
            name.fields[i] = values[i];
            if (unwanted & (1u << i)) {
                values[i][0] = 1;
                values[i][1] = '#';
                name.fields[i] = nullptr;
            }
        }
    }
    std::string Field(int i) const { return std::string(reinterpret_cast<const char*>(values[i] + 1), values[i][0]); }
};

// ---------------------------------------------------------------------------
// OpenSSL's reading of a subject, in Mac Roman

const int kNIDs[] = {NID_countryName,      NID_stateOrProvinceName,    NID_localityName,
                     NID_organizationName, NID_organizationalUnitName, NID_commonName};

// The code point of a character Mac Roman has, to its byte; built from the
// system's table, which its own test holds against Python's codec.
const std::map<uint32_t, unsigned char>& MacRomanOf() {
    static const std::map<uint32_t, unsigned char> table = [] {
        std::map<uint32_t, unsigned char> t;
        for (int b = 0x20; b < 0x100; b++)
            if (b != 0x7F) t[UString::MacRomanToUnicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

// The shortest UTF-8 form of a code point.
std::string EncodeUTF8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// A sequence is well formed when its value, a scalar value, encodes back
// to exactly its bytes.
std::string MacRomanOfUTF8(const std::string& utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size() && out.size() < 255) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t c = n == 1 ? lead : n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool good = n > 0 && at + n <= utf8.size();
        for (size_t k = 1; good && k < n; k++) c = (c << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
        good = good && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF && EncodeUTF8(c) == utf8.substr(at, n);
        if (!good) {
            out += '\xA5';
            at++;
            continue;
        }
        auto found = MacRomanOf().find(c);
        out += found == MacRomanOf().end() ? '\xA5' : char(found->second);
        at += n;
    }
    return out;
}

struct Expected {
    bool found = false;
    std::string fields[6];
};

Expected ReferenceSubject(X509_NAME* name, unsigned unwanted) {
    Expected expected;
    int last[6] = {-1, -1, -1, -1, -1, -1};
    for (int e = 0; e < X509_NAME_entry_count(name); e++) {
        int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, e)));
        for (int k = 0; k < 6; k++)
            if (nid == kNIDs[k]) last[k] = e;
    }
    for (int k = 0; k < 6; k++) {
        if (unwanted & (1u << k)) {
            expected.fields[k] = "#";
            continue;
        }
        if (last[k] < 0) continue;
        unsigned char* utf8 = nullptr;
        int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last[k])));
        if (n < 0) continue;
        expected.fields[k] = MacRomanOfUTF8(std::string(reinterpret_cast<char*>(utf8), size_t(n)));
        OPENSSL_free(utf8);
        expected.found = true;
    }
    ERR_clear_error();
    return expected;
}

void Compare(Boolean found, const Subject& subject, const Expected& expected) {
    if (bool(found) != expected.found) tqfuzz::Finding("found differs from OpenSSL's reading");
    for (int k = 0; k < 6; k++)
        if (subject.Field(k) != expected.fields[k]) tqfuzz::Finding("a subject field differs from OpenSSL's reading");
}

void Subjects(Handle pem, const std::string& text, unsigned unwanted) {
    Expected none;
    for (int k = 0; k < 6; k++)
        if (unwanted & (1u << k)) none.fields[k] = "#";
    {
        BIO* in = BIO_new_mem_buf(text.data(), int(text.size()));
        X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        Subject subject(unwanted);
        Boolean found = XSocketSSL_Utils::GetSubjectNameFromX509(pem, &subject.name);
        Compare(found, subject, cert == nullptr ? none : ReferenceSubject(X509_get_subject_name(cert), unwanted));
        X509_free(cert);
    }
    {
        BIO* in = BIO_new_mem_buf(text.data(), int(text.size()));
        X509_REQ* request = PEM_read_bio_X509_REQ(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        Subject subject(unwanted);
        Boolean found = XSocketSSL_Utils::GetSubjectNameFromCSR(pem, &subject.name);
        Compare(found, subject,
                request == nullptr ? none : ReferenceSubject(X509_REQ_get_subject_name(request), unwanted));
        X509_REQ_free(request);
    }
    ERR_clear_error();
}

// The DER bytes as one PEM item of the given kind.
std::string AsPEM(const char* kind, const uint8_t* der, size_t size) {
    BIO* out = BIO_new(BIO_s_mem());
    std::string text;
    if (PEM_write_bio(out, kind, "", der, long(size)) > 0) {
        char* bytes = nullptr;
        long n = BIO_get_mem_data(out, &bytes);
        text.assign(bytes, size_t(n));
    }
    BIO_free(out);
    return text;
}

// ---------------------------------------------------------------------------
// A signing request from a key

// Whether the key signs a request of the harness's own, and whether that
// request verifies.
void SignsHere(EVP_PKEY* key, bool* signs, bool* verifies) {
    *signs = *verifies = false;
    X509_REQ* request = X509_REQ_new();
    if (request != nullptr && X509_REQ_set_pubkey(request, key) && X509_REQ_sign(request, key, EVP_sha256()) > 0) {
        *signs = true;
        *verifies = X509_REQ_verify(request, key) == 1;
    }
    X509_REQ_free(request);
    ERR_clear_error();
}

void SigningRequest(Handle pem, const std::string& text) {
    BIO* in = BIO_new_mem_buf(text.data(), int(text.size()));
    // Without a callback OpenSSL takes the last argument as the phrase.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, const_cast<char*>("abc"));
    BIO_free(in);
    ERR_clear_error();
    bool signs = false, verifies = false;
    int type = key == nullptr ? EVP_PKEY_NONE : EVP_PKEY_get_base_id(key);
    if (type == EVP_PKEY_RSA || type == EVP_PKEY_DSA) SignsHere(key, &signs, &verifies);
    // A DSA signature draws a random number: with a damaged key one try
    // may sign (and verify) where the next does not. Only what is made is
    // checked then.
    bool exact = type != EVP_PKEY_DSA;
    Subject subject;
    Handle made = XSocketSSL_Utils::GenerateCSR(pem, &subject.name, nullptr, "abc"_p);
    if (exact && (made != nullptr) != signs)
        tqfuzz::Finding("a request was made where OpenSSL signs none, or none where it does");
    if (made != nullptr && type != EVP_PKEY_RSA && type != EVP_PKEY_DSA)
        tqfuzz::Finding("a request was made without an RSA or DSA key");
    if (made != nullptr) {
        BIO* back = BIO_new_mem_buf(*made, int(XGetHandleSize(made)));
        X509_REQ* request = PEM_read_bio_X509_REQ(back, nullptr, nullptr, nullptr);
        BIO_free(back);
        if (request == nullptr) tqfuzz::Finding("the request made does not read back");
        if (EVP_PKEY_eq(X509_REQ_get0_pubkey(request), key) != 1) tqfuzz::Finding("the request carries another key");
        if (exact && (X509_REQ_verify(request, key) == 1) != verifies)
            tqfuzz::Finding("the request verifies otherwise");
        X509_REQ_free(request);
        XDisposeHandle(made);
    }
    EVP_PKEY_free(key);
    ERR_clear_error();
}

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
    UInt8 mode = data[0] % 5;
    unsigned unwanted = (data[0] / 5) & 0x3F;
    data++;
    size--;
    if (mode == 0) {
        OneLine(data, size);
        return 0;
    }
    std::vector<std::string> texts;
    if (mode == 4) {
        texts.push_back(AsPEM("CERTIFICATE", data, size));
        texts.push_back(AsPEM("CERTIFICATE REQUEST", data, size));
    } else {
        texts.emplace_back(reinterpret_cast<const char*>(data), size);
    }
    for (const std::string& text : texts) {
        Handle pem = XNewHandle(text.data(), SInt32(text.size()));
        if (pem == nullptr) return 0;
        try {
            if (mode == 1 || mode == 4)
                Subjects(pem, text, unwanted);
            else if (mode == 2)
                Credentials(pem);
            else
                SigningRequest(pem, text);
        } catch (...) {
            tqfuzz::Finding("an exception left a reader");
        }
        XDisposeHandle(pem);
    }
    ERR_clear_error();
    return 0;
}
