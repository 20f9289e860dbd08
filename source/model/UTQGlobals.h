// The server core's singletons: made in a fixed order at start-up, polled
// once per turn of the main loop, disposed in a fixed order at the end.
// The daemon runs InitGlobals and DestroyGlobals again on every wake and
// sleep; the GUI application once.
//
// Each singleton is a global pointer, NULL before InitGlobals and after
// DestroyGlobals. An exception in a step of InitGlobals ends it with that
// exception and leaves the objects made so far in their globals;
// DestroyGlobals takes every global as it finds it (NULL or made), so it
// cleans up after such a start, and a second call does nothing. PollGlobals
// catches nothing: an exception ends the turn in the main loop's handler.
//
// The event-line dispatcher, the device list and the probe type database
// are the real ones unless steps are installed for them (a test's
// recording stand-ins).
//
// Singletons whose classes their own subsystems bring (notifications, the
// web, telnet and remote-access servers, drawing, the machine's statistics
// ...) come in through a Subsystem record their owner
// installs (InstallSubsystem): its make, poll and dispose steps set, use
// and clear the owner's global. A subsystem not installed is left out of
// every step, so its global stays NULL.
//
// The three event lines of kind "****" go through gInternetDispatcher and
// are dropped while it does not exist (the daemon's; the GUI application's
// have no "/daemon", see SetVersionSuffix):
//     "Starting Topowatcher <version>/daemon"
//     "Quitting Topowatcher <version>/daemon"
//     "Topowatcher <version>/daemon has been given permission to use privileged sockets"
// Main thread only.
#pragma once

#include "XGraphics.h"
#include "XTypes.h"

class CNodeAddr;
class CSocketError;
class XWaitSet;

class UTQGlobals {
public:
    // The singletons whose classes other subsystems bring, by their globals.
    enum SubsystemKind : SInt32 {
        kMachineStats,        // gMachineStats, CMachineStatistics
        kInternetDispatcher,  // gInternetDispatcher: replaces the real one
        kUserList,            // gUserList, CUserList
        kDeviceList,          // gDeviceList: replaces the real one
        kColorDefs,           // gColorDefs, CColorDefinitions (loads from prefs)
        kIconDatabase,        // gIconDatabase, CIconDatabase
        kProbeTypeDatabase,   // gProbeTypeDatabase: replaces the real one
        kMailServer,          // gMailServer, CMailServer (also gMailSender)
        kSNPPServer,          // gSNPPServer, CSNPPPageServer
        kTelnetServer,        // gTelnetServer, CTelnetServer
        kWebFileDatabase,     // gWebFileDatabase, CWebFileDatabase
        kWebServer,           // gWebServer, CWebServer
        kTarnServer,          // gTarnServer, CTarnServer
        kModemPageServer,     // gModemPageServer, CModemPageServer (loads its settings)
        kSoundDatabase,       // gSoundDatabase, CSoundDatabase
        kStripChartPaneDefaults,  // CStripChartPaneDefaults (no global; loads settings)
        kSubsystemCount
    };

    // One subsystem's steps; any may be NULL (nothing to do).
    struct Subsystem {
        // Makes, stores in its global and initialises the singleton.
        void (*make)() = nullptr;
        // One turn of it.
        void (*poll)() = nullptr;
        // What makes its poll have work, for the main loop's wait; a
        // subsystem with a poll and no such step is looked at again soon.
        void (*addWaits)(XWaitSet& wait) = nullptr;
        // Disposes it and sets its global to NULL; nothing when it is NULL.
        void (*dispose)() = nullptr;
        // Servers: the configured port, and re-reading the settings
        // (which reopens the listener).
        SInt32 (*configuredPort)() = nullptr;
        void (*loadPrefSettings)() = nullptr;
    };

    // Replaces the subsystem's steps (an empty record removes them).
    static void InstallSubsystem(SubsystemKind kind, const Subsystem& steps);
    // Makes the reporter of shared sockets that cannot be opened (the GUI
    // application's, which tells the user); InitGlobals hands what it
    // makes to the network services, which own it. NULL (the daemon): no
    // reporter.
    typedef CSocketError* (*SocketErrorMaker)();
    static void SetSocketErrorMaker(SocketErrorMaker maker) { cSocketErrorMaker = maker; }

    static void InitGlobals();
    static void PollGlobals();
    // What makes PollGlobals have work: the shared sockets, the servers,
    // the name lookups, the event logs, collaborators to dispose and the
    // other subsystems.
    static void AddWaits(XWaitSet& wait);
    static void DestroyGlobals();
    // Once the privileged helper holds its privileges: the event line, then
    // each of the web, telnet and remote-access servers configured for a
    // port of 1023 or lower re-reads its settings, which reopens its
    // listener on that port through the helper.
    static void NotifySetuidChange();
    static void DumpConfig();

    // What follows the version in those lines: "/daemon" unless the
    // program says otherwise (the GUI application's lines carry its bare
    // version: "" ). At most 31 bytes are kept.
    static void SetVersionSuffix(const unsigned char* suffix);
    static void LogStartupMessage();
    static void LogQuitMessage();
    static void LogSetuidMessage();

private:
    static Subsystem cSubsystems[kSubsystemCount];
    static SocketErrorMaker cSocketErrorMaker;
};

// Scratch space for server code, made without initialiser.
extern CNodeAddr* gUtilAddress;
