// The machine's statistics, daemon form.
#include "CMachineStatistics.h"

#include "CNetworkSoftware.h"
#include "CStream.h"
#include "XPlatform.h"

CMachineStatistics* gMachineStats = nullptr;

void CMachineStatistics::IMachineStatistics() {
    ICollaborator();
    itsAppFreeMem = itsAppTotalMem = itsSysFreeMem = itsPhysicalMem = itsUsableMem = 0;
    // Zero marks that no sample was taken yet, so this must come before UpdateNow, whose first
    // sample then reports an interval of 0.
    itsLastSampleTick = itsSampleTicks = 0;
    itsStartTime = XDateTime(XDateTime::GetUnixDateTime());
    UpdateNow();
}

void CMachineStatistics::Poll() {
    // Between samples nothing is updated or broadcast; a direct call of UpdateNow samples without
    // telling the dependents.
    if (!itsCadence.Poll(XTickCount())) return;
    UpdateNow();
    BroadcastChange(kStatsUpdated, nullptr);
}

void CMachineStatistics::UpdateNow() {
    SampleMemoryStats();
    SampleBSDStats();
    itsLastSampleTime = XDateTime(XDateTime::GetUnixDateTime());
}

void CMachineStatistics::SampleMemoryStats() {
    itsAppFreeMem = itsAppTotalMem = itsSysFreeMem = itsPhysicalMem = itsUsableMem = 0;
    UInt32 now = XTickCount();
    // Ticks since the previous sample: 1000 then 1300 gives 300. The unsigned difference stays
    // right when the counter wraps: 0xFFFFFFF0 then 0x10 gives 32.
    itsSampleTicks = itsLastSampleTick == 0 ? 0 : now - itsLastSampleTick;
    itsLastSampleTick = now;
}

UInt32 CMachineStatistics::GetRunningTime() const {
    return XDateTime::GetUnixDateTime() - itsStartTime.GetSeconds();
}

void CMachineStatistics::PrintLongInfo(CStream* stream) {
    XAssertText(stream, "stream");
    // One Pascal string buffer serves all four lines, so each value must be printed (%#s reads the
    // length byte) before the next call overwrites it.
    Str255 text;
    stream->Printf(TQ_STYLE("GB") "System & Network Configuration" TQ_STYLE("PM") "\r\r");
    XDateTime::ElapsedSecondsToString(GetRunningTime(), text, 2);
    stream->Printf(TQ_STYLE("4") "Topowatcher Running Time:" TQ_STYLE("0") " %#s\r", text);
    XDateTime::ElapsedSecondsToString(UMachineInfo::GetSystemUpTime(), text, 2);
    stream->Printf(TQ_STYLE("4") "Windows Running Time:" TQ_STYLE("0") "     %#s\r", text);
    XGetSystemVersionStr(text);
    stream->Printf(TQ_STYLE("4") "Windows System Version:" TQ_STYLE("0") "   %#s\r", text);
    CNetworkSoftware::GetNetworkVersionStr(text);
    stream->Printf(TQ_STYLE("4") "Net Software Version:" TQ_STYLE("0") "     %#s\r", text);
    stream->Printf("\r");
    PrintNetStats(stream);
}

// The class and the global are template arguments, so both are fixed at compile time.
void CMachineStatistics::InstallInServerCore() { InstallMachineStatistics<CMachineStatistics, gMachineStats>(); }
