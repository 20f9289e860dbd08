/*
 * Owns the two shared servers that carry out TCP script tests and URL fetches, and passes polling,
 * waits, requests and subscriptions on to them. Either server may be absent, so each call tests
 * its pointer first.
 */
#include "CNetworkServicesTCP.h"

#include "CNetworkSoftware.h"
#include "CTCPProber.h"
#include "CURLAccessServer.h"

CTCPProber* CNetworkServicesTCP::cTCPProber = nullptr;
CURLAccessServer* CNetworkServicesTCP::cURLServer = nullptr;
CNetworkServicesTCP::TCPProberMaker CNetworkServicesTCP::cTCPProberMaker = nullptr;

// The maker is used in Initialize alone; one installed later changes nothing until Initialize runs
// again.
CNetworkServicesTCP::TCPProberMaker CNetworkServicesTCP::InstallTCPProberMaker(TCPProberMaker maker) {
    TCPProberMaker previous = cTCPProberMaker;
    cTCPProberMaker = maker;
    return previous;
}

void CNetworkServicesTCP::Initialize() {
    cTCPProber = cTCPProberMaker ? cTCPProberMaker() : nullptr;
    if (CNetworkSoftware::HasURLAccess()) cURLServer = New<CURLAccessServer>(&CURLAccessServer::IURLAccessServer);
}

void CNetworkServicesTCP::Destroy() {
    CObject::ForgetCObject(&cURLServer);
    CObject::ForgetCObject(&cTCPProber);
}

void CNetworkServicesTCP::Poll() {
    if (cTCPProber) cTCPProber->Poll();
    if (cURLServer) cURLServer->Poll();
}

void CNetworkServicesTCP::AddWaits(XWaitSet& wait) {
    if (cTCPProber) cTCPProber->AddWaits(wait);
    if (cURLServer) cURLServer->AddWaits(wait);
}

Boolean CNetworkServicesTCP::SendIP_TCP(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                        const unsigned char* hostName) {
    // Checked before the server is looked for, so the argument is required even in a program that
    // has no server.
    XAssert(scriptData);
    if (!cTCPProber) return FALSE;
    return cTCPProber->TestConnection(addr, port, probeType, scriptData, hostName);
}

// A subscription made while there is no server is not remembered, so collaborators have to call
// this after Initialize.
void CNetworkServicesTCP::DependsOnIP_TCP(CCollaborator* aCollab) {
    XAssert(aCollab);
    if (cTCPProber) aCollab->DependUpon(cTCPProber);
}

Boolean CNetworkServicesTCP::SendIP_URL(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** params) {
    XAssert(params);
    if (!cURLServer) return FALSE;
    return cURLServer->TestURL(addr, port, probeType, params);
}

void CNetworkServicesTCP::DependsOnIP_URL(CCollaborator* aCollab) {
    XAssert(aCollab);
    if (cURLServer) aCollab->DependUpon(cURLServer);
}

void CNetworkServicesTCP::DebugIP_TCP() {
    if (cTCPProber) cTCPProber->DebugProbeConnections();
}
