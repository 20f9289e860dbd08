// Binds the device kinds of this program to the probe types that use them:
// by canonical name first, then by implementation kind (tcp-script,
// custom-snmp, url-access), which wins. A probe type whose kind this
// program does not have takes the non-polling kind and is reported by the
// database (FinishRegisterRouter).
//
// A program installs the registrar into the probe type database (which
// lies below the device kinds) at start-up, before it makes the database
// (Install); until then every probe type takes the non-polling kind and
// the network services have no TCP probe server.
#pragma once

class CProbeTypeDatabase;
class CRouter;

class UProbeTypeRegistrar {
public:
    // Runs at start-up and after every reload, on the database being
    // loaded.
    static void RegisterRouters(CProbeTypeDatabase* database);
    // A new non-polling device: the kind of probe types without one of
    // their own and of placeholders for unknown protocols.
    static CRouter* AllocUnknownRouter();
    // A new TCP script device.
    static CRouter* AllocTCPProbeRouter();
    // Installs the three steps above into the probe type database, and the
    // TCP probe server's maker into the network services. A second call
    // changes nothing.
    static void Install();
    // The map-status kind lives in a layer above the probes (it is a client
    // of the remote-access server): that layer hands its allocator down
    // here at start-up (CMapStatusRouter::InstallKind). Without it the
    // kind is reported as not built, like any other kind this program
    // lacks.
    static void InstallMapStatusAllocator(CRouter* (*allocator)());
};
