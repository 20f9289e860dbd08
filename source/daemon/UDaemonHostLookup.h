// The daemon's host-name lookup for CNodeAddr (installed with
// CNodeAddr::SetHostLookup at start-up): it never waits.
//
// The first request for a name starts a lookup on a worker thread
// (XGetAddrInfoIP) and answers -23044 (try again); once the worker is done
// the next request for that name takes its result (0 with the address and
// the canonical name, or the resolver's error code) and forgets it, so a
// later request asks the resolver afresh. At most 64 lookups run at once
// (a further name answers -23044 until one is taken or expires); a result
// nobody comes back for is dropped 10 minutes after its lookup started.
// A dotted-quad name is its own address at once. Main thread only.
#pragma once

#include "XTypes.h"

class UDaemonHostLookup {
public:
    static constexpr SInt32 kMaxPending = 64;
    static constexpr UInt32 kExpiryTicks = 600 * 60;

    static SInt32 LookupAddr(unsigned char* name, UInt32* address);
    // Abandons every lookup (their workers free themselves;
    // XGetAddrInfoIP::JoinWorkers waits for them to end).
    static void Forget();
    static SInt32 CountPending();
};
