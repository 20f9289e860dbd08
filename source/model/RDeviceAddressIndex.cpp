// The devices of a map by address: what each device holds, and the change
// from it to a new set.
#include "RDeviceAddressIndex.h"

#include <algorithm>

void RDeviceAddressIndex::Set(CRouter* device, UInt32 own, std::vector<UInt32>& addresses) {
    std::erase(addresses, 0u);
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    if (own != 0 && !std::binary_search(addresses.begin(), addresses.end(), own)) own = 0;
    auto found = itsHeld.find(device);
    if (found == itsHeld.end()) {
        if (addresses.empty()) return;
        found = itsHeld.emplace(device, Held()).first;
    }
    Held& held = found->second;
    // Both lists ascending: one pass over the two.
    const std::vector<UInt32>& was = held.addresses;
    size_t i = 0, j = 0;
    while (i < was.size() || j < addresses.size()) {
        if (j == addresses.size() || (i < was.size() && was[i] < addresses[j])) {
            Erase(was[i++], device);
        } else if (i == was.size() || addresses[j] < was[i]) {
            Insert(addresses[j], device, addresses[j] == own);
            ++j;
        } else {
            // Kept; its own address may have moved to or from it.
            const UInt32 a = addresses[j];
            if ((a == held.own) != (a == own)) {
                Erase(a, device);
                Insert(a, device, a == own);
            }
            ++i, ++j;
        }
    }
    if (addresses.empty()) {
        itsHeld.erase(found);
        return;
    }
    held.own = own;
    held.addresses = addresses;
}

void RDeviceAddressIndex::Remove(CRouter* device) {
    std::vector<UInt32> none;
    Set(device, 0, none);
}

void RDeviceAddressIndex::Clear() {
    itsByAddress.clear();
    itsHeld.clear();
}

std::vector<UInt32> RDeviceAddressIndex::HeldBy(CRouter* device) const {
    auto found = itsHeld.find(device);
    return found == itsHeld.end() ? std::vector<UInt32>() : found->second.addresses;
}

void RDeviceAddressIndex::Insert(UInt32 address, CRouter* device, Boolean own) {
    itsByAddress.emplace(address, Holder{device, own});
}

void RDeviceAddressIndex::Erase(UInt32 address, CRouter* device) {
    auto range = itsByAddress.equal_range(address);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.device != device) continue;
        itsByAddress.erase(it);
        return;
    }
}
