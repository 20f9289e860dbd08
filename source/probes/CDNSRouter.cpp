// The DNS probe: the query of each request and the judgement of a reply.
#include "CDNSRouter.h"

#include <cctype>
#include <new>

#include "CDNSRouterInfo.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "DNSMessage.h"
#include "UProbeParams.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

namespace {


// Digits and points only: a value meant as an address, even when it is
// not a valid one.
Boolean LooksNumeric(const unsigned char* text) {
    // An empty parameter names no address, so ParsePacket leaves out the address test.
    if (text[0] == 0) return FALSE;
    // Byte 0 of a Pascal string holds the length, so the text runs from 1 to text[0] inclusive.
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (!std::isdigit(text[i]) && text[i] != '.') return FALSE;
    return TRUE;
}

// Codes 1 to 5 land on the consecutive reasons 4 to 8: code 3 gives 4 + 3 - 1 = 6,
// kReasonNameError. This rests on the order of the enum in the header. Other codes become
// kReasonUnknownError; ParsePacket never passes 0.
SInt16 ReasonOfResponseCode(UInt16 rcode) {
    if (rcode >= 1 && rcode <= 5) return SInt16(CDNSRouter::kReasonFormatError + rcode - 1);
    return CDNSRouter::kReasonUnknownError;
}

}  // namespace

CRouter* CDNSRouter::Alloc() {
    CDNSRouter* router = new (std::nothrow) CDNSRouter;
    // The nothrow new answers null when memory runs out; the check has to come before the history
    // is touched.
    XThrowIfNULL(router);
    router->itsHistory.ClearAll();
    return router;
}

// ---------------------------------------------------------------------------
// Parameters

void CDNSRouter::GetDomainNameParam(unsigned char* out) {
    GetTCPProbeParam("Domain Name"_p, out);
    // Send and ParsePacket both take the name from here, so the question and the name expected
    // back end alike. "a.b" of length 3 becomes "a.b." of length 4; a 255-byte name stays as it
    // is, since the length byte cannot count one more.
    if (out[0] > 0 && out[0] < 255 && out[out[0]] != '.') {
        out[0] += 1;
        out[out[0]] = '.';
    }
}

Boolean CDNSRouter::GetIPAddressParam(UInt32* address) {
    return UProbeParams::GetIPAddress(this, "IP Address"_p, address);
}

Boolean CDNSRouter::GetRecursionDesired() {
    // The bracketed choices belong to the parameter's name; of the value only the beginning
    // counts.
    return UProbeParams::BeginsWith(this, "Recursion Desired[True,False]"_p, "T"_p);
}

Boolean CDNSRouter::GetFailureStatusIsDOWN() {
    return UProbeParams::BeginsWith(this, "Failure Status[DOWN,ALRM,WARN]"_p, "DOWN"_p);
}

UInt16 CDNSRouter::GetProbePort() { return UProbeParams::GetProbePort(this, kDefaultPort); }

CDNSRouterInfo* CDNSRouter::GetDNSRouterInfo() {
    // The cast gives null both when the device has no such record and when the key finds an object
    // of another class; ParsePacket then makes a new one.
    return dynamic_cast<CDNSRouterInfo*>(GetNetAttribute(CDNSRouterInfo::kKey));
}

// ---------------------------------------------------------------------------
// The request

void CDNSRouter::Send(SInt16 retry, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    // The identifier must be issued before the query takes its ID from it; ParsePacket checks
    // replies against the same history.
    itsHistory.IssueIdentifier(retry);
    Str255 name;
    GetDomainNameParam(name);
    DNSMessage query;
    try {
        // The DNS ID field has 16 bits: identifier 0x00012345 goes out as 0x2345.
        query.SetID(UInt16(itsHistory.GetCurrentID()));
        query.SetFlags(GetRecursionDesired() ? kDNSFlagRD : 0);
        query.PushQuestion(name, kDNSTypeA, kDNSClassIN);
    } catch (...) {
        // A name no query can carry (a label of 64 bytes or more): nothing
        // goes out and the cycle runs to its time-out.
        XCatchLog();
        DebugMessage();
        gDebug->Printf("CDNSRouter::Send - the domain name cannot be sent: %#s\r", name);
        return;
    }
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send DNS query for %#s\r", name);
    }
    CNetworkServices::SendIP_UDP(addr->GetAddress(), query.GetBuffer(), UInt16(query.GetLength()), GetProbePort());
}

// ---------------------------------------------------------------------------
// The reply

Boolean CDNSRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    if (!IsReplyFromPort(sock, GetProbePort())) return FALSE;

    // The whole reply is read before anything of the device changes, so a
    // datagram that turns out undecodable changes nothing.
    UInt16 id = 0;
    // 0 stands for a reply that passed. The chain below stores the first test that fails, in the
    // order response code, name, answer count, address, so a server error hides a wrong name.
    SInt16 reason = 0;
    UInt32 found[CDNSRouterInfo::kMaxAddresses + 1] = {};
    SInt32 foundCount = 0;
    UInt16 flags = 0;
    try {
        DNSMessage reply(sock->GetPkt(), sock->GetLength());
        id = reply.GetID();
        flags = reply.GetFlags();
        if (!itsHistory.IsCurrent16(id) || !reply.IsResponse()) return FALSE;
        Str255 question;
        UInt16 type = 0, rrClass = 0;
        // The first question must be of type A and class IN, as Send asked. A different name does
        // not drop the reply here; it is judged below as reason 1.
        if (!reply.PopQuestion(question, &type, &rrClass) || type != kDNSTypeA || rrClass != kDNSClassIN)
            return FALSE;

        Str255 expected;
        GetDomainNameParam(expected);
        UInt32 wanted = 0;
        Str255 addressText;
        // Digits and points switch the test on even when they do not convert to an address; then
        // no record can match and the reply gets reason 2. An empty value or a host name switches
        // it off.
        Boolean testAddress = GetTCPProbeParam("IP Address"_p, addressText) && LooksNumeric(addressText);
        // The question's name in letters of any case: DNS names are compared
        // as ASCII (RFC 4343).
        if (reply.GetRCode() != 0)
            reason = ReasonOfResponseCode(reply.GetRCode());
        else if (!UString::EqualsCaseInsens(question, expected))
            reason = kReasonName;
        else if (reply.GetAnswerCount() == 0)
            reason = kReasonNoAnswer;
        else if (testAddress) {
            Boolean converted = CNodeAddr::IsIPAddressStr(addressText, &wanted);
            if (!converted) {
                gDebug->Printf("CDNSRouter::VerifyIPAddress -- can't convert IP address parameter.: %#s\r",
                               addressText);
            }
            // The other questions stand between the first and the answers.
            while (reply.PopQuestion(question, &type, &rrClass)) {
            }
            Boolean match = FALSE;
            DNSRecord record;
            while (reply.PopAnswer(&record)) {
                UInt32 a = 0;
                // Records of other types, such as a CNAME ahead of the address, are passed over.
                if (!record.Get_IN_A_Rec(&a)) continue;
                // The comparison stands before the limit of four, so a wanted address in the fifth
                // A record still matches although it is not kept.
                if (converted && a == wanted) match = TRUE;
                if (foundCount < CDNSRouterInfo::kMaxAddresses) found[foundCount++] = a;
            }
            if (!match) reason = kReasonAddress;
        }
    } catch (...) {
        XCatchLog();
        gDebug->Printf("CDNSRouter::ParsePacket - error parsing DNS response\r");
        return FALSE;
    }

    CDNSRouterInfo* info = GetDNSRouterInfo();
    // IDNSRouterInfo also joins the record to the device, so later replies update this one.
    if (info == nullptr) info = New<CDNSRouterInfo>(&CDNSRouterInfo::IDNSRouterInfo, static_cast<CRouter*>(this));
    info->Update(flags);
    // AddIPAddr fills empty slots only, so the former reply's addresses have to go first.
    info->ClearIPAddr();
    for (SInt32 i = 0; i < foundCount; ++i) info->AddIPAddr(found[i]);

    PrepareTCPThreshold(reason == 0 ? kThresholdOkay : kThresholdAlarm, reason);

    // The reply's own ID selects the send time from the history.
    TakeRoundTrip(&itsHistory, itsHistory.GetTimestamp16(id), sock);

    // Without the DOWN setting a failed answer still returns TRUE: the server did respond, and the
    // alarm prepared above carries the reason.
    if (reason != 0 && GetFailureStatusIsDOWN()) {
        FailDown(reason);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The outcome

void CDNSRouter::GetThreshReason(unsigned char* out) {
    // Reason 0 and codes without a case leave the text empty.
    out[0] = 0;
    Str255 text;
    switch (GetThreshReasonCode()) {
        case kReasonName:
            // The parameter is read again here, so the text shows its present value, even if that
            // changed after the reply was judged.
            GetDomainNameParam(text);
            UString::Printf(out, "[DNS] Domain name in response doesn't match. Expected \"%#s\"", text);
            break;
        case kReasonAddress:
            GetTCPProbeParam("IP Address"_p, text);
            UString::Printf(out, "[DNS] IP address in response doesn't match \"%#s\"", text);
            break;
        case kReasonNoAnswer:
            UString::Printf(out, "[DNS] DNS response does not contain any Answer records.");
            break;
        case kReasonFormatError:
            UString::Printf(out, "[DNS] DNS message contains 'format error' response code.");
            break;
        case kReasonServerFailure:
            UString::Printf(out, "[DNS] DNS message contains 'server failure' response code.");
            break;
        case kReasonNameError:
            UString::Printf(out, "[DNS] DNS message contains 'name error' response code.");
            break;
        case kReasonNotImplemented:
            UString::Printf(out, "[DNS] DNS message contains 'not implemented' response code.");
            break;
        case kReasonRefused:
            UString::Printf(out, "[DNS] DNS message contains 'refused' response code.");
            break;
        case kReasonUnknownError:
            UString::Printf(out, "[DNS] DNS response indicated an error (unknown).");
            break;
        default:
            break;
    }
}

void CDNSRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    // ParsePacket makes the record, so the DNS section is left out until a reply has been judged.
    if (CDNSRouterInfo* info = GetDNSRouterInfo()) info->Print(s, GetInternet());
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}
