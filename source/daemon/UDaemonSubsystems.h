// What the daemon brings to the server core, installed once at start-up
// (from realmain) before the application object starts the core: what
// every program with map documents brings (UServerSubsystems), and the
// daemon's own machine statistics. Nothing is made here. Main thread
// only.
#pragma once

class UDaemonSubsystems {
public:
    static void Install();
};
