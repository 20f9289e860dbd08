/*
 * Keeps what a DNS reply said about a device and prints it as a section of the device's
 * information text. CDNSRouter::ParsePacket calls Update, then ClearIPAddr, then AddIPAddr for
 * each address found; Print later reads those fields and fetches the domain name afresh from the
 * device.
 */
#include "CDNSRouterInfo.h"

#include "CNodeAddr.h"
#include "CRouter.h"
#include "CStream.h"
#include "DNSMessage.h"
#include "MacRomanLiteral.h"
#include "UTQMLText.h"

namespace {
const char* TrueFalse(UInt32 bit) { return bit ? "True" : "False"; }
}  // namespace

void CDNSRouterInfo::IDNSRouterInfo(CRouter* router) {
    INetAttribute(kKey);
    itsRouter = router;
    Reset();
    AddToRouter(router);
}

void CDNSRouterInfo::Update(UInt16 flags) {
    // Each flag is reduced to 0 or 1, whatever its place in the header word.
    itsAuthoritative = (flags & kDNSFlagAA) != 0;
    itsRecursionDesired = (flags & kDNSFlagRD) != 0;
    itsRecursionAvailable = (flags & kDNSFlagRA) != 0;
    // The response code fills the lowest bits of the flags, so masking alone gives its value.
    itsResponseCode = UInt16(flags & kDNSFlagRCode);
}

void CDNSRouterInfo::ClearIPAddr() {
    for (UInt32& a : itsAddresses) a = 0;
}

void CDNSRouterInfo::AddIPAddr(UInt32 address) {
    // 0 marks a free slot, so adding address 0 changes nothing.
    for (UInt32& a : itsAddresses)
        if (a == 0) {
            a = address;
            return;
        }
}

void CDNSRouterInfo::Reset() {
    itsAuthoritative = itsRecursionDesired = itsRecursionAvailable = 0;
    itsResponseCode = 0;
    ClearIPAddr();
}

void CDNSRouterInfo::Print(CStream* s, CInternet*) {
    if (!itsRouter) return;
    Str255 text, plain;
    s->Printf("≤B5≥DNS Information≤0P≥\r"_mr);
    itsRouter->GetTCPProbeParam("Domain Name"_p, text);
    // The name is the map's or a remote client's text.
    UTQMLText::NeutralizeBrackets(text, plain);
    s->Printf("  ≤4≥Domain Name:≤0≥  %#s\r"_mr, plain);
    for (UInt32 a : itsAddresses) {
        // Empty slots print no line.
        if (a == 0) continue;
        CNodeAddr::IP2String(a, text);
        s->Printf("  ≤4≥IP Address:≤0≥   %#s\r"_mr, text);
    }
    s->Printf("  ≤4≥DNS Response Code:≤0≥   %u\r"_mr, UInt32(itsResponseCode));
    s->Printf("  ≤4≥Authoritative Bit:≤0≥   %s\r"_mr, TrueFalse(itsAuthoritative));
    s->Printf("  ≤4≥Recursion Desired:≤0≥   %s\r"_mr, TrueFalse(itsRecursionDesired));
    s->Printf("  ≤4≥Recursion Available:≤0≥ %s\r"_mr, TrueFalse(itsRecursionAvailable));
}
