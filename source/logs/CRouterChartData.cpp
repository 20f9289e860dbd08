/*
 * Charts one statistic of a device, taken from one of three sources: a fixed table of built-in
 * codes, the custom SNMP query of the device's probe type, or a TCP script. UpdateRouterData and
 * GetDefaultDataTitle both try the table first and then go by the first letter of the code. Each
 * source delivers a value, a time and a success flag, and a point is added only when the flag is
 * set and the time is valid. IRouterChartData sets up the base and the dependency and takes the
 * first reading; update and threshold notices from the device bring the later ones.
 */
#include "CRouterChartData.h"

#include "CAirportInfo.h"
#include "CBoltWatchInfo.h"
#include "CCounterCache.h"
#include "CPingTimeInfo.h"
#include "CRepeaterInfo.h"
#include "CUPSPowerNetInfo.h"
#include "CRouter.h"
#include "CSNMPRouterQuery.h"
#include "CTCPScriptHandle.h"
#include "MacRomanLiteral.h"
#include "UString.h"

namespace {

// The custom SNMP query of the device's probe type, or NULL.
CSNMPRouterQuery* CustomQuery(CRouter* device) {
    // The type is tested before it is asked for its query, so an invalid type counts as having
    // none.
    const RProbeTypeID type = device->GetProbeTypeID();
    return type.Valid() ? type.GetSNMPRouterQuery() : nullptr;
}

// A percentage as hundredths.
SInt32 Hundredths(RPercent percent) { return SInt32(percent.GetWhole()) * 100 + percent.GetHundredths(); }

// The cast is unchecked, so whatever the device holds under this key must be a CPingTimeInfo. A
// missing record stays NULL, which FromPing tests.
CPingTimeInfo* PingRecord(CRouter* device) {
    return static_cast<CPingTimeInfo*>(device->GetNetAttribute(CPingTimeInfo::kKey));
}

// One built-in statistic. When read returns false, the outputs must not be used, as a reader may
// leave before setting them.
struct RouterStat {
    RouterChartDataStat code;
    // Filled with the device's nick name.
    const char* title;
    // The value and its time; false when the device lacks the record.
    Boolean (*read)(CRouter* device, SInt32* value, XDateTime* when);
    // 2 for readers that go through Hundredths, 0 for whole numbers.
    SInt16 decimals;
};

// For figures charted under the moment of reading instead of a record's own time. It returns TRUE
// so that a reader can end with it.
Boolean Now(XDateTime* when) {
    *when = XDateTime(XDateTime::kNow);
    return TRUE;
}

// Ping statistics, stamped with their update time.
template <SInt32 (*Field)(const CPingTimeInfo*)>
Boolean FromPing(CRouter* device, SInt32* value, XDateTime* when) {
    // Field is a template argument, not a parameter, so each statistic gets its own plain function
    // that fits the read pointer of the table.
    const CPingTimeInfo* ping = PingRecord(device);
    if (!ping) return FALSE;
    *value = Field(ping);
    *when = ping->GetTimeUpdated();
    return TRUE;
}

// The repeater figures, stamped with the counter cache's update time
// (invalid, so no point, before the first reading).
template <SInt32 (*Field)(CRepeaterInfo*, CCounterCache*)>
Boolean FromRepeater(CRouter* device, SInt32* value, XDateTime* when) {
    auto* repeater = dynamic_cast<CRepeaterInfo*>(device->GetNetAttribute(CRepeaterInfo::kKey));
    if (!repeater) return FALSE;
    // Fetched once and used for both value and time, so that the two belong to the same counter
    // readings.
    CCounterCache* cache = repeater->GetCounterCache();
    *value = Field(repeater, cache);
    *when = repeater->GetRepeaterTime(cache);
    return TRUE;
}

// A rate that is not available is stored as 0.
template <typename Rate>
SInt32 RateValue(Rate rate) {
    // The availability test comes first, so the marker for a missing rate is never charted as a
    // number.
    return rate.IsAvailable() ? SInt32(rate.GetValue()) : 0;
}

// The UPS values, stamped with the record's update time.
template <SInt32 (*Field)(const CUPSPowerNetInfo*)>
Boolean FromUPS(CRouter* device, SInt32* value, XDateTime* when) {
    // The checked cast gives NULL for a missing record and for one of another class; both count as
    // no reading.
    auto* ups = dynamic_cast<CUPSPowerNetInfo*>(device->GetNetAttribute(CUPSPowerNetInfo::kKey));
    if (!ups) return FALSE;
    *value = Field(ups);
    *when = ups->GetTimeUpdated();
    return TRUE;
}


// Codes must be unique, as the first match wins, and titles are Printf formats that take just the
// nick name. The UPS percentages are whole numbers, so they have 0 decimals: a load of 85 % is
// stored as 85, while a packet loss of 0.85 % is also stored as 85 but with 2 decimals.
const RouterStat kRouterStats[] = {
    {FourCC("AiUs"), "Number of wireless users on %#s",
     [](CRouter* d, SInt32* v, XDateTime* w) -> Boolean {
         auto* airport = dynamic_cast<CAirportInfo*>(d->GetNetAttribute(CAirportInfo::kKey));
         // Nothing before the base station reported its count.
         if (!airport || !airport->GetTimeUpdated().IsValid()) return FALSE;
         *v = airport->GetStationCount();
         // The record's own time only proves that a count has arrived; the point itself is stamped
         // with the present.
         return Now(w);
     },
     0},
    {FourCC("Aval"), "Availability for %#s",
     [](CRouter* d, SInt32* v, XDateTime* w) {
         *v = Hundredths(d->GetAvailability());
         // An availability of 99.95 % is stored as 99 * 100 + 95 = 9995.
         return Now(w);
     },
     2},
    {FourCC("BiRt"), "Round-trip time for %#s (in milliseconds)",
     [](CRouter* d, SInt32* v, XDateTime* w) {
         *v = SInt32(d->GetRoundTripTime());
         return Now(w);
     },
     0},
    {FourCC("BzUs"), "Number of BoltMail users on %#s",
     [](CRouter* d, SInt32* v, XDateTime* w) -> Boolean {
         // Nothing before the agent's first reply.
         auto* bolt = dynamic_cast<CBoltWatchInfo*>(d->GetNetAttribute(CBoltWatchInfo::kKey));
         if (!bolt) return FALSE;
         *v = bolt->GetUserCount();
         return Now(w);
     },
     0},
    {FourCC("PgDc"), "Duplicate response count for %#s",
     FromPing<[](const CPingTimeInfo* p) { return SInt32(p->GetDupCount()); }>, 0},
    {FourCC("PgRm"), "Minimum round-trip time for %#s (in milliseconds)",
     FromPing<[](const CPingTimeInfo* p) { return SInt32(p->GetMinRTT()); }>, 0},
    {FourCC("PgRt"), "Latest round-trip time for %#s (in milliseconds)",
     FromPing<[](const CPingTimeInfo* p) { return SInt32(p->GetRTT()); }>, 0},
    {FourCC("PgRx"), "Maximum round-trip time for %#s (in milliseconds)",
     FromPing<[](const CPingTimeInfo* p) { return SInt32(p->GetMaxRTT()); }>, 0},
    {FourCC("PkLs"), "Packet loss for %#s",
     [](CRouter* d, SInt32* v, XDateTime* w) {
         *v = Hundredths(d->GetPercentLoss());
         return Now(w);
     },
     2},
    {FourCC("RBPs"), "Bytes/second for %#s",
     FromRepeater<[](CRepeaterInfo* r, CCounterCache* c) { return RateValue(r->GetRepeaterByteRate(c)); }>, 0},
    {FourCC("RCol"), "%% Collisions for %#s",
     FromRepeater<[](CRepeaterInfo* r, CCounterCache* c) { return Hundredths(r->GetRepeaterCollisionPct(c)); }>, 2},
    {FourCC("REPm"), "Errors/minute for %#s",
     FromRepeater<[](CRepeaterInfo* r, CCounterCache* c) { return RateValue(r->GetRepeaterErrorRate(c)); }>, 0},
    {FourCC("RErr"), "%% Errors for %#s",
     FromRepeater<[](CRepeaterInfo* r, CCounterCache* c) { return Hundredths(r->GetRepeaterErrorPct(c)); }>, 2},
    {FourCC("RFPs"), "Frames/second for %#s",
     FromRepeater<[](CRepeaterInfo* r, CCounterCache* c) { return RateValue(r->GetRepeaterFrameRate(c)); }>, 0},
    {FourCC("UpMF"), "° Fahrenheit Ambient Temperature at %#s"_mr,
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetAmbientTemperatureFahrenheit()); }>, 0},
    {FourCC("UpMH"), "%% Relative Humidity at %#s",
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetRelativeHumidity()); }>, 0},
    {FourCC("UpMT"), "° Celsius Ambient Temperature at %#s"_mr,
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetAmbientTemperatureCelsius()); }>, 0},
    {FourCC("UpsC"), "%% Battery Capacity for %#s",
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetBatteryCapacity()); }>, 0},
    {FourCC("UpsF"), "° Fahrenheit Temperature at %#s"_mr,
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetTemperatureFahrenheit()); }>, 0},
    {FourCC("UpsL"), "%% Output Load for %#s",
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetOutputLoad()); }>, 0},
    {FourCC("UpsT"), "° Celsius Temperature at %#s"_mr,
     FromUPS<[](const CUPSPowerNetInfo* u) { return SInt32(u->GetTemperatureCelsius()); }>, 0},
};

// NULL means only that the code is not built in; it may still belong to a custom query or a
// script.
const RouterStat* FindRouterStat(RouterChartDataStat code) {
    for (const RouterStat& stat : kRouterStats)
        if (stat.code == code) return &stat;
    return nullptr;
}

}  // namespace

// Both device and file are required. The first reading comes last, because it needs the code given
// to the base class.
void CRouterChartData::IRouterChartData(CRouter* device, RouterChartDataStat stat, const XFile* file) {
    XAssertText(device && file, "device && file");
    IStripChartData(stat, file);
    DependUpon(device);
    SetDecimalPlaces(CalcDecimalPlaces(stat));
    UpdateRouterData(device);
}

// Custom and script codes are not in the table, so they get 0 decimals here.
SInt16 CRouterChartData::CalcDecimalPlaces(RouterChartDataStat stat) {
    const RouterStat* row = FindRouterStat(stat);
    return row ? row->decimals : 0;
}

CRouter* CRouterChartData::GetRouter() { return dynamic_cast<CRouter*>(GetProvider()); }

// A changed threshold also takes a reading, just as an update does. The notice that the device is
// going is dropped here and does not reach the base class; other reasons are passed on.
void CRouterChartData::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == CRouter::kRouterUpdate || reason == CRouter::kRouterThreshChanged) {
        // The checked cast means a notice from a provider that is not a CRouter adds no point.
        if (CRouter* device = dynamic_cast<CRouter*>(provider)) UpdateRouterData(device);
    } else if (reason != CRouter::kRouterGoing) {
        CStripChartData::ProviderChanged(provider, reason, info);
    }
}

void CRouterChartData::UpdateRouterData(CRouter* device) {
    XAssertText(device, "device");
    // Custom queries ("c...") chart their variables' values of the last
    // poll; scripts ("s...") the values of their last run.
    SInt32 value = 0;
    XDateTime when;
    const OSType code = GetCode();
    const RouterStat* row = FindRouterStat(code);
    // Stays false for a custom code whose device has no custom query, so nothing is charted then,
    // not even 0.
    Boolean read = FALSE;
    if (row) {
        // A built-in code wins over the prefixes, so the first letter matters only for codes
        // without a row.
        read = row->read(device, &value, &when);
    } else if ((code >> 24) == 'c') {
        // The high byte of the code is its first character, which is how the prefix is tested.
        if (CSNMPRouterQuery* query = CustomQuery(device)) read = query->GetRouterDataValue(code, device, &value, &when);
    } else {
        // Takes every code left over, whatever its first letter; the returned flag decides whether
        // a point follows.
        read = CTCPScriptHandle::GetRouterDataValue(code, device, &value, &when);
    }
    // Both tests are needed: a repeater reader returns true as soon as the record exists, even
    // while its time is still invalid.
    if (read && when.IsValid()) AddDataPoint(when, value);
}

// The branches run from the most specific source to the least: table, custom query, custom code
// without a query, script, and last a text for a code that fits none. A custom code whose query
// cannot be found still shows its four characters, so the chart can be told apart.
void CRouterChartData::GetDefaultDataTitle(unsigned char* text) {
    text[0] = 0;
    CRouter* device = GetRouter();
    // Without a device there is no name to print, and the text stays empty.
    if (!device) return;
    Str255 nick;
    device->GetNickName(nick);
    const OSType code = GetCode();
    // The four characters, first one from the high byte, with a zero at the end because "%s" needs
    // a C string. chars[0] also serves as the prefix in the tests below.
    const char chars[] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    if (const RouterStat* row = FindRouterStat(code))
        UString::Printf(text, row->title, nick);
    else if (chars[0] == 'c' && CustomQuery(device))
        CustomQuery(device)->GetRouterDataTitle(code, device, text);
    else if (chars[0] == 'c')
        UString::Printf(text, "*** Custom Data *** (%s)", chars);
    else if (chars[0] == 's')
        CTCPScriptHandle::GetRouterDataTitle(code, device, text);
    else
        UString::Printf(text, "*** Illegal Data *** (%s)", chars);
}
