/*
 * Records one machine statistic as chart points, reading it through two function pointers, one for
 * the value and one for the sample time. A table supplies title and decimals for the known codes.
 * FindOrMake returns the list's existing set or builds one, whose set-up adds a first point; each
 * later kStatsUpdated notice adds another through UpdateMachineStats.
 */
#include "CMachineChartData.h"

#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

struct MachineStat {
    OSType code;
    // 2 where the value is in hundredths, 0 where it is a whole number.
    SInt16 places;
    const char* title;  // printed: "%%" is one "%"
};

constexpr MachineStat kStats[] = {
    {FourCC("MCps"), 2, "%% of cpu in system"},
    {FourCC("MCpu"), 2, "%% of cpu time used"},
    {FourCC("MFre"), 0, "Kilobytes of free memory"},
    {FourCC("MMem"), 2, "%% of application memory used"},
    {FourCC("MSMm"), 2, "%% of total machine memory used"},
    {FourCC("MSUs"), 0, "Megabytes of total machine memory used"},
    {FourCC("MTot"), 0, "Kilobytes of total memory"},
    {FourCC("MUse"), 0, "Kilobytes of memory used"},
};

// NULL for an unknown code, which IsKnownStat and the fallbacks below rely on.
const MachineStat* Find(MachineChartDataStat stat) {
    for (const MachineStat& s : kStats)
        if (s.code == stat) return &s;
    return nullptr;
}

}  // namespace

void CMachineChartData::IMachineChartData(CCollaborator* stats, MachineChartDataStat stat, const XFile* file,
                                          StatValue value, SampleTime time) {
    XAssert(file);
    IStripChartData(stat, file);
    // These three must be set before UpdateMachineStats runs at the end, as it calls both
    // functions with itsStats.
    itsStats = stats;
    itsValue = value;
    itsTime = time;
    // stats may be NULL; the first point is still added, but no notices follow from it.
    if (stats) DependUpon(stats);
    SetDecimalPlaces(CalcDecimalPlaces(stat));
    UpdateMachineStats();
}

void CMachineChartData::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == kStatsUpdated) {
        UpdateMachineStats();
        return;
    }
    CStripChartData::ProviderChanged(provider, reason, info);
}

void CMachineChartData::UpdateMachineStats() {
    // The value function is not called for an unknown code; such a code, or a missing function,
    // charts 0.
    SInt32 value = IsKnownStat(GetCode()) && itsValue ? itsValue(itsStats, GetCode()) : 0;
    XDateTime when = itsTime ? itsTime(itsStats) : XDateTime(XDateTime::kNow);
    // An invalid sample time is replaced by the present, so the point is not dropped.
    if (!when.IsValid()) when = XDateTime(XDateTime::kNow);
    AddDataPoint(when, value);
}

void CMachineChartData::GetDefaultDataTitle(unsigned char* text) {
    const MachineStat* s = Find(GetCode());
    if (s)
        UString::Printf(text, s->title);
    else
        UString::CopyPString("UNKNOWN STAT"_p, text);
}

SInt16 CMachineChartData::CalcDecimalPlaces(MachineChartDataStat stat) {
    const MachineStat* s = Find(stat);
    return s ? s->places : 0;
}

Boolean CMachineChartData::IsKnownStat(MachineChartDataStat stat) { return Find(stat) != nullptr; }

CStripChartData* CMachineChartData::FindOrMake(CStripChartDataList* list, CCollaborator* stats,
                                               MachineChartDataStat stat, StatValue value, SampleTime time) {
    // A set already in the list is returned as it is, and the other arguments are then ignored.
    if (CStripChartData* set = list->FindDataSet(stat)) return set;
    XFile file;
    if (!CStripChartDataFile::GetMachineChartFile(stat, &file)) return nullptr;
    CMachineChartData* set = nullptr;
    try {
        set = New<CMachineChartData>(&CMachineChartData::IMachineChartData, stats, stat, &file, value, time);
    } catch (...) {
        // A failure while making the set is reported and ends in NULL, so the exception does not
        // reach the caller.
        XExceptionCaught(XSOURCE_FILE, __LINE__);
        return nullptr;
    }
    // Appended only after set-up has succeeded, so the list never gets a half-made set.
    list->Append(set);
    return set;
}
