// The name-resolver interface: host-name lookups that wait on the calling
// thread.
//
// Each DNR_ function goes to one resolver object (a DNRUtilX, made at first
// use and kept to the end of the program). A lookup runs an XGetAddrInfoIP
// and checks every 10 ticks whether it is done or whether the caller wants
// to stop: the abort callback, when one is set, returns nonzero to stop,
// and the lookup then returns -1. Interactive callers install a callback
// while they show progress and put the previous one back afterwards.
//
// These waits block their caller for as long as the system's resolver
// takes; a loop that must keep turning (the daemon's) starts an
// XGetAddrInfoIP itself and polls it instead.
//
// Results are Mac-style error codes widened to 32 bits: 0, -1 when stopped,
// -23046 host not found, -23044 try again, -3162 no data, -23047 any other
// resolver failure; -108 when no resolver object exists.
#pragma once

#include "XTypes.h"

typedef UInt8 (*DNRAbortFunc)();

class DNRUtilBase {
public:
    virtual ~DNRUtilBase() = default;
    virtual SInt32 LookupAddr(unsigned char* name, UInt32* address) {
        (void)name, (void)address;
        return 0;
    }
    virtual SInt32 LookupName(UInt32 address, unsigned char* name) {
        (void)address, (void)name;
        return 0;
    }
    virtual SInt32 HostInfo(const unsigned char* name, unsigned char* cpu, unsigned char* os) {
        (void)name, (void)cpu, (void)os;
        return 0;
    }
    virtual SInt32 OpenDNR() { return 0; }
    virtual void CloseDNR() {}
    virtual DNRAbortFunc GetAbortFunc() { return nullptr; }
    virtual void SetAbortFunc(DNRAbortFunc func) { (void)func; }
};

class DNRUtilX : public DNRUtilBase {
public:
    // A dotted-quad name is its own address (0 at once, the name left as
    // it was); any other name is looked up and, when found, replaced by its
    // canonical name.
    SInt32 LookupAddr(unsigned char* name, UInt32* address) override;
    // The canonical name of the address.
    SInt32 LookupName(UInt32 address, unsigned char* name) override;
    // Never called: asserts "_IMPOSSIBLE_".
    SInt32 HostInfo(const unsigned char* name, unsigned char* cpu, unsigned char* os) override;
    DNRAbortFunc GetAbortFunc() override { return itsAbortFunc; }
    void SetAbortFunc(DNRAbortFunc func) override { itsAbortFunc = func; }

    // The result code of a resolver error number (h_errno).
    static SInt32 TranslateError(SInt32 error);

private:
    Boolean CheckAbort() const { return itsAbortFunc != nullptr && itsAbortFunc() != 0; }

    DNRAbortFunc itsAbortFunc = nullptr;
};

SInt32 DNR_LookupAddr(unsigned char* name, UInt32* address);
SInt32 DNR_LookupName(UInt32 address, unsigned char* name);
SInt32 DNR_HostInfo(const unsigned char* name, unsigned char* cpu, unsigned char* os);
SInt32 DNR_OpenResolver();
void DNR_CloseResolver();
DNRAbortFunc DNR_GetAbortFunc();
void DNR_SetAbortFunc(DNRAbortFunc func);
// "%lu.%lu.%lu.%lu", first octet from the high byte; asserts "addrStr".
void DNR_AddrToString(UInt32 address, unsigned char* text);
