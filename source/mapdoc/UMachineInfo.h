// What both programs' machine statistics share: the styled lines of the
// machine's AppleTalk and IP addresses, its up time, the cadence of their
// samples and their rows in the server core.
//
// PrintNetStats writes "≤4≥AppleTalk Address:≤0≥ net/node (router
// net/node)" and "≤4≥IP Address:≤0≥  address (mask mask)", each ended by a
// carriage return, or the line's "≤1≥(Error n)≤0≥" when the network
// services answer an error. The style codes are the bytes B2 and B3
// around the code letters. The addresses come from a network services
// object made for the call, or from the one a test installed; the up time
// from XGetSystemUpTime, or from the source a test installed. Main thread
// only.
#pragma once

#include "CObject.h"
#include "UAboutBoxInfo.h"
#include "UTQGlobals.h"
#include "XTypes.h"
#include "XWaitSet.h"

class CNetworkServicesBase;
class CStream;

class UMachineInfo {
public:
    static void PrintNetStats(CStream* stream);
    // Seconds since the machine started; never negative.
    static UInt32 GetSystemUpTime();

    // NULL restores the system's; each returns the one it replaces.
    typedef SInt32 (*UpTimeSource)();
    static UpTimeSource SetUpTimeSource(UpTimeSource source);
    static CNetworkServicesBase* SetNetworkServices(CNetworkServicesBase* services);

private:
    static void PrintAddresses(CStream* stream, CNetworkServicesBase* services);

    static UpTimeSource cUpTimeSource;
    static CNetworkServicesBase* cNetworkServices;
};

// When the statistics sample: at the first poll, then once the tick count
// has reached the last sample's tick plus 300 (wrap-safe). A poll more than
// 899 ticks after the previous one writes a time-stamped line with the gap
// to the debug output; the first poll writes none.
class RMachineStatsCadence {
public:
    enum : UInt32 { kSampleTicks = 300, kLongGapTicks = 899 };

    // True when a sample is due at tick now; the next is then due
    // kSampleTicks later.
    Boolean Poll(UInt32 now);
    // The tick of the next sample (0: at once).
    UInt32 GetNextSampleTick() const { return itsNextSample; }

private:
    UInt32 itsNextSample = 0;
    UInt32 itsLastPoll = 0;
};

// The server core's steps for a program's statistics kept in global (made,
// polled, woken for at its next sample, disposed), and the web statistics
// page's text from its PrintLongInfo.
template <class Stats, Stats*& global>
void InstallMachineStatistics() {
    UTQGlobals::Subsystem steps;
    steps.make = [] { global = New<Stats>(&Stats::IMachineStatistics); };
    steps.poll = [] {
        if (global) global->Poll();
    };
    steps.addWaits = [](XWaitSet& wait) {
        if (global) wait.WakeAt(global->GetNextSampleTick());
    };
    steps.dispose = [] { CObject::ForgetCObject(&global); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kMachineStats, steps);
    UAboutBoxInfo::SetMachineStatsPrinter([](CStream* stream) {
        if (global) global->PrintLongInfo(stream);
    });
}

// The style codes of the styled text: "\xB2" code "\xB3" (Mac Roman ≤ and
// ≥). Kept apart so that no hexadecimal escape runs into the code letter.
#define TQ_STYLE(code) "\xB2" code "\xB3"
