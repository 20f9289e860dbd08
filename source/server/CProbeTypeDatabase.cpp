/*
 * Forwards the questions a RProbeTypeID is asked to the global probe type database, passing the
 * stored ID along. Only the human-name lookup changes the ID; the other methods read it.
 */
#include "CProbeTypeDatabase.h"

#include "RProbeTypeID.h"
#include <cstring>

CProbeTypeDatabase* gProbeTypeDatabase = nullptr;

// The database must exist for any of these: a probe type is asked about
// only once the program has loaded them.
static CProbeTypeDatabase* Database() {
    XAssertText(gProbeTypeDatabase, "gProbeTypeDatabase");
    return gProbeTypeDatabase;
}

Boolean RProbeTypeID::SetProbeTypeID_HumanName(const unsigned char* name) {
    SInt32 id = Database()->LookupByHumanName(name);
    // 0 means no such name; the previous ID is then kept.
    if (id == 0) return FALSE;
    itsID = id;
    return TRUE;
}

void RProbeTypeID::GetStringValue(unsigned char* out) const { Database()->GetProbeName(itsID, out); }

Boolean RProbeTypeID::IsEqual(const unsigned char* canonicalName) const {
    // ID 0 is no probe type, so it equals no name and must not reach the database, whose queries
    // require a known ID.
    if (itsID == 0) return FALSE;
    Str255 name;
    GetStringValue(name);
    // Compares the length bytes first, then that many characters, so case matters here.
    return name[0] == canonicalName[0] && memcmp(name + 1, canonicalName + 1, name[0]) == 0;
}

Boolean RProbeTypeID::IsAddressLegal(NodeAddrType kind) const { return Database()->IsAddressTypeLegal(itsID, kind); }
Boolean RProbeTypeID::IsSnmpProbe() const { return Database()->IsSnmpProbeID(itsID); }
Boolean RProbeTypeID::IsTcpProbe() const { return Database()->IsTcpProbeID(itsID); }
Boolean RProbeTypeID::IsUrlProbe() const { return Database()->IsUrlProbeID(itsID); }
void RProbeTypeID::GetHumanName(unsigned char* out) const { Database()->GetProbeHumanName(itsID, out); }
CRouter* RProbeTypeID::AllocRouter() const { return Database()->AllocRouter(itsID); }
