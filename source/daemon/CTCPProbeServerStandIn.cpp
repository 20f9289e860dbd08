// The TCP script probe server comes with the probe subsystem, which is not
// part of this program yet. Until it is, the daemon links these empty
// definitions: no TCP script probe is accepted (TestConnection answers
// false) and nothing is polled. Delete this file when the probe subsystem
// defines the server.
#include "CTCPProbeServer.h"

void CTCPProbeServer::ITCPProbeServer() { ICollaborator(); }
void CTCPProbeServer::Poll() {}
void CTCPProbeServer::AddWaits(XWaitSet&) {}
Boolean CTCPProbeServer::TestConnection(UInt32, UInt16, RProbeTypeID, char**) { return FALSE; }
void CTCPProbeServer::DebugProbeConnections() {}
