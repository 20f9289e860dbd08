// The device's information text (its pop-up on the map and on the web), in
// the styled-text markup: a style command between the bytes 0xB2 and 0xB3.
#include "CRouter.h"

#include <cstring>

#include "CPingTimeInfo.h"
#include "CStream.h"
#include "CTCPScriptHandle.h"
#include "RTimeTicks.h"
#include "UString.h"
#include "XMemory.h"

// The markup's brackets, kept apart from the text so no following
// character joins the escape.
#define TAG_OPEN "\xB2"
#define TAG_CLOSE "\xB3"
// Adjacent literals are joined when compiling, so x must be a string literal: TAG("4") becomes the
// three bytes B2 34 B3.
#define TAG(x) TAG_OPEN x TAG_CLOSE

namespace {

void PercentText(RPercent percent, unsigned char* out) { percent.ToString(out); }

}  // namespace

// The sections print in this order. Device information and the last-updated line appear for every
// device; the others leave themselves out when they have nothing to show.
void CRouter::PrintLongInfo(CStream* s) {
    PrintDeviceInfo(s);
    PrintOutages(s);
    PrintScriptInfo(s);
    PrintLastUpdated(s);
    PrintThreshReason(s);
    PrintUserComment(s);
}

// One Pascal string buffer, text, serves nearly every field, so each value has to be printed
// before the next getter overwrites it. Optional fields test the length byte text[0] and skip
// their line when it is 0.
void CRouter::PrintDeviceInfo(CStream* s) {
    Str255 text;
    s->Printf(TAG("B5") "Device Information" TAG("0P") "\r");
    GetUserDefinedName(text);
    if (text[0] > 0) s->Printf("  " TAG("4") "Name:" TAG("0") "      %#s\r", text);

    CNodeAddr* addr = GetAddress();
    // Fetched once for both address kinds. An AppleTalk device prints its NBP name even when
    // empty, an IP device without a name prints "(Unknown)", and other kinds get no name line.
    GetDNSNBPName(text);
    if (addr->IsAppleTalk())
        s->Printf("  " TAG("4") "NBP Name:" TAG("0") "  %#s\r", text);
    else if (addr->IsIP() && text[0] > 0)
        s->Printf("  " TAG("4") "DNS Name:" TAG("0") "  %#s\r", text);
    else if (addr->IsIP())
        s->Printf("  " TAG("4") "DNS Name:" TAG("0") "  " TAG("1G") "(Unknown)" TAG("0M") "\r");

    GetSysText(kSysName, text);
    if (text[0] > 0) s->Printf("  " TAG("4") "SysName:" TAG("0") "   %#s\r", text);
    GetAddressStr(text);
    if (IsAddressKnown())
        s->Printf("  " TAG("4") "Address:" TAG("0") "   %#s\r", text);
    else
        s->Printf("  " TAG("4") "Address:" TAG("0") "   %#s " TAG("1G") "(Can't confirm address.)" TAG("0M") "\r",
                  text);

    // Each status picks the time that belongs to it. The status text ends without a return so that
    // the acknowledgement and the time can follow on the same line.
    XDateTime since;
    switch (GetStatus()) {
        case kNodeUp:
            s->Printf("  " TAG("4") "Status:" TAG("0") "    UP ");
            since = GetTimeLastUp();
            break;
        case kNodeDown:
            s->Printf("  " TAG("4") "Status:" TAG("0") "    " TAG("1") "DOWN" TAG("0") " ");
            since = GetTimeLastDown();
            break;
        default:
            s->Printf("  " TAG("4") "Status:" TAG("0") "    Unknown ");
            since = GetTimeLastUnknown();
            break;
    }
    if (IsAcknowledged()) {
        GetAckMessage(text);
        s->Printf(TAG("2") "(ACK'd: %#s)" TAG("0") " ", text);
    }
    // The time is shown only when it is valid and the status before this one was known; otherwise
    // the line is just closed.
    if (since.IsValid() && GetPrevStatus() != kNodeUnknown) {
        since.GetString_MonthDD_HHMMSS(text);
        if (GetStatus() == kNodeDown)
            s->Printf(TAG("3") "(Unreachable since %#s)" TAG("0") "\r", text);
        else
            s->Printf(TAG("3") "(Reachable since %#s)" TAG("0") "\r", text);
    } else {
        s->Printf("\r");
    }

    GetProtocolString(text);
    // The characters start at text + 1, after the length byte. The length test comes first so that
    // bytes left over from an earlier field can't match beyond a shorter string.
    if (text[0] >= 5 && memcmp(text + 1, "ERROR", 5) == 0)
        s->Printf("  " TAG("4") "Protocol:" TAG("0") "  " TAG("1B") "%#s" TAG("0P") "\r", text);
    else
        s->Printf("  " TAG("4") "Protocol:" TAG("0") "  %#s\r", text);
    RTimeTicks(GetSysUpTime()).GetElapsedTimeString(text, 3);
    s->Printf("  " TAG("4") "Up Time:" TAG("0") "   %#s\r", text);
    GetSysText(kSysLocation, text);
    if (text[0] > 0) s->Printf("  " TAG("4") "Location:" TAG("0") "  %#s\r", text);
    GetSysText(kSysContact, text);
    if (text[0] > 0) s->Printf("  " TAG("4") "Contact:" TAG("0") "   %#s\r", text);

    Str255 total;
    PercentText(GetAvailability(), text);
    // Seconds up and down together, in 64 bits: each is a 32-bit count.
    UInt64 seconds = UInt64(itsStats.GetTotalSecondsDown()) + itsStats.GetTotalSecondsUp();
    // The sum is capped, not cut to 32 bits: 3,000,000,000 and 2,000,000,000 seconds give
    // 4,294,967,295, where a plain cast would give 705,032,704.
    XDateTime::ElapsedSecondsToString(seconds > 0xFFFFFFFF ? 0xFFFFFFFF : UInt32(seconds), total, 3);
    s->Printf("  " TAG("4") "Availability:" TAG("0") " " TAG("2U#Aval") "%#s" TAG("P0") " %% " TAG("I3G") "(of %#s)" TAG(
                  "P0M") "\r",
              text, total);
    // Decides the wording of both loss lines below: TCP probes count failures and attempts, the
    // others packets.
    Boolean script = GetProbeTypeID().IsTcpProbe();
    PercentText(GetPercentLoss(), text);
    if (script)
        s->Printf("  " TAG("4") "TCP Failures:" TAG("0") " " TAG("2U#PkLs") "%#s" TAG("P0") " %% " TAG(
                      "I3G") "(of %lu total attempts)" TAG("P0M") " [" TAG("2U#Rset") "Reset" TAG("P0") "]\r",
                  text, itsStats.itsPktsSent);
    else
        s->Printf("  " TAG("4") "Packet Loss:" TAG("0") "  " TAG("2U#PkLs") "%#s" TAG("P0") " %% " TAG(
                      "I3G") "(of %lu total attempts)" TAG("P0M") " [" TAG("2U#Rset") "Reset" TAG("P0") "]\r",
                  text, itsStats.itsPktsSent);
    // Formatted before it is known to be valid; text is used only in the branches that have
    // checked IsValid.
    XDateTime firstLoss = itsStats.itsTimeFirstRecentLoss;
    SInt32 losses = SInt32(itsStats.GetRecentLossCount());
    firstLoss.GetString_MonthDD_HHMMSS(text);
    if (script && firstLoss.IsValid())
        s->Printf("  " TAG("4") "Recent Failure:" TAG("0") " %ld attempts at %#s\r", losses, text);
    else if (script)
        s->Printf("  " TAG("4") "Recent Failure:" TAG("0") "  None\r");
    else if (firstLoss.IsValid())
        s->Printf("  " TAG("4") "Recent Loss:" TAG("0") "  %ld pkts at %#s\r", losses, text);
    else
        s->Printf("  " TAG("4") "Recent Loss:" TAG("0") "  None\r");

    // The cast gives null both for a missing attribute and for one of another class, and then the
    // device's own round-trip time is printed. A time of 0 counts as not measured and shows "n/a".
    if (CPingTimeInfo* ping = dynamic_cast<CPingTimeInfo*>(GetNetAttribute(CPingTimeInfo::kKey)))
        ping->Print(s, GetInternet());
    else if (GetRoundTripTime() == 0)
        s->Printf("  " TAG("4") "Round-trip time:" TAG("0") "  " TAG("U2#BiRt") "n/a" TAG("P0") " msec\r");
    else
        s->Printf("  " TAG("4") "Round-trip time:" TAG("0") "  " TAG("U2#BiRt") "%lu" TAG("P0") " msec\r",
                  GetRoundTripTime());
}

void CRouter::PrintOutages(CStream* s) {
    SInt16 n = GetRecentOutageCount();
    // Leaves before the heading, so a device without outages shows no empty section.
    if (n <= 0) return;
    s->Printf(TAG("B5") "Recent Outages:\r" TAG("0P"));
    // Outages are numbered from 1 to n, both included.
    for (SInt16 i = 1; i <= n; i++) {
        XDateTime down, up;
        GetNthRecentOutage(i, &down, &up);
        Str255 when, length;
        down.GetString_MMDD_HHMMSS(when);
        // Outages are recorded when they end, so up follows down; a clock
        // set back in between reads as no time at all.
        SInt32 seconds = up.DifferenceInSecondsSigned(down);
        // Negative differences become 0 before the cast; -5 would otherwise turn into
        // 4,294,967,291 seconds.
        XDateTime::ElapsedSecondsToString(seconds > 0 ? UInt32(seconds) : 0, length, 2);
        s->Printf("  " TAG("4") "%#s" TAG("0") ": " TAG("1") "DOWN" TAG("0") " for %#s\r", when, length);
    }
}

void CRouter::PrintScriptInfo(CStream* s) {
    // Probe types that give no script handle add nothing to the text.
    if (CTCPScriptHandle* script = GetProbeTypeID().GetTCPScriptHandle()) script->PrintRouterInfo(this, s);
}

void CRouter::PrintLastUpdated(CStream* s) {
    Str255 when, interval;
    GetTimeLastChanged().GetString_MonthDD_HHMMSS(when);
    XDateTime::ElapsedSecondsToString(UInt32(GetPollInterval()), interval, 2);
    s->Printf(TAG("I3G") "Last updated %#s; interval: %#s" TAG("0PM") "\r", when, interval);
}

void CRouter::PrintThreshReason(CStream* s) {
    // A TCP probe is asked for its reason even without a threshold object; any other device needs
    // one.
    if (!itsThresh && !GetProbeTypeID().IsTcpProbe()) return;
    Str255 reason;
    GetThreshReason(reason);
    if (reason[0] > 0) s->Printf(TAG("1") "Reason: " TAG("G") "%#s" TAG("M0P") "\r", reason);
}

void CRouter::PrintUserComment(CStream* s) {
    if (!itsComment) return;
    s->Printf("\r" TAG("B5") "Comment:\r" TAG("G0P"));
    // The comment is passed as a pointer and the size of its handle, so its length comes from
    // neither a length byte nor a terminator.
    MarkupURLsInString(*itsComment, XGetHandleSize(itsComment), s);
}
