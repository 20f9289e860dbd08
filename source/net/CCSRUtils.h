// The server's private key and its pending certificate signing request, as
// files of the "Certificates" folder in the settings folder (made when
// missing): "SSLCertificateKeyFile" (the RSA key, PEM, unencrypted, mode
// 0600) and "Pending.csr" (the request, PEM).
//
// Handles returned are the caller's. File errors are logged (with the
// source position) and give NULL, an empty text, or a file left unwritten.
#pragma once

#include "XTypes.h"

class XFile;

class CCSRUtils {
public:
    static constexpr const unsigned char* kPrivateKeyName = "SSLCertificateKeyFile"_p;
    static constexpr const unsigned char* kPendingRequestName = "Pending.csr"_p;
    static constexpr SInt32 kNewKeyBits = 2048;

    // Told when a new key begins (TRUE) and when it is made or failed
    // (FALSE). The GUI installs its watch cursor and status text; with none
    // installed (the daemon) nothing is shown.
    using KeyWaitStep = void (*)(Boolean making);

    static Handle GetPrivateKey();
    // A new key without pass phrase, saved as the key file when made.
    static Handle GeneratePrivateKey();
    // Returns the step it replaces; NULL shows nothing.
    static KeyWaitStep InstallKeyWaitStep(KeyWaitStep step);
    // Overwrites a key's bytes with zeros (OPENSSL_cleanse) and disposes
    // of the handle; NULL does nothing. Every copy of a private key held
    // for a moment goes this way.
    static void ForgetKey(Handle key);
    // The handle's bytes become the named file's whole contents. The key
    // file is written private; it replaces an older file rather than
    // writing into it, so it is never readable by others.
    static void SaveCertItem(Handle data, const unsigned char* name);
    static Handle GetCertificateRequest();
    // The file's bytes with every CR made LF; NULL when missing or empty.
    static Handle LoadCertItem(const unsigned char* name);
    // The file's modification date and time, abbreviated; empty when it
    // is missing.
    static void GetCertItemLMDate(const unsigned char* name, unsigned char* text);

private:
    static Boolean GetItem(const unsigned char* name, XFile* file);
    static KeyWaitStep cKeyWaitStep;
};

// A private key held for a moment: zeroed and released (ForgetKey) however
// the scope ends.
class SKForgetKey {
public:
    explicit SKForgetKey(Handle key) : itsKey(key) {}
    ~SKForgetKey() { CCSRUtils::ForgetKey(itsKey); }
    SKForgetKey(const SKForgetKey&) = delete;
    SKForgetKey& operator=(const SKForgetKey&) = delete;
    Handle Get() const { return itsKey; }

private:
    Handle itsKey;
};
