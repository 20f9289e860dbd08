// The TCP script probe server comes with the probe subsystem. Targets that
// reach the network services link these empty definitions in its place;
// nothing a target feeds ever asks a probe server anything. Include it in
// one source file of a target only.
#pragma once

#include "CTCPProbeServer.h"

void CTCPProbeServer::ITCPProbeServer() { ICollaborator(); }
void CTCPProbeServer::Poll() {}
void CTCPProbeServer::AddWaits(XWaitSet&) {}
Boolean CTCPProbeServer::TestConnection(UInt32, UInt16, RProbeTypeID, char**) { return FALSE; }
void CTCPProbeServer::DebugProbeConnections() {}
