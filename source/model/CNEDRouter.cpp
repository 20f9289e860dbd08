/*
 * Asks a Campus gateway for its state over AppleTalk DDP and turns each reply into device figures
 * and links. Send builds the request from the Campus address that SetAddress stored; ParsePacket
 * checks the answer, keeps the raw head of it in itsNedInfo, from which the figure getters decode
 * on demand, and hands the link records to CompactLinks and then UpdateLinks. Links are matched
 * from one reply to the next by an ID made of link type and number, so lookup, creation, label
 * printing and label parsing all depend on the same packing in ConvertLinkID. InformUpdate and
 * GetThreshReason then present the threshold state that follows from these values.
 */
#include "CNEDRouter.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "CLink.h"
#include "CListOfLinks.h"
#include "CNameResolutionTimer.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CSocket.h"
#include "CStream.h"
#include "CUserMessage.h"
#include "SKNetworkID.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XByteOrder.h"
#include "XPlatform.h"

namespace {


// The type characters of link types -1 .. -8; -5 (Internet) names no CAMar
// link of its own.
constexpr char kTypeChars[] = {'E', 'A', 'X', 'P', 0, 'T', '3', 'N'};

// The style code sits between the bytes 0xB2 and 0xB3. The three literals must stay separate:
// written as one, "\xB2B5" would be read as a single long hex escape.
#define M(code) "\xB2" code "\xB3"

}  // namespace

CRouter* CNEDRouter::Alloc() {
    CNEDRouter* router = new (std::nothrow) CNEDRouter;
    XThrowIfNULL(router);
    return router;
}

// Zeroing itsNedInfo makes the figure getters read 0 until a reply arrives, and GetNodeNum fall
// back on the address.
void CNEDRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    SetNameQueryHint(kNameQueryNever);
    std::fill(std::begin(itsNedInfo), std::end(itsNedInfo), 0);
    itsVadiGateway = FALSE;
}

void CNEDRouter::SetAddress(CNodeAddr* addr) {
    if (addr && addr->IsAppleTalk()) {
        // The Campus node number of a gateway is its AppleTalk network,
        // taken as the node list files Campus replies.
        SKNodeAddr campus;
        // The network is the upper half of the AppleTalk address, sign-extended to 32 bits:
        // 0x00120500 gives 0x00000012, while 0x9C400500 gives 0xFFFF9C40. Send cuts the value back
        // to 16 bits, so the extension does not change the network it asks.
        campus->SetNodeAddr(kCampusTransport, UInt32(SInt32(SInt16(UInt16(addr->GetAddress() >> 16)))));
        CRouter::SetAddress(campus);
        return;
    }
    CRouter::SetAddress(addr);
}

void CNEDRouter::Send(SInt16, SInt16) {
    CNodeAddr* addr = GetAddress();
    XAssertText(addr, "nodeAddr");
    if (!addr->IsCampus()) {
        if (gDebugFlags & kDebugPolling) {
            DebugMessage();
            gDebug->Printf("NED request not sent: no Campus address\r");
        }
        return;
    }
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Send NED request\r");
    }
    const unsigned char request[4] = {0, 0, 0, 0};
    // The low 16 bits are the AppleTalk network, free of the sign extension made in SetAddress.
    // Network 5 is thus asked at 0x0005FF22: network, node 255, socket 0x22.
    const UInt32 network = UInt16(addr->GetAddress());
    CNetworkServices::SendAT_DDP(network << 16 | UInt32(kNEDNode) << 8 | kNEDSocket, request, sizeof request,
                                 kRequestDDPType);
}

// Reads up to byte 23 of the record, so the caller must have checked that 24 bytes are present.
// The initialisers follow the field order of NedLink; reordering the struct means reordering them
// too.
CNEDRouter::NedLink CNEDRouter::ReadLink(const unsigned char* r) {
    return NedLink{char(r[2]),       r[3],           GetBE16(r + 4),  SInt16(GetBE16(r + 6)),
                   GetBE16(r + 8),   GetBE32(r + 10), GetBE16(r + 14), GetBE16(r + 16),
                   GetBE32(r + 18),  GetBE16(r + 22)};
}

Boolean CNEDRouter::ParsePacket(CSocket* sock) {
    XAssertText(sock, "sock");
    XAssertText(sock->GetPkt(), "sock->GetPkt()");
    const unsigned char* reply = sock->GetPkt();
    const SInt32 length = sock->GetLength();
    // The length test must come before the id test, which reads bytes 2 to 5. The message below
    // repeats the test and prints id 0 for a packet too short to hold one.
    if (!sock->IsAT_DDP() || length < kMinReplyLength || sock->GetType() != kReplyDDPType ||
        GetBE32(reply + 2) != 0) {
        DebugMessage();
        gDebug->Printf("Can't parse NED reply: ddpType = %d, id = %ld\r", SInt32(sock->GetType()),
                       length < kMinReplyLength ? 0 : SInt32(GetBE32(reply + 2)));
        return FALSE;
    }
    itsVadiGateway = reply[1] == kVadiGateway;
    // The head is copied whole or not at all: a valid reply of 6 to 29 bytes leaves the figures of
    // an earlier one in place.
    if (length >= kInfoLength) std::copy(reply, reply + kInfoLength, itsNedInfo);
    // Only whole records of the bytes present.
    const SInt32 numLinks = length > kLinksOffset ? (length - kLinksOffset) / kLinkRecordLength : 0;
    // A reply of 122 bytes holds (122 - 50) / 24 = 3 records; one of 121 bytes gives 2 and its
    // last 23 bytes are ignored. A count above 22 is logged but the records are still all read.
    if (numLinks > 22) {
        DebugMessage();
        gDebug->Printf("len = %ld, numLinks = %d\r", length, numLinks);
    }
    std::vector<NedLink> links;
    links.reserve(size_t(numLinks));
    for (SInt32 i = 0; i < numLinks; ++i) links.push_back(ReadLink(reply + kLinksOffset + i * kLinkRecordLength));
    // Must run before UpdateLinks, which makes no link for 'I' and 'N' records: their traffic
    // would otherwise be lost.
    CompactLinks(links);
    UpdateLinks(links);
    if (gDebugFlags & kDebugPolling) {
        DebugMessage();
        gDebug->Printf("Parse NED Reply\r");
    }
    return TRUE;
}

// Adds into the 'E' entries in place; nothing is inserted or erased, so the references and
// iterators stay valid during the loop. An 'I' or 'N' record without an 'E' record of its number
// is left out of any sum.
void CNEDRouter::CompactLinks(std::vector<NedLink>& links) {
    for (const NedLink& extra : links) {
        if (extra.type != 'I' && extra.type != 'N') continue;
        auto e = std::find_if(links.begin(), links.end(),
                              [&](const NedLink& l) { return l.type == 'E' && l.number == extra.number; });
        if (e == links.end()) continue;
        // Packet and error figures stay 16 bits wide and wrap: 65000 + 1000 becomes 464. The byte
        // figures are added in 32 bits.
        e->inPkts = UInt16(e->inPkts + extra.inPkts);
        e->inBytes += extra.inBytes;
        e->inErrs = UInt16(e->inErrs + extra.inErrs);
        e->outPkts = UInt16(e->outPkts + extra.outPkts);
        e->outBytes += extra.outBytes;
        e->outErrs = UInt16(e->outErrs + extra.outErrs);
    }
}

// A mark and sweep over the links: they are aged first, each record that still has a link marks it
// updated, and the last step drops the rest. A reply without usable records therefore removes the
// device's links.
void CNEDRouter::UpdateLinks(const std::vector<NedLink>& links) {
    GetLinks()->AgeLinks(this);
    for (const NedLink& record : links) {
        // Skipping before the lookup also means that the link is not marked: one whose network has
        // become 0 goes in the removal step.
        if (record.network == 0 || record.type == 'T') continue;
        if (gDebugFlags & kDebugPolling) DebugNEDLink(record);
        CLink* link = LookupLink(record);
        if (!link) link = CreateNewLink(record);
        if (!link) continue;
        ChangeLinkNet(link, record);
        UpdateLink(link, record);
        // An 'I' record gets here too, because it shares the type of 'E' and so finds that link by
        // its number. It changes neither network nor traffic, but it does keep the link alive.
        link->SetAgeFlagUpdated(TRUE);
    }
    GetLinks()->RemoveOldLinks(this, TRUE);
}

CLink* CNEDRouter::LookupLink(const NedLink& record) {
    if (record.type == 'X') return nullptr;
    return GetLinks()->LookupLink(ConvertLinkID(record.type, record.number));
}

CLink* CNEDRouter::CreateNewLink(const NedLink& record) {
    // 'I' and 'N' records only carry traffic of their 'E' link; X.25 links
    // are not drawn.
    if (record.type == 'I' || record.type == 'N' || record.type == 'X') return nullptr;
    SKNetworkID netid;
    netid->SetNetworkAT(record.network, record.network);
    // The ID must be the one LookupLink computes, or the next reply would not find this link and
    // would create it again.
    CLink* link = CreateLink(netid, UInt32(ConvertLinkID(record.type, record.number)));
    link->SetType(ConvertLinkType(record.type));
    return link;
}

// Gives the link the device's own address on that network. For network 18 and node number 0x0105
// the address is 18 << 16 | 5 << 8 = 0x00120500; a Vadi gateway gets node 0. GetNodeNum may take
// the node from the Campus address when the reply had none.
void CNEDRouter::ChangeLinkNet(CLink* link, const NedLink& record) {
    if (record.network == 0 || record.type == 'I' || record.type == 'X') return;
    const UInt32 node = itsVadiGateway ? 0 : (GetNodeNum() & 0xFF);
    SKNodeAddr addr;
    addr->SetNodeAddr(kAppleTalkTransport, UInt32(record.network) << 16 | node << 8);
    link->AddLinkAddress(addr, record.network, record.network);
    SKNetworkID netid;
    netid->SetNetworkAT(record.network, record.network);
    UpdateNetwork(link, netid);
}

void CNEDRouter::UpdateLink(CLink* link, const NedLink& record) {
    XAssertText(link->GetRouter() == this, "link->GetRouter() == this");
    // The traffic of an 'I' record is already in its 'E' record; setting it here would overwrite
    // the sum with the smaller part.
    if (record.type == 'I') return;
    UpdateLinkDescr(link, record);
    link->NEDSetInTraffic(record.inPkts, record.inBytes, record.inErrs);
    link->NEDSetOutTraffic(record.outPkts, record.outBytes, record.outErrs);
    // The busy word is used for LocalTalk alone. Other link types get 0, so an old percentage does
    // not linger.
    link->NEDSetPercentBusy(record.type == 'A' ? UInt16(record.busy) : 0);
    link->Update();
}

// The description carries the device's nickname, so a renamed device shows on its links from the
// next reply on. Link 9 of type 'A' reads "A11" followed by the nickname, the number being octal.
void CNEDRouter::UpdateLinkDescr(CLink* link, const NedLink& record) {
    link->SetID(ConvertLinkID(record.type, record.number));
    link->SetType(ConvertLinkType(record.type));
    link->SetReportedSpeed(ConvertLinkSpeed(record.type));
    Str255 nickname, descr;
    GetNickName(nickname);
    UString::Printf(descr, "%c%-2.2o %#s", SInt32(UInt8(record.type)), UInt32(record.number), nickname);
    link->SetIfDescr(descr);
    link->InformNetworkLabelUpdate();
}

void CNEDRouter::DebugNEDLink(const NedLink& record) {
    Str255 nickname;
    GetNickName(nickname);
    gDebug->Printf("%#s  %c%o %u\r", nickname, SInt32(UInt8(record.type)), UInt32(record.number),
                   UInt32(record.network));
}

// ---------------------------------------------------------------------------
// Figures of the last reply

UInt16 CNEDRouter::InfoWord(SInt32 offset) const { return GetBE16(itsNedInfo + offset); }

// The fallback is the low half of the Campus address. The result is 0 when that is missing as
// well, which PrintNedInfo takes as no node.
UInt16 CNEDRouter::GetNodeNum() {
    const UInt16 node = InfoWord(6);
    if (node != 0) return node;
    CNodeAddr* addr = GetAddress();
    return addr && addr->IsCampus() ? UInt16(addr->GetAddress()) : 0;
}

// The subtraction is cut to 16 bits, so it holds across a wrap: top 0x0100 and base 0xFF00 leave
// 0x0200 bytes.
UInt16 CNEDRouter::GetMemLeft() const { return UInt16(InfoWord(14) - InfoWord(10)); }
SInt16 CNEDRouter::GetIntPct() const { return SInt16(InfoWord(16)); }
SInt16 CNEDRouter::GetBusyPct() const { return SInt16(InfoWord(18)); }
SInt16 CNEDRouter::GetSTR() const { return SInt16(InfoWord(20)); }
UInt16 CNEDRouter::GetSwitches() const { return InfoWord(28); }

// ---------------------------------------------------------------------------
// Thresholds

void CNEDRouter::InformUpdate() {
    // The reason must be read before the base class update, which may change it. Comparing the two
    // readings notifies on the change alone: a link that stays over the threshold for ten updates
    // causes one link-down event.
    const SInt16 before = GetThreshReasonCode();
    CRouter::InformUpdate();
    const SInt16 after = GetThreshReasonCode();
    // The daemon plays no scream; the recipients are told all the same.
    if (after == kReasonScreamer && before != kReasonScreamer)
        NotifyUser(CUserMessage::kEventLinkDown, 0, 0);
    else if (before == kReasonScreamer && after != kReasonScreamer)
        NotifyUser(CUserMessage::kEventLinkUp, 0, 0);
}

// GetMaxErrorCount also hands back the link concerned and its busy percentage. With no such link,
// descr stays the empty string set at the start and the text ends after the figure.
void CNEDRouter::GetThreshReason(unsigned char* out) {
    CLink* worst = nullptr;
    SInt16 busy = 0;
    Str255 descr;
    descr[0] = 0;
    switch (GetThreshReasonCode()) {
        case 1: UString::Printf(out, "Memory Left = %u", UInt32(GetMemLeft())); break;
        case 2: UString::Printf(out, "Interrupt Pct = %d", SInt32(GetIntPct())); break;
        case 3: UString::Printf(out, "STR = %d", SInt32(GetSTR())); break;
        case 4: UString::Printf(out, "Busy Pct = %d", SInt32(GetBusyPct())); break;
        case 5: UString::Printf(out, "Switches = %u", UInt32(GetSwitches())); break;
        case kReasonErrors: {
            const UInt32 errors = GetMaxErrorCount(&worst, &busy);
            if (worst) worst->GetIfDescr(descr);
            UString::Printf(out, "Errors = %lu: %#s", errors, descr);
            break;
        }
        case kReasonScreamer:
            GetMaxErrorCount(&worst, &busy);
            if (worst) worst->GetIfDescr(descr);
            UString::Printf(out, "SCREAMER!  Busy = %d: %#s", SInt32(busy), descr);
            break;
        default: out[0] = 0; break;
    }
}

// ---------------------------------------------------------------------------
// Information text

void CNEDRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintNedInfo(s);
    PrintOutages(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}

void CNEDRouter::PrintNedInfo(CStream* s) {
    const UInt16 node = GetNodeNum();
    if (node == 0) return;
    s->Printf(M("B5") "CAMar Statistics" M("0P") "\r");
    // Node numbers are shown in octal, like link numbers: node 10 prints as 12.
    s->Printf("  " M("4") "Node:" M("0") "   %o\r", UInt32(node));
    s->Printf("  " M("4") "%%I:" M("0") "     %d\r", SInt32(GetIntPct()));
    s->Printf("  " M("4") "%%B:" M("0") "     %d\r", SInt32(GetBusyPct()));
    s->Printf("  " M("4") "STR:" M("0") "    %d\r", SInt32(GetSTR()));
}

// ---------------------------------------------------------------------------
// Link types and labels

SInt16 CNEDRouter::ConvertLinkType(char type) {
    // 'E' and 'I' share a type and hence link IDs. The 0 for an unknown character is what
    // StringToLinkID tests to refuse a label, so no real type may be 0.
    switch (type) {
        case 'E':
        case 'I': return kEthernet;
        case 'N': return kTunneled;
        case 'A': return kLocalTalk;
        case 'X': return kX25;
        case 'P': return kPSIA;
        case 'T': return kDialup;
        case '3': return kRealX25;
        default: return 0;
    }
}

UInt32 CNEDRouter::ConvertLinkSpeed(char type) {
    switch (type) {
        case 'E':
        case 'I':
        case 'N': return 10000000;
        case 'A': return 230400;
        case 'X': return 56000;
        // The speeds of PSIA, Dialup and Real X.25 links are not known.
        default: return 0;
    }
}

SInt32 CNEDRouter::ConvertLinkID(char type, UInt8 number) {
    // The shift is done unsigned because the type is negative. Type 'A' (-2) with number 9 gives
    // 0xFFFE0009; LinkIDToString shifts it back to -2, takes entry 1 of kTypeChars and prints
    // "A11".
    return SInt32(UInt32(SInt32(ConvertLinkType(type))) << 16 | number);
}

void CNEDRouter::LinkIDToString(SInt32 linkID, unsigned char* text) {
    SInt32 type = linkID >> 16;
    char c = type >= -8 && type <= -1 ? kTypeChars[-type - 1] : 0;
    UString::Printf(text, "%c%-2.2o", c ? c : '0', UInt32(linkID & 0xFFFF));
}

Boolean CNEDRouter::StringToLinkID(const unsigned char* text, SInt32* id) {
    // Byte 0 is the length of the Pascal string. Two octal digits reach 63 at most, so the label
    // "A100", which LinkIDToString prints for number 64, is refused here.
    if (text[0] != 3) return FALSE;
    const char type = char(toupper(text[1]));
    const SInt16 linkType = ConvertLinkType(type);
    if (linkType == 0) return FALSE;
    // Both digits are checked before *id is written, which keeps the caller's value on failure.
    // For "a11" the number is 1 * 8 + 1 = 9 and the ID 0xFFFE0009.
    for (int i : {2, 3})
        if (text[i] < '0' || text[i] > '7') return FALSE;
    *id = ConvertLinkID(type, UInt8((text[2] - '0') * 8 + (text[3] - '0')));
    return TRUE;
}
