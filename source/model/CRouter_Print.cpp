// The device's information text (its pop-up on the map and on the web), in
// the styled-text markup: a style command between the bytes 0xB2 and 0xB3
// (written ≤ and ≥ below, turned into those single bytes by _mr).
//
// Every text that comes from outside (the label, names, SNMP texts, the
// acknowledgement message, probe names, reasons, the comment) is printed
// with its bracket characters neutralised, so a device or a remote user
// cannot open a section and plant styles, tags or links in the page.
#include "CRouter.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "CInternet.h"
#include "CNetAttribute.h"
#include "CPingTimeInfo.h"
#include "CStream.h"
#include "CTCPScriptHandle.h"
#include "CUPSPowerNetInfo.h"
#include "MacRomanLiteral.h"
#include "RTimeTicks.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XMemory.h"

namespace {

void PercentText(RPercent percent, unsigned char* out) { percent.ToString(out); }

// An outside text, safe to print into styled text (see the file comment);
// lives until the end of the statement that makes it.
struct Plain {
    explicit Plain(const unsigned char* text) { UTQMLText::NeutralizeBrackets(text, itsText); }
    Str255 itsText;
};

}  // namespace

void CRouter::PrintShortInfo(CStream* s) { PrintShortDeviceInfo(s); }

void CRouter::PrintShortDeviceInfo(CStream* s) {
    Str255 text;
    PercentText(GetAvailability(), text);
    s->Printf("≤4≥Availability:≤0≥ %#4s %%\r"_mr, text);
    PercentText(GetPercentLoss(), text);
    s->Printf("≤4≥Packet Loss:≤0≥  %#4s %%\r"_mr, text);
}

void CRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintOutages(s);
    PrintScriptInfo(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}

void CRouter::PrintDeviceInfo(CStream* s) {
    Str255 text;
    s->Printf("≤B5≥Device Information≤0P≥\r"_mr);
    GetUserDefinedName(text);
    if (text[0] > 0) s->Printf("  ≤4≥Name:≤0≥      %#s\r"_mr, Plain(text).itsText);

    CNodeAddr* addr = GetAddress();
    GetDNSNBPName(text);
    if (addr->IsAppleTalk())
        s->Printf("  ≤4≥NBP Name:≤0≥  %#s\r"_mr, Plain(text).itsText);
    else if (addr->IsIP() && text[0] > 0)
        s->Printf("  ≤4≥DNS Name:≤0≥  %#s\r"_mr, Plain(text).itsText);
    else if (addr->IsIP())
        s->Printf("  ≤4≥DNS Name:≤0≥  ≤1G≥(Unknown)≤0M≥\r"_mr);

    GetSysText(kSysName, text);
    if (text[0] > 0) s->Printf("  ≤4≥SysName:≤0≥   %#s\r"_mr, Plain(text).itsText);
    GetAddressStr(text);
    if (IsAddressKnown())
        s->Printf("  ≤4≥Address:≤0≥   %#s\r"_mr, Plain(text).itsText);
    else
        s->Printf("  ≤4≥Address:≤0≥   %#s ≤1G≥(Can't confirm address.)≤0M≥\r"_mr, Plain(text).itsText);

    XDateTime since;
    switch (GetStatus()) {
        case kNodeUp:
            s->Printf("  ≤4≥Status:≤0≥    UP "_mr);
            since = GetTimeLastUp();
            break;
        case kNodeDown:
            s->Printf("  ≤4≥Status:≤0≥    ≤1≥DOWN≤0≥ "_mr);
            since = GetTimeLastDown();
            break;
        default:
            s->Printf("  ≤4≥Status:≤0≥    Unknown "_mr);
            since = GetTimeLastUnknown();
            break;
    }
    if (IsAcknowledged()) {
        GetAckMessage(text);
        s->Printf("≤2≥(ACK'd: %#s)≤0≥ "_mr, Plain(text).itsText);
    }
    if (since.IsValid() && GetPrevStatus() != kNodeUnknown) {
        since.GetString_MonthDD_HHMMSS(text);
        if (GetStatus() == kNodeDown)
            s->Printf("≤3≥(Unreachable since %#s)≤0≥\r"_mr, text);
        else
            s->Printf("≤3≥(Reachable since %#s)≤0≥\r"_mr, text);
    } else {
        s->Printf("\r");
    }

    GetProtocolString(text);
    if (text[0] >= 5 && memcmp(text + 1, "ERROR", 5) == 0)
        s->Printf("  ≤4≥Protocol:≤0≥  ≤1B≥%#s≤0P≥\r"_mr, Plain(text).itsText);
    else
        s->Printf("  ≤4≥Protocol:≤0≥  %#s\r"_mr, Plain(text).itsText);
    RTimeTicks(GetSysUpTime()).GetElapsedTimeString(text, 3);
    s->Printf("  ≤4≥Up Time:≤0≥   %#s\r"_mr, text);
    GetSysText(kSysLocation, text);
    if (text[0] > 0) s->Printf("  ≤4≥Location:≤0≥  %#s\r"_mr, Plain(text).itsText);
    GetSysText(kSysContact, text);
    if (text[0] > 0) s->Printf("  ≤4≥Contact:≤0≥   %#s\r"_mr, Plain(text).itsText);

    Str255 total;
    PercentText(GetAvailability(), text);
    // Seconds up and down together, in 64 bits: each is a 32-bit count.
    UInt64 seconds = UInt64(itsStats.GetTotalSecondsDown()) + itsStats.GetTotalSecondsUp();
    XDateTime::ElapsedSecondsToString(seconds > 0xFFFFFFFF ? 0xFFFFFFFF : UInt32(seconds), total, 3);
    s->Printf("  ≤4≥Availability:≤0≥ ≤2U#Aval≥%#s≤P0≥ %% ≤I3G≥(of %#s)≤P0M≥\r"_mr, text, total);
    Boolean script = GetProbeTypeID().IsTcpProbe();
    PercentText(GetPercentLoss(), text);
    if (script)
        s->Printf("  ≤4≥TCP Failures:≤0≥ ≤2U#PkLs≥%#s≤P0≥ %% ≤I3G≥(of %lu total attempts)≤P0M≥ [≤2U#Rset≥Reset≤P0≥]\r"_mr,
                  text, itsStats.itsPktsSent);
    else
        s->Printf("  ≤4≥Packet Loss:≤0≥  ≤2U#PkLs≥%#s≤P0≥ %% ≤I3G≥(of %lu total attempts)≤P0M≥ [≤2U#Rset≥Reset≤P0≥]\r"_mr,
                  text, itsStats.itsPktsSent);
    XDateTime firstLoss = itsStats.itsTimeFirstRecentLoss;
    SInt32 losses = SInt32(itsStats.GetRecentLossCount());
    firstLoss.GetString_MonthDD_HHMMSS(text);
    if (script && firstLoss.IsValid())
        s->Printf("  ≤4≥Recent Failure:≤0≥ %ld attempts at %#s\r"_mr, losses, text);
    else if (script)
        s->Printf("  ≤4≥Recent Failure:≤0≥  None\r"_mr);
    else if (firstLoss.IsValid())
        s->Printf("  ≤4≥Recent Loss:≤0≥  %ld pkts at %#s\r"_mr, losses, text);
    else
        s->Printf("  ≤4≥Recent Loss:≤0≥  None\r"_mr);

    if (CPingTimeInfo* ping = dynamic_cast<CPingTimeInfo*>(GetNetAttribute(CPingTimeInfo::kKey)))
        ping->Print(s, GetInternet());
    else if (GetRoundTripTime() == 0)
        s->Printf("  ≤4≥Round-trip time:≤0≥  ≤U2#BiRt≥n/a≤P0≥ msec\r"_mr);
    else
        s->Printf("  ≤4≥Round-trip time:≤0≥  ≤U2#BiRt≥%lu≤P0≥ msec\r"_mr, GetRoundTripTime());

    PrintBridgeInfo(s);
    PrintRepeaterInfo(s);
    PrintUPSInfo(s);
    PrintAirportInfo(s);
}

// The lines of the SNMP records a device may carry: each record prints
// itself (CNetAttribute::Print); nothing without the record.
void CRouter::PrintBridgeInfo(CStream* s) {
    if (CNetAttribute* bridge = GetNetAttribute(FourCC("Brdg"))) bridge->Print(s, GetInternet());
}

void CRouter::PrintRepeaterInfo(CStream* s) {
    if (CNetAttribute* repeater = GetNetAttribute(FourCC("Rptr"))) repeater->Print(s, GetInternet());
}

// Only a record that names a UPS: APC's other PowerNet agents carry the
// same record.
void CRouter::PrintUPSInfo(CStream* s) {
    auto* ups = dynamic_cast<CUPSPowerNetInfo*>(GetNetAttribute(CUPSPowerNetInfo::kKey));
    if (ups && ups->IsUPS()) ups->Print(s, GetInternet());
}

void CRouter::PrintAirportInfo(CStream* s) {
    if (CNetAttribute* airport = GetNetAttribute(FourCC("AirK"))) airport->Print(s, GetInternet());
}

void CRouter::PrintOutages(CStream* s) {
    SInt16 n = GetRecentOutageCount();
    if (n <= 0) return;
    s->Printf("≤B5≥Recent Outages:\r≤0P≥"_mr);
    for (SInt16 i = 1; i <= n; i++) {
        XDateTime down, up;
        GetNthRecentOutage(i, &down, &up);
        Str255 when, length;
        down.GetString_MMDD_HHMMSS(when);
        // Outages are recorded when they end, so up follows down; a clock
        // set back in between reads as no time at all.
        SInt32 seconds = up.DifferenceInSecondsSigned(down);
        XDateTime::ElapsedSecondsToString(seconds > 0 ? UInt32(seconds) : 0, length, 2);
        s->Printf("  ≤4≥%#s≤0≥: ≤1≥DOWN≤0≥ for %#s\r"_mr, when, length);
    }
}

void CRouter::PrintScriptInfo(CStream* s) {
    if (CTCPScriptHandle* script = GetProbeTypeID().GetTCPScriptHandle()) script->PrintRouterInfo(this, s);
}

void CRouter::PrintLastUpdated(CStream* s) {
    Str255 when, interval;
    GetTimeLastChanged().GetString_MonthDD_HHMMSS(when);
    XDateTime::ElapsedSecondsToString(UInt32(GetPollInterval()), interval, 2);
    s->Printf("≤I3G≥Last updated %#s; interval: %#s≤0PM≥\r"_mr, when, interval);
}

void CRouter::PrintThreshReason(CStream* s) {
    if (!itsThresh && !GetProbeTypeID().IsTcpProbe()) return;
    Str255 reason;
    GetThreshReason(reason);
    if (reason[0] > 0) s->Printf("≤1≥Reason: ≤G≥%#s≤M0P≥\r"_mr, Plain(reason).itsText);
}

void CRouter::PrintUserComment(CStream* s) {
    if (!itsComment) return;
    s->Printf("\r≤B5≥Comment:\r≤G0P≥"_mr);
    MarkupURLsInString(*itsComment, XGetHandleSize(itsComment), s);
}

void CRouter::MarkupURLsInString(const char* text, SInt32 len, CStream* s) {
    XAssertText(text, "ptr");
    XAssertText(s, "stream");
    XAssertText(len >= 0, "len >= 0");
    // The text is outside text (a comment): written with its bracket
    // characters neutralised, so only the URL marks below are markup.
    std::string plain(text, size_t(len));
    UTQMLText::NeutralizeBrackets(plain.data(), len);
    static const char* const kSchemes[] = {"http:", "telnet:", "ftp:", "ping:", "traceroute:"};
    auto startsAt = [&](SInt32 at) {
        for (const char* scheme : kSchemes) {
            SInt32 n = SInt32(strlen(scheme));
            if (at + n <= len && strncasecmp(plain.data() + at, scheme, size_t(n)) == 0) return true;
        }
        return false;
    };
    SInt32 p = 0;
    for (SInt32 start = 0; start < len; ++start) {
        if (!startsAt(start)) continue;
        SInt32 end = start;
        while (end < len && !(plain[end] == ' ' || (plain[end] >= '\t' && plain[end] <= '\r'))) ++end;
        s->Put(plain.data() + p, start - p);
        s->Put("\xB2U2\xB3", 4);
        s->Put(plain.data() + start, end - start);
        s->Put("\xB2P0\xB3", 4);
        p = end;
        start = end - 1;
    }
    s->Put(plain.data() + p, len - p);
}
