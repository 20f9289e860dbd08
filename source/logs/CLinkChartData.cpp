/*
 * Charts one figure of a network link as a series of points. A static table gives each
 * four-character code a title, a function that reads the value from the link and a number of
 * decimals, and every lookup goes through FindLinkStat. ILinkChartData ties the object to its
 * link; later update notices arrive in ProviderChanged and lead to UpdateLinkData, which reads the
 * figure and hands it to AddDataPoint. The row is found through GetCode, so IStripChartData, which
 * is given the code, has to run before the first update.
 */
#include "CLinkChartData.h"

#include <iterator>

#include "CLink.h"
#include "CRouter.h"
#include "UString.h"

namespace {

// A percentage as hundredths.
SInt32 LinkHundredths(RPercent percent) { return SInt32(percent.GetWhole()) * 100 + percent.GetHundredths(); }
// A rate that is not available as 0.
SInt32 Rate(UInt32 value) { return value == RRatePerSec::kNotAvailable ? 0 : SInt32(value); }

// One row of the table below. A new statistic needs only a row here, because the title, the value
// and the decimals are all taken from it.
struct LinkStat {
    LinkChartDataStat code;
    // Filled with the device's nick name, the link's ID text and the
    // interface description.
    const char* title;
    // The value to chart; status, when the figure has one, receives it.
    SInt32 (*value)(CLink* link, UInt8* status);
    // Must match the scale of value: a reader that returns hundredths needs 2, so that 1234 stands
    // for 12.34, and one that returns whole numbers needs 0.
    SInt16 decimals;
};

// The curly quotes are the Mac Roman bytes 0xD2 and 0xD3.
#define TITLE(what) what " for %#s [%#s] - \xD2%#s\xD3"

// The order of rows is free, but codes must be unique, since the search stops at the first match.
// Readers that name their second parameter s pass it on, so the link can mark the figure as not
// good; the others leave status alone. Titles are Printf formats, hence "%%" for one percent sign.
const LinkStat kLinkStats[] = {
    {FourCC("Util"), TITLE("%% Utilization"), [](CLink* l, UInt8* s) { return LinkHundredths(l->GetUtilization(s)); }, 2},
    {FourCC("UtTr"), TITLE("%% Utilization of outgoing traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetOutUtil()); }, 2},
    {FourCC("UtRc"), TITLE("%% Utilization of incoming traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetInUtil()); }, 2},
    {FourCC("EPct"), TITLE("%% Errors"), [](CLink* l, UInt8*) { return LinkHundredths(l->GetErrorPercent()); }, 2},
    {FourCC("EPTr"), TITLE("%% Errors in outgoing traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetOutErrPercent()); }, 2},
    {FourCC("EPRc"), TITLE("%% Errors in incoming traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetInErrPercent()); }, 2},
    {FourCC("PktT"), TITLE("Outgoing packets/second"), [](CLink* l, UInt8*) { return Rate(l->GetOutPkts().GetValue()); },
     0},
    {FourCC("PktR"), TITLE("Incoming packets/second"), [](CLink* l, UInt8*) { return Rate(l->GetInPkts().GetValue()); },
     0},
    {FourCC("BytT"), TITLE("Outgoing bytes/second"),
     [](CLink* l, UInt8* s) { return Rate(l->GetOutBytes(s).GetValue()); }, 0},
    {FourCC("BytR"), TITLE("Incoming bytes/second"), [](CLink* l, UInt8* s) { return Rate(l->GetInBytes(s).GetValue()); },
     0},
    {FourCC("BitT"), TITLE("Outgoing bits/second"), [](CLink* l, UInt8* s) { return Rate(l->GetOutBits(s).GetValue()); },
     0},
    {FourCC("BitR"), TITLE("Incoming bits/second"), [](CLink* l, UInt8* s) { return Rate(l->GetInBits(s).GetValue()); },
     0},
    {FourCC("MPTr"), TITLE("%% Multicast in outgoing traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetOutMulticastPercent()); }, 2},
    {FourCC("MPRc"), TITLE("%% Multicast in incoming traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetInMulticastPercent()); }, 2},
    {FourCC("BPTr"), TITLE("%% Broadcast in outgoing traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetOutBroadcastPercent()); }, 2},
    {FourCC("BPRc"), TITLE("%% Broadcast in incoming traffic"),
     [](CLink* l, UInt8*) { return LinkHundredths(l->GetInBroadcastPercent()); }, 2},
    {FourCC("EMTr"), TITLE("Outgoing errors/minute"), [](CLink* l, UInt8*) { return Rate(l->GetOutErrs().GetValue()); },
     0},
    {FourCC("EMRc"), TITLE("Incoming errors/minute"), [](CLink* l, UInt8*) { return Rate(l->GetInErrs().GetValue()); },
     0},
    {FourCC("DMTr"), TITLE("Outgoing discards/minute"),
     [](CLink* l, UInt8*) { return Rate(l->GetOutDiscards().GetValue()); }, 0},
    {FourCC("DMRc"), TITLE("Incoming discards/minute"),
     [](CLink* l, UInt8*) { return Rate(l->GetInDiscards().GetValue()); }, 0},
    {FourCC("CByT"), TITLE("Outgoing bytes"), [](CLink* l, UInt8*) { return SInt32(l->GetOutTotalBytes()); }, 0},
    {FourCC("CByR"), TITLE("Incoming bytes"), [](CLink* l, UInt8*) { return SInt32(l->GetInTotalBytes()); }, 0},
    {FourCC("CPTt"), TITLE("Total packets"), [](CLink* l, UInt8*) { return SInt32(l->GetTotalPacketsNoErr()); }, 0},
    {FourCC("CPkT"), TITLE("Outgoing packets"), [](CLink* l, UInt8*) { return SInt32(l->GetOutTotalPacketsNoErr()); },
     0},
    {FourCC("CPkR"), TITLE("Incoming packets"), [](CLink* l, UInt8*) { return SInt32(l->GetInTotalPacketsNoErr()); },
     0},
    {FourCC("CErT"), TITLE("Outgoing errors"), [](CLink* l, UInt8*) { return SInt32(l->GetOutTotalErrors()); }, 0},
    {FourCC("CErR"), TITLE("Incoming errors"), [](CLink* l, UInt8*) { return SInt32(l->GetInTotalErrors()); }, 0},
    {FourCC("CDsT"), TITLE("Outgoing discards"), [](CLink* l, UInt8*) { return SInt32(l->GetOutTotalDiscards()); }, 0},
    {FourCC("CDsR"), TITLE("Incoming discards"), [](CLink* l, UInt8*) { return SInt32(l->GetInTotalDiscards()); }, 0},
};

#undef TITLE

// A linear search; the result points into the static table and is never freed. Callers must handle
// NULL for an unknown code.
const LinkStat* FindLinkStat(LinkChartDataStat code) {
    for (const LinkStat& stat : kLinkStats)
        if (stat.code == code) return &stat;
    return nullptr;
}

}  // namespace

// The base is set up first, then the dependency, and the first point comes last, when the code and
// the decimals are in place.
void CLinkChartData::ILinkChartData(CLink* link, LinkChartDataStat stat, const XFile* file) {
    XAssertText(file, "file");
    IStripChartData(stat, file);
    // No link pointer is kept in this class: GetLink gets the link back through this dependency.
    DependUpon(link);
    SetDecimalPlaces(CalcDecimalPlaces(stat));
    UpdateLinkData(link);
}

// Static, so it needs no data set; an unknown code gives 0, which suits the plain 0 charted for
// it.
SInt16 CLinkChartData::CalcDecimalPlaces(LinkChartDataStat stat) {
    const LinkStat* row = FindLinkStat(stat);
    return row ? row->decimals : 0;
}

// NULL both when there is no provider and when the provider is not a CLink.
CLink* CLinkChartData::GetLink() { return dynamic_cast<CLink*>(GetProvider()); }

// Updates are handled here and not passed on; the link's disposal is swallowed, and every other
// reason goes to the base class.
void CLinkChartData::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CLink::kLinkUpdate) {
        if (CLink* link = dynamic_cast<CLink*>(provider)) UpdateLinkData(link);
    } else if (reason != CLink::kLinkDisposed) {
        CStripChartData::ProviderChanged(provider, reason, info);
    }
}

// Adds at most one point. It leaves without one when the link has no figures, its update time is
// invalid or the reader reports a bad status.
void CLinkChartData::UpdateLinkData(CLink* link) {
    XAssertText(link, "link");
    XDateTime updated = link->GetTimeWhenStatsUpdated();
    if (!link->StatsAvailable() || !updated.IsValid()) return;
    // Starts as good because many readers never touch it, and their values must still pass the
    // test below.
    UInt8 status = RLinkTraffic::kStatsGood;
    const LinkStat* row = FindLinkStat(GetCode());
    // A utilization of 12.34 % has whole part 12 and hundredths 34, so the reader returns 12 * 100
    // + 34 = 1234. With no row the value is 0 and status stays good, so a point is still added.
    SInt32 value = row ? row->value(link, &status) : 0;
    // Leaving here makes no point at all, rather than a 0 that would look like a real reading.
    if (status != RLinkTraffic::kStatsGood) return;
    AddDataPoint(updated, value);
}

void CLinkChartData::GetDefaultDataTitle(unsigned char* text) {
    // Emptied first, so that the caller gets an empty string when the link has gone.
    text[0] = 0;
    CLink* link = GetLink();
    if (!link) return;
    CRouter* router = link->GetRouter();
    XAssertText(router, "r");
    Str255 nick, id, descr;
    router->GetNickName(nick);
    link->GetIDString(id);
    link->GetIfDescr(descr);
    if (const LinkStat* row = FindLinkStat(GetCode())) {
        // The arguments must keep this order, which the TITLE macro fixes for every row: nick
        // name, ID, description. They are Pascal strings, as "%#s" expects.
        UString::Printf(text, row->title, nick, id, descr);
    } else {
        const OSType code = GetCode();
        // Takes the code apart from its high byte down and ends it with a zero for "%s"; the code
        // Util becomes U, t, i, l, 0.
        const char chars[] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
        UString::Printf(text, "*** Illegal Data *** (%s)", chars);
    }
}
