// Keys, certificate signing requests and certificates as PEM text, over
// the OpenSSL library.
//
// PEM texts travel as handles holding the text without a terminator; the
// caller owns (and disposes) every handle it receives. Subject fields are
// the system's Mac Roman text; in a certificate or request they are UTF-8. New keys are RSA of
// at least 2048 bits (a smaller request is raised to that), written as an
// unencrypted PEM RSA private key; requests are signed with SHA-256.
//
// Every OpenSSL failure is logged to the debug output with the step that
// failed and gives NULL or false, never an exception. Pass phrases are
// never logged. Main thread only; key generation takes a noticeable time.
#pragma once

#include "XTypes.h"

// The subject fields of a request or certificate; a NULL pointer marks a
// field the caller does not want.
struct SSLSubjectName {
    enum { kCountry = 0, kState = 1, kLocality = 2, kOrganization = 3, kOrganizationalUnit = 4, kCommonName = 5 };
    enum { kFieldCount = 6 };
    unsigned char* fields[kFieldCount];
};

// The value of a subjectAltName extension in OpenSSL's configuration
// syntax ("DNS:host.example.com,IP:10.0.0.1").
struct SSLSubjectAltName {
    unsigned char* altName;
};

class XSocketSSL_Utils {
public:
    static constexpr SInt32 kMinRSABits = 2048;
    // The certificate field names and the codes of one-line names, in the
    // order of SSLSubjectName.
    static const char* const kSubjFieldNames[SSLSubjectName::kFieldCount];
    static const char* const kSubjIDNames[SSLSubjectName::kFieldCount];

    // passPhrase may be NULL; the key is written unencrypted either way.
    static Handle GenerateRSAKey(SInt32 bits, const unsigned char* passPhrase);
    // A request for the key's public half with the six subject fields and,
    // when OpenSSL accepts it, the alternative name (otherwise the request
    // is made without it). passPhrase opens an encrypted key.
    static Handle GenerateCSR(Handle privateKey, const SSLSubjectName* subject, const SSLSubjectAltName* altName,
                              const unsigned char* passPhrase);
    // Fills the wanted fields from the name's entries of their kinds (of
    // several, the last); true when at least one was found. A value comes
    // over as Mac Roman, cut after 255 characters; a character Mac Roman
    // lacks and a control character read as 0xA5, the bullet, and such a
    // field is named in the debug output. An entry OpenSSL cannot decode
    // stays empty (and is named there too).
    static Boolean GetSubjectNameFromCSR(Handle certReq, SSLSubjectName* subject);
    static Boolean GetSubjectNameFromX509(Handle certData, SSLSubjectName* subject);
    // Fields from a name in OpenSSL's one-line form
    // ("/C=DE/ST=Bavaria/CN=server1"). Values run to the next "/XX=" (one or
    // two capital letters); codes other than the six are passed over. The
    // form is ambiguous (a value may hold "/O="): certificates and requests
    // are never read through it.
    static Boolean GetSubjectNameFromText(const char* oneLine, SSLSubjectName* subject);
    // OpenSSL's error queue (emptied) to the debug output, and as text.
    static Handle DumpErrors();
};
