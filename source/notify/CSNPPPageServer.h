// The program's SNPP paging service (gSNPPServer): a stream server that
// never listens. SendPage splits a pager id "pager@host[:port]" (the pager
// identifier before the last "@", the port after the last ":" of the rest,
// 444 without one) and queues the page on the open connection to that
// server, or on a new one. Every failure of a dialogue is one "ERR!" event
// line beginning "SNPP Failure: ". Main thread only.
#pragma once

#include "CStreamServer.h"

class CSNPPPageConnection;

class CSNPPPageServer : public CStreamServer {
public:
    enum : UInt16 { kDefaultPort = 444 };

    void ISNPPPageServer();
    void ConnectionFailure(CStreamConnection* connection) override;
    void ConnectionIdle(CStreamConnection* connection) override;
    CStreamConnection* AllocStreamConnection() override;

    // 0 queued; -1 when the pager id is malformed or incomplete (a port
    // above 65535 included); else the connection's error.
    SInt16 SendPage(const unsigned char* pagerID, const void* text, SInt32 length);
    // The first connection to that server not waiting for the QUIT reply.
    CSNPPPageConnection* FindSNPPConnection(const unsigned char* host, UInt16 port);
    // One "ERR!" line naming the server, the pager, the step and its reply.
    void OtherFailure(CSNPPPageConnection* connection, const unsigned char* pager, const char* what, SInt32 reply);

    // Splits a pager id; false (with its debug line) when it is malformed
    // or incomplete.
    static Boolean ParsePagerID(const unsigned char* pagerID, unsigned char* pager, unsigned char* host,
                                UInt16* port);
    // Installs the service as a subsystem of the server core.
    static void InstallInServerCore();

protected:
    ~CSNPPPageServer() override = default;
};

extern CSNPPPageServer* gSNPPServer;
