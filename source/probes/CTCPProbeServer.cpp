/*
 * Accepts requests to test a TCP service, runs them as outgoing connections up to a limit and
 * passes the results on. A request is checked, compared with the running and queued tests, then
 * started at once or put in the queue, which Poll drains one test at a time. A connection reports
 * back through ProviderChanged, which gathers its address, status and reason into a TCPProbeInfo
 * for the server's dependents. The parameter list changes owner on the way: the queue holds it
 * while the test waits, the connection's script once it starts.
 */
#include "CTCPProbeServer.h"

#include "CList.h"
#include "CNetworkServicesTCP.h"
#include "CNodeAddr.h"
#include "CTCPProbeScript.h"
#include "CTCPProbeStreamConnection.h"
#include "CTCPStringMap.h"
#include "TCPProbeInfo.h"
#include "UString.h"
#include "XMemory.h"
#include "XWaitSet.h"

namespace {

// The cast is unchecked. It holds because AllocStreamConnection makes no other kind of connection;
// a second kind there would break the callers of this.
CTCPProbeStreamConnection* AsProbe(CObject* object) { return static_cast<CTCPProbeStreamConnection*>(object); }

// Two texts differ from their enumerators, kStreamClosing and kStreamDisconnecting. A state
// without a case gives an empty string, so the listing shows empty parentheses.
const char* StateName(StreamConnState state) {
    switch (state) {
        case kStreamListening:
            return "kStreamListening";
        case kStreamConnecting:
            return "kStreamConnecting";
        case kStreamConnected:
            return "kStreamConnected";
        case kStreamDisconnected:
            return "kStreamDisconnected";
        case kStreamClosing:
            return "kStreamOrderlyDisconnect";
        case kStreamDisconnecting:
            return "kStreamSentDisconnect";
    }
    return "";
}

}  // namespace

void CTCPProbeServer::ITCPProbeServer() {
    IStreamServer();
    UString::CopyPString("tcpprobe"_p, itsServerKind);
    itsTestQueue.clear();
    itsConnectionLimit = kDefaultConnectionLimit;
}

void CTCPProbeServer::Dispose() {
    // Waiting tests have no script yet, so their lists are still the server's to free; a running
    // test's list goes with its script.
    for (TestQueueItem& item : itsTestQueue) XForgetHandle(&item.list);
    itsTestQueue.clear();
    CStreamServer::Dispose();
}

CStreamConnection* CTCPProbeServer::AllocStreamConnection() { return new (std::nothrow) CTCPProbeStreamConnection; }

void CTCPProbeServer::AddWaits(XWaitSet& wait) {
    // The connections' sockets are not the main loop's to wait on: while
    // any test runs or waits, the server is polled again soon.
    if (!itsTestQueue.empty() || GetNumConnections() > 0) wait.WakeSoon();
}

// ---------------------------------------------------------------------------
// Requests

Boolean CTCPProbeServer::TestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, char** scriptData,
                                        const unsigned char* hostName) {
    XAssertText(scriptData, "scriptData");
    if (addr == 0 || addr == 0xFFFFFFFF || port == 0) {
        Str255 text;
        CNodeAddr::IP2String(addr, text);
        // A device without a port yet (a script device being set up) is
        // normal: the Debug log keeps the line, the console leaves it out.
        char stamp[16];
        XDebugBase::TimeText(stamp);
        gDebug->LogOnly("%s Bad TCP target: ip address %#s; port %u\r", stamp, text, UInt32(port));
        return FALSE;
    }
    if (TestConnectionExists(addr, port, probeType, scriptData)) return TRUE;
    Handle list = XNewHandle(scriptData);
    XThrowIfNULL(list);
    if (GetNumConnections() < itsConnectionLimit) {
        try {
            // From this call on the list is no longer this method's: AddTestConnection or the
            // script disposes of it, also on failure, so the handler must not.
            AddTestConnection(addr, port, probeType, list, hostName ? hostName : ""_p);
        } catch (...) {
            // The test could not be made (a probe type without a script):
            // the device counts the poll as lost.
            XCatchLog();
            return FALSE;
        }
        return TRUE;
    }
    TestQueueItem item{addr, port, probeType, list, {0}};
    UString::CopyPString(hostName ? hostName : ""_p, item.hostName);
    itsTestQueue.push_back(item);
    return TRUE;
}

Boolean CTCPProbeServer::TestConnectionExists(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list) {
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        UInt32 a = 0;
        UInt16 p = 0;
        RProbeTypeID t;
        Handle block = nullptr;
        AsProbe(itsConnections->NthItem(i))->GetTestedAddress(&a, &p, &t, &block);
        // A script appends its own variables to the list it was given, so a running test is
        // matched by prefix, while a waiting list is untouched and must be equal as a whole. The
        // block is null once the script is gone; such a connection no longer holds back a new test
        // of the same target.
        if (a == addr && p == port && t == probeType && block && CTCPStringMap::HasPrefix(block, list)) return TRUE;
    }
    for (const TestQueueItem& item : itsTestQueue)
        if (item.addr == addr && item.port == port && item.probeType == probeType && XEqualHandle(item.list, list))
            return TRUE;
    return FALSE;
}

void CTCPProbeServer::AddTestConnection(UInt32 addr, UInt16 port, RProbeTypeID probeType, Handle list,
                                        const unsigned char* hostName) {
    CTCPProbeStreamConnection* connection = nullptr;
    try {
        connection = AsProbe(NewConnection());
    } catch (...) {
        XDisposeHandle(list);
        throw;
    }
    try {
        connection->SetTestedAddress(addr, port, probeType, list, hostName);
    } catch (...) {
        // The connection is not yet in itsConnections, so it must be disposed of here; the list is
        // left alone because the script takes it even when its initialiser fails.
        connection->Dispose();
        throw;
    }
    // Listed before connecting, so that a connect that fails at once is
    // removed with the others.
    itsConnections->Append(connection);
    Str255 dotted;
    CNodeAddr::IP2String(addr, dotted);
    connection->ConnectTo(dotted, port);
}

// ---------------------------------------------------------------------------
// The poll

void CTCPProbeServer::Poll() {
    CStreamServer::Poll();
    // Comes after the connections have run, so a place that became free in this poll can be used
    // at once. It also comes before the age check, so the test just started no longer counts as
    // waiting there.
    if (!itsTestQueue.empty() && GetNumConnections() < itsConnectionLimit) StartQueuedTest();
    EndOverAgeTest();
}

void CTCPProbeServer::StartQueuedTest() {
    // Taken off the queue before the start: the list then has one owner, and a test that cannot be
    // made is dropped with a log entry instead of being tried again on the next poll.
    TestQueueItem item = itsTestQueue.front();
    itsTestQueue.pop_front();
    try {
        AddTestConnection(item.addr, item.port, item.probeType, item.list, item.hostName);
    } catch (...) {
        XCatchLog();
    }
}

void CTCPProbeServer::EndOverAgeTest() {
    // A test 200 seconds old stays while one other waits (limit 600) and is ended when two wait
    // (limit 180). At exactly the limit it still stays.
    const UInt32 limit = itsTestQueue.size() < 2 ? kMaxAgeSeconds : kMaxAgeSecondsBusy;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        CTCPProbeStreamConnection* connection = AsProbe(itsConnections->NthItem(i));
        if (connection->GetStreamState() == kStreamDisconnected || connection->GetLifeTimeInSeconds() <= limit)
            continue;
        gDebug->Timestamp();
        gDebug->Printf("\xA5Terminating TCP Probe:  ");
        // Printed first: Terminate deletes the script, and the probe type's name is read through
        // it.
        PrintConnectionLine(connection);
        connection->Terminate();
        return;
    }
}

// ---------------------------------------------------------------------------
// Results

void CTCPProbeServer::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == kConnectionDone || reason == kConnectionUpdate) {
        CStreamConnection* connection = dynamic_cast<CStreamConnection*>(provider);
        XAssertText(connection, "connection");
        BroadcastUpdate(connection, reason == kConnectionDone ? TCPProbeInfo::kTCPProbeDone
                                                              : TCPProbeInfo::kTCPProbeInterim);
        return;
    }
    CStreamServer::ProviderChanged(provider, reason, info);
}

void CTCPProbeServer::BroadcastUpdate(CStreamConnection* connection, SInt32 code) {
    CTCPProbeStreamConnection* probe = AsProbe(connection);
    TCPProbeInfo info;
    Handle list = nullptr;
    // The list stays the script's and info lives in this stack frame, so a dependent that needs
    // them after the broadcast must copy them. When an exception has ended the script, the list is
    // null and the probe type empty; the other fields are still filled in.
    probe->GetTestedAddress(&info.ipAddr, &info.port, &info.probeType, &list);
    info.params = list;
    info.status = probe->GetProbeStatus();
    probe->GetProbeReason(info.reason);
    info.done = code == TCPProbeInfo::kTCPProbeDone;
    BroadcastChange(code, &info);
}

// ---------------------------------------------------------------------------
// The listing

void CTCPProbeServer::PrintConnectionLine(CStreamConnection* connection) {
    CTCPProbeStreamConnection* probe = AsProbe(connection);
    UInt32 addr = 0;
    UInt16 port = 0;
    RProbeTypeID type;
    Handle list = nullptr;
    probe->GetTestedAddress(&addr, &port, &type, &list);
    Str255 address, name, state;
    CNodeAddr::IP2String(addr, address);
    name[0] = 0;
    if (type.Exists()) type.GetHumanName(name);
    connection->GetTCPState(state);
    gDebug->Printf("%#-16.16s  %5u   %#-8.8s    %4ld    %#s (%s)\r", address, UInt32(port), name,
                   SInt32(probe->GetLifeTimeInSeconds()), state, StateName(connection->GetStreamState()));
}

void CTCPProbeServer::DebugProbeConnections() {
    gDebug->Printf("=== Existing TCP Probes ===\r");
    gDebug->Printf("Address           Port#   Script      Secs    State\r");
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++)
        PrintConnectionLine(static_cast<CStreamConnection*>(itsConnections->NthItem(i)));
    gDebug->Printf("=== Queued TCP Probes ===\r");
    // Waiting tests have no connection, hence no age or state to show; they appear in the order in
    // which they will start.
    for (const TestQueueItem& item : itsTestQueue) {
        Str255 address, name;
        CNodeAddr::IP2String(item.addr, address);
        name[0] = 0;
        if (item.probeType.Exists()) item.probeType.GetHumanName(name);
        gDebug->Printf("%#s  %u  %#s\r", address, UInt32(item.port), name);
    }
}

// The network services make the server through this maker; the probe
// library installs it before main runs (see UProbeTypeRegistrar).
CTCPProber* MakeTCPProbeServer() { return New<CTCPProbeServer>(&CTCPProbeServer::ITCPProbeServer); }
