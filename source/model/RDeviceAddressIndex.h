// The devices of one map by every IPv4 address they have: each device's
// own address and the addresses of its interfaces, so that "which devices
// have this address?" costs one look-up whatever the size of the map (the
// traps' routing asks it of each trap's agent and source).
//
// The table is open-addressed: one flat array of (address, device) pairs,
// a device's pair for each of its addresses, at the slot its address
// hashes to or the first free one after it (linear probing, at most half
// full, removals shifting the pairs after them back), so that a look-up
// reads one or two cache lines of the array and a miss as few; a map of
// 100,000 devices would otherwise chase a pointer through a node of its
// own for every step.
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

    Boolean Has(UInt32 address) const {
        if (address == 0 || itsSlots.empty()) return FALSE;
        for (size_t i = Home(address);; i = Next(i)) {
            const Slot& s = itsSlots[i];
            if (s.address == address) return TRUE;
            if (s.address == 0) return FALSE;
        }
    }
    // fn(const Holder&) for each device holding the address, in no set order.
    template <class Fn>
    void ForEach(UInt32 address, Fn fn) const {
        if (address == 0 || itsSlots.empty()) return;
        for (size_t i = Home(address);; i = Next(i)) {
            const Slot& s = itsSlots[i];
            if (s.address == 0) return;
            if (s.address == address) fn(Holder{s.device, s.own});
        }
    }
    Boolean Holds(UInt32 address, const CRouter* device) const {
        Boolean held = FALSE;
        ForEach(address, [&held, device](const Holder& h) { held = held || h.device == device; });
        return held;
    }
    // The addresses the device is held under, ascending; for tests.
    std::vector<UInt32> HeldBy(CRouter* device) const;
    size_t GetEntryCount() const { return itsCount; }

private:
    struct Slot {
        UInt32 address = 0;  // 0: free
        Boolean own = FALSE;
        CRouter* device = nullptr;
    };
    struct Held {
        UInt32 own = 0;
        std::vector<UInt32> addresses;  // ascending, distinct
    };
    size_t Home(UInt32 address) const { return size_t((address * 0x9E3779B1u) >> itsShift); }
    size_t Next(size_t i) const { return (i + 1) & (itsSlots.size() - 1); }
    void Insert(UInt32 address, CRouter* device, Boolean own);
    void Erase(UInt32 address, CRouter* device);
    void Grow();

    std::vector<Slot> itsSlots;  // a power of two long, or empty
    UInt32 itsShift = 32;        // 32 less log2 of the length
    size_t itsCount = 0;
    std::unordered_map<CRouter*, Held> itsHeld;
};
