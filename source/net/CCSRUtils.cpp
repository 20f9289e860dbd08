/*
 * Stores and fetches the server's key and certificate request as named files of the certificates
 * folder. Loading, saving and dating a file all start at GetItem, which turns the name into an
 * XFile. Generating a key brackets the work with the installed wait step and saves the result
 * through SaveCertItem. That wait step is the only state shared between calls.
 */
#include "CCSRUtils.h"

#include <openssl/crypto.h>

#include "SKHandleLock.h"
#include "UString.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketSSL.h"
#include "XSocketSSL_Utils.h"

// TRUE means only that the folder was found and the file named; the file itself may not exist.
Boolean CCSRUtils::GetItem(const unsigned char* name, XFile* file) {
    XAssertText(name, "fileName");
    XFile folder;
    if (!XSocketSSL::GetCertificatesFolder(&folder, TRUE)) return FALSE;
    file->SpecifyFile(&folder, name);
    return TRUE;
}

Handle CCSRUtils::GetPrivateKey() { return LoadCertItem(kPrivateKeyName); }

CCSRUtils::KeyWaitStep CCSRUtils::cKeyWaitStep = nullptr;

// The returned step lets a caller put the former one back.
CCSRUtils::KeyWaitStep CCSRUtils::InstallKeyWaitStep(KeyWaitStep step) {
    KeyWaitStep previous = cKeyWaitStep;
    cKeyWaitStep = step;
    return previous;
}

Handle CCSRUtils::GeneratePrivateKey() {
    // The step is told of the end however the key generation ends.
    struct Waiting {
        // Copied once, so the closing call reaches the same step as the opening one even if
        // another is installed meanwhile.
        KeyWaitStep step = cKeyWaitStep;
        Waiting() {
            if (step) step(TRUE);
        }
        ~Waiting() {
            if (step) step(FALSE);
        }
    } waiting;
    Handle key = XSocketSSL_Utils::GenerateRSAKey(kNewKeyBits, nullptr);
    // A missing or empty key leaves the older file alone. SaveCertItem logs its failures without
    // passing them on, so the key is returned even if it could not be saved. The wait step hears
    // the end only after the saving.
    if (key != nullptr && XGetHandleSize(key) > 0) SaveCertItem(key, kPrivateKeyName);
    return key;
}

void CCSRUtils::ForgetKey(Handle key) {
    if (key == nullptr) return;
    SInt32 size = XGetHandleSize(key);
    // Must come before the disposal. A plain memset on memory about to be released may be dropped
    // by the optimiser; OPENSSL_cleanse is not.
    if (size > 0 && *key != nullptr) OPENSSL_cleanse(*key, size_t(size));
    XDisposeHandle(key);
}

void CCSRUtils::SaveCertItem(Handle data, const unsigned char* name) {
    XAssertText(data, "data");
    try {
        XFile file;
        if (!GetItem(name, &file)) return;
        // Keeps the block in place while *data is being written out.
        SKHandleLock lock(data);
        SInt32 length = XGetHandleSize(data);
        XFileHandle out;
        if (UString::EqualsExactMatch(name, kPrivateKeyName)) {
            // A new private file in place of the old one: a key file made
            // readable by others (or a link planted in its place) is
            // replaced, never written through.
            if (file.Exists() || file.IsSymbolicLink()) file.Delete();
            out.Open(&file, "wcx", nullptr, XFileHandle::kPrivateAccess);
        } else {
            out.Open(&file, "rwc");
        }
        out.Write(*data, length);
        // Cuts off what a longer older file would leave behind: 1700 bytes written over 1800 would
        // otherwise keep the last 100.
        out.Truncate(length);
    } catch (...) {
        XCatchLog();
    }
}

Handle CCSRUtils::GetCertificateRequest() { return LoadCertItem(kPendingRequestName); }

Handle CCSRUtils::LoadCertItem(const unsigned char* name) {
    XAssertText(name, "fileName");
    XFile file;
    if (!GetItem(name, &file)) return nullptr;
    return XSocketSSL::LoadFileData(&file);
}

void CCSRUtils::GetCertItemLMDate(const unsigned char* name, unsigned char* text) {
    XAssertText(name, "fileName");
    // Set first, so every early return and a caught exception leave an empty text.
    text[0] = 0;
    try {
        XFile file;
        if (!GetItem(name, &file) || !file.Exists()) return;
        file.GetDateModified().GetString_IUAbrevDate_IUAbrevTime(text);
    } catch (...) {
        XCatchLog();
    }
}
