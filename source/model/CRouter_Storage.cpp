// The device's identity and settings as the map file keeps them: the texts
// and blocks the device holds for it, and the device part of the device
// record.
//
// Record layout (plain values, big-endian), with the first format version
// that holds each field:
//     unique ID (32, from 19), label, DNS/NBP name, address (tagged
//     transport and value), community, sysName, sysDescr, sysContact,
//     sysLocation, sysEnterprise (16), sysServices (16), time-out (32),
//     requests per cycle (32), poll interval (32), function (32,
//     sign-extended), acknowledged (byte), notification list, name-query
//     hint (16, from 1), comment block and attribute bits (from 2), TCP
//     port (16, from 6), old script number (16, written 0) and TCP data
//     block (from 8), acknowledgement message (from 12).
// A string is its length byte and characters, a block its 32-bit length
// (-1 for none) and bytes. The TCP port and data are the TCP probe
// record's.
#include "CRouter.h"

#include <algorithm>

#include "CDeviceUserList.h"
#include "CNameResolutionTimer.h"
#include "CStream.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
#include "CTQFileLoader.h"
#include "SKNodeAddr.h"
#include "UString.h"

void CRouter::ForgetStoredTexts() {
    XForgetHandle(&itsCommunity);
    for (Handle& h : itsSysTexts) XForgetHandle(&h);
    XForgetHandle(&itsComment);
}

void CRouter::GetCommunity(unsigned char* out) const { UString::CopyFromStringHandle(itsCommunity, out); }
void CRouter::SetCommunity(const unsigned char* text) {
    XAssertText(text, "community");
    UString::CopyToStringHandle(text, &itsCommunity);
    BroadcastChange(kRouterCommunityChanged, nullptr);
}

void CRouter::GetSysText(SysText which, unsigned char* out) const {
    XAssert(which >= kSysName && which <= kSysLocation);
    UString::CopyFromStringHandle(itsSysTexts[which], out);
}

void CRouter::SetSysText(SysText which, const unsigned char* text) {
    XAssert(which >= kSysName && which <= kSysLocation);
    UString::CopyToStringHandle(text, &itsSysTexts[which]);
}

void CRouter::SetUserComment(Handle textH) {
    if (textH == itsComment) return;
    XForgetHandle(&itsComment);
    if (textH && XGetHandleSize(textH) > 0) {
        itsComment = XNewHandle(textH);
        XThrowIfNULL(itsComment);
    }
}

void CRouter::GetUserCommentAsStr255X(unsigned char* out) const {
    SInt32 len = itsComment ? std::min<SInt32>(XGetHandleSize(itsComment), 255) : 0;
    if (len > 0) XMemCopy(*itsComment, out + 1, len);
    out[0] = UInt8(len);
}

void CRouter::SetUserCommentAsStr255X(const unsigned char* text) {
    XForgetHandle(&itsComment);
    if (text[0] == 0) return;
    itsComment = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(itsComment);
}

void CRouter::Save(CStream* stream) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "addr");
    Str255 text;
    stream->PutLong(SInt32(itsUniqueID));
    GetUserDefinedName(text);
    stream->PutStr255(text);
    GetDNSNBPName(text);
    stream->PutStr255(text);
    addr->Save(stream);
    GetCommunity(text);
    stream->PutStr255(text);
    for (SInt32 i = kSysName; i <= kSysLocation; i++) {
        GetSysText(SysText(i), text);
        stream->PutStr255(text);
    }
    stream->PutShort(itsSysEnterprise);
    stream->PutShort(itsSysServices);
    stream->PutLong(GetTimeout());
    stream->PutLong(GetMaxLostPkts());
    stream->PutLong(GetPollInterval());
    stream->PutLong(itsFunction);
    stream->PutBoolean(IsAcknowledged() ? 1 : 0);
    CDeviceUserList::Save(itsUsers, stream);
    stream->PutShort(SInt16(GetNameQueryHint()));
    stream->PutHandle(itsComment);
    stream->PutLong(SInt32(itsAttributes));
    CTCPProbeInfo* tcp = FindTCPProbeInfo();
    stream->PutShort(SInt16(tcp ? tcp->GetTCPPort() : 0));
    stream->PutShort(0);
    stream->PutHandle(tcp ? tcp->GetTCPData() : nullptr);
    GetAckMessage(text);
    stream->PutStr255(text);
}

void CRouter::Load(CStream* stream, CTQFileLoader* loader) {
    XAssertText(loader, "loader");
    Str255 text;
    if (loader->IsVersion19()) itsUniqueID = loader->VerifyRouterUniqueID(UInt32(stream->GetLong()));
    stream->GetStr255(text);
    SetUserDefinedName(text);
    stream->GetStr255(text);
    SetDNSNBPName(text);
    SKNodeAddr addr;
    addr->Load(stream);
    SetAddress(addr);
    stream->GetStr255(text);
    SetCommunity(text);
    for (SInt32 i = kSysName; i <= kSysLocation; i++) {
        stream->GetStr255(text);
        SetSysText(SysText(i), text);
    }
    itsSysEnterprise = stream->GetShort();
    itsSysServices = stream->GetShort();
    // The timer keeps 16-bit seconds and needs at least one request per
    // cycle: anything else in a file is refused, not passed on.
    SInt32 timeout = stream->GetLong();
    SInt32 maxLost = stream->GetLong();
    SInt32 interval = stream->GetLong();
    if (timeout < 0 || timeout > 0x7FFF || maxLost < 1 || maxLost > 0x7FFF || interval < 0 || interval > 0x7FFF)
        stream->FailStream(kStreamErrBadData);
    SetTimeout(SInt16(timeout));
    SetMaxLostPkts(SInt16(maxLost));
    SetPollInterval(SInt16(interval));
    SetFunction(SInt16(stream->GetLong()));
    Boolean acked = stream->GetBoolean() != 0;
    {
        const Boolean made = itsUsers != nullptr;
        GetUserList()->Load(stream, loader);
        if (!made && itsUsers->GetNumUsers() == 0) CObject::ForgetCObject(&itsUsers);
    }
    if (loader->IsVersion1()) {
        SInt16 hint = stream->GetShort();
        if (hint < kNameQueryAddress || hint > kNameQueryNever) stream->FailStream(kStreamErrBadData);
        SetNameQueryHint(NameQueryHint(hint));
    }
    if (loader->IsVersion2()) {
        XForgetHandle(&itsComment);
        itsComment = stream->GetHandle();
        itsAttributes = UInt32(stream->GetLong());
    }
    UInt16 port = loader->IsVersion6() ? UInt16(stream->GetShort()) : 0;
    SInt16 oldScript = 0;
    Handle data = nullptr;
    if (loader->IsVersion8()) {
        oldScript = stream->GetShort();
        data = stream->GetHandle();
    }
    try {
        // The list reaches the parameter walkers: a malformed one is bad
        // data here, before anything reads it.
        if (data && !CTCPStringMap::IsValidHandle(data)) stream->FailStream(kStreamErrBadData);
        if (loader->IsBeforeVersion13() && oldScript != 0) {
            RProbeTypeID probe = GetProbeTypeID();
            probe.SetProbeTypeID_OldScriptID(oldScript);
            SetProbeTypeID(probe);
        }
        if (port == 0 && !data && !FindTCPProbeInfo()) {
            // What the record would hold: it stays unmade.
            itsUnmadeTCPProbeType = GetProbeTypeID();
        } else {
            CTCPProbeInfo* tcp = GetTCPProbeInfo();
            tcp->SetTCPPort(port);
            tcp->SetTCPProbeID(GetProbeTypeID());
            tcp->SetTCPData(data);
            data = nullptr;
            tcp->ValidateParamList();
        }
    } catch (...) {
        XForgetHandle(&data);
        throw;
    }
    XForgetHandle(&data);
    const unsigned char* message = "Preacknowledged: Message not saved."_p;
    if (loader->IsVersion12()) {
        stream->GetStr255(text);
        message = text;
    }
    if (acked && !IsAcknowledged()) Preacknowledge(message);
}
