// The machine's statistics in the GUI program: gMachineStats, made first by
// the server core's start-up (InstallInServerCore, called by the program's
// start) and disposed by its shut-down with its chart data sets.
//
// It samples the memory and processor use of this process and of the
// machine (an XProcessSampler over /proc and getrusage, every figure in 64
// bits) at once and then every 300 ticks from the server core's poll, and
// broadcasts kStatsUpdated (0x9000, info NULL) after each sample of the
// poll. A poll more than 899 ticks after the previous one writes a
// time-stamped line with the gap to the debug output; the first poll
// writes none. A read that fails keeps the figures of the last sample.
//
// The figures: the application's memory is its address space (total), its
// resident part (used) and the rest (free); the machine's is its physical
// memory (total, which is also the usable memory), what it has available
// (free) and the rest (used). The processor figures are those of the
// interval between the last two samples on the monotonic clock, so 0
// after the first sample; the active ticks are the processor time spent
// since the statistics were made, the running ticks the time since then.
// A chart records a size in K or MB that passes 2^31 - 1 as 2^31 - 1.
//
// GetChartDataSet keeps one CMachineChartData per statistic code, made on
// the first request over the code's machine chart file and answered again
// afterwards; it records the code's value (GetStatValue) at every sample.
// A code outside the table charts 0 under "UNKNOWN STAT".
//
// PrintLongInfo writes the styled "System & Network Configuration" text of
// the About box and the web statistics page: running times, system and
// network versions, the addresses, and the processor line whose figures
// and "Sample" are links (≤U2#code≥ ... ≤P0≥). The memory lines are left
// out, as on every system this program runs on. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "CMachineChartData.h"
#include "RPercent.h"
#include "UMachineInfo.h"
#include "XDateTime.h"
#include "XProcessSampler.h"

class CStream;
class CStripChartData;
class CStripChartDataList;

class CMachineStatistics : public CCollaborator {
public:
    enum : SInt32 { kStatsUpdated = 0x9000 };

    void IMachineStatistics();
    void Dispose() override;

    void Poll();
    // The tick of the next sample (0: at once).
    UInt32 GetNextSampleTick() const { return itsCadence.GetNextSampleTick(); }
    void UpdateNow();
    void SampleMemoryStats();
    void SampleBSDStats();
    // The data set of the code, made on the first request; NULL only when
    // the code's chart file cannot be had.
    CStripChartData* GetChartDataSet(MachineChartDataStat stat);
    // The value a chart of the code records now: percentages in hundredths,
    // sizes in K or MB; 0 for a code outside the table.
    SInt32 GetStatValue(MachineChartDataStat stat) const;

    void PrintLongInfo(CStream* stream);
    void PrintNetStats(CStream* stream) { UMachineInfo::PrintNetStats(stream); }

    // ---- Memory, in bytes, K (shifted right by 10) or MB (by 20)
    UInt64 GetAppFreeMem() const { return itsAppFreeMem; }
    UInt64 GetAppFreeMemK() const { return itsAppFreeMem >> 10; }
    UInt64 GetAppUsedMem() const { return itsAppTotalMem - itsAppFreeMem; }
    UInt64 GetAppUsedMemK() const { return GetAppUsedMem() >> 10; }
    UInt64 GetAppTotalMem() const { return itsAppTotalMem; }
    UInt64 GetAppTotalMemK() const { return itsAppTotalMem >> 10; }
    UInt64 GetSysFreeMem() const { return itsSysFreeMem; }
    UInt64 GetSysFreeMemMB() const { return itsSysFreeMem >> 20; }
    UInt64 GetSysUsedMem() const { return itsUsableMem - itsSysFreeMem; }
    UInt64 GetSysUsedMemMB() const { return GetSysUsedMem() >> 20; }
    UInt64 GetSysTotalMemMB() const { return itsUsableMem >> 20; }

    // ---- Times
    // Seconds since the statistics were made.
    UInt32 GetRunningTime() const;
    UInt32 GetStartupTime() const { return itsStartTime.GetSeconds(); }
    // Seconds since the machine started.
    SInt32 GetSystemRunningTime() const;
    UInt32 GetTimeWhenStatsUpdated() const { return itsLastSampleTime.GetSeconds(); }
    // Processor time of the process, and ticks since it was launched.
    UInt32 GetActiveTicks() const { return itsActiveTicks; }
    UInt32 GetRunningTicks() const;

    // ---- Shares
    RPercent GetAppMemoryUsage() const;
    RPercent GetSysMemoryUsage() const;
    // Processor time (user and system), and system time alone, over the
    // elapsed time of the last interval.
    RPercent GetCPUTotalUsage() const;
    RPercent GetCPUSystemUsage() const;
    // Active ticks over running ticks.
    RPercent GetTotalCPUUsage() const;

    // Where the system up time, the machine's addresses and the process
    // figures come from (tests put fixed ones in); NULL restores the
    // system's. The folder is read by statistics made afterwards.
    typedef UMachineInfo::UpTimeSource UpTimeSource;
    static UpTimeSource SetUpTimeSource(UpTimeSource source) { return UMachineInfo::SetUpTimeSource(source); }
    static CNetworkServicesBase* SetNetworkServices(CNetworkServicesBase* services) {
        return UMachineInfo::SetNetworkServices(services);
    }
    static void SetProcFolder(const char* folder);

    // The server core's steps for gMachineStats, and the web statistics
    // page's text (UAboutBoxInfo).
    static void InstallInServerCore();

protected:
    ~CMachineStatistics() override = default;

private:
    CStripChartDataList* itsChartDataSets = nullptr;
    RMachineStatsCadence itsCadence;
    XProcessSampler itsSampler;
    UInt64 itsAppFreeMem = 0;
    UInt64 itsAppTotalMem = 0;
    UInt64 itsSysFreeMem = 0;
    UInt64 itsPhysicalMem = 0;
    UInt64 itsUsableMem = 0;
    UInt32 itsLaunchTick = 0;
    UInt32 itsActiveTicks = 0;
    UInt32 itsPreviousActiveTicks = 0;
    // The processor time when the statistics were made.
    UInt64 itsFirstProcessorMilliseconds = 0;
    UInt32 itsLastSampleTick = 0;
    UInt32 itsSampleTicks = 0;
    XDateTime itsLastSampleTime{0};
    XDateTime itsStartTime{0};
    // The last interval, and the totals and clock at the last sample (a
    // clock of 0: no sample yet).
    UInt64 itsUserMilliseconds = 0;
    UInt64 itsSystemMilliseconds = 0;
    UInt64 itsElapsedMilliseconds = 0;
    UInt64 itsUserTotal = 0;
    UInt64 itsSystemTotal = 0;
    UInt64 itsLastClock = 0;
};

extern CMachineStatistics* gMachineStats;
