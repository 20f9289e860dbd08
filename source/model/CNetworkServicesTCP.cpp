#include "CNetworkServicesTCP.h"

#include "CTCPProber.h"

CTCPProber* CNetworkServicesTCP::cTCPProber = nullptr;
CNetworkServicesTCP::TCPProberMaker CNetworkServicesTCP::cTCPProberMaker = nullptr;

CNetworkServicesTCP::TCPProberMaker CNetworkServicesTCP::InstallTCPProberMaker(TCPProberMaker maker) {
    TCPProberMaker previous = cTCPProberMaker;
    cTCPProberMaker = maker;
    return previous;
}

void CNetworkServicesTCP::Initialize() { cTCPProber = cTCPProberMaker ? cTCPProberMaker() : nullptr; }

void CNetworkServicesTCP::Destroy() { CObject::ForgetCObject(&cTCPProber); }

void CNetworkServicesTCP::Poll() {
    if (cTCPProber) cTCPProber->Poll();
}

void CNetworkServicesTCP::AddWaits(XWaitSet& wait) {
    if (cTCPProber) cTCPProber->AddWaits(wait);
}

Boolean CNetworkServicesTCP::SendIP_TCP(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                        const unsigned char* hostName) {
    XAssert(scriptData);
    if (!cTCPProber) return FALSE;
    return cTCPProber->TestConnection(addr, port, probeType, scriptData, hostName);
}

void CNetworkServicesTCP::DependsOnIP_TCP(CCollaborator* aCollab) {
    XAssert(aCollab);
    if (cTCPProber) aCollab->DependUpon(cTCPProber);
}

Boolean CNetworkServicesTCP::SendIP_URL(UInt32, UInt16, RProbeTypeID, char**) { return FALSE; }

void CNetworkServicesTCP::DependsOnIP_URL(CCollaborator*) {}

void CNetworkServicesTCP::DebugIP_TCP() {
    if (cTCPProber) cTCPProber->DebugProbeConnections();
}
