/*
 * Resolves length-prefixed host names by polling: LookupAddr answers literal addresses itself and
 * otherwise keeps one Pending entry per name in a shared map until a later call collects the
 * result. Expired entries are dropped only inside such calls, as no timer runs here. The map has
 * no lock, so all calls must come from one thread.
 */
#include "UDaemonHostLookup.h"

#include <map>
#include <memory>
#include <string>

#include "DNRUtil.h"
#include "XDateTime.h"
#include "XGetAddrInfoIP.h"
#include "XSocketInterfaces.h"

namespace {

constexpr SInt32 kTryAgain = -23044;

struct Pending {
    std::unique_ptr<XGetAddrInfoIP> lookup;
    UInt32 started;
};

std::map<std::string, Pending>& Lookups() {
    static auto* lookups = new std::map<std::string, Pending>;
    return *lookups;
}

void DropExpired() {
    UInt32 now = XTickCount();
    auto& lookups = Lookups();
    for (auto it = lookups.begin(); it != lookups.end();) {
        // The unsigned difference stays right when the tick count wraps: started at 0xFFFFFF00 and
        // read at 0x100, the age is 0x200, or 512 ticks.
        if (now - it->second.started > UDaemonHostLookup::kExpiryTicks)
            it = lookups.erase(it);
        else
            ++it;
    }
}

}  // namespace

SInt32 UDaemonHostLookup::LookupAddr(unsigned char* name, UInt32* address) {
    *address = 0;
    if (name[0] == 0) return -23046;
    if (XSocketInterfaces::StringToIPAddress(name, address)) return 0;
    std::string key(reinterpret_cast<const char*>(name + 1), name[0]);
    DropExpired();
    auto& lookups = Lookups();
    auto it = lookups.find(key);
    if (it == lookups.end()) {
        if (SInt32(lookups.size()) >= kMaxPending) return kTryAgain;
        lookups.emplace(key, Pending{std::make_unique<XGetAddrInfoIP>(name), XTickCount()});
        return kTryAgain;
    }
    XGetAddrInfoIP& lookup = *it->second.lookup;
    if (!lookup.IsDone()) return kTryAgain;
    SInt32 error = lookup.GetError();
    SInt32 result = DNRUtilX::TranslateError(error);
    if (error == 0) {
        *address = lookup.GetAddress();
        lookup.GetCanonicalName(name);
    }
    // Comes last because lookup refers into this entry. Failed lookups are erased too, so the next
    // request starts afresh.
    lookups.erase(it);
    return result;
}

void UDaemonHostLookup::Forget() { Lookups().clear(); }

SInt32 UDaemonHostLookup::CountPending() { return SInt32(Lookups().size()); }
