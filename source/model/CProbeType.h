// One probe type, read from one probe definition: a text of sections in
// angle brackets ("<header>" ... "</header>") holding the header keys, a
// description, the default parameters and, for the scripted kinds, a TCP
// script or the custom SNMP variables. The probe type database makes each
// with its ID, loads it once and then only reads it, except for the
// allocator the registrar binds, the index in the list and the ID that a
// newer definition takes over.
//
// Reading never throws for what a definition says: lines that match no
// pattern and sections without their end tag are reported as "dbug" event
// lines beginning with the file name and skipped; a definition without a
// canonical or human name (or a custom-snmp one without a usable query)
// fails CheckInvariant, which Load returns, and each such failure counts
// in cErrorCount. Errors of the stream itself (-108, read errors) pass on.
//
// The probe type owns its blocks, its script handle and its query.
#pragma once

#include "CObject.h"
#include "XDateTime.h"

class CRouter;
class CSNMPRouterQuery;
class CStream;
class CTCPScriptHandle;
class XFile;

// How a probe type is implemented.
enum ProbeImp : UInt8 { kProbeBuiltIn = 0, kProbeTCPScript = 1, kProbeCustomSNMP = 2, kProbeURLAccess = 3 };

// Makes a new, not yet initialised device of one probe kind.
typedef CRouter* (*RouterAllocator)();

class CProbeType : public CObject {
public:
    enum : UInt32 {
        kAppleTalkLegal = 0x01,
        kIPLegal = 0x02,
        kCampusLegal = 0x04,
        kDefaultProbe = 0x20,
        kDiscoveryLegal = 0x40,
        kVisible = 0x80,
        kSnmpV2c = 0x100
    };
    // The sections of a definition, in the order of the tag table.
    enum Section : SInt32 {
        kHeader,
        kDescription,
        kParameters,
        kScript,
        kScriptOutput,
        kSNMPVariables,
        kSNMPThresholds,
        kSNMPDisplay,
        kSNMPProperties,
        kMaxProbeFileItems = 10
    };

    // id must not be 0. Visible, no names, an empty script handle.
    void IProbeType(SInt32 id);
    void Dispose() override;

    // Reads the file through a 2048-byte buffer, with its modification
    // date; the result of Load.
    Boolean LoadFile(const XFile* file);
    // Reads the definition; name (the file's or resource's) heads every
    // message. True when the probe type is usable (CheckInvariant).
    Boolean Load(CStream* stream, const unsigned char* name);
    // A placeholder for an old protocol number no definition carries:
    // "com.quillbay.unknown.probe0001", "Unknown Probe #1", AppleTalk and
    // IP, the default description, no parameters.
    void LoadAsUnknown(SInt32 number);

    SInt32 GetID() const { return itsID; }
    void SetID(SInt32 id) { itsID = id; }
    void GetName(unsigned char* out) const;
    const unsigned char* GetName() const { return itsName; }
    void GetHumanName(unsigned char* out) const;
    const unsigned char* GetHumanName() const { return itsHumanName; }
    ProbeImp GetType() const { return itsType; }
    UInt32 GetVersion() const { return itsVersion; }
    UInt16 GetPortNumber() const { return UInt16(itsPortNumber); }
    SInt16 GetOldProtocol() const { return itsOldProtocol; }
    SInt16 GetOldScript() const { return itsOldScript; }
    OSType GetEquivClass() const { return itsEquivClass; }
    // Empty when there is none.
    void GetReferTo(unsigned char* out) const;
    Boolean IsReferTo() const { return itsReferTo[0] > 0; }
    // The description text (styled-text markup), the probe type's own.
    Handle GetDescription() const { return itsDescription; }
    // The default parameter list (parameter-list layout), the probe
    // type's own.
    Handle GetParameters() const { return itsParameters; }
    CTCPScriptHandle* GetTCPScriptHandle() const { return itsScript; }
    // NULL unless the definition had snmp-device-variables.
    CSNMPRouterQuery* GetSNMPRouterQuery() const { return itsQuery; }
    UInt32 GetFlags() const { return itsFlags; }
    SInt32 GetIndexInList() const { return itsIndexInList; }
    void SetIndexInList(SInt32 index) { itsIndexInList = index; }
    XDateTime GetModificationDate() const { return itsModDate; }
    Boolean IsDefaultProbeType() const { return (itsFlags & kDefaultProbe) != 0; }
    Boolean IsDiscoveryLegal() const { return (itsFlags & kDiscoveryLegal) != 0; }
    Boolean IsVisible() const { return (itsFlags & kVisible) != 0; }
    Boolean IsSnmpV2c() const { return (itsFlags & kSnmpV2c) != 0; }
    // kind is a CNodeAddr transport (1 AppleTalk, 2 IP, 4 Campus).
    Boolean IsAddressTypeLegal(SInt32 kind) const;
    // Parameters beyond the count word, or a port.
    Boolean HasSettableParameters() const;

    // Exact comparison with the canonical name; the human name in any case.
    Boolean EqualsName(const unsigned char* name) const;
    Boolean EqualsHumanName(const unsigned char* name) const;
    // Same version and a later modification date.
    Boolean IsNewerThan(const CProbeType* previous) const;
    // Takes over previous's ID (its version must not be higher).
    void ReplaceProbe(const CProbeType* previous);

    void RegisterRouter(RouterAllocator allocator) { itsAllocator = allocator; }
    // With NULL: whether any allocator is set.
    Boolean IsRouterRegistered(RouterAllocator allocator) const;
    RouterAllocator GetAllocator() const { return itsAllocator; }
    // A new device of the probe type's kind; an allocator must be set.
    CRouter* AllocRouter() const;

    // One element of the probe list, e.g.
    // "<probe id='com.quillbay.dns' name='Domain Name (DNS)' port='53'
    // snmp='false' addrtype='IP' eqclass='BUIL'>...</probe>".
    void SaveXML(CStream* stream) const;
    void SaveParamListXML(CStream* stream) const;

    static SInt32 GetErrorCount() { return cErrorCount; }
    static void SetErrorCount(SInt32 count) { cErrorCount = count; }
    // The name of the definition being read (empty between loads).
    static const unsigned char* GetProbeFileName() { return cFileName; }
    // The allocator whose probe types answer snmp='true' (the SNMP device
    // kind's, once that kind exists); set by the registrar.
    static RouterAllocator cSnmpAllocator;

protected:
    ~CProbeType() override = default;

private:
    struct SectionRange {
        SInt32 start = -1;
        SInt32 end = -1;
    };

    void LoadData(CStream* stream);
    void ScanSections(CStream* stream, SectionRange* sections);
    Boolean HasSection(const SectionRange& s) const { return s.start >= 0 && s.end >= s.start; }
    Handle ReadRawSection(CStream* stream, const SectionRange& s);
    Handle ReadOutputSection(CStream* stream, const SectionRange& s);
    // Header, parameters and properties: "key" = "value" lines;
    // thresholds: key: value lines.
    Handle ReadPropertyList(CStream* stream, const SectionRange& s, Boolean thresholds);
    void ApplyHeader(Handle header);
    Boolean CheckInvariant();
    void LogFileMessage(const char* format, const unsigned char* text);

    SInt32 itsID = 0;
    UInt32 itsPortNumber = 0;
    ProbeImp itsType = kProbeBuiltIn;
    Str255 itsName = {0};
    Str255 itsHumanName = {0};
    UInt32 itsVersion = 0;
    Handle itsDescription = nullptr;
    Handle itsParameters = nullptr;
    CTCPScriptHandle* itsScript = nullptr;
    CSNMPRouterQuery* itsQuery = nullptr;
    UInt32 itsFlags = kVisible;
    RouterAllocator itsAllocator = nullptr;
    OSType itsEquivClass = 0;
    SInt16 itsOldProtocol = 0;
    SInt16 itsOldScript = 0;
    Str255 itsReferTo = {0};
    SInt32 itsIndexInList = 0;
    XDateTime itsModDate;
    Boolean itsHasName = FALSE;
    Boolean itsHasHumanName = FALSE;

    static SInt32 cErrorCount;
    static Str255 cFileName;
};
