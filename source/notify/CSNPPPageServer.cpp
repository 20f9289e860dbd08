/*
 * Takes a page addressed as pager@host or pager@host:port and gives it to a connection to that
 * server. SendPage parses the address, reuses a matching connection that is not quitting or adds a
 * new one, and queues the page there, so a result of 0 means queued and not delivered. The failure
 * methods turn trouble with a connection into "ERR!" log lines. InstallInServerCore registers the
 * steps that create, poll and dispose of gSNPPServer.
 */
#include "CSNPPPageServer.h"

#include <new>
#include <string>

#include "CInternetDispatcher.h"
#include "CList.h"
#include "CSNPPPageConnection.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "XWaitSet.h"

CSNPPPageServer* gSNPPServer = nullptr;

namespace {

template <typename... Args>
void LogFailure(const char* format, const Args&... args) {
    // Without a dispatcher the line is dropped, so callers need no check of their own.
    if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf("ERR!"_p, format, args...);
}

}  // namespace

void CSNPPPageServer::ISNPPPageServer() {
    IStreamServer();
    UString::CopyCStringToP("SNPP", itsServerKind, 255);
    LoadPrefSettings();
}

// With nothrow, a failed allocation gives null instead of an exception.
CStreamConnection* CSNPPPageServer::AllocStreamConnection() { return new (std::nothrow) CSNPPPageConnection; }

Boolean CSNPPPageServer::ParsePagerID(const unsigned char* pagerID, unsigned char* pager, unsigned char* host,
                                      UInt16* port) {
    std::string all = UString::PToStd(pagerID);
    // The last "@" divides the text, so the pager part may hold one itself: "a@b@host" gives pager
    // "a@b" and host "host".
    size_t at = all.rfind('@');
    if (at == std::string::npos) {
        gDebug->Printf("SendPage: Bad format for pagerID: %#s\r", pagerID);
        return FALSE;
    }
    std::string who = all.substr(0, at), server = all.substr(at + 1), hostText = server;
    UInt32 number = kDefaultPort;
    size_t colon = server.rfind(':');
    if (colon != std::string::npos) {
        hostText = server.substr(0, colon);
        // An unsigned decimal number, read up to the first byte that is no
        // digit; a value above 65535 is refused rather than wrapped.
        number = 0;
        for (size_t i = colon + 1; i < server.size() && isdigit(static_cast<unsigned char>(server[i])); ++i) {
            number = number * 10 + UInt32(server[i] - '0');
            // Testing after each digit also keeps the sum from overflowing: number is at most
            // 65535 before a step and so at most 655359 after it. For "70000" the fifth digit
            // brings the refusal.
            if (number > 65535) {
                gDebug->Printf("SendPage: Bad port number in pagerID: %#s\r", pagerID);
                return FALSE;
            }
        }
    }
    if (hostText.empty()) {
        gDebug->Printf("SendPage: No SNPP server configured.\r");
        return FALSE;
    }
    if (who.empty()) {
        gDebug->Printf("SendPage: Destination name is empty.\r");
        return FALSE;
    }
    // Both parts come out of one Pascal string of at most 255 bytes, so each fits a Str255. The
    // outputs are written only here, after the checks, and a refused address leaves them
    // untouched.
    UString::CopyFromVoidPtr(who.data(), SInt32(who.size()), pager);
    UString::CopyFromVoidPtr(hostText.data(), SInt32(hostText.size()), host);
    *port = UInt16(number);
    return TRUE;
}

SInt16 CSNPPPageServer::SendPage(const unsigned char* pagerID, const void* text, SInt32 length) {
    Str255 pager, host;
    UInt16 port = 0;
    if (pagerID == nullptr || !ParsePagerID(pagerID, pager, host, &port)) return -1;
    CSNPPPageConnection* connection = FindSNPPConnection(host, port);
    // The cast relies on AllocStreamConnection, which makes CSNPPPageConnection objects.
    if (connection == nullptr) connection = static_cast<CSNPPPageConnection*>(AddConnection(host, port));
    if (connection == nullptr) return kErrMemFull;
    // A new connection may not be up yet; the page then waits in its queue until the greeting
    // arrives. If the stream has already failed, its error is the result.
    return connection->EnqueueMessage(pager, text, length);
}

CSNPPPageConnection* CSNPPPageServer::FindSNPPConnection(const unsigned char* host, UInt16 port) {
    // Items are numbered from 1, so the last index equals the count.
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i) {
        auto* c = static_cast<CSNPPPageConnection*>(itsConnections->NthItem(i));
        // A connection that has sent QUIT does not go back to its queue, so a page added there
        // would not be sent. Skipping it makes SendPage open another connection to the same
        // server.
        if (c->EqualServerAddress(host, port) && c->GetSendingState() != CSNPPPageConnection::kWaitForQUITReply)
            return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Failures

void CSNPPPageServer::ConnectionFailure(CStreamConnection* connection) {
    Str255 server;
    static_cast<CSNPPPageConnection*>(connection)->GetServerAddress(server);
    // The stream's own error is logged here, as no reply code exists when the connection could not
    // be made.
    LogFailure("SNPP Failure: Can't connect to \"%#s\". Error = %d", server, SInt32(connection->GetStreamError()));
}

void CSNPPPageServer::ConnectionIdle(CStreamConnection* connection) {
    Str255 server;
    static_cast<CSNPPPageConnection*>(connection)->GetServerAddress(server);
    LogFailure("SNPP Failure: Server connection to \"%#s\" idle for more than 4 minutes.  Disconnecting...", server);
    connection->Close();
}

void CSNPPPageServer::OtherFailure(CSNPPPageConnection* connection, const unsigned char* pager, const char* what,
                                   SInt32 reply) {
    Str255 server, step;
    connection->GetServerAddress(server);
    // The format's %#s takes Pascal strings, so the C string naming the step is converted first.
    UString::CopyCStringToP(what, step, 255);
    LogFailure("SNPP Failure: Server \"%#s\" failed when sending page to %#s.  Page not sent. (%#s Reply = %d)",
               server, pager, step, reply);
}

// ---------------------------------------------------------------------------
// Start-up

void CSNPPPageServer::InstallInServerCore() {
    // The steps capture nothing and read gSNPPServer each time they run, so poll and addWaits do
    // nothing while it is null.
    UTQGlobals::Subsystem steps;
    steps.make = [] { gSNPPServer = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer); };
    steps.poll = [] {
        if (gSNPPServer) gSNPPServer->Poll();
    };
    steps.addWaits = [](XWaitSet& wait) {
        if (gSNPPServer) gSNPPServer->AddWaits(wait);
    };
    steps.dispose = [] { CObject::ForgetCObject(&gSNPPServer); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kSNPPServer, steps);
}
