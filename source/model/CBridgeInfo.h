// What a bridge's agent says of its own bridge ('Brdg' in the device's
// attribute ring): the base bridge address and the spanning-tree root,
// priority, root cost and root port, as the bridge MIB's base and STP
// groups give them (UMIB_Bridge::ReadBridgeInfo).
//
// The SNMP device makes the record on its first bridge reply and updates
// it from each one; the device's information text prints it (Print), with
// the root named after the map's device whose base address it carries.
// An all-zero base address means the agent gave none (HasBridgeInfo is
// false); an all-zero root prints as None.
#pragma once

#include "CNetAttribute.h"
#include "UMIB_Bridge.h"

class CBridgeInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("Brdg");

    // All values zero; attached to router.
    void IBridgeInfo(CRouter* router);
    void Update(const MIBBridgeInfo* info);

    // "00-11-22-33-44-55" (upper-case hexadecimal); true when any byte is
    // not zero.
    Boolean GetBaseBridgeAddress(unsigned char* text) const;
    // The 8-byte root, priority bytes first, in the same form.
    Boolean GetStpDesignatedRoot(unsigned char* text) const;
    UInt32 GetStpPriority() const { return itsInfo.priority; }
    UInt32 GetStpRootCost() const { return itsInfo.rootCost; }
    UInt32 GetStpRootPort() const { return itsInfo.rootPort; }
    Boolean HasBridgeInfo() const;

    void Print(CStream* stream, CInternet* map) override;

    // The first device of map whose bridge record has a base address
    // whose text ends text (exact characters); NULL when none, and with no
    // map.
    static CRouter* FindBridgeID(CInternet* map, const unsigned char* text);

protected:
    ~CBridgeInfo() override = default;

private:
    MIBBridgeInfo itsInfo = {};
};
