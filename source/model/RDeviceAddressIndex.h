// The devices of one map by every IPv4 address they have: each device's
// own address and the addresses of its interfaces, in a hash table, so
// that "which devices have this address?" costs one look-up whatever the
// size of the map (the traps' routing asks it of each trap's agent and
// source).
//
// The index is told a device's whole set of addresses whenever it may
// have changed (Set) and remembers what it holds for each device, so a
// change is the difference between the two and nothing it held can be
// left behind; Remove forgets the device. Only valid IPv4 addresses are
// held (0.0.0.0, an address not known yet, is none). Owned by value by
// the node list; main thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "XTypes.h"

class CRouter;

class RDeviceAddressIndex {
public:
    struct Holder {
        CRouter* device;
        Boolean own;  // the device's own address, else only an interface's
    };

    // The device holds exactly these addresses from now on: `own` its own
    // (0: none), `addresses` every one it has, its own among them, in any
    // order and with repeats; the vector is sorted in place.
    void Set(CRouter* device, UInt32 own, std::vector<UInt32>& addresses);
    void Remove(CRouter* device);
    void Clear();

    Boolean Has(UInt32 address) const { return itsByAddress.find(address) != itsByAddress.end(); }
    // fn(const Holder&) for each device holding the address, in no set order.
    template <class Fn>
    void ForEach(UInt32 address, Fn fn) const {
        auto range = itsByAddress.equal_range(address);
        for (auto it = range.first; it != range.second; ++it) fn(it->second);
    }
    // The addresses the device is held under, ascending; for tests.
    std::vector<UInt32> HeldBy(CRouter* device) const;
    size_t GetEntryCount() const { return itsByAddress.size(); }

private:
    struct Held {
        UInt32 own = 0;
        std::vector<UInt32> addresses;  // ascending, distinct
    };
    void Insert(UInt32 address, CRouter* device, Boolean own);
    void Erase(UInt32 address, CRouter* device);

    std::unordered_multimap<UInt32, Holder> itsByAddress;
    std::unordered_map<CRouter*, Held> itsHeld;
};
