/*
 * Resolves the name or address of one device, by DNS for an IP address and by NBP for an AppleTalk
 * one. The task picks its query type from a hint when it starts, joins the global task list and is
 * then driven by Poll, which sends, waits and resends until an answer comes or the tries run out.
 * MatchReply and MatchDNSReply tell whether a received answer belongs to this task, and the Update
 * methods carry the outcome. Apart from UpdateTTL, these end the task through Finish and then log
 * and tell the device if something changed. The task reads name and address from the device each
 * time instead of keeping copies, so a change there takes effect at the next send or match.
 */
#include "CNameResolutionTask.h"

#include "CInternetDispatcher.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CNode.h"
#include "CNodeAddr.h"
#include "DNSMessage.h"
#include "NBPUtil.h"
#include "SNBPUtil.h"
#include "UAppleTalkCharCodes.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"

namespace {

const unsigned char* const kEventKind = "****"_p;

// The name without a final dot, for comparing a query name with a reply's.
void StripFinalDot(const unsigned char* name, unsigned char* out) {
    UString::CopyPString(name, out);
    if (out[0] > 0 && out[out[0]] == '.') --out[0];
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

void CNameResolutionTask::INameResolutionTask(CNode* node, NameQueryHint hint) {
    XAssert(node);
    XAssert(gNameResolverTasks);
    // Must be set before InitQueryType, which reads the device's name and address through it.
    itsNode = node;
    InitQueryType(hint);
    if (IsAppleTalkQuery()) itsID = gNameResolverTasks->AssignNBPID();
    // The DNS identifier is taken just before the first query: a task
    // that waits for its turn holds none.
    if (IsIPQuery()) itsDNSAddress = gNameResolverTasks->AssignDNSAddress();
    itsNextSend = 0;
    itsTries = 0;
    // Comes last, so that the list receives a task whose query type, NBP identifier and DNS server
    // are already settled.
    gNameResolverTasks->AddTask(this);
}

// Undoes both links to the task, the device's and the list's, before the object goes. The list may
// already be gone by then, hence the test.
void CNameResolutionTask::Dispose() {
    XAssert(itsNode);
    itsNode->NRForgetNameResolver(this);
    if (gNameResolverTasks) gNameResolverTasks->RemoveTask(this);
    CObject::Dispose();
}

void CNameResolutionTask::InitQueryType(NameQueryHint hint) {
    CNodeAddr* addr = GetAddress();
    Str255 name;
    GetName(name);
    // Set first so that each way out below leaves a task with nothing to ask: the hint that
    // forbids queries, no AppleTalk, an unusable NBP name or an unknown address type.
    itsQueryType = kNoQuery;
    if (hint == kNameQueryNever) return;
    if (addr->IsIP()) {
        // A lookup by name needs a name: a device without one is asked for by address (PTR) even
        // when the hint prefers the name.
        itsQueryType = hint == kNameQueryName && name[0] != 0 ? kDNRLookup : kDNRPointer;
    } else if (addr->IsAppleTalk()) {
        // A list without AppleTalk (the daemon's) sends no NBP query.
        if (!gNameResolverTasks->HasAppleTalk()) return;
        // A device with a usable name is first asked at its known address whether it still carries
        // it; Poll widens that to a search later.
        if (hint == kNameQueryAddress)
            itsQueryType = kNBPPointer;
        else if (IsValidNBPName(name))
            itsQueryType = kNBPConfirm;
    } else {
        gDebug->Printf("CNameResolutionTask::InitQueryType - unknown address type\r");
    }
}

// ---------------------------------------------------------------------------
// The device

CNodeAddr* CNameResolutionTask::GetAddress() const { return itsNode->GetAddress(); }

UInt32 CNameResolutionTask::GetIPAddress() const {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr->IsIP(), "addr->IsIP()");
    return addr->GetAddress();
}

UInt32 CNameResolutionTask::GetATAddress() const {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr->IsAppleTalk(), "addr->IsAppleTalk()");
    return addr->GetAddress();
}

void CNameResolutionTask::GetName(unsigned char* name) const { itsNode->GetDNSNBPName(name); }

void CNameResolutionTask::GetIPInAddrDotArpa(unsigned char* name) const {
    DNSMessage::ConvertToInAddrDotArpa(GetIPAddress(), name);
}

// A zone of "?" and an empty type are refused, since neither can be asked for. SendNBPLookup
// repeats the zone test because the name may have changed since the task began.
Boolean CNameResolutionTask::IsValidNBPName(const unsigned char* name) {
    if (name[0] == 0) return FALSE;
    NBPEntityName ent;
    if (!SNBPStringToEntity(name, &ent)) return FALSE;
    if (ent.zoneStr[0] == 1 && ent.zoneStr[1] == '?') return FALSE;
    return ent.typeStr[0] != 0;
}

// Wants at least one dot and no space: "printer" is refused, "printer.example" passes. Label
// lengths are not checked here; SendDNRLookupProbe catches that error when the query is built.
Boolean CNameResolutionTask::InvalidDomainName(const unsigned char* name) {
    if (name[0] == 0) return TRUE;
    Boolean dot = FALSE;
    for (SInt32 i = 1; i <= name[0]; ++i) {
        if (name[i] == ' ') return TRUE;
        if (name[i] == '.') dot = TRUE;
    }
    return !dot;
}


// ---------------------------------------------------------------------------
// The retry cycle

Boolean CNameResolutionTask::IsStepDue() const { return RTickCount::IsPast(itsNextSend); }

// Tells whether the step would put a packet on the network, not whether it is due. A task out of
// tries, or an IP task without a DNS server, ends in its next step without sending.
Boolean CNameResolutionTask::SendsOnNextStep() const {
    if (IsDone() || itsTries >= kMaxTries) return FALSE;
    if (IsIPQuery()) return itsDNSAddress != 0;
    return IsAppleTalkQuery();
}

void CNameResolutionTask::Poll() {
    // This test also precedes giving up, so the last query gets a full kRetryTicks for its answer.
    if (!RTickCount::IsPast(itsNextSend)) return;
    // The known address has stayed silent, so the name is now searched for by broadcast. The try
    // count runs on: both phases together share kMaxTries.
    if (itsTries >= kConfirmTries && itsQueryType == kNBPConfirm) itsQueryType = kNBPLookup;
    if (itsTries >= kMaxTries) {
        if (IsAppleTalkQuery())
            UpdateAddressUnknown();
        else
            UpdateNoResponseFromDNS();
        return;
    }
    // Returning without an identifier changes neither the try count nor the send time, so waiting
    // costs the task none of its tries.
    if (NeedsDNSID()) {
        itsID = gNameResolverTasks->AssignDNSID(this);
        // Every identifier is in use: the task waits for its turn again.
        if (itsID == 0) return;
    }
    SendLookup();
    // Ended without a query (no server, an invalid name).
    if (IsDone()) return;
    // Counted when SendLookup returns with the task still open, even if an NBP probe sent nothing,
    // for instance for address 0. That bounds the life of such a task.
    ++itsTries;
    itsNextSend = XTickCount() + kRetryTicks;
}

// Clears the query type, which is what marks the task as done. Callers go on using itsNode and
// Poll asks IsDone afterwards, so TaskFinished must not destroy the task. Whoever needs the query
// type has to read it before this call.
void CNameResolutionTask::Finish() {
    itsQueryType = kNoQuery;
    if (gNameResolverTasks) gNameResolverTasks->TaskFinished(this);
}

void CNameResolutionTask::SendLookup() {
    switch (itsQueryType) {
        case kDNRLookup: SendDNRLookupProbe(); break;
        case kDNRPointer: SendDNRPointerProbe(); break;
        case kNBPLookup: SendNBPLookupProbe(); break;
        case kNBPConfirm: SendNBPConfirmProbe(); break;
        case kNBPPointer: SendNBPPointerProbe(); break;
        default: break;
    }
}

void CNameResolutionTask::SendDNRLookupProbe() {
    Str255 name;
    GetName(name);
    if (itsDNSAddress == 0) {
        // Reporting the address the device already has is the way to end quietly:
        // UpdateAddressChange finishes the task, finds the addresses equal and neither logs nor
        // tells the device.
        UpdateIPAddress(GetAddress()->GetAddress());
        return;
    }
    if (InvalidDomainName(name)) {
        if (gDebugFlags == 4) gDebug->Printf(" Can't send DNR Lookup for invalid domain name: %#s\r", name);
        UpdateIPAddress(GetAddress()->GetAddress());
        return;
    }
    Str255 server;
    CNodeAddr::IP2String(itsDNSAddress, server);
    if (gDebugFlags == 4) gDebug->Printf(" Send DNR lookup for %#s to %#s\r", name, server);
    try {
        SendDNSQuery(name, kDNSTypeA);
    } catch (const XPlatform_Exception& e) {
        // A label too long to be written: the name can never be asked for,
        // and a task that threw here would stay first in the list for good.
        if (e.code != kDNSErrBadFormat) throw;
        gDebug->Printf(" Can't send DNR Lookup for invalid domain name: %#s\r", name);
        UpdateIPAddress(GetAddress()->GetAddress());
        return;
    }
    if (gDebugFlags == 4) gDebug->Printf(" SendDNRLookupProbe for %#s\r", name);
}

void CNameResolutionTask::SendDNRPointerProbe() {
    if (itsDNSAddress == 0) {
        // Unlike the lookup by name, this reports a result: a device that has a name is told that
        // it is unknown.
        UpdateNameUnknown();
        return;
    }
    Str255 name, server;
    GetIPInAddrDotArpa(name);
    CNodeAddr::IP2String(itsDNSAddress, server);
    if (gDebugFlags == 4) gDebug->Printf(" Send DNR PTR query for %#s to %#s\r", name, server);
    SendDNSQuery(name, kDNSTypePTR);
    if (gDebugFlags == 4) gDebug->Printf(" SendDNRPointerProbe for %#s\r", name);
}

void CNameResolutionTask::SendDNSQuery(const unsigned char* name, UInt16 type) {
    DNSMessage query;
    query.SetID(UInt16(itsID));
    // Clearing the opcode bits makes it a standard query; RD asks the server to recurse on our
    // behalf.
    query.SetFlags(UInt16((query.GetFlags() & ~kDNSFlagOpcode) | kDNSFlagRD));
    query.PushQuestion(name, type, kDNSClassIN);
    // Has to follow the question, since it completes the header of the finished message, and
    // precede the send.
    query.FixQueryHeader();
    CNetworkServices::SendIP_UDP_Alt(itsDNSAddress, query.GetBuffer(), UInt16(query.GetLength()),
                                     CNameResolutionTaskList::kDNSPort);
}

void CNameResolutionTask::SendNBPLookupProbe() {
    Str255 name;
    GetName(name);
    // Address 0 makes SendNBPLookup broadcast the request.
    SendNBPLookup(name, 0, itsID);
}

void CNameResolutionTask::SendNBPConfirmProbe() {
    // With no address this is a broadcast lookup.
    Str255 name;
    GetName(name);
    SendNBPLookup(name, GetATAddress(), itsID);
}

void CNameResolutionTask::SendNBPPointerProbe() {
    UInt32 address = GetATAddress();
    // Asks the one node for any object of any type. With address 0 nothing is sent, because the
    // same call would turn into a broadcast that every node could answer.
    if (address != 0) SendNBPLookup("=:=@*"_p, address, itsID);
}

void CNameResolutionTask::SendNBPLookup(const unsigned char* name, UInt32 address, UInt32 id) {
    NBPEntityName ent;
    // Returns without ending the task. Poll still counts the try, so a name that stays unusable
    // runs out of tries in the end.
    if (!SNBPStringToEntity(name, &ent) || (ent.zoneStr[0] == 1 && ent.zoneStr[1] == '?')) {
        gDebug->Printf("Error: NBP name can't be converted. (%#s)\r", name);
        return;
    }
    UInt16 network, routerNetwork;
    UInt8 node, routerNode;
    // A failure to get this machine's AppleTalk address is thrown and leaves Poll before the try
    // is counted.
    XThrowIfError(CNetworkServices::GetAppleTalkAddress(&network, &node, &routerNetwork, &routerNode));
    UInt8 function = kNBPLkUp;
    UInt32 destination = address;
    if (address == 0) {
        // A broadcast request goes to the router, or to every node of this
        // network when there is none.
        function = kNBPBrRq;
        // Addresses hold the network in the upper 16 bits, then node and socket: router 5/128
        // becomes 0x00058000. 0x0000FF00 is network 0, node 255, the broadcast node.
        destination = routerNode != 0 ? UInt32(routerNetwork) << 16 | UInt32(routerNode) << 8 : 0x0000FF00;
    }
    if (gDebugFlags == 4) {
        const char* word = function == kNBPBrRq ? "BrRq" : function == kNBPLkUp ? "LkUp" : "Unknown";
        gDebug->Printf(" Send NBP Probe (%s) for %#s to %u/%u\r", word, name, destination >> 16,
                       (destination >> 8) & 0xFF);
    }
    // NBP carries an 8-bit identifier, while MatchReply compares itsID in full. The identifiers
    // given to AppleTalk tasks must therefore fit in a byte, or their replies would not match.
    if (CNetworkServices::cDDPEnabled) NBPSendPkt(function, destination, &ent, UInt8(id));
}

// ---------------------------------------------------------------------------
// Matching replies

// Case-insensitive by the AppleTalk table: does `s`, from position `from`,
// begin with `prefix`?
static Boolean HasPrefixAT(const unsigned char* s, const unsigned char* prefix, SInt32 from) {
    const auto& map = UAppleTalkCharCodes::cAppleTalkCharCodes;
    // Compares the characters left from position `from` with the prefix length, which keeps the
    // loop inside the string. For "=:Printer@*" from position 3, 11 - 2 = 9 characters are left,
    // enough for the 7 of "Printer". An empty prefix matches.
    if (s[0] - (from - 1) < prefix[0]) return FALSE;
    for (SInt32 i = 1; i <= prefix[0]; ++i)
        if (map[s[from + i - 1]] != map[prefix[i]]) return FALSE;
    return TRUE;
}

Boolean CNameResolutionTask::MatchNamePrefix(const unsigned char* object, const unsigned char* type) const {
    // A pointer query asks for any name, so there is nothing to compare with the reply.
    if (itsQueryType == kNBPPointer) return TRUE;
    Str255 name;
    GetName(name);
    // "=:type@zone" asks for any object of a type: the rest of the name
    // must begin with the reply's type.
    if (name[0] >= 2 && name[1] == '=' && name[2] == ':') return HasPrefixAT(name, type, 3);
    // The stored name begins with the object and goes on with type and zone, so the reply's object
    // is matched as a prefix of it.
    return HasPrefixAT(name, object, 1);
}

Boolean CNameResolutionTask::MatchReply(UInt32 id, UInt32 atAddress, const unsigned char* object,
                                        const unsigned char* type) const {
    if (id != itsID) return FALSE;
    // A null object skips the name test, and type is then not looked at either.
    if (object != nullptr && !MatchNamePrefix(object, type)) return FALSE;
    // A pointer query asks one node: the reply must come from it (its
    // socket may differ).
    if (itsQueryType == kNBPPointer && (GetAddress()->GetAddress() >> 8) != (atAddress >> 8)) return FALSE;
    return TRUE;
}

Boolean CNameResolutionTask::MatchDNSReply(UInt32 id, const unsigned char* name, UInt16 type) const {
    if (id != itsID) return FALSE;
    Str255 asked;
    // The record type must fit the query. A finished task has no query type and falls through to
    // FALSE, so a late or repeated answer is not taken twice.
    if (itsQueryType == kDNRLookup && type == kDNSTypeA)
        GetName(asked);
    else if (itsQueryType == kDNRPointer && type == kDNSTypePTR)
        GetIPInAddrDotArpa(asked);
    else
        return FALSE;
    Str255 a, b;
    // Both sides lose one final dot, so "host.example." and "host.example" compare equal.
    StripFinalDot(asked, a);
    StripFinalDot(name, b);
    return UString::EqualsCaseInsens(a, b);
}

// ---------------------------------------------------------------------------
// Outcomes

void CNameResolutionTask::UpdateIPAddress(UInt32 address) { UpdateFoundAddress(kIPTransport, address); }

void CNameResolutionTask::UpdateATAddress(UInt32 address) { UpdateFoundAddress(kAppleTalkTransport, address); }

void CNameResolutionTask::UpdateFoundAddress(NodeAddrType transport, UInt32 address) {
    // The temporary address belongs to this method, which gives it up on both paths, including
    // when telling the device throws.
    CNodeAddr* found = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    found->SetNodeAddr(transport, address);
    try {
        UpdateAddressChange(found);
    } catch (...) {
        CObject::ForgetCObject(&found);
        throw;
    }
    CObject::ForgetCObject(&found);
}

void CNameResolutionTask::UpdateAddressChange(CNodeAddr* address) {
    CNodeAddr* oldAddr = GetAddress();
    XAssert(oldAddr);
    Finish();
    // An unchanged address ends the task without a log line or a message to the device.
    if (address->IsEqual(oldAddr)) return;
    // Logged before the device is told, while oldAddr, the device's own object, still shows the
    // old address.
    LogAddressChange(oldAddr, address);
    itsNode->NRInformAddressChange(address);
}

void CNameResolutionTask::UpdateAddressUnknown() {
    // Read before Finish clears it. A pointer query asked a known address for its name, so silence
    // says nothing against the address and the device is left alone.
    Boolean pointer = itsQueryType == kNBPPointer;
    Finish();
    if (!GetAddress()->IsValid() || pointer) return;
    LogAddressUnknown();
    itsNode->NRInformAddressUnknown();
}

void CNameResolutionTask::UpdateNameChange(const unsigned char* name) {
    Finish();
    Str255 oldName;
    GetName(oldName);
    // A difference in case alone does not count as a new name.
    if (UString::EqualsCaseInsens(oldName, name)) return;
    // A device's first name is passed on but not logged, as there is no old name to report as
    // changed.
    if (oldName[0] != 0) LogNameChange(oldName, name);
    itsNode->NRInformDNSNameChange(name);
}

void CNameResolutionTask::UpdateNameUnknown() {
    Finish();
    Str255 oldName;
    GetName(oldName);
    // A device that had no name loses nothing, so it is neither logged nor told.
    if (oldName[0] == 0) return;
    LogNameUnknown();
    itsNode->NRInformDNSNameUnknown();
}

void CNameResolutionTask::UpdateNoResponseFromDNS() {
    // Must come before Finish, because the message depends on the query type. The device is not
    // informed: with the server silent, its present name and address stand.
    LogNoResponseFromDNS();
    Finish();
}

// Passes the lifetime on without ending the task, so the address or name still needs its own
// Update call.
void CNameResolutionTask::UpdateTTL(UInt32 ttl) { itsNode->NRInformAddressTTLChange(ttl); }

// ---------------------------------------------------------------------------
// Event lines

void CNameResolutionTask::LogAddressChange(CNodeAddr* oldAddr, CNodeAddr* newAddr) {
    // Without a dispatcher there is no event log; the outcome still reaches the device.
    if (!gInternetDispatcher) return;
    Str255 name, oldText, newText;
    GetName(name);
    oldAddr->GetString(oldText);
    newAddr->GetString(newText);
    // NBP tasks have no DNS server, so their line leaves it out.
    if (itsDNSAddress != 0) {
        Str255 server;
        CNodeAddr::IP2String(itsDNSAddress, server);
        gInternetDispatcher->CustomLogPrintf(kEventKind, "Address Change: \"%#s\" changed from %#s to %#s. (DNS %#s)",
                                             name, oldText, newText, server);
    } else {
        gInternetDispatcher->CustomLogPrintf(kEventKind, "Address Change: \"%#s\" changed from %#s to %#s.", name,
                                             oldText, newText);
    }
}

void CNameResolutionTask::LogAddressUnknown() {
    CNodeAddr* oldAddr = GetAddress();
    // An AppleTalk device that goes missing causes no log line, though UpdateAddressUnknown still
    // informs it.
    if (!oldAddr->IsIP()) return;
    // Holds because UpdateAddressUnknown returns early for an address that is not valid.
    XAssertText(oldAddr->IsValid(), "oldAddr->IsValid()");
    if (!gInternetDispatcher) return;
    Str255 name, server;
    GetName(name);
    CNodeAddr::IP2String(itsDNSAddress, server);
    gInternetDispatcher->CustomLogPrintf(kEventKind, "No IP address for \"%#s\". (DNS %#s)", name, server);
}

void CNameResolutionTask::LogNameChange(const unsigned char* oldName, const unsigned char* newName) {
    if (!gInternetDispatcher) return;
    Str255 address, server;
    GetAddress()->GetString(address);
    CNodeAddr::IP2String(itsDNSAddress, server);
    gInternetDispatcher->CustomLogPrintf(kEventKind, "Name Change: \"%#s\" changed from \"%#s\" to \"%#s\". (DNS %#s)",
                                         address, oldName, newName, server);
}

void CNameResolutionTask::LogNameUnknown() {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr->IsIP(), "addr->IsIP()");
    if (!gInternetDispatcher) return;
    Str255 address, server;
    addr->GetString(address);
    CNodeAddr::IP2String(itsDNSAddress, server);
    gInternetDispatcher->CustomLogPrintf(kEventKind, "No domain name for %#s. (DNS %#s)", address, server);
}

void CNameResolutionTask::NoteErrorAnswer(UInt32 server, UInt16 rcode) {
    // Just remembers the error; the task keeps trying. If no usable answer follows,
    // LogNoResponseFromDNS reports the last error noted instead of a silent server. Server address
    // 0 stands for no error.
    itsErrorServer = server;
    itsErrorRCode = rcode;
}

void CNameResolutionTask::LogNoResponseFromDNS() {
    // A server that stops answering leaves every device's lookup
    // unanswered: the event log says so once per outage (the list keeps
    // count), the lookups after the first only in the Debug log.
    const Boolean news =
        itsErrorServer == 0 && (!gNameResolverTasks || gNameResolverTasks->NoteServerSilent(itsDNSAddress));
    // Comes after NoteServerSilent, so the list's count of the outage is kept even when there is
    // no event log.
    if (!gInternetDispatcher) return;
    Str255 server, what;
    const Boolean pointer = itsQueryType == kDNRPointer;
    // The message names what was asked for: the address for a pointer query, the name for a
    // lookup.
    if (pointer)
        GetAddress()->GetString(what);
    else
        GetName(what);
    const char* target = pointer ? "a name" : "an address";
    // The server did answer, though with an error, so this does not count as silence: each such
    // task logs its own line with the response code.
    if (itsErrorServer != 0) {
        char number[16];
        CNodeAddr::IP2String(itsErrorServer, server);
        gInternetDispatcher->CustomLogPrintf(kEventKind, "DNS %#s answered %s when resolving '%#s' to %s.", server,
                                             DNSMessage::RCodeName(itsErrorRCode, number), what, target);
        return;
    }
    CNodeAddr::IP2String(itsDNSAddress, server);
    if (!news) {
        if (gDebugFlags == 4)
            gDebug->Printf(" No response from DNS %#s when resolving '%#s' to %s.\r", server, what, target);
        return;
    }
    gInternetDispatcher->CustomLogPrintf(kEventKind,
                                         "DNS %#s stopped answering: no response when resolving '%#s' to %s.", server,
                                         what, target);
}
