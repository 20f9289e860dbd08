// The machine's statistics, daemon form.
#include "CMachineStatistics.h"

#include "CNetworkServicesX.h"
#include "CNetworkSoftware.h"
#include "CNodeAddr.h"
#include "CStream.h"
#include "UAboutBoxInfo.h"
#include "UTQGlobals.h"
#include "XPlatform.h"
#include "XWaitSet.h"

CMachineStatistics* gMachineStats = nullptr;
CMachineStatistics::UpTimeSource CMachineStatistics::cUpTimeSource = XGetSystemUpTime;
CNetworkServicesBase* CMachineStatistics::cNetworkServices = nullptr;

// The style codes of the styled text: "\xB2" code "\xB3" (Mac Roman ≤ and
// ≥). Kept apart so that no hexadecimal escape runs into the code letter.
#define STYLE(code) "\xB2" code "\xB3"

void CMachineStatistics::IMachineStatistics() {
    ICollaborator();
    itsAppFreeMem = itsAppTotalMem = itsSysFreeMem = itsPhysicalMem = itsUsableMem = 0;
    itsNextSample = itsLastPoll = itsLastSampleTick = itsSampleTicks = 0;
    itsStartTime = XDateTime(XDateTime::GetUnixDateTime());
    UpdateNow();
}

void CMachineStatistics::Poll() {
    UInt32 now = XTickCount();
    // Reached, wrap-safe; 0 (no sample yet) is always reached.
    if (SInt32(now - itsNextSample) >= 0) {
        UpdateNow();
        BroadcastChange(kStatsUpdated, nullptr);
        itsNextSample = now + kSampleTicks;
    }
    if (itsLastPoll != 0 && now - itsLastPoll > kLongGapTicks && gDebug) {
        gDebug->Timestamp();
        gDebug->Printf(" \xA5" "CMachineStatistics::Poll() -- %lu ticks elapsed since last poll.\r", now - itsLastPoll);
    }
    itsLastPoll = now;
}

void CMachineStatistics::UpdateNow() {
    SampleMemoryStats();
    SampleBSDStats();
    itsLastSampleTime = XDateTime(XDateTime::GetUnixDateTime());
}

void CMachineStatistics::SampleMemoryStats() {
    itsAppFreeMem = itsAppTotalMem = itsSysFreeMem = itsPhysicalMem = itsUsableMem = 0;
    UInt32 now = XTickCount();
    itsSampleTicks = itsLastSampleTick == 0 ? 0 : now - itsLastSampleTick;
    itsLastSampleTick = now;
}

UInt32 CMachineStatistics::GetRunningTime() const {
    return XDateTime::GetUnixDateTime() - itsStartTime.GetSeconds();
}

void CMachineStatistics::PrintLongInfo(CStream* stream) {
    XAssertText(stream, "stream");
    Str255 text;
    stream->Printf(STYLE("GB") "System & Network Configuration" STYLE("PM") "\r\r");
    XDateTime::ElapsedSecondsToString(GetRunningTime(), text, 2);
    stream->Printf(STYLE("4") "Topowatcher Running Time:" STYLE("0") " %#s\r", text);
    SInt32 upTime = cUpTimeSource();
    XDateTime::ElapsedSecondsToString(UInt32(upTime < 0 ? 0 : upTime), text, 2);
    stream->Printf(STYLE("4") "Windows Running Time:" STYLE("0") "     %#s\r", text);
    XGetSystemVersionStr(text);
    stream->Printf(STYLE("4") "Windows System Version:" STYLE("0") "   %#s\r", text);
    CNetworkSoftware::GetNetworkVersionStr(text);
    stream->Printf(STYLE("4") "Net Software Version:" STYLE("0") "     %#s\r", text);
    stream->Printf("\r");
    PrintNetStats(stream);
}

void CMachineStatistics::PrintNetStats(CStream* stream) {
    XAssertText(stream, "stream");
    CNetworkServicesX* own = nullptr;
    CNetworkServicesBase* services = cNetworkServices;
    if (services == nullptr) services = own = New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
    try {
        PrintAddresses(stream, services);
    } catch (...) {
        if (own) CObject::ForgetCObject(&own);
        throw;
    }
    if (own) CObject::ForgetCObject(&own);
}

void CMachineStatistics::PrintAddresses(CStream* stream, CNetworkServicesBase* services) {
    UInt16 network = 0, routerNetwork = 0;
    UInt8 node = 0, routerNode = 0;
    SInt32 err = services->GetAppleTalkAddress(&network, &node, &routerNetwork, &routerNode);
    if (err == 0)
        stream->Printf(STYLE("4") "AppleTalk Address:" STYLE("0") " %u/%u (router %u/%u)\r", network, node,
                       routerNetwork, routerNode);
    else
        stream->Printf(STYLE("4") "AppleTalk Address:" STYLE("0") " " STYLE("1") "(Error %d)" STYLE("0") "\r", err);
    UInt32 address = 0, mask = 0;
    err = services->GetIPAddress(&address, &mask);
    if (err == 0) {
        Str255 addressText, maskText;
        CNodeAddr::IP2String(address, addressText);
        CNodeAddr::IP2String(mask, maskText);
        stream->Printf(STYLE("4") "IP Address:" STYLE("0") "  %#s (mask %#s)\r", addressText, maskText);
    } else {
        stream->Printf(STYLE("4") "IP Address:" STYLE("0") "  " STYLE("1") "(Error %d)" STYLE("0") "\r", err);
    }
}

CMachineStatistics::UpTimeSource CMachineStatistics::SetUpTimeSource(UpTimeSource source) {
    UpTimeSource previous = cUpTimeSource;
    cUpTimeSource = source ? source : XGetSystemUpTime;
    return previous;
}

CNetworkServicesBase* CMachineStatistics::SetNetworkServices(CNetworkServicesBase* services) {
    CNetworkServicesBase* previous = cNetworkServices;
    cNetworkServices = services;
    return previous;
}

void CMachineStatistics::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    steps.make = [] { gMachineStats = New<CMachineStatistics>(&CMachineStatistics::IMachineStatistics); };
    steps.poll = [] {
        if (gMachineStats) gMachineStats->Poll();
    };
    steps.addWaits = [](XWaitSet& wait) {
        if (gMachineStats) wait.WakeAt(gMachineStats->GetNextSampleTick());
    };
    steps.dispose = [] { CObject::ForgetCObject(&gMachineStats); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kMachineStats, steps);
    // The web server's statistics page is written from the server core.
    UAboutBoxInfo::SetMachineStatsPrinter([](CStream* stream) {
        if (gMachineStats) gMachineStats->PrintLongInfo(stream);
    });
}
