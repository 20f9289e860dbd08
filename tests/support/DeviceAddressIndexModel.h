// The contract of RDeviceAddressIndex written plainly, for its table test
// and its fuzz target: each device's own address and set of addresses in
// std containers, and the comparison of everything the index answers with
// them. Devices are only compared, never used, so any distinct pointers
// serve.
#pragma once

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
        std::set<UInt32> held;
        for (UInt32 a : addresses)
            if (a != 0) held.insert(a);
        if (held.empty()) {
            itsHeld.erase(device);
            return;
        }
        itsHeld[device] = {held.count(own) ? own : 0, held};
    }
    void Remove(CRouter* device) { itsHeld.erase(device); }
    void Clear() { itsHeld.clear(); }

    // The first difference between the index and the model for these
    // addresses (and in the count of entries), or "".
    std::string Differs(const RDeviceAddressIndex& index, const std::vector<UInt32>& addresses) const {
        size_t entries = 0;
        for (const auto& [device, held] : itsHeld) {
            entries += held.second.size();
            if (index.HeldBy(device) != std::vector<UInt32>(held.second.begin(), held.second.end()))
                return "what a device is held under";
        }
        if (index.GetEntryCount() != entries) return "the count of entries";
        std::map<UInt32, std::multiset<std::pair<CRouter*, bool>>> holders;
        for (const auto& [device, held] : itsHeld)
            for (UInt32 a : held.second) holders[a].insert({device, held.first == a});
        CRouter* const stranger = ModelDevice(0xFFFFFF);
        for (UInt32 a : addresses) {
            const auto found = holders.find(a);
            const std::multiset<std::pair<CRouter*, bool>> none, &want = found == holders.end() ? none : found->second;
            std::multiset<std::pair<CRouter*, bool>> got;
            index.ForEach(a, [&got](const RDeviceAddressIndex::Holder& h) { got.insert({h.device, h.own != FALSE}); });
            if (got != want) return "the holders of " + std::to_string(a);
            if ((index.Has(a) != FALSE) != !want.empty()) return "whether " + std::to_string(a) + " is held";
            for (const auto& h : want)
                if (!index.Holds(a, h.first)) return "whether a device holds " + std::to_string(a);
            if (index.Holds(a, stranger)) return "a device that holds nothing holds " + std::to_string(a);
        }
        return "";
    }

private:
    std::map<CRouter*, std::pair<UInt32, std::set<UInt32>>> itsHeld;
};

}  // namespace tqtest
