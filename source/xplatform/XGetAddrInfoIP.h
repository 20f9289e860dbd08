// One host-name lookup (name to IPv4 address, or address to name) on a
// worker thread of its own, so that the caller's loop never waits inside
// the system's resolver. Lookups run side by side (the resolver's
// reentrant calls): a slow name holds up no other.
//
// The owner polls IsDone and then reads the result; lookup failures are
// results, not exceptions (GetError gives the resolver's h_errno value,
// GetAddress 0, GetCanonicalName an empty name). The owner and the worker
// share a parameter block on the heap; whoever lets go of it last frees it,
// decided by the block's done flag under its mutex:
//   - the worker stores its result and sets the flag; the owner's
//     destructor then frees the block;
//   - the owner's destructor finds the flag clear (the lookup is still
//     running): it sets the flag and leaves, and the worker, finding the
//     flag set when it comes back from the resolver, frees the block.
// The worker is never cancelled; destroying a lookup returns at once and
// hands its worker thread to a list of the process's, whose ended threads
// are joined whenever a lookup starts or is destroyed. JoinWorkers waits
// for every thread handed over: a program calls it before it exits, since
// a worker still inside the resolver then leaves the resolver's state of
// its thread unfreed. Construction throws -108 when the block cannot be
// allocated and the thread library's error when no thread can start.
#pragma once

#include <atomic>

#include "XPMutex.h"
#include "XPThread.h"
#include "XTypes.h"

struct XGetAddrInfoIP_Param {
    XPMutex itsMutex;
    char itsHostName[256] = {0};  // in: the name (by name); out: canonical name
    SInt32 itsError = 0;          // h_errno of the lookup, 0 on success
    UInt32 itsAddress = 0;        // in: the address (reverse); out: first IPv4 address
    Boolean itsDone = FALSE;
    Boolean itsByName = FALSE;
};

class XGetAddrInfoIP {
public:
    // By name; asserts "host" when there is no name.
    explicit XGetAddrInfoIP(const unsigned char* host);
    // By address (a reverse lookup: only the name is a result).
    explicit XGetAddrInfoIP(UInt32 address);
    ~XGetAddrInfoIP();
    XGetAddrInfoIP(const XGetAddrInfoIP&) = delete;
    XGetAddrInfoIP& operator=(const XGetAddrInfoIP&) = delete;

    Boolean IsDone() const;
    // The first IPv4 address found when done, else 0.
    UInt32 GetAddress() const;
    // The resolver's error number when done, else 0.
    SInt32 GetError() const;
    // Empty until done; then the canonical name (at most 255 characters).
    void GetCanonicalName(unsigned char* name) const;

    // Parameter blocks not yet freed, by either side (for tests and leak
    // hunting: an abandoned lookup's block lives until its worker ends).
    static SInt32 CountLiveBlocks() { return sLiveBlocks.load(); }
    // Waits at most `ticks` for the worker threads of the lookups destroyed
    // so far to end, and joins them. True when none is left running.
    static Boolean JoinWorkers(UInt32 ticks);
    // What a program's exit waits for them: one try of the resolver at its
    // usual time-out; a name the resolver keeps longer is left behind.
    static constexpr UInt32 kExitWaitTicks = 5 * 60;

private:
    void Start(XGetAddrInfoIP_Param* param);
    static void* SafeThreadFunc(void* block);
    static void ThreadFunc(XGetAddrInfoIP_Param* param);
    static void FreeBlock(XGetAddrInfoIP_Param* param);
    // Joins the handed-over workers that have ended, without waiting.
    static void JoinEndedWorkers();
    static SInt32 GetHostByName(const char* name, UInt32* address, char* canonical);
    static SInt32 GetHostByAddr(UInt32 address, char* canonical);

    XPThread itsThread;
    XGetAddrInfoIP_Param* itsParam = nullptr;

    static std::atomic<SInt32> sLiveBlocks;
};
