/*
 * Wraps a single number, itsID, and asks the probe type database for everything known about it. An
 * ID of 0 names no probe type, and a negative one holds an old protocol code that has not been
 * matched yet. For old data SetProbeTypeID_OldProtocolID has to run before
 * SetProbeTypeID_OldScriptID, which finishes what the first left open. The parameter functions
 * build lists from the defaults of the probe type.
 */
#include "RProbeTypeID.h"

#include "CCodeNameMap.h"
#include "CProbeTypeDatabase.h"
#include "CTCPStringMap.h"
#include "UString.h"
#include "XMemory.h"

// The database must exist for any of these: a probe type is asked about
// only once the program has loaded them.
static CProbeTypeDatabase* Database() {
    XAssertText(gProbeTypeDatabase, "gProbeTypeDatabase");
    return gProbeTypeDatabase;
}

RProbeTypeID::RProbeTypeID(const unsigned char* canonicalName) : itsID(Database()->LookupByName(canonicalName)) {}

void RProbeTypeID::SetProbeTypeID(const unsigned char* canonicalName) {
    itsID = Database()->LookupByName(canonicalName);
}

Boolean RProbeTypeID::Exists() const { return Database()->ProbeExists(itsID); }

Boolean RProbeTypeID::SetProbeTypeID_HumanName(const unsigned char* name) {
    SInt32 id = Database()->LookupByHumanName(name);
    // An unknown name leaves the present ID as it was, so the caller can report the failure and
    // carry on.
    if (id == 0) return FALSE;
    itsID = id;
    return TRUE;
}

void RProbeTypeID::SetProbeTypeID_OldProtocolID(SInt32 protocol) {
    if (protocol <= 0) return;  // from a map file: names nothing
    SInt32 id = Database()->LookupByOldProtocolCode(protocol, 0);
    // The negated code is kept for SetProbeTypeID_OldScriptID, which needs it together with the
    // script number.
    itsID = id != 0 ? id : -protocol;
}

void RProbeTypeID::SetProbeTypeID_OldScriptID(SInt32 script) {
    // An ID of 0 or above has no old code waiting. If protocol 5 alone matched nothing, itsID is
    // -5, and script 2 then looks up the pair 5 and 2; if that fails too, -5 stays.
    if (script < 1 || itsID >= 0) return;
    SInt32 id = Database()->LookupByOldProtocolCode(-itsID, script);
    if (id != 0) itsID = id;
}

void RProbeTypeID::GetStringValue(unsigned char* out) const { Database()->GetProbeName(itsID, out); }

Boolean RProbeTypeID::IsEqual(const unsigned char* canonicalName) const {
    // An empty ID equals no name, not even an empty one.
    if (itsID == 0) return FALSE;
    Str255 name;
    GetStringValue(name);
    if (UString::EqualsExactMatch(name, canonicalName)) return TRUE;
    // This second lookup serves the log only: it tells a name the database does not know from an
    // ordinary mismatch. The answer is FALSE either way.
    if (Database()->FindByName(canonicalName, FALSE) == nullptr)
        gDebug->Printf("RProbeTypeID::IsEqual - unknown probe \"%#s\"\r", canonicalName);
    return FALSE;
}

Boolean RProbeTypeID::IsAddressLegal(NodeAddrType kind) const { return Database()->IsAddressTypeLegal(itsID, kind); }
Boolean RProbeTypeID::IsAddressLegal(CNodeAddr* addr) const { return IsAddressLegal(addr->GetTransport()); }
Boolean RProbeTypeID::IsDiscoveryLegal() const { return Database()->IsDiscoveryLegal(itsID); }
Boolean RProbeTypeID::IsCamarProbe() const { return Database()->IsCamarProbeID(itsID); }
Boolean RProbeTypeID::IsSnmpProbe() const { return Database()->IsSnmpProbeID(itsID); }
Boolean RProbeTypeID::IsTcpProbe() const { return Database()->IsTcpProbeID(itsID); }
Boolean RProbeTypeID::IsUrlProbe() const { return Database()->IsUrlProbeID(itsID); }
Boolean RProbeTypeID::HasSettableParameters() const { return Database()->HasSettableParameters(itsID); }
Boolean RProbeTypeID::UseSnmpV2c() const { return Database()->UseSnmpV2c(itsID); }
OSType RProbeTypeID::GetEquivClass() const { return Database()->GetEquivClass(itsID); }
void RProbeTypeID::GetHumanName(unsigned char* out) const { Database()->GetProbeHumanName(itsID, out); }
UInt16 RProbeTypeID::GetDefaultPort() const { return Database()->GetProbePortNumber(itsID); }
Handle RProbeTypeID::GetDefaultParameters() const { return Database()->GetProbeParameters(itsID); }
Handle RProbeTypeID::GetDescription() const { return Database()->GetProbeDescription(itsID); }
CTCPScriptHandle* RProbeTypeID::GetTCPScriptHandle() const { return Database()->GetProbeTCPScriptHandle(itsID); }
CSNMPRouterQuery* RProbeTypeID::GetSNMPRouterQuery() const { return Database()->GetProbeSNMPRouterQuery(itsID); }
CRouter* RProbeTypeID::AllocRouter() const { return Database()->AllocRouter(itsID); }

Handle RProbeTypeID::MakeCopyOfDefaultParameters() const {
    Handle defaults = GetDefaultParameters();
    // Without defaults the caller gets an empty list instead of NULL, so NULL here means that the
    // allocation failed.
    Handle copy = defaults ? XNewHandle(defaults) : CTCPStringMap::NewEmptyHandle();
    XThrowIfNULL(copy);
    return copy;
}

Handle RProbeTypeID::ValidateParameters(Handle newList, Handle oldList) const {
    Handle defaults = GetDefaultParameters();
    Handle result = CTCPStringMap::NewEmptyHandle();
    // With no defaults there is no name to accept, so the list is empty whatever newList holds.
    if (defaults == nullptr) return result;
    if (oldList == nullptr) oldList = defaults;
    try {
        // The defaults decide which names appear and in what order; names found only in newList or
        // oldList are dropped.
        for (SInt32 n = 1; n <= CTCPStringMap::GetNumItemsInHandle(defaults); ++n) {
            Str255 name, value;
            if (!CTCPStringMap::FindNthItemInHandle(defaults, n, name, value)) break;
            // The new value wins, then the old one. The default already read into value remains
            // only when neither lookup writes to it, so a failed lookup must leave value alone.
            if (!(newList && FindParameter(newList, name, value))) FindParameter(oldList, name, value);
            CTCPStringMap::AddToHandle(result, name, value);
        }
    } catch (...) {
        // The caller never receives the list when an exception passes through, so it is released
        // here.
        XDisposeHandle(result);
        throw;
    }
    return result;
}

Boolean RProbeTypeID::FindParameter(Handle list, const unsigned char* name, unsigned char* value) {
    static const struct {
        const unsigned char* name;
        const unsigned char* former;
    } kFormerNames[] = {
        {"Expected Text"_p, "String to verify"_p},
        {"User Name"_p, "User ID"_p},
        {"Post Data"_p, "Form Data"_p},
    };
    // The present name goes first, so a list holding both names yields the newer entry. A list
    // with only "User ID" still answers a request for "User Name", and ValidateParameters then
    // stores the value under "User Name".
    if (CTCPStringMap::FindInHandle(list, name, value)) return TRUE;
    for (const auto& renamed : kFormerNames)
        if (UString::EqualsExactMatch(name, renamed.name))
            return CTCPStringMap::FindInHandle(list, renamed.former, value);
    return FALSE;
}

Handle RProbeTypeID::GetProbeNameMapHandle() {
    CCodeNameMap* map = Database()->GetProbeNameMap();
    return map ? map->GetItemHandle() : nullptr;
}

void RProbeTypeID::ReloadProbeTypes(SInt32* added, SInt32* updated, SInt32* errors) {
    Database()->ReloadProbeTypeDatabase(added, updated, errors);
}
