/*
 * Resolves names and addresses on the calling thread by starting an XGetAddrInfoIP and sleeping
 * between checks until it finishes or the abort callback asks to stop. The free functions share
 * one resolver object, created on demand, so a callback set through them governs later lookups
 * until it is replaced. Errors of a finished lookup go through TranslateError; a stopped one
 * returns -1 directly.
 */
#include "DNRUtil.h"

#include <new>

#include "UString.h"
#include "XDateTime.h"
#include "XGetAddrInfoIP.h"
#include "XPlatform.h"
#include "XSocketInterfaces.h"

namespace {

DNRUtilBase* impl = nullptr;

void InitImplFirstTime() {
    // A failed allocation leaves impl null, which the callers check for; the next call tries
    // again.
    if (impl == nullptr) impl = new (std::nothrow) DNRUtilX;
}

enum : SInt32 {
    kHostNotFound = 1,  // h_errno values
    kTryAgain = 2,
    kNoData = 4
};

// Waits for the lookup or for the caller to give up. True when done.
template <class Abort>
Boolean WaitFor(const XGetAddrInfoIP& lookup, Abort checkAbort) {
    // Completion is tested before the callback, so a lookup that has finished counts as done even
    // if the caller also wants to stop.
    while (!lookup.IsDone()) {
        if (checkAbort()) return FALSE;
        XDelay(10);
    }
    return TRUE;
}

}  // namespace

SInt32 DNRUtilX::TranslateError(SInt32 error) {
    switch (error) {
        case 0: return 0;
        case kHostNotFound: return -23046;
        case kTryAgain: return -23044;
        case kNoData: return -3162;
        default: return -23047;
    }
}

// The name is input and output: its buffer needs room for a canonical name longer than the one
// passed in.
SInt32 DNRUtilX::LookupAddr(unsigned char* name, UInt32* address) {
    *address = 0;
    if (XSocketInterfaces::StringToIPAddress(name, address)) return 0;
    // Abandoning a lookup (the destructor) costs nothing: its worker ends on
    // its own.
    XGetAddrInfoIP lookup(name);
    if (!WaitFor(lookup, [this] { return CheckAbort(); })) return -1;
    SInt32 error = lookup.GetError();
    if (error == 0) {
        *address = lookup.GetAddress();
        lookup.GetCanonicalName(name);
    }
    return TranslateError(error);
}

SInt32 DNRUtilX::LookupName(UInt32 address, unsigned char* name) {
    XGetAddrInfoIP lookup(address);
    if (!WaitFor(lookup, [this] { return CheckAbort(); })) return -1;
    SInt32 error = lookup.GetError();
    // The caller's buffer is written only on success; after a stop or an error it holds what it
    // held before.
    if (error == 0) lookup.GetCanonicalName(name);
    return TranslateError(error);
}

SInt32 DNRUtilX::HostInfo(const unsigned char*, unsigned char*, unsigned char*) {
    XImpossible();
}

SInt32 DNR_LookupAddr(unsigned char* name, UInt32* address) {
    InitImplFirstTime();
    if (impl == nullptr) return kErrMemFull;
    SInt32 result = impl->LookupAddr(name, address);
    if (result == -3170) return -23045;
    if (result == -3150) return -23041;
    return result;
}

SInt32 DNR_LookupName(UInt32 address, unsigned char* name) {
    InitImplFirstTime();
    return impl ? impl->LookupName(address, name) : kErrMemFull;
}

SInt32 DNR_HostInfo(const unsigned char* name, unsigned char* cpu, unsigned char* os) {
    InitImplFirstTime();
    return impl ? impl->HostInfo(name, cpu, os) : kErrMemFull;
}

SInt32 DNR_OpenResolver() {
    InitImplFirstTime();
    return impl ? impl->OpenDNR() : kErrMemFull;
}

void DNR_CloseResolver() {
    InitImplFirstTime();
    if (impl) impl->CloseDNR();
}

DNRAbortFunc DNR_GetAbortFunc() {
    InitImplFirstTime();
    return impl ? impl->GetAbortFunc() : nullptr;
}

void DNR_SetAbortFunc(DNRAbortFunc func) {
    InitImplFirstTime();
    if (impl) impl->SetAbortFunc(func);
}

void DNR_AddrToString(UInt32 address, unsigned char* text) {
    XAssertText(text != nullptr, "addrStr");
    UString::Printf(text, "%lu.%lu.%lu.%lu", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                    address & 0xFF);
}
