// The TCP side of the shared network services: the one TCP script probe
// server. Probes ask it for tests through SendIP_TCP; the packet
// dispatcher depends on it (DependsOnIP_TCP) to receive every result
// (0x7500/0x7501). Beside it, in a program with URL access
// (CNetworkSoftware::HasURLAccess), the URL probe server, which SendIP_URL
// asks for fetches and DependsOnIP_URL subscribes to; without URL access
// (the daemon) there is none: SendIP_URL answers false and starts nothing,
// DependsOnIP_URL does nothing.
//
// The server itself lies above this layer: the probe library installs its
// maker (InstallTCPProberMaker) before the program starts. Without one
// there is no server: SendIP_TCP answers false and nothing else happens.
//
// Initialize runs after CNetworkServices::Initialize at server-core
// start-up, Poll after CNetworkServices::Poll on every turn, Destroy before
// CNetworkServices::Destroy at shut-down.
#pragma once

#include "RProbeTypeID.h"
#include "XTypes.h"

class CCollaborator;
class CTCPProber;
class CURLAccessServer;

class XWaitSet;
class CNetworkServicesTCP {
public:
    typedef CTCPProber* (*TCPProberMaker)();
    // Returns the maker it replaces.
    static TCPProberMaker InstallTCPProberMaker(TCPProberMaker maker);

    static void Initialize();
    static void Destroy();
    static void Poll();
    static void AddWaits(XWaitSet& wait);

    // hostName: the device's DNS name (may be empty), which TLS tests check
    // the server's certificate against.
    static Boolean SendIP_TCP(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                              const unsigned char* hostName = nullptr);
    static void DependsOnIP_TCP(CCollaborator* aCollab);
    static Boolean SendIP_URL(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** params);
    static void DependsOnIP_URL(CCollaborator* aCollab);
    static void DebugIP_TCP();

    static CTCPProber* GetTCPProber() { return cTCPProber; }
    static CURLAccessServer* GetURLServer() { return cURLServer; }

private:
    static CTCPProber* cTCPProber;
    static CURLAccessServer* cURLServer;
    static TCPProberMaker cTCPProberMaker;
};
