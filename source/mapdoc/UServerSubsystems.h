// What every program with map documents brings to the server core,
// installed once at start-up before the application object starts the
// core: the device kinds, which the probe type database binds when the
// core makes it, then the rows of UTQGlobals of the map-status devices,
// icon database, recipients, mail, SNPP, modem, sounds, web, remote-access
// and telnet servers. The core makes them in its own table's order, so the
// order of these calls changes nothing.
//
// The machine statistics are each program's own (the daemon's keep only
// times, the GUI program's sample the machine): each program installs its
// CMachineStatistics beside this call. Nothing is made here; a subsystem
// left out is left out of the core, and a device kind left out makes its
// probe types non-polling devices. Main thread only.
#pragma once

class UServerSubsystems {
public:
    static void Install();
};
