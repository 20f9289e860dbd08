#include "CNetworkServicesTCP.h"

#include "CTCPProbeServer.h"

CTCPProbeServer* CNetworkServicesTCP::cTCPProber = nullptr;

void CNetworkServicesTCP::Initialize() { cTCPProber = New<CTCPProbeServer>(&CTCPProbeServer::ITCPProbeServer); }

void CNetworkServicesTCP::Destroy() { CObject::ForgetCObject(&cTCPProber); }

void CNetworkServicesTCP::Poll() {
    if (cTCPProber) cTCPProber->Poll();
}

void CNetworkServicesTCP::AddWaits(XWaitSet& wait) {
    if (cTCPProber) cTCPProber->AddWaits(wait);
}

Boolean CNetworkServicesTCP::SendIP_TCP(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData) {
    XAssert(cTCPProber);
    XAssert(scriptData);
    return cTCPProber->TestConnection(addr, port, probeType, scriptData);
}

void CNetworkServicesTCP::DependsOnIP_TCP(CCollaborator* aCollab) {
    XAssert(aCollab);
    XAssert(cTCPProber);
    aCollab->DependUpon(cTCPProber);
}

Boolean CNetworkServicesTCP::SendIP_URL(UInt32, UInt16, RProbeTypeID, char**) { return FALSE; }

void CNetworkServicesTCP::DependsOnIP_URL(CCollaborator*) {}

void CNetworkServicesTCP::DebugIP_TCP() {
    XAssert(cTCPProber);
    cTCPProber->DebugProbeConnections();
}
