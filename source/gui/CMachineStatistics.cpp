// The machine's statistics, GUI form.
#include "CMachineStatistics.h"

#include <algorithm>
#include <limits>
#include <string>

#include "CNetworkSoftware.h"
#include "CStream.h"
#include "CStripChartDataList.h"
#include "TCLSystem.h"
#include "XPlatform.h"

CMachineStatistics* gMachineStats = nullptr;

namespace {

std::string sProcFolder = "/proc";

// Converts processor milliseconds to ticks, so the active ticks are in the same unit as the
// running ticks from XTickCount that GetTotalCPUUsage divides them by: 2500 ms become 150 ticks.
constexpr UInt64 kTicksPerSecond = 60;

// A percentage as a chart records it: the whole percent times 100 plus the
// hundredths.
SInt32 Hundredths(const RPercent& percent) { return SInt32(percent.GetWhole()) * 100 + percent.GetHundredths(); }

// A zero whole must be caught before the division: after the first sample the elapsed time is
// still 0. Otherwise the fraction is passed on as it is, so Share(1, 4) hands over 0.25.
RPercent Share(UInt64 part, UInt64 whole) {
    if (part == 0 || whole == 0) return RPercent();
    return RPercent(RPercentFloat(double(part) / double(whole)));
}

// A size beyond the chart's 32 bits is charted as the largest it holds.
SInt32 ChartSize(UInt64 size) { return SInt32(std::min<UInt64>(size, std::numeric_limits<SInt32>::max())); }

// The cast is unchecked. It holds because GetChartDataSet passes this function together with its
// own object.
SInt32 StatValue(CCollaborator* stats, MachineChartDataStat stat) {
    return static_cast<CMachineStatistics*>(stats)->GetStatValue(stat);
}

// Dates a chart value by the sample it came from, not by the moment the chart asks.
XDateTime SampleTime(CCollaborator* stats) {
    return XDateTime(static_cast<CMachineStatistics*>(stats)->GetTimeWhenStatsUpdated());
}

}  // namespace

// The order matters: the folder must reach the sampler before its first read, and the processor
// baseline must be stored before UpdateNow, whose SampleBSDStats subtracts it.
void CMachineStatistics::IMachineStatistics() {
    ICollaborator();
    itsChartDataSets = New<CStripChartDataList>(&CStripChartDataList::IStripChartDataList);
    itsSampler.SetFolder(sProcFolder);
    // A last tick of 0 marks that no sample was taken yet, so the first one records an interval of
    // 0 ticks.
    itsLastSampleTick = itsSampleTicks = 0;
    itsLaunchTick = XTickCount();
    itsStartTime = XDateTime(XDateTime::GetUnixDateTime());
    itsSampler.SampleProcessorTime();
    const XProcessSample& sample = itsSampler.GetSample();
    // Processor time spent before this point is later left out of the active ticks. The sum is
    // divided once here, while SampleBSDStats divides each part.
    itsFirstProcessorMilliseconds = (sample.userMicroseconds + sample.systemMicroseconds) / 1000;
    // Fills the figures at once without a broadcast, so a caller can read them before the first
    // poll.
    UpdateNow();
}

// The chart sets were made with this object as their source of values, so they are released before
// the collaborator part goes.
void CMachineStatistics::Dispose() {
    CObject::ForgetCObject(&itsChartDataSets);
    CCollaborator::Dispose();
}

// ---------------------------------------------------------------------------
// Sampling

void CMachineStatistics::Poll() {
    // The cadence decides whether a sample is due; until then a poll neither samples nor
    // broadcasts.
    if (!itsCadence.Poll(XTickCount())) return;
    // Sampling comes before the broadcast, so a dependent that reads the figures when notified
    // gets the new ones.
    UpdateNow();
    BroadcastChange(kStatsUpdated, nullptr);
}

void CMachineStatistics::UpdateNow() {
    SampleMemoryStats();
    SampleBSDStats();
    itsLastSampleTime = XDateTime(XDateTime::GetUnixDateTime());
}

void CMachineStatistics::SampleMemoryStats() {
    itsSampler.SampleMemory();
    const XProcessSample& sample = itsSampler.GetSample();
    itsAppTotalMem = sample.processTotal;
    // GetAppUsedMem subtracts this from the total again and so gets the resident size: a total of
    // 800 MB with 200 MB resident gives 600 free and 200 used.
    itsAppFreeMem = sample.processTotal - sample.processResident;
    itsSysFreeMem = sample.machineAvailable;
    itsPhysicalMem = itsUsableMem = sample.machineTotal;
    UInt32 now = XTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ticks.
    itsSampleTicks = itsLastSampleTick == 0 ? 0 : now - itsLastSampleTick;
    itsLastSampleTick = now;
}

// The interval is measured on the monotonic clock: a change of the time of
// day would make it negative or absurdly long.
void CMachineStatistics::SampleBSDStats() {
    itsSampler.SampleProcessorTime();
    const XProcessSample& sample = itsSampler.GetSample();
    const UInt64 user = sample.userMicroseconds / 1000, system = sample.systemMicroseconds / 1000;
    const UInt64 clock = RMicroseconds::GetCurrentMicroseconds();
    // The first sample has no earlier totals to subtract, so it only stores them and leaves the
    // interval figures at 0.
    if (itsLastClock != 0) {
        itsElapsedMilliseconds = (clock - itsLastClock) / 1000;
        itsUserMilliseconds = user - itsUserTotal;
        itsSystemMilliseconds = system - itsSystemTotal;
    }
    itsLastClock = clock;
    itsUserTotal = user;
    itsSystemTotal = system;
    itsPreviousActiveTicks = itsActiveTicks;
    // The limit keeps the unsigned difference from going below zero through rounding. With 1500
    // microseconds each of user and system time the baseline is 3 ms, but the parts truncated here
    // add up to 2; the result is then 0, not a huge number.
    const UInt64 spent = user + system - std::min(user + system, itsFirstProcessorMilliseconds);
    // Multiplying first keeps the fraction: 50 ms give 3000 / 1000 = 3 ticks, where dividing first
    // would give 0.
    itsActiveTicks = UInt32(spent * kTicksPerSecond / 1000);
}

// ---------------------------------------------------------------------------
// Charts

CStripChartData* CMachineStatistics::GetChartDataSet(MachineChartDataStat stat) {
    return CMachineChartData::FindOrMake(itsChartDataSets, this, stat, StatValue, SampleTime);
}

// Percentages go through Hundredths and sizes through ChartSize, so both kinds fit one signed
// 32-bit chart value.
SInt32 CMachineStatistics::GetStatValue(MachineChartDataStat stat) const {
    switch (stat) {
        case FourCC("MCps"): return Hundredths(GetCPUSystemUsage());
        case FourCC("MCpu"): return Hundredths(GetCPUTotalUsage());
        case FourCC("MFre"): return ChartSize(GetAppFreeMemK());
        case FourCC("MMem"): return Hundredths(GetAppMemoryUsage());
        case FourCC("MSMm"): return Hundredths(GetSysMemoryUsage());
        // This size is charted in MB, while the three application sizes are charted in K.
        case FourCC("MSUs"): return ChartSize(GetSysUsedMemMB());
        case FourCC("MTot"): return ChartSize(GetAppTotalMemK());
        case FourCC("MUse"): return ChartSize(GetAppUsedMemK());
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Figures

UInt32 CMachineStatistics::GetRunningTime() const {
    // Uses the time of day, so a clock change shifts it; GetRunningTicks counts ticks instead.
    return XDateTime::GetUnixDateTime() - itsStartTime.GetSeconds();
}

SInt32 CMachineStatistics::GetSystemRunningTime() const { return SInt32(UMachineInfo::GetSystemUpTime()); }

UInt32 CMachineStatistics::GetRunningTicks() const { return XTickCount() - itsLaunchTick; }

RPercent CMachineStatistics::GetAppMemoryUsage() const { return Share(GetAppUsedMem(), itsAppTotalMem); }

RPercent CMachineStatistics::GetSysMemoryUsage() const { return Share(GetSysUsedMem(), itsUsableMem); }

// With 1000 ms user and 250 ms system time in an interval of 5000 ms this is 1250 / 5000, or 25%,
// and the system share is 5%.
RPercent CMachineStatistics::GetCPUTotalUsage() const {
    return Share(itsUserMilliseconds + itsSystemMilliseconds, itsElapsedMilliseconds);
}

RPercent CMachineStatistics::GetCPUSystemUsage() const { return Share(itsSystemMilliseconds, itsElapsedMilliseconds); }

// An average since the start, not over the last interval. The active ticks stand still between
// samples while the running ticks go on, so the share sinks slightly until the next sample.
RPercent CMachineStatistics::GetTotalCPUUsage() const { return Share(itsActiveTicks, GetRunningTicks()); }

// ---------------------------------------------------------------------------
// Text

// The memory lines of the older systems are never written: on this system
// the address space is no partition a user chooses.
void CMachineStatistics::PrintLongInfo(CStream* stream) {
    XAssertText(stream, "stream");
    Str255 text, share;
    stream->Printf(TQ_STYLE("GB") "System & Network Configuration" TQ_STYLE("PM") "\r\r");
    // One buffer serves the lines in turn, so each text must be printed before the next call
    // overwrites it.
    XDateTime::ElapsedSecondsToString(GetRunningTime(), text, 2);
    stream->Printf(TQ_STYLE("4") "Topowatcher Running Time:" TQ_STYLE("0") " %#s\r", text);
    XDateTime::ElapsedSecondsToString(UMachineInfo::GetSystemUpTime(), text, 2);
    stream->Printf(TQ_STYLE("4") "Linux Running Time:" TQ_STYLE("0") "       %#s\r", text);
    TCLSystem::GetSystemVersionStr(text);
    stream->Printf(TQ_STYLE("4") "Linux System Version:" TQ_STYLE("0") "     %#s\r", text);
    TCLSystem::GetCarbonVersionStr(text);
    stream->Printf(TQ_STYLE("4") "Qt Version:" TQ_STYLE("0") "               %#s\r", text);
    // Nothing here sets the framework's network version: the network
    // software's own answer ("N/A"), as the daemon writes it.
    CNetworkSoftware::GetNetworkVersionStr(text);
    stream->Printf(TQ_STYLE("4") "Net Software Version:" TQ_STYLE("0") "     %#s\r", text);
    stream->Printf("\r");
    PrintNetStats(stream);
    stream->Printf("\r");
    GetCPUTotalUsage().ToString(text);
    GetCPUSystemUsage().ToString(share);
    // The link carries the same code that GetStatValue charts for this figure, and likewise for
    // the system share below; the two must stay in step.
    stream->Printf(TQ_STYLE("4") "CPU:" TQ_STYLE("0") "  " TQ_STYLE("U2#MCpu") "%#s" TQ_STYLE("P0") " %% ", text);
    stream->Printf("  (" TQ_STYLE("U2#MCps") "%#s" TQ_STYLE("P0") " %% system)  [" TQ_STYLE("U2#Samp") "Sample" TQ_STYLE(
                       "P0") "]\r",
                   share);
}

// ---------------------------------------------------------------------------
// Set-up

void CMachineStatistics::SetProcFolder(const char* folder) { sProcFolder = folder ? folder : "/proc"; }

void CMachineStatistics::InstallInServerCore() { InstallMachineStatistics<CMachineStatistics, gMachineStats>(); }
