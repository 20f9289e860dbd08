// The device's identity: unique ID, names, function, its TCP probe record
// and the change of its probe kind.
#include "CRouter.h"

#include <algorithm>
#include <cstring>

#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CStream.h"
#include "CTCPProbeInfo.h"
#include "UString.h"
#include "XPlatform.h"

// Holds a device's identity and the settings of its TCP probe, and carries both over when the
// device is replaced by one of another probe kind. The unique ID and the probe record are made on
// first need, with 0 meaning no ID yet. Plain lookups use FindTCPProbeInfo and cope with a null
// result, while setters go through GetTCPProbeInfo, which creates the record. Until then
// itsUnmadeTCPProbeType holds the type that the record will start with. ChangeProtocol asks the
// map for the replacement, and CopyRouter moves state out of the old device, leaving it without
// its user list and comment.
UInt32 CRouter::GetUniqueID() {
    if (itsUniqueID == 0) {
        CInternet* map = GetInternet();
        // A map on the clipboard has no document to number its devices.
        if (map && map->GetDocument().Exists()) itsUniqueID = map->AssignUniqueID();
    }
    return itsUniqueID;
}

void CRouter::SetUserDefinedName(const unsigned char* name) {
    CNode::SetUserDefinedName(name);
    BroadcastAndTellMap(kRouterNameChanged, nullptr);
}

void CRouter::SetDNSNBPName(const unsigned char* name) {
    CNode::SetDNSNBPName(name);
    BroadcastChange(kRouterDNSNameChanged, nullptr);
}

// Falls back from the DNS/NBP name to the system name and then to the address. Byte 0 is the
// Pascal length, so 0 there means the previous source gave nothing.
void CRouter::GetSmartName(unsigned char* out) {
    GetDNSNBPName(out);
    if (out[0] == 0) GetSysText(kSysName, out);
    if (out[0] == 0) GetAddressStr(out);
}

void CRouter::GetURL(unsigned char* out) { out[0] = 0; }

void CRouter::StartAutoDiscovery(RNetidDiscFlags) {}

void CRouter::GetShortProtocolString(unsigned char* out) {
    XAssertText(out, "s");
    itsProbeType.GetHumanName(out);
    XAssertText(out[0] > 0, "s[0] > 0");
}

void CRouter::GetProtocolString(unsigned char* out) {
    GetShortProtocolString(out);
    // A missing record and a stored port of 0 both yield 0 here, so neither adds a suffix. Port
    // 8080 appends " (port 8080)", and even 65535 needs only 13 characters of the buffer.
    if (UInt16 port = GetTCPPort(0)) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, " (port %u)", unsigned(port));
        UString::ConcatPStrings(out, suffix, SInt32(strlen(suffix)));
    }
}

// ---------------------------------------------------------------------------
// Function

void CRouter::SetFunction(SInt16 function) {
    if (function == itsFunction) return;
    itsFunction = function;
    SetAttribute(kAttrDisplayUnnumbered, function == kSwitch);
    Equilibriate("CRouter::SetFunction");
}

void CRouter::AutoSetFunction(SInt16 function) {
    if (!HasAttribute(kAttrAutoFunction)) return;
    SetFunction(function);
    // Cleared even when the function was already the same, so the first automatic choice is final
    // until the attribute is set again.
    SetAttribute(kAttrAutoFunction, FALSE);
}

// ---------------------------------------------------------------------------
// TCP probe record

// Most devices of a large map never run a TCP probe, and each would
// otherwise hold a record of defaults.
CTCPProbeInfo* CRouter::GetTCPProbeInfo() {
    if (CTCPProbeInfo* info = FindTCPProbeInfo()) return info;
    CTCPProbeInfo* info = New<CTCPProbeInfo>(&CTCPProbeInfo::ITCPProbeInfo);
    info->SetTCPProbeID(itsUnmadeTCPProbeType);
    // Once attached, the record is what FindTCPProbeInfo returns, so later calls reuse it.
    AddNetAttribute(info);
    return info;
}

CTCPProbeInfo* CRouter::FindTCPProbeInfo() {
    return static_cast<CTCPProbeInfo*>(GetNetAttribute(CTCPProbeInfo::kKey));
}

void CRouter::StealTCPProbeInfo(CRouter* from) {
    if (CTCPProbeInfo* theirs = from->FindTCPProbeInfo()) {
        GetTCPProbeInfo()->StealData(theirs);
    } else if (CTCPProbeInfo* mine = FindTCPProbeInfo()) {
        // The source has no record, so this one is reset to what that absence stands for: port 0,
        // the source's pending type and no parameters.
        mine->SetTCPPort(0);
        mine->SetTCPProbeID(from->itsUnmadeTCPProbeType);
        mine->SetTCPData(nullptr);
    } else {
        itsUnmadeTCPProbeType = from->itsUnmadeTCPProbeType;
    }
}

Boolean CRouter::GetTCPProbeParam(const unsigned char* name, unsigned char* value) {
    value[0] = 0;
    CTCPProbeInfo* info = FindTCPProbeInfo();
    return info && info->GetTCPParam(name, value);
}

void CRouter::SetTCPProbeParam(const unsigned char* name, const unsigned char* value) {
    GetTCPProbeInfo()->SetTCPParam(name, value);
}

void CRouter::PrintTCPProbeParam(const unsigned char* name, CStream* stream) {
    Str255 value;
    if (GetTCPProbeParam(name, value))
        stream->Printf("%#s", value);
    else
        stream->Printf("(Undefined: %#s)", name);
}

// Params stays the caller's, since the record is given a copy. A null params clears the data.
void CRouter::SetTCPProbeInfo(UInt16 port, RProbeTypeID type, Handle params) {
    CTCPProbeInfo* info = GetTCPProbeInfo();
    if (!info->EqualsTCPPort(port)) {
        info->SetTCPPort(port);
        BroadcastChange(kRouterTCPPortChanged, nullptr);
    }
    if (!info->EqualsTCPProbeID(type)) info->SetTCPProbeID(type);
    if (info->EqualsTCPData(params)) {
        // Validation may itself alter the stored parameters, so they are compared again, and
        // listeners hear of a change only if they now differ from params.
        info->ValidateParamList();
        if (info->EqualsTCPData(params)) return;
    } else {
        Handle copy = params ? XNewHandle(params) : nullptr;
        if (params) XThrowIfNULL(copy);
        info->SetTCPData(copy);
        info->ValidateParamList();
    }
    ProviderChanged(this, kRouterTCPParamsChanged, nullptr);
}

UInt16 CRouter::GetTCPPort(UInt16 defaultPort) {
    CTCPProbeInfo* info = FindTCPProbeInfo();
    return info && info->GetTCPPort() != 0 ? info->GetTCPPort() : defaultPort;
}

// Zero acts as a wildcard for port and hashCode. With port 0 a matching type is enough; with port
// 8080 and hashCode 0 the record must exist and match type and port, but its parameters are
// ignored.
Boolean CRouter::IsEqualProbe(RProbeTypeID type, UInt16 port, UInt32 hashCode) {
    if (type != itsProbeType) return FALSE;
    if (port == 0) return TRUE;
    // A record not made has port 0, which port is not.
    CTCPProbeInfo* info = FindTCPProbeInfo();
    if (!info) return FALSE;
    return info->EqualsTCPProbeID(type) && info->EqualsTCPPort(port) &&
           (hashCode == 0 || info->EqualsTCPHashCode(hashCode));
}

// ---------------------------------------------------------------------------
// Changing the probe kind

CRouter* CRouter::ChangeProtocol(RProbeTypeID type) {
    // Types come from remote commands and map files as well.
    if (!type.Exists()) {
        gDebug->Printf("CRouter::ChangeProtocol - no probe type %ld\r", long(type.GetProbeTypeID()));
        return this;
    }
    if (type == itsProbeType) {
        ForceImmediateAndCompletePoll();
        return this;
    }
    CancelDependencies();
    CInternet* map = GetInternet();
    XAssertText(map, "internet");
    return map->CopyRouter(type, this);
}

// The source must be another router, because this one's own list and comment are released before
// the source's are taken.
void CRouter::CopyRouter(CRouter* from) {
    XAssertText(from, "router");
    itsUniqueID = from->itsUniqueID;
    Str255 text;
    // Set quietly: the map announces the replacement as a whole.
    from->GetUserDefinedName(text);
    CNode::SetUserDefinedName(text);
    from->GetDNSNBPName(text);
    CNode::SetDNSNBPName(text);
    from->GetCommunity(text);
    SetCommunity(text);
    CopyAckSettings(from);
    CopyNameResolverSettings(from);
    CObject::ForgetCObject(&itsUsers);
    itsUsers = from->itsUsers;
    // Ownership moves with the pointer. Were it left in the source, both routers would refer to
    // one list and either could release it.
    from->itsUsers = nullptr;
    from->itsKeepsUsers = FALSE;
    SetTimeout(from->GetTimeout());
    itsStats = from->itsStats;
    itsHopCount = from->itsHopCount;
    StealTCPProbeInfo(from);
    XForgetHandle(&itsComment);
    itsComment = from->itsComment;
    from->itsComment = nullptr;
    itsAttributes = from->itsAttributes;
    XForgetHandle(&itsLastTrapMessage);
    itsLastTrapTime = from->itsLastTrapTime;
}
