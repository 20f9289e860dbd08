// What the daemon brings to the server core, installed once at start-up
// (from realmain) before the application object starts the core: the
// device kinds, which the probe type database binds when the core makes
// it, then each subsystem's row of UTQGlobals in the order the core makes
// them. Nothing is made here; a subsystem left out of this list is left
// out of the core, and a device kind left out makes its probe types
// non-polling devices. Main thread only.
#pragma once

class UDaemonSubsystems {
public:
    static void Install();
};
