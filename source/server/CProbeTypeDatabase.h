// The probe types of the running program as the map model asks about
// them: gProbeTypeDatabase (NULL while there is none) answers by probe
// type ID and makes the device object of a probe type's kind.
//
// The probe subsystem brings the database itself (definition files,
// loading, the registrar that binds allocators to probe types); this is
// the part of it that the map model and RProbeTypeID call. Every per-ID
// query requires an ID the database has.
#pragma once

#include "CNodeAddr.h"
#include "CObject.h"

class CRouter;

class CProbeTypeDatabase : public CObject {
public:
    // The ID of the probe type with that human name (any case), 0 when none.
    virtual SInt32 LookupByHumanName(const unsigned char* name) = 0;
    virtual void GetProbeHumanName(SInt32 id, unsigned char* out) = 0;
    // The canonical name, e.g. "com.quillbay.snmp".
    virtual void GetProbeName(SInt32 id, unsigned char* out) = 0;
    virtual Boolean IsAddressTypeLegal(SInt32 id, NodeAddrType kind) = 0;
    virtual Boolean IsSnmpProbeID(SInt32 id) = 0;
    virtual Boolean IsTcpProbeID(SInt32 id) = 0;
    virtual Boolean IsUrlProbeID(SInt32 id) = 0;
    // A new, uninitialised device object of the probe type's kind (the map
    // model runs its IRouter).
    virtual CRouter* AllocRouter(SInt32 id) = 0;

protected:
    ~CProbeTypeDatabase() override = default;
};

extern CProbeTypeDatabase* gProbeTypeDatabase;
