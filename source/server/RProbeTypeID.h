// The identity of a probe type within one run: 1 the default probe type,
// 3 and up as probe definitions load, negative numbers for old protocol
// codes without a definition, 0 none. Passed by value; holds nothing that
// needs releasing so far. The probe type database (gProbeTypeDatabase)
// gives it its meaning: every query below goes there and requires it.
#pragma once

#include "CNodeAddr.h"
#include "XTypes.h"

class CRouter;

class RProbeTypeID {
public:
    explicit RProbeTypeID(SInt32 id = 0) : itsID(id) {}
    SInt32 GetProbeTypeID() const { return itsID; }
    void SetProbeTypeID(SInt32 id) { itsID = id; }
    bool operator==(const RProbeTypeID&) const = default;
    Boolean Valid() const { return itsID != 0; }

    // True, with the ID replaced, when a probe type has that human name.
    Boolean SetProbeTypeID_HumanName(const unsigned char* name);
    // The canonical name ("com.quillbay.snmp").
    void GetStringValue(unsigned char* out) const;
    Boolean IsEqual(const unsigned char* canonicalName) const;
    Boolean IsAddressLegal(NodeAddrType kind) const;
    Boolean IsSnmpProbe() const;
    Boolean IsTcpProbe() const;
    Boolean IsUrlProbe() const;
    void GetHumanName(unsigned char* out) const;
    // A new, uninitialised device of the probe type's kind.
    CRouter* AllocRouter() const;

private:
    SInt32 itsID;
};
