#include "UTQGlobals.h"

#include <cstring>

#include "CColorDefinitions.h"
#include "CDeviceList.h"

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CInternetDispatcher.h"
#include "CLoginFailures.h"
#include "CPktDispatcher.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkPaneDefaults.h"
#include "CNetworkServices.h"
#include "CTrapDispatcher.h"
#include "CNetworkServicesTCP.h"
#include "CNetworkSoftware.h"
#include "CNodeAddr.h"
#include "CProbeTypeDatabase.h"
#include "CRouterDefaults.h"
#include "CStripChartPaneDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "UCollabDestroyer.h"
#include "UMIB.h"
#include "UString.h"
#include "XWaitSet.h"

CNodeAddr* gUtilAddress = nullptr;

UTQGlobals::Subsystem UTQGlobals::cSubsystems[kSubsystemCount];
UTQGlobals::SocketErrorMaker UTQGlobals::cSocketErrorMaker = nullptr;

namespace {

// The listeners that NotifySetuidChange reopens: those that may sit on a
// privileged port.
constexpr UTQGlobals::SubsystemKind kListeners[] = {UTQGlobals::kWebServer, UTQGlobals::kTelnetServer,
                                                    UTQGlobals::kTarnServer};
constexpr SInt32 kHighestPrivilegedPort = 1023;

// What follows the version: the daemon's "/daemon" unless the program set
// its own.
unsigned char sVersionSuffix[32] = "\x07/daemon";

// "<version>/daemon" in the daemon.
void GetVersionText(unsigned char* out) {
    XGetApplicationVersionStr(out);
    UString::ConcatPStrings(out, sVersionSuffix);
}

// The off-screen drawing context the server core made. In the GUI the
// current surface (gXGraphics) is whatever a pane prepared last, a
// window's: only this one is the server core's to free.
XGraphics* sServerGraphics = nullptr;

void LogServerLine(const char* format) {
    if (gInternetDispatcher == nullptr) return;
    Str255 version;
    GetVersionText(version);
    gInternetDispatcher->CustomLogPrintf("****"_p, format, version);
}

}  // namespace

void UTQGlobals::InstallSubsystem(SubsystemKind kind, const Subsystem& steps) {
    XAssert(kind >= 0 && kind < kSubsystemCount);
    cSubsystems[kind] = steps;
}

// ---------------------------------------------------------------------------
// Start-up

void UTQGlobals::InitGlobals() {
    auto make = [](SubsystemKind kind) {
        if (cSubsystems[kind].make) cSubsystems[kind].make();
    };
    // 1-5: the machine's statistics, scratch address, preferences, the
    // event-line dispatcher and the event logs; the start-up line comes as
    // soon as there are logs to take it, before anything can fail on the
    // network.
    make(kMachineStats);
    gUtilAddress = New<CNodeAddr>([](CNodeAddr*) {});
    gPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, nullptr);
    CEventLogFile::CheckLogFolder();
    if (cSubsystems[kInternetDispatcher].make)
        make(kInternetDispatcher);
    else
        gInternetDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
    CEventLogFileList::InitEventLogList();
    LogStartupMessage();
    // 6: the network layer and the SNMP packet.
    CNetworkSoftware::InitNetworking();
    CNetworkServices::Initialize(cSocketErrorMaker ? cSocketErrorMaker() : nullptr);
    CNetworkServicesTCP::Initialize();
    UMIB::Initialize();
    // 7-10.
    make(kUserList);
    gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
    if (cSubsystems[kDeviceList].make)
        make(kDeviceList);
    else
        CDeviceList::MakeGlobal();
    if (cSubsystems[kColorDefs].make)
        make(kColorDefs);
    else
        CColorDefinitions::MakeGlobal();
    make(kIconDatabase);
    if (cSubsystems[kProbeTypeDatabase].make)
        make(kProbeTypeDatabase);
    else
        gProbeTypeDatabase = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabase);
    // The failed log-ins that the telnet, web and remote-access servers
    // share, before them.
    CLoginFailures::MakeGlobal();
    for (SubsystemKind kind : {kMailServer, kSNPPServer, kTelnetServer, kWebFileDatabase, kWebServer, kTarnServer})
        make(kind);
    // 11: the off-screen drawing context and, in the daemon, its region.
    sServerGraphics = new XGraphics(100, 100);
    gXGraphics = sServerGraphics;
    gUtilRgn = gXGraphics->NewRgn();
    // 12-14.
    make(kModemPageServer);
    make(kSoundDatabase);
    CRouterDefaults::LoadPrefSettings();
    CRouterPaneDefaults::LoadPrefSettings();
    CNetworkPaneDefaults::LoadPrefSettings();
    if (cSubsystems[kStripChartPaneDefaults].make)
        make(kStripChartPaneDefaults);
    else
        CStripChartPaneDefaults::LoadPrefSettings();
}

// ---------------------------------------------------------------------------
// Every turn

void UTQGlobals::PollGlobals() {
    auto poll = [](SubsystemKind kind) {
        if (cSubsystems[kind].poll) cSubsystems[kind].poll();
    };
    // A trap minute that is over is summed before this turn's datagrams
    // are counted, so they start the next one.
    CTrapDispatcher::Poll();
    CNetworkServices::Poll();
    CNetworkServicesTCP::Poll();
    for (SubsystemKind kind : {kMailServer, kSNPPServer, kTelnetServer, kWebServer, kTarnServer}) poll(kind);
    if (gLoginFailures) gLoginFailures->Poll();
    if (gNameResolverTasks) gNameResolverTasks->Poll();
    poll(kUserList);
    if (gEventLogList) gEventLogList->Poll();
    UCollabDestroyer::Poll();
    poll(kMachineStats);
    poll(kModemPageServer);
}

void UTQGlobals::AddWaits(XWaitSet& wait) {
    CNetworkServices::AddWaits(wait);
    CTrapDispatcher::AddWaits(wait);
    CNetworkServicesTCP::AddWaits(wait);
    // The subsystems PollGlobals polls.
    for (SubsystemKind kind : {kMailServer, kSNPPServer, kTelnetServer, kWebServer, kTarnServer, kUserList,
                               kMachineStats, kModemPageServer}) {
        const Subsystem& s = cSubsystems[kind];
        if (s.addWaits)
            s.addWaits(wait);
        else if (s.poll)
            wait.WakeSoon();
    }
    if (gLoginFailures) gLoginFailures->AddWaits(wait);
    UInt32 tick = 0;
    if (gNameResolverTasks && gNameResolverTasks->GetWakeTick(wait.GetNow(), &tick)) wait.WakeAt(tick);
    // The list runs once its tick is reached.
    if (gEventLogList) wait.WakeAt(gEventLogList->GetNextPollTick());
    if (UCollabDestroyer::HasPending()) wait.WakeNow();
}

// ---------------------------------------------------------------------------
// Shut-down

void UTQGlobals::DestroyGlobals() {
    auto dispose = [](SubsystemKind kind) {
        if (cSubsystems[kind].dispose) cSubsystems[kind].dispose();
    };
    // The device defaults are the only ones the program changes on its own.
    if (gPrefs) CRouterDefaults::SavePrefSettings();
    for (SubsystemKind kind : {kTarnServer, kWebServer, kWebFileDatabase, kTelnetServer, kSNPPServer, kMailServer,
                               kIconDatabase, kProbeTypeDatabase, kDeviceList, kColorDefs}) {
        if (kind == kProbeTypeDatabase && !cSubsystems[kind].make)
            CObject::ForgetCObject(&gProbeTypeDatabase);
        else if (kind == kDeviceList && !cSubsystems[kind].make)
            CDeviceList::DisposeGlobal();
        else if (kind == kColorDefs && !cSubsystems[kind].make)
            CColorDefinitions::DisposeGlobal();
        else
            dispose(kind);
    }
    // Its last summary lines go while the logs are there to take them.
    CLoginFailures::DisposeGlobal();
    CObject::ForgetCObject(&gNameResolverTasks);
    dispose(kUserList);
    // The maps' dispatchers listen to the shared sockets and the probe
    // server that go next: kept, they would stay deaf to the ones a new
    // start makes. Each of these copes with never having been set up.
    CPktDispatcher::Destroy();
    CTrapDispatcher::Destroy();
    UMIB::Destroy();
    CNetworkServicesTCP::Destroy();
    CNetworkServices::Destroy();
    CNetworkSoftware::CloseNetworking();
    // After the servers and the network are gone, while the logs still
    // exist.
    LogQuitMessage();
    dispose(kSoundDatabase);
    CEventLogFileList::DisposeEventLogList();
    // The next start checks the folder anew (the settings may have moved).
    CEventLogFile::ForgetLogFolder();
    if (cSubsystems[kInternetDispatcher].dispose)
        dispose(kInternetDispatcher);
    else
        CObject::ForgetCObject(&gInternetDispatcher);
    CObject::ForgetCObject(&gPrefs);
    CObject::ForgetCObject(&gUtilAddress);
    dispose(kMachineStats);
    if (sServerGraphics) {
        if (gUtilRgn) sServerGraphics->DisposeRgn(gUtilRgn);
        gUtilRgn = nullptr;
        if (gXGraphics == sServerGraphics) gXGraphics = nullptr;
        delete sServerGraphics;
        sServerGraphics = nullptr;
    }
    dispose(kModemPageServer);
}

// ---------------------------------------------------------------------------
// Privileges and configuration

void UTQGlobals::NotifySetuidChange() {
    LogSetuidMessage();
    for (SubsystemKind kind : kListeners) {
        const Subsystem& server = cSubsystems[kind];
        if (server.configuredPort == nullptr || server.loadPrefSettings == nullptr) continue;
        if (server.configuredPort() <= kHighestPrivilegedPort) server.loadPrefSettings();
    }
}

void UTQGlobals::DumpConfig() {
    static const char* const kNames[kSubsystemCount] = {
        "gMachineStats", "gInternetDispatcher", "gUserList",      "gDeviceList",
        "gColorDefs",    "gIconDatabase",       "gProbeTypeDatabase", "gMailServer",  "gSNPPServer",
        "gTelnetServer", "gWebFileDatabase",    "gWebServer",      "gTarnServer",    "gModemPageServer",
        "gSoundDatabase", "CStripChartPaneDefaults"};
    Str255 version;
    GetVersionText(version);
    gDebug->LogOnly("Configuration of Topowatcher %#s\r", version);
    if (gDaemonConfig) {
        gDebug->LogOnly("  SettingsFolder: %s\r", gDaemonConfig->GetSettingsFolder());
        gDebug->LogOnly("  Group: %s\r", gDaemonConfig->GetGroup());
    }
    gDebug->LogOnly("  gPrefs: %s\r", gPrefs ? "made" : "none");
    gDebug->LogOnly("  gInternetDispatcher: %s\r", gInternetDispatcher ? "made" : "none");
    gDebug->LogOnly("  gEventLogList: %s\r", gEventLogList ? "made" : "none");
    gDebug->LogOnly("  gNameResolverTasks: %s\r", gNameResolverTasks ? "made" : "none");
    gDebug->LogOnly("  gXGraphics: %s\r", gXGraphics ? "made" : "none");
    for (SInt32 kind = 0; kind < kSubsystemCount; ++kind) {
        if (kind == kInternetDispatcher) continue;  // listed above
        const Subsystem& s = cSubsystems[kind];
        if (s.make == nullptr && kind == kProbeTypeDatabase) {
            gDebug->LogOnly("  %s: %s\r", kNames[kind], gProbeTypeDatabase ? "made" : "none");  // the real one
        } else if (s.make == nullptr && kind == kDeviceList) {
            gDebug->LogOnly("  %s: %s\r", kNames[kind], gDeviceList ? "made" : "none");  // the real one
        } else if (s.make == nullptr && kind == kColorDefs) {
            gDebug->LogOnly("  %s: %s\r", kNames[kind], gColorDefs ? "made" : "none");  // the real one
        } else if (s.make == nullptr) {
            gDebug->LogOnly("  %s: not installed\r", kNames[kind]);
        } else if (s.configuredPort) {
            gDebug->LogOnly("  %s: port %ld\r", kNames[kind], s.configuredPort());
        } else {
            gDebug->LogOnly("  %s: installed\r", kNames[kind]);
        }
    }
}

void UTQGlobals::SetVersionSuffix(const unsigned char* suffix) {
    const UInt8 length = suffix[0] < sizeof sVersionSuffix ? suffix[0] : UInt8(sizeof sVersionSuffix - 1);
    memcpy(sVersionSuffix + 1, suffix + 1, length);
    sVersionSuffix[0] = length;
}

void UTQGlobals::LogStartupMessage() { LogServerLine("Starting Topowatcher %#s"); }

void UTQGlobals::LogQuitMessage() { LogServerLine("Quitting Topowatcher %#s"); }

void UTQGlobals::LogSetuidMessage() { LogServerLine("Topowatcher %#s has been given permission to use privileged sockets"); }
