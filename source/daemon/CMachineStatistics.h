// The machine's statistics in the daemon: gMachineStats, made first by the
// server core's start-up (installed with UTQGlobals::InstallSubsystem by
// the daemon's start-up) and disposed by its shut-down.
//
// The daemon keeps no machine charts and samples neither memory nor
// processor time: it records when it started (seconds since 1970), takes a
// sample every 300 ticks from the server core's poll (only the tick
// fields move) and broadcasts 0x9000 (info NULL) after each; a poll more
// than 899 ticks after the previous one writes a time-stamped line to the
// debug output. PrintLongInfo writes the styled "System & Network
// Configuration" text of the web statistics page: running time, system
// up time, system version, "N/A" as the network software version, then the
// AppleTalk and IP addresses. Main thread only.
#pragma once

#include "CCollaborator.h"
#include "UMachineInfo.h"
#include "XDateTime.h"

class CStream;
class CStripChartData;

class CMachineStatistics : public CCollaborator {
public:
    enum : SInt32 { kStatsUpdated = 0x9000 };

    void IMachineStatistics();

    void Poll();
    // The tick of the next sample (0: at once).
    UInt32 GetNextSampleTick() const { return itsCadence.GetNextSampleTick(); }
    void UpdateNow();
    void SampleMemoryStats();
    void SampleBSDStats() {}
    // The daemon keeps no machine charts: NULL.
    CStripChartData* GetChartDataSet(OSType /*stat*/) { return nullptr; }

    void PrintLongInfo(CStream* stream);
    void PrintNetStats(CStream* stream) { UMachineInfo::PrintNetStats(stream); }

    UInt32 GetRunningTime() const;
    UInt32 GetStartupTime() const { return itsStartTime.GetSeconds(); }
    UInt32 GetTimeWhenStatsUpdated() const { return itsLastSampleTime.GetSeconds(); }
    UInt32 GetTicksBetweenSamples() const { return itsSampleTicks; }
    UInt32 GetAppFreeMem() const { return itsAppFreeMem; }
    UInt32 GetAppTotalMem() const { return itsAppTotalMem; }
    UInt32 GetSysFreeMem() const { return itsSysFreeMem; }

    // Where the system up time and the machine's addresses come from
    // (tests put fixed ones in); NULL restores the system's.
    typedef UMachineInfo::UpTimeSource UpTimeSource;
    static UpTimeSource SetUpTimeSource(UpTimeSource source) { return UMachineInfo::SetUpTimeSource(source); }
    static CNetworkServicesBase* SetNetworkServices(CNetworkServicesBase* services) {
        return UMachineInfo::SetNetworkServices(services);
    }

    // The server core's steps for gMachineStats, and the web statistics
    // page's text (UAboutBoxInfo).
    static void InstallInServerCore();

protected:
    ~CMachineStatistics() override = default;

private:
    RMachineStatsCadence itsCadence;
    // The memory and processor fields stay 0 in the daemon.
    UInt32 itsAppFreeMem = 0;
    UInt32 itsAppTotalMem = 0;
    UInt32 itsSysFreeMem = 0;
    UInt32 itsPhysicalMem = 0;
    UInt32 itsUsableMem = 0;
    UInt32 itsLastSampleTick = 0;
    UInt32 itsSampleTicks = 0;
    XDateTime itsLastSampleTime{0};
    XDateTime itsStartTime{0};
};

extern CMachineStatistics* gMachineStats;
