// One variable of a custom SNMP probe: a line of its snmp-device-variables
// section ("name, identifier, TYPE" and an optional quoted chart legend).
// The item adds its variable to the probe's request, takes its value out
// of each device's reply and keeps it on that device, and prints it for
// the device's information text, for threshold expressions and charts.
//
// Per-device state lives on the device, never in the item (one item
// serves every device of its probe type): numbers in the counter caches
// 'CCaK' and 'C6cK', texts, identifiers and addresses in the string cache
// 'SCaK', each keyed by the item's ID (query number x 1000 + position);
// the type learned from the replies in the probe parameter "_!TYPE<ID>",
// so it is saved with the device.
//
// An identifier text holding "${" is filled from each device's own probe
// parameters on every use (".${ifIndex}" asks each device for its own
// instance). Identifier texts, names and legends come from probe files and
// parameters: anything that does not parse leaves an empty identifier,
// never an assertion. A value the agent does not have (a wrong name, a
// NULL value, an SNMPv2 exception) sets the type NOSUCHNAME on the device
// and shows "[noSuchName]"; the next value that arrives sets the type
// again. Agent texts are shown with their bracket bytes neutralised.
//
// Main thread only (the shared SNMP packet).
#pragma once

#include <string>

#include "CObject.h"
#include "RSNMPObjectID.h"

class CCounter64Cache;
class CCounterCache;
class CRouter;
class CStream;
class CStringCache;
class XDateTime;

enum SNMPValueType : SInt32 {
    kSNMPTypeDefault = 0,
    kSNMPTypeTotalValue = 1,
    kSNMPTypePerSecond = 2,
    kSNMPTypePerMinute = 3,
    kSNMPTypeString = 4,
    kSNMPTypeInteger = 5,
    kSNMPTypeHexadecimal = 6,
    kSNMPTypeHexNumber = 7,
    kSNMPTypeNoSuchName = 8
};

class CSNMPRouterQueryItem : public CObject {
public:
    enum : SInt32 { kMaxNameLength = 63 };

    // ID 0, no identifier, type TOTAL-VALUE, no name or legend.
    void ISNMPRouterQueryItem();

    // One line of the variables section (not length-prefixed: lines may be
    // long). False, with the "dbug" event line naming the probe file, when
    // the line is no variable.
    Boolean ParseRouterQueryLine(const unsigned char* line, SInt32 len);
    void SetID(UInt32 queryID, UInt32 index);
    UInt32 GetID() const { return itsID; }

    // Adds the variable to the request the shared writer is building: the
    // identifier itself, or for get-next the object just before it (its
    // last sub-identifier less one, or the prefix alone when that is below
    // 2), or with a trailing "+" the identifier as written.
    SInt32 SNMPWriterAddVariableGet(CRouter* router);
    SInt32 SNMPWriterAddVariableGetNext(CRouter* router);
    // Takes reply binding index into the device's caches (see the .cpp);
    // false when nothing was stored.
    Boolean SNMPReaderParseVariable(CRouter* router, SInt32 index, UInt32 timeBase);

    SNMPValueType GetType(CRouter* router) const;
    void SetType(SNMPValueType type, CRouter* router) const;
    SNMPValueType GetDeclaredType() const { return itsType; }

    // The display form (with its chart link) and the bare value.
    void PrintVariable(CRouter* router, CStream* stream) const;
    void PrintValue(CRouter* router, CStream* stream) const;
    // The bare value as text (at most 255 bytes).
    void GetValueText(CRouter* router, unsigned char* out) const;
    // The legend, else "name for device".
    void GetDataTitle(CRouter* router, unsigned char* out) const;
    // A chart point of the value now; false for texts and unknown rates.
    Boolean GetDataValue(CRouter* router, SInt32* value, XDateTime* when) const;

    Boolean EqualsName(const unsigned char* name) const;
    Boolean EqualsID(UInt32 id) const { return itsID % 1000 == id; }
    void GetName(unsigned char* out) const;
    // "${name}".
    void GetVariableName(unsigned char* out) const;
    // The chart code "cNNN".
    void GetIDStr(char* out) const;
    const RSNMPObjectID& GetOID() const { return itsOID; }
    Boolean IsWalk() const { return itsWalk; }
    Boolean HasLegend() const { return !itsDescription.empty(); }

    UInt32 GetTotalValue(CRouter* router) const;
    SInt32 GetRatePerSec(CRouter* router) const;
    SInt32 GetRatePerMin(CRouter* router) const;
    void GetStringValue(CRouter* router, unsigned char* out) const;

    // The device's stores, made and attached when missing.
    static CCounterCache* GetCounterCache(CRouter* router);
    static CCounter64Cache* GetCounter64Cache(CRouter* router);
    static CStringCache* GetStringCache(CRouter* router);

    // A type word (any case; unknown words are DEFAULT) and back (empty
    // above NOSUCHNAME).
    static SNMPValueType LookupValueType(const unsigned char* word);
    static void LookupTypeString(SInt32 type, unsigned char* out);

protected:
    ~CSNMPRouterQueryItem() override = default;

private:
    void ParseObjectID(const unsigned char* text);
    // Rebuilds the identifier from its text with the device's parameters.
    void SetupOID(CRouter* router);
    void ReportUnexpectedOID(CRouter* router, SInt32 index) const;

    UInt32 itsID = 0;
    // The device parameter holding the learned type, "_!TYPE<ID>": read
    // on every use of a value, so it is made once.
    Str255 itsTypeParam = {0};
    // The chart code "cNNN", made with the ID for the same reason.
    char itsIDStr[8] = {0};
    // The identifier text last filled from a device's parameters and the
    // identifier it made: devices of one map mostly fill it alike.
    Str255 itsFilledOIDText = {0};
    unsigned char itsName[kMaxNameLength + 1] = {0};
    RSNMPObjectID itsOID;
    std::string itsOIDText;  // set only when it names a parameter
    SNMPValueType itsType = kSNMPTypeTotalValue;
    std::string itsDescription;
    Boolean itsWalk = FALSE;
};
