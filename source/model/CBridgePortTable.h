// A bridge's port table ('BrPT' in the device's attribute ring): which
// interface (ifIndex) each bridge port is, with its spanning-tree state
// and enable values, from the bridge MIB's port rows
// (UMIB_Bridge::ReadBridgePortEntry).
//
// Entries keep the order in which their port was first added; a port
// added again takes the new values in its place. The record owns its
// entry array. The switch's station placement asks it for the interface
// of the port where a station was learned (FindIfIndex).
#pragma once

#include "CNetAttribute.h"
#include "UMIB_Bridge.h"

class CArray;

class CBridgePortTable : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("BrPT");

    // No entries; attached to router.
    void IBridgePortTable(CRouter* router);
    void Dispose() override;

    void AddEntry(const MIBBridgePortEntry* entry);
    // The 1-based position of the port's entry, or -1.
    SInt32 FindBridgePort(UInt32 port) const;
    // The port's interface index; 0 when the table does not have the port.
    UInt32 FindIfIndex(UInt32 port) const;
    SInt32 GetNumEntries() const;

protected:
    ~CBridgePortTable() override = default;

private:
    CArray* itsEntries = nullptr;
};
