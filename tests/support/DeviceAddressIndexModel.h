// The contract of RDeviceAddressIndex written plainly, for its table test
// and its fuzz target: each device's own address and set of addresses, and
// each address's holders, in std containers kept side by side, and the
// comparison of everything the index answers with them. Devices are only
// compared, never used, so any distinct pointers serve.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RDeviceAddressIndex.h"

namespace tqtest {

// A distinct device pointer for a number, never dereferenced.
inline CRouter* ModelDevice(unsigned n) { return reinterpret_cast<CRouter*>(uintptr_t(n + 1) * 64); }

class DeviceAddressIndexModel {
public:
    void Set(CRouter* device, UInt32 own, const std::vector<UInt32>& addresses) {
        Remove(device);
        std::set<UInt32> held;
        for (UInt32 a : addresses)
            if (a != 0) held.insert(a);
        if (held.empty()) return;
        if (!held.count(own)) own = 0;
        for (UInt32 a : held) itsByAddress[a].insert({device, a == own});
        itsHeld[device] = {own, held};
        itsEntries += held.size();
    }
    void Remove(CRouter* device) {
        auto found = itsHeld.find(device);
        if (found == itsHeld.end()) return;
        for (UInt32 a : found->second.second) {
            auto& holders = itsByAddress[a];
            holders.erase({device, a == found->second.first});
            if (holders.empty()) itsByAddress.erase(a);
        }
        itsEntries -= found->second.second.size();
        itsHeld.erase(found);
    }
    void Clear() {
        itsHeld.clear();
        itsByAddress.clear();
        itsEntries = 0;
    }

    // The first difference between the index and the model for these
    // addresses (and in the count of entries and what each device is held
    // under), or "".
    std::string Differs(const RDeviceAddressIndex& index, const std::vector<UInt32>& addresses) const {
        if (index.GetEntryCount() != itsEntries) return "the count of entries";
        for (const auto& [device, held] : itsHeld)
            if (index.HeldBy(device) != std::vector<UInt32>(held.second.begin(), held.second.end()))
                return "what a device is held under";
        CRouter* const stranger = ModelDevice(0xFFFFFF);
        std::vector<std::pair<CRouter*, bool>> got;
        for (UInt32 a : addresses) {
            const auto found = itsByAddress.find(a);
            got.clear();
            index.ForEach(a, [&got](const RDeviceAddressIndex::Holder& h) { got.push_back({h.device, h.own != FALSE}); });
            std::sort(got.begin(), got.end());
            const bool none = found == itsByAddress.end();
            if (none ? !got.empty() : !std::equal(got.begin(), got.end(), found->second.begin(), found->second.end()))
                return "the holders of " + std::to_string(a);
            if ((index.Has(a) != FALSE) == none) return "whether " + std::to_string(a) + " is held";
            if (!none && !index.Holds(a, found->second.rbegin()->first))
                return "whether a device holds " + std::to_string(a);
            if (index.Holds(a, stranger)) return "a device that holds nothing holds " + std::to_string(a);
        }
        return "";
    }

private:
    std::map<CRouter*, std::pair<UInt32, std::set<UInt32>>> itsHeld;
    std::map<UInt32, std::set<std::pair<CRouter*, bool>>> itsByAddress;
    size_t itsEntries = 0;
};

}  // namespace tqtest
