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
    std::vector<Slot>().swap(itsSlots);
    itsShift = 32;
    itsCount = 0;
    itsHeld.clear();
}

std::vector<UInt32> RDeviceAddressIndex::HeldBy(CRouter* device) const {
    auto found = itsHeld.find(device);
    return found == itsHeld.end() ? std::vector<UInt32>() : found->second.addresses;
}

void RDeviceAddressIndex::Insert(UInt32 address, CRouter* device, Boolean own) {
    if (2 * (itsCount + 1) > itsSlots.size()) Grow();
    size_t i = Home(address);
    while (itsSlots[i].address != 0) i = Next(i);
    itsSlots[i] = Slot{address, own, device};
    ++itsCount;
}

void RDeviceAddressIndex::Erase(UInt32 address, CRouter* device) {
    if (itsSlots.empty()) return;
    size_t hole = Home(address);
    for (;; hole = Next(hole)) {
        const Slot& s = itsSlots[hole];
        if (s.address == 0) return;
        if (s.address == address && s.device == device) break;
    }
    --itsCount;
    // The pairs after the hole that could not sit at their home (or
    // nearer to it) move back into it, so that no look-up stops short.
    for (size_t i = Next(hole);; i = Next(i)) {
        const Slot& s = itsSlots[i];
        if (s.address == 0) break;
        const size_t home = Home(s.address);
        // Whether home lies cyclically in (hole, i]: then it stays.
        const Boolean stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (stays) continue;
        itsSlots[hole] = s;
        hole = i;
    }
    itsSlots[hole] = Slot();
}

void RDeviceAddressIndex::Grow() {
    std::vector<Slot> old;
    old.swap(itsSlots);
    const size_t size = old.empty() ? 16 : 2 * old.size();
    itsSlots.assign(size, Slot());
    itsShift = 32;
    for (size_t n = size; n > 1; n >>= 1) --itsShift;
    itsCount = 0;
    for (const Slot& s : old)
        if (s.address != 0) Insert(s.address, s.device, s.own);
}
