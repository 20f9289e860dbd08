/*
 * Generates RSA keys and certificate requests as PEM text, and takes subject names apart from
 * requests, certificates or one-line text. PEM passes through memory BIOs: HandleReader lets
 * OpenSSL read a caller's handle in place, and HandleFromBio turns what OpenSSL wrote into a new
 * handle that the receiver must dispose of. The functions that generate or parse OpenSSL objects
 * first call XSocketSSL::InitSSLLibrary. Subject values travel as Pascal strings in the fields of
 * SSLSubjectName, whose order the name tables here share. Failed generation or parsing is reported
 * and gives a null handle or FALSE.
 */
#include "XSocketSSL_Utils.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "RGrep.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketSSL.h"

// Index i means the same field here, in kSubjIDNames, in kSubjNIDs and in SSLSubjectName::fields.
// Reordering one of them alone would file values under the wrong name.
const char* const XSocketSSL_Utils::kSubjFieldNames[SSLSubjectName::kFieldCount] = {
    "countryName", "stateOrProvinceName", "localityName", "organizationName", "organizationalUnitName", "commonName"};
const char* const XSocketSSL_Utils::kSubjIDNames[SSLSubjectName::kFieldCount] = {"C", "ST", "L", "O", "OU", "CN"};

namespace {

constexpr int kMaxKeyTries = 100;
// GetSubjectNameFromText looks at no more than this many bytes, so a value that runs past them is
// cut there.
constexpr int kOneLineSize = 512;
// The entries of a name that fill SSLSubjectName, in its order.
constexpr int kSubjNIDs[SSLSubjectName::kFieldCount] = {NID_countryName,          NID_stateOrProvinceName,
                                                        NID_localityName,         NID_organizationName,
                                                        NID_organizationalUnitName, NID_commonName};

// Hands OpenSSL the caller's pass phrase; none when it and its terminator
// do not fit.
int PassCallback(char* buffer, int size, int, void* user) {
    // The phrase is a Pascal string: a length byte, then the characters. A phrase of 9 characters
    // needs a size of at least 10; the result is 9, as the terminator is not counted.
    const unsigned char* phrase = static_cast<const unsigned char*>(user);
    if (phrase == nullptr || size <= 0 || int(phrase[0]) + 1 > size) return 0;
    memcpy(buffer, phrase + 1, phrase[0]);
    buffer[phrase[0]] = 0;
    return phrase[0];
}

struct BioKeeper {
    BIO* b = nullptr;
    // BIO_free accepts null, so a keeper whose BIO could not be made needs no special case. A
    // keeper must not be copied, or the same BIO would be freed twice.
    ~BioKeeper() { BIO_free(b); }
};

// The bytes written into a memory BIO, in a new handle.
Handle HandleFromBio(BIO* b) {
    char* bytes = nullptr;
    // The pointer leads into the BIO's own buffer, so the BIO has to outlive the making of the
    // handle. A negative length is treated as no bytes.
    long length = BIO_get_mem_data(b, &bytes);
    Handle data = XNewHandle(bytes, SInt32(std::max(length, 0L)));
    XAssertText(data, "dataH");
    return data;
}

// A memory BIO reading the handle's bytes; the handle stays locked while
// the reader lives.
class HandleReader {
public:
    explicit HandleReader(Handle data) : itsLock(data) {
        // The BIO reads the handle's memory directly and makes no copy, which is why the block may
        // not move meanwhile. Callers test Get() for null, as the BIO may fail to be made.
        itsBIO.b = BIO_new_mem_buf(*data, int(XGetHandleSize(data)));
    }
    BIO* Get() const { return itsBIO.b; }

private:
    // The order of these two members matters: the lock is taken before the handle is dereferenced
    // for the BIO, and destruction in reverse order frees the BIO before the handle is unlocked.
    SKHandleLock itsLock;
    BioKeeper itsBIO;
};

void ErrorLine(const char* text) {
    gDebug->Printf("%s\r", text);
    fprintf(stderr, "%s\n", text);
}

// The name is built apart from the request and set only when each non-empty field was accepted, so
// a bad field leaves the request's subject alone. X509_REQ_set_subject_name copies the name, so it
// is freed here in either case.
Boolean AddSubjectName(X509_REQ* request, const SSLSubjectName* subject) {
    X509_NAME* name = X509_NAME_new();
    if (name == nullptr) return FALSE;
    Boolean ok = TRUE;
    for (int i = 0; i < SSLSubjectName::kFieldCount && ok; i++) {
        const unsigned char* value = subject->fields[i];
        // A field the operator left empty is left out of the name.
        if (value == nullptr || value[0] == 0) continue;
        // The operator's text is Mac Roman; a name holds Unicode.
        char utf8[UString::kMaxUTF8OfPString];
        SInt32 length = UString::MacRomanToUTF8(value, utf8);
        // The length is passed explicitly. Location -1 appends the entry and set 0 gives it a
        // component of its own, so entries follow the order of the fields.
        if (!X509_NAME_add_entry_by_txt(name, XSocketSSL_Utils::kSubjFieldNames[i], MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(utf8), length, -1, 0)) {
            gDebug->Printf("X509_NAME_add_entry_by_txt(%s, %#s) failed.\r", XSocketSSL_Utils::kSubjFieldNames[i],
                           value);
            ok = FALSE;
        }
    }
    if (ok && !X509_REQ_set_subject_name(request, name)) {
        gDebug->Printf("X509_REQ_set_subject_name failed.\r");
        ok = FALSE;
    }
    X509_NAME_free(name);
    return ok;
}

Boolean AddSubjectAltName(X509_REQ* request, const SSLSubjectAltName* altName) {
    // No alternative name is a success, not an error: the request simply goes without the
    // extension.
    if (altName == nullptr || altName->altName == nullptr || altName->altName[0] == 0) return TRUE;
    char value[256];
    // A Pascal string holds at most 255 characters, so 256 bytes also take the terminator. The
    // text is in OpenSSL's extension syntax, where a host name is written with the prefix "DNS:".
    UString::CopyPStringToC(altName->altName, value);
    X509V3_CTX context;
    X509V3_set_ctx(&context, nullptr, nullptr, request, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf(nullptr, &context, "subjectAltName", value);
    if (extension == nullptr) {
        gDebug->Printf("X509V3_EXT_conf failed.\r");
        // Called for its log output and because printing empties OpenSSL's error queue; the
        // returned text is not needed here.
        Handle errors = XSocketSSL_Utils::DumpErrors();
        if (errors != nullptr) XDisposeHandle(errors);
        return FALSE;
    }
    STACK_OF(X509_EXTENSION)* extensions = sk_X509_EXTENSION_new_null();
    Boolean ok = extensions != nullptr && sk_X509_EXTENSION_push(extensions, extension) > 0;
    if (ok && !X509_REQ_add_extensions(request, extensions)) {
        gDebug->Printf("X509_REQ_add_extensions failed.\r");
        ok = FALSE;
    }
    // X509_REQ_add_extensions encodes the list into the request, so the list and the extension are
    // still ours to free. On success the stack frees its extension along with itself. On failure
    // the extension may or may not have been pushed, so the stack is freed without its contents
    // and the extension separately, once in both cases.
    if (extensions != nullptr && ok)
        sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    else {
        sk_X509_EXTENSION_free(extensions);
        X509_EXTENSION_free(extension);
    }
    return ok;
}

// Must come after the public key, subject and extensions are set, since the signature covers them.
// Key types other than RSA and DSA, an elliptic curve key for example, are refused.
Boolean SignRequest(X509_REQ* request, EVP_PKEY* key) {
    int type = EVP_PKEY_get_base_id(key);
    Boolean ok = FALSE;
    if (type == EVP_PKEY_RSA || type == EVP_PKEY_DSA) {
        // X509_REQ_sign returns the signature's size, or 0 on failure, hence the comparison.
        ok = X509_REQ_sign(request, key, EVP_sha256()) > 0;
        if (!ok) gDebug->Printf("X509_REQ_sign failed.\r");
    } else {
        gDebug->Printf("signRequest: unrecognized PKEY type.\r");
    }
    if (!ok) gDebug->Printf("signRequest failed.\r");
    return ok;
}

// Each wanted field from the name's own entries, never from a printed
// form of the name: a value may hold "/O=" or any other separator.
Boolean SubjectOfName(X509_NAME* name, SSLSubjectName* subject) {
    // A null field pointer means the caller does not want that field. The others are emptied
    // first, so a kind the name lacks reads as empty and not as an earlier value.
    for (unsigned char* field : subject->fields)
        if (field != nullptr) field[0] = 0;
    Boolean found = FALSE;
    for (int i = 0; i < SSLSubjectName::kFieldCount; i++) {
        unsigned char* out = subject->fields[i];
        if (out == nullptr) continue;
        // Of several entries of one kind the last, the most specific, counts.
        int index = -1;
        // Each search starts after the entry found before and gives a negative result when there
        // are no more. With common names at entries 3 and 5, index becomes 3, then 5, and 5 is
        // used.
        for (int at = -1; (at = X509_NAME_get_index_by_NID(name, kSubjNIDs[i], at)) >= 0;) index = at;
        if (index < 0) continue;
        unsigned char* utf8 = nullptr;
        // Entries may be stored in several string types; this converts them to UTF-8 in a buffer
        // that OpenSSL allocates and that is freed below. A negative length means there is no
        // buffer to free.
        int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        if (length < 0) {
            gDebug->Printf("The subject's %s cannot be read; it is left empty.\r", XSocketSSL_Utils::kSubjFieldNames[i]);
            ERR_clear_error();
            continue;
        }
        Boolean exact = UString::UTF8ToMacRoman(utf8, length, out);
        OPENSSL_free(utf8);
        // A field is one line of text: control characters are shown as
        // what they cannot be, like a character Mac Roman lacks.
        for (SInt32 k = 1; k <= out[0]; k++) {
            // Log lines here end in a carriage return, so one inside a value would also split the
            // message below.
            if (out[k] < 0x20 || out[k] == 0x7F) {
                out[k] = 0xA5;
                exact = FALSE;
            }
        }
        if (!exact)
            gDebug->Printf("The subject's %s cannot be shown whole; it reads as %#s\r",
                           XSocketSSL_Utils::kSubjFieldNames[i], out);
        found = TRUE;
    }
    return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

Handle XSocketSSL_Utils::GenerateRSAKey(SInt32 bits, const unsigned char* passPhrase) {
    XSocketSSL::InitSSLLibrary();
    // Requests for a smaller key are raised to the minimum without an error.
    bits = std::max(bits, kMinRSABits);
    EVP_PKEY* key = nullptr;
    for (int i = 0; i < kMaxKeyTries; i++) {
        // Releases the key that failed the check in the round before; in the first round it is
        // null, which is accepted.
        EVP_PKEY_free(key);
        key = EVP_RSA_gen(unsigned(bits));
        // Only a key that fails its check is generated again; a failure of the generator itself
        // ends the loop at once.
        if (key == nullptr) break;
        EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(key, nullptr);
        Boolean good = check != nullptr && EVP_PKEY_check(check) == 1;
        EVP_PKEY_CTX_free(check);
        if (good) break;
    }
    if (key == nullptr) {
        gDebug->Printf("RSA_generate_key failed.\r");
        ERR_clear_error();
        return nullptr;
    }
    BioKeeper out;
    // The PEM text is the key in clear: its buffer is zeroed when freed.
    out.b = BIO_new(BIO_s_secmem());
    // No cipher: the key is never written encrypted; the phrase only
    // reaches the callback.
    Boolean written = out.b != nullptr &&
                      PEM_write_bio_PrivateKey_traditional(out.b, key, nullptr, nullptr, 0, PassCallback,
                                                           const_cast<unsigned char*>(passPhrase)) == 1;
    EVP_PKEY_free(key);
    if (!written) {
        gDebug->Printf("PEM_write_bio_RSAPrivateKey failed.\r");
        ERR_clear_error();
        return nullptr;
    }
    // The handle belongs to the caller and contains the unencrypted key.
    return HandleFromBio(out.b);
}

// ---------------------------------------------------------------------------
// Requests

Handle XSocketSSL_Utils::GenerateCSR(Handle privateKey, const SSLSubjectName* subject,
                                     const SSLSubjectAltName* altName, const unsigned char* passPhrase) {
    XAssertText(privateKey, "privateKey");
    XAssertText(subject, "subject");
    XSocketSSL::InitSSLLibrary();
    EVP_PKEY* key = nullptr;
    {
        // The inner block ends the reader as soon as the key is parsed, so the caller's handle is
        // not kept locked while the request is built.
        HandleReader in(privateKey);
        if (in.Get() != nullptr)
            key = PEM_read_bio_PrivateKey(in.Get(), nullptr, PassCallback, const_cast<unsigned char*>(passPhrase));
    }
    // A wrong pass phrase for an encrypted key ends here too, just like text that is not a key.
    if (key == nullptr) {
        ErrorLine("PEM_read_bio_PrivateKey failed.");
        ERR_clear_error();
        return nullptr;
    }
    // Stays null unless the request was built, signed and written; the steps below fall through to
    // one common clean-up.
    Handle result = nullptr;
    X509_REQ* request = X509_REQ_new();
    if (request == nullptr) {
        fprintf(stderr, "X509_REQ_new failed.\n");
    } else if (!X509_REQ_set_pubkey(request, key)) {
        gDebug->Printf("X509_REQ_set_pubkey failed.\r");
    } else if (!AddSubjectName(request, subject)) {
        gDebug->Printf("addSubjectName failed.\r");
    } else {
        // A refused alternative name does not stop the request: it is signed without the
        // extension, and only the log tells the caller so.
        if (!AddSubjectAltName(request, altName)) gDebug->Printf("addSubjectAltName failed. Continuing...\r");
        if (SignRequest(request, key)) {
            BioKeeper out;
            out.b = BIO_new(BIO_s_mem());
            if (out.b != nullptr && PEM_write_bio_X509_REQ(out.b, request) == 1)
                result = HandleFromBio(out.b);
            else
                gDebug->Printf("PEM_write_bio_X509_REQ failed.\r");
        }
    }
    X509_REQ_free(request);
    EVP_PKEY_free(key);
    // Errors can remain even after success, for instance from a refused extension. Left in the
    // queue, they could be mistaken for the failure of a later OpenSSL call, such as one on a TLS
    // session.
    ERR_clear_error();
    return result;
}

// ---------------------------------------------------------------------------
// Subjects

Boolean XSocketSSL_Utils::GetSubjectNameFromCSR(Handle certReq, SSLSubjectName* subject) {
    XAssertText(certReq, "certReq");
    XAssertText(subject, "subjBuffer");
    XSocketSSL::InitSSLLibrary();
    X509_REQ* request = nullptr;
    {
        HandleReader in(certReq);
        if (in.Get() != nullptr) request = PEM_read_bio_X509_REQ(in.Get(), nullptr, nullptr, nullptr);
    }
    // On this path the caller's fields keep their old contents; they are emptied only once a
    // request has been parsed.
    if (request == nullptr) {
        gDebug->Printf("PEM_read_bio_X509_REQ failed.\r");
        ERR_clear_error();
        return FALSE;
    }
    // The name belongs to the request, so the fields must be filled before the request is freed.
    Boolean found = SubjectOfName(X509_REQ_get_subject_name(request), subject);
    X509_REQ_free(request);
    return found;
}

// Works as GetSubjectNameFromCSR does, but for a certificate. Only the first certificate in the
// PEM text is read, so with a chain the order of the text decides whose subject is returned.
Boolean XSocketSSL_Utils::GetSubjectNameFromX509(Handle certData, SSLSubjectName* subject) {
    XAssertText(certData, "certData");
    XAssertText(subject, "subjBuffer");
    XSocketSSL::InitSSLLibrary();
    X509* cert = nullptr;
    {
        HandleReader in(certData);
        if (in.Get() != nullptr) cert = PEM_read_bio_X509(in.Get(), nullptr, nullptr, nullptr);
    }
    if (cert == nullptr) {
        gDebug->Printf("PEM_read_bio_X509 failed.\r");
        ERR_clear_error();
        return FALSE;
    }
    Boolean found = SubjectOfName(X509_get_subject_name(cert), subject);
    X509_free(cert);
    return found;
}

// Splits text such as "/C=US/O=Club/CN=host". A value ends where the next code starts, so each is
// stored one match late: the match at 5 stores "US" from 3, the match at 12 stores "Club" from 8,
// and the end at 20 stores "host" from 16. When a code occurs twice, the later value overwrites
// the earlier one.
Boolean XSocketSSL_Utils::GetSubjectNameFromText(const char* text, SSLSubjectName* subject) {
    XAssertText(subject, "subjBuffer");
    for (unsigned char* field : subject->fields)
        if (field != nullptr) field[0] = 0;
    if (text == nullptr) return FALSE;
    SInt32 length = SInt32(strnlen(text, kOneLineSize));
    RGrep grep("/([A-Z][A-Z]?)=", TRUE);
    // The field whose value runs up to the next match: its index and the
    // value's start (-1: none, or a code that is not one of the six).
    SInt32 field = -1, valueStart = 0;
    Boolean found = FALSE;
    auto finish = [&](SInt32 end) {
        if (field < 0 || subject->fields[field] == nullptr) return;
        XAssertText(end >= valueStart, "i >= lastPos");
        // A length byte counts to 255 at most, so longer values are cut. A field's buffer needs
        // 256 bytes to take the longest.
        SInt32 n = std::min<SInt32>(end - valueStart, 255);
        unsigned char* out = subject->fields[field];
        memcpy(out + 1, text + valueStart, size_t(n));
        out[0] = UInt8(n);
        found = TRUE;
    };
    SInt32 start = 0;
    while (start < length && grep.FindMatch(text, length, start)) {
        SInt32 matchStart, matchLength, codeStart, codeLength;
        grep.GetMemoryPos(0, &matchStart, &matchLength);
        grep.GetMemoryPos(1, &codeStart, &codeLength);
        finish(matchStart);
        // With a code outside the table the field stays at -1, so finish drops its value instead
        // of adding it to the field before.
        field = -1;
        for (SInt32 i = 0; i < SSLSubjectName::kFieldCount; i++) {
            // Comparing lengths first keeps "C" from matching the start of "CN".
            if (SInt32(strlen(kSubjIDNames[i])) == codeLength &&
                memcmp(kSubjIDNames[i], text + codeStart, size_t(codeLength)) == 0) {
                field = i;
                break;
            }
        }
        valueStart = matchStart + matchLength;
        // Continuing behind the match, which is at least three characters long, guarantees that
        // the loop ends.
        start = valueStart;
    }
    // No match follows the last value, so it is stored here.
    finish(length);
    return found;
}

// Printing removes the errors from OpenSSL's queue, so a second call does not show them again. The
// caller must dispose of the returned text, which is null when no BIO could be made.
Handle XSocketSSL_Utils::DumpErrors() {
    BioKeeper out;
    out.b = BIO_new(BIO_s_mem());
    if (out.b == nullptr) return nullptr;
    ERR_print_errors(out.b);
    Handle text = HandleFromBio(out.b);
    SKHandleLock lock(text);
    SInt32 n = XGetHandleSize(text);
    // The handle's bytes have no terminator, so a string supplies one. The text goes in as an
    // argument, not as the format, so a percent sign in it is printed as it stands.
    gDebug->Printf("%s", std::string(*text, size_t(n)).c_str());
    return text;
}
