// The machine's addresses and up time as the statistics texts write them.
#include "UMachineInfo.h"

#include <utility>

#include "CNetworkServicesX.h"
#include "CNodeAddr.h"
#include "CStream.h"
#include "XDateTime.h"
#include "XPlatform.h"

// Writes the machine's address lines, answers its up time and decides when statistics are sampled.
// PrintNetStats picks the services object and PrintAddresses queries and formats it. The two
// static fields are replaceable sources shared by all callers, whereas the cadence keeps its ticks
// per object.
UMachineInfo::UpTimeSource UMachineInfo::cUpTimeSource = XGetSystemUpTime;
CNetworkServicesBase* UMachineInfo::cNetworkServices = nullptr;

void UMachineInfo::PrintNetStats(CStream* stream) {
    XAssertText(stream, "stream");
    CNetworkServicesX* own = nullptr;
    CNetworkServicesBase* services = cNetworkServices;
    // own stays NULL when an installed object is used, so the clean-up below disposes only what
    // this call made, also when printing throws.
    if (services == nullptr) services = own = New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
    try {
        PrintAddresses(stream, services);
    } catch (...) {
        if (own) CObject::ForgetCObject(&own);
        throw;
    }
    if (own) CObject::ForgetCObject(&own);
}

void UMachineInfo::PrintAddresses(CStream* stream, CNetworkServicesBase* services) {
    UInt16 network = 0, routerNetwork = 0;
    UInt8 node = 0, routerNode = 0;
    SInt32 err = services->GetAppleTalkAddress(&network, &node, &routerNetwork, &routerNode);
    if (err == 0)
        stream->Printf(TQ_STYLE("4") "AppleTalk Address:" TQ_STYLE("0") " %u/%u (router %u/%u)\r", network, node,
                       routerNetwork, routerNode);
    else
        stream->Printf(TQ_STYLE("4") "AppleTalk Address:" TQ_STYLE("0") " " TQ_STYLE("1") "(Error %d)" TQ_STYLE(
                           "0") "\r",
                       err);
    UInt32 address = 0, mask = 0;
    // Asked whatever the AppleTalk result was, so one failure still leaves the other line intact.
    err = services->GetIPAddress(&address, &mask);
    if (err == 0) {
        Str255 addressText, maskText;
        CNodeAddr::IP2String(address, addressText);
        CNodeAddr::IP2String(mask, maskText);
        stream->Printf(TQ_STYLE("4") "IP Address:" TQ_STYLE("0") "  %#s (mask %#s)\r", addressText, maskText);
    } else {
        stream->Printf(TQ_STYLE("4") "IP Address:" TQ_STYLE("0") "  " TQ_STYLE("1") "(Error %d)" TQ_STYLE("0") "\r",
                       err);
    }
}

UInt32 UMachineInfo::GetSystemUpTime() {
    SInt32 upTime = cUpTimeSource();
    // Without the clamp, -1 would turn into 4294967295 seconds.
    return UInt32(upTime < 0 ? 0 : upTime);
}

UMachineInfo::UpTimeSource UMachineInfo::SetUpTimeSource(UpTimeSource source) {
    UpTimeSource previous = cUpTimeSource;
    // Never left NULL, because GetSystemUpTime calls it unchecked.
    cUpTimeSource = source ? source : XGetSystemUpTime;
    return previous;
}

CNetworkServicesBase* UMachineInfo::SetNetworkServices(CNetworkServicesBase* services) {
    // NULL is stored as it is and makes PrintNetStats create its own object; an installed one is
    // never disposed here.
    return std::exchange(cNetworkServices, services);
}

Boolean RMachineStatsCadence::Poll(UInt32 now) {
    // Reached, wrap-safe; 0 (no sample yet) is always reached.
    const Boolean due = SInt32(now - itsNextSample) >= 0;
    // Counted from now, so late polls aren't caught up: due at 300 but polled at 450, the next is
    // due at 750.
    if (due) itsNextSample = now + kSampleTicks;
    if (itsLastPoll != 0 && now - itsLastPoll > kLongGapTicks && gDebug) {
        gDebug->Timestamp();
        gDebug->Printf(" \xA5" "CMachineStatistics::Poll() -- %lu ticks elapsed since last poll.\r", now - itsLastPoll);
    }
    // Set only after the gap test, which needs the previous tick.
    itsLastPoll = now;
    return due;
}
