// The identity of a probe type within one run: 1 the default probe type,
// 3 and up as probe definitions load, negative numbers for old protocol
// codes without a definition, 0 none. Passed by value; holds nothing that
// needs releasing. The probe type database (gProbeTypeDatabase) gives it
// its meaning: every query below goes there and requires it; an ID the
// database does not know answers empty, 0 or NULL.
#pragma once

#include "CNodeAddr.h"
#include "XTypes.h"

class CRouter;
class CSNMPRouterQuery;
class CTCPScriptHandle;

class RProbeTypeID {
public:
    explicit RProbeTypeID(SInt32 id = 0) : itsID(id) {}
    // The probe type of that canonical name (0 when unknown).
    explicit RProbeTypeID(const unsigned char* canonicalName);
    SInt32 GetProbeTypeID() const { return itsID; }
    void SetProbeTypeID(SInt32 id) { itsID = id; }
    void SetProbeTypeID(const unsigned char* canonicalName);
    bool operator==(const RProbeTypeID&) const = default;
    Boolean Valid() const { return itsID != 0; }
    Boolean Exists() const;

    // True, with the ID replaced, when a probe type has that human name.
    Boolean SetProbeTypeID_HumanName(const unsigned char* name);
    // The probe type of an old protocol code (above 0); minus the code when
    // no definition carries it.
    void SetProbeTypeID_OldProtocolID(SInt32 protocol);
    // After SetProbeTypeID_OldProtocolID: a script code of 1 or more
    // refines a negative ID to the definition with both codes, when there
    // is one.
    void SetProbeTypeID_OldScriptID(SInt32 script);

    // The canonical name ("com.quillbay.snmp").
    void GetStringValue(unsigned char* out) const;
    // False, with a debug line, for a name no probe type has.
    Boolean IsEqual(const unsigned char* canonicalName) const;
    Boolean IsAddressLegal(NodeAddrType kind) const;
    Boolean IsAddressLegal(CNodeAddr* addr) const;
    Boolean IsDiscoveryLegal() const;
    Boolean IsCamarProbe() const;
    Boolean IsSnmpProbe() const;
    Boolean IsTcpProbe() const;
    Boolean IsUrlProbe() const;
    Boolean HasSettableParameters() const;
    Boolean UseSnmpV2c() const;
    OSType GetEquivClass() const;
    void GetHumanName(unsigned char* out) const;
    UInt16 GetDefaultPort() const;
    // The probe type's own blocks and objects.
    Handle GetDefaultParameters() const;
    Handle GetDescription() const;
    CTCPScriptHandle* GetTCPScriptHandle() const;
    CSNMPRouterQuery* GetSNMPRouterQuery() const;
    // A new copy of the default parameters, the caller's.
    Handle MakeCopyOfDefaultParameters() const;
    // A new list with exactly the default keys in the default order, each
    // value from newList, else from oldList (NULL: the defaults), else the
    // default (each list read through FindParameter). The caller's.
    Handle ValidateParameters(Handle newList, Handle oldList) const;
    // A new, uninitialised device of the probe type's kind.
    CRouter* AllocRouter() const;

    // The value of the parameter in a list from a map file or a client:
    // under its name or, when the list lacks that, under the name the
    // retired URL probe types gave it ("String to verify" for "Expected
    // Text", "User ID" for "User Name", "Form Data" for "Post Data"), since
    // those types now lead to the secure web scripts and their devices
    // must keep checking what they checked. False, value untouched, when
    // neither is there.
    static Boolean FindParameter(Handle list, const unsigned char* name, unsigned char* value);

    // The name map's block (NULL before the first registration).
    static Handle GetProbeNameMapHandle();
    static void ReloadProbeTypes(SInt32* added, SInt32* updated, SInt32* errors);

private:
    SInt32 itsID;
};
