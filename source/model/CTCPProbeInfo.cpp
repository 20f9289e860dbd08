/*
 * Holds what a TCP or URL test of a device needs and matches incoming results to it. The Send
 * methods pass port, probe type and list to CNetworkServicesTCP; ReceiveTCP and ReceiveURL accept
 * a result only while those three still fit the record. The list is one owned handle, made on
 * demand by SetTCPParam and the Send methods, so the reading methods allow for its absence.
 * ValidateParamList takes its defaults from the probe type, which must therefore be set before it
 * runs.
 */
#include "CTCPProbeInfo.h"

#include "CNetworkServicesTCP.h"
#include "CNodeAddr.h"
#include "CTCPStringMap.h"
#include "UString.h"
#include "XMemory.h"

// Meant for a new record: the handles are set to null without being freed, so a list already held
// would leak.
void CTCPProbeInfo::ITCPProbeInfo() {
    INetAttribute(kKey);
    itsProbeType = RProbeTypeID();
    itsPort = 0;
    itsData = nullptr;
    itsReason = nullptr;
}

void CTCPProbeInfo::Dispose() {
    XForgetHandle(&itsData);
    XForgetHandle(&itsReason);
    CNetAttribute::Dispose();
}

void CTCPProbeInfo::SetTCPData(Handle list) {
    // Setting the handle already held must do nothing, as the next line would free the very block
    // that is then stored.
    if (list == itsData) return;
    XForgetHandle(&itsData);
    itsData = list;
}

Boolean CTCPProbeInfo::EqualsTCPData(Handle list) const {
    // With a handle missing on either side the pointers decide, so XEqualHandle is reached only
    // with two real handles.
    if (!list || !itsData) return list == itsData;
    return XEqualHandle(list, itsData);
}

UInt32 CTCPProbeInfo::GetTCPHashCode() const { return CTCPStringMap::GetPermanentHash(itsData); }

Boolean CTCPProbeInfo::GetTCPParam(const unsigned char* name, unsigned char* value) const {
    value[0] = 0;
    return itsData && CTCPStringMap::FindInHandle(itsData, name, value);
}

void CTCPProbeInfo::SetTCPParam(const unsigned char* name, const unsigned char* value) {
    // A device without parameters yet gets its list here: the value set
    // must not be lost (custom SNMP devices keep their learned types so).
    if (!itsData) MakeEmptyTCPData();
    CTCPStringMap::AddToHandle(itsData, name, value);
}

void CTCPProbeInfo::GetTCPReason(unsigned char* out) const { UString::CopyFromStringHandle(itsReason, out); }

void CTCPProbeInfo::SetTCPReason(const unsigned char* reason) { UString::CopyToStringHandle(reason, &itsReason); }

void CTCPProbeInfo::StealData(CTCPProbeInfo* other) {
    XAssertText(other, "other");
    if (other == this) return;
    itsPort = other->itsPort;
    itsProbeType = other->itsProbeType;
    SetTCPData(other->itsData);
    // Ownership has moved, so other must let go of the handle or both records would free it. The
    // reason text is not taken along.
    other->itsData = nullptr;
}

Boolean CTCPProbeInfo::IsValidTCPData(Handle list) { return list && XGetHandleSize(list) > 1; }

void CTCPProbeInfo::MakeEmptyTCPData() { SetTCPData(CTCPStringMap::NewEmptyHandle()); }

void CTCPProbeInfo::ValidateParamList() {
    if (!IsValidTCPData(itsData)) return;
    Handle defaults = itsProbeType.Valid() ? itsProbeType.MakeCopyOfDefaultParameters() : nullptr;
    if (!IsValidTCPData(defaults)) {
        XForgetHandle(&defaults);
        return;
    }
    try {
        // The map edits the record's own block in place.
        CTCPStringMap* list = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, itsData, Boolean(FALSE));
        try {
            list->RemoveTempItems();
            list->Remove("_connect"_p);
            list->Remove("_active"_p);
        } catch (...) {
            list->Dispose();
            throw;
        }
        // The map works on itsData itself, so it is finished with before the loop below appends to
        // the same block.
        list->Dispose();
        Str255 name, value, mine;
        SInt32 n = CTCPStringMap::GetNumItemsInHandle(defaults);
        for (SInt32 i = 1; i <= n; ++i) {
            if (!CTCPStringMap::FindNthItemInHandle(defaults, i, name, value)) break;
            // A pair the list already has wins over the default, whatever its value. From here on
            // mine is free for reuse, and FindParameter fills it when it finds a value under a
            // former name.
            if (CTCPStringMap::FindInHandle(itsData, name, mine)) continue;
            // A list made for a retired probe type keeps its value under the
            // new name; the old pair stays with the device's extra pairs.
            CTCPStringMap::AddToHandle(itsData, name, RProbeTypeID::FindParameter(itsData, name, mine) ? mine : value);
        }
    } catch (...) {
        XForgetHandle(&defaults);
        throw;
    }
    XForgetHandle(&defaults);
}

SInt32 CTCPProbeInfo::GetTCPParamID(const unsigned char* name, unsigned char* value) const {
    value[0] = 0;
    if (!itsData) return 0;
    Str255 pairName, pairValue;
    Boolean afterMarker = FALSE;
    SInt32 n = CTCPStringMap::GetNumItemsInHandle(itsData);
    for (SInt32 i = 1; i <= n; ++i) {
        if (!CTCPStringMap::FindNthItemInHandle(itsData, i, pairName, pairValue)) break;
        if (!afterMarker) {
            // The marker pair and those before it are skipped but still counted. In a list of a,
            // _!_, b, asking for b returns 3 and asking for a returns 0.
            afterMarker = UString::EqualsExactMatch(pairName, "_!_"_p);
            continue;
        }
        if (UString::EqualsExactMatch(pairName, name)) {
            UString::CopyPString(pairValue, value);
            return i;
        }
    }
    return 0;
}

Boolean CTCPProbeInfo::GetTCPParamID(SInt32 n, unsigned char* name, unsigned char* value) const {
    // Both outputs are emptied first, so a caller that ignores the result reads empty strings when
    // n is below 1 or there is no list.
    name[0] = 0;
    value[0] = 0;
    return itsData && n >= 1 && CTCPStringMap::FindNthItemInHandle(itsData, n, name, value);
}

Boolean CTCPProbeInfo::SendTCP(const CNodeAddr* address, const unsigned char* hostName) {
    XAssertText(address && address->IsIP(), "address && address->IsIP()");
    // The list has to exist before the request goes out, since ReceiveTCP turns down any result
    // while the record has none.
    if (!itsData) MakeEmptyTCPData();
    return CNetworkServicesTCP::SendIP_TCP(address->GetAddress(), itsPort, itsProbeType, itsData, hostName);
}

Boolean CTCPProbeInfo::SendURL(const CNodeAddr* address) {
    XAssertText(address && address->IsIP(), "address && address->IsIP()");
    if (!itsData) MakeEmptyTCPData();
    if (CNetworkServicesTCP::SendIP_URL(address->GetAddress(), itsPort, itsProbeType, itsData)) return TRUE;
    SetTCPReason("HTTPS Probe not supported on this computer."_p);
    return FALSE;
}

Boolean CTCPProbeInfo::ReceiveURL(UInt16 port, RProbeTypeID probeType, Handle list, const unsigned char* reason) {
    if (port != itsPort || probeType != itsProbeType || !list || !itsData) return FALSE;
    // The received list may be longer than the record's but must begin with it, so a result for
    // other parameters is not taken as this record's.
    if (!CTCPStringMap::HasPrefix(list, itsData)) return FALSE;
    SetTCPReason(reason);
    return TRUE;
}

Boolean CTCPProbeInfo::ReceiveTCP(UInt16 port, RProbeTypeID probeType, Handle list, const unsigned char* reason) {
    if (port != itsPort || probeType != itsProbeType || !list || !itsData) return FALSE;
    if (!CTCPStringMap::HasPrefix(list, itsData)) return FALSE;
    SetTCPReason(reason);
    // Only bytes are copied, so the caller keeps its own handle. The test skips copying the
    // record's list onto itself.
    if (list != itsData) XThrowIfError(XCopyHandle(list, itsData));
    return TRUE;
}
