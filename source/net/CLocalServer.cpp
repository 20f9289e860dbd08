// The local control server: sleep and wake commands over a UNIX-domain
// socket.
#include "CLocalServer.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "CList.h"
#include "CLocalConnection.h"
#include "CTQDaemonApp.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XSocketUNIX.h"
#include "XSysLog.h"
#include "XWaitSet.h"

namespace {
// The exception line of a listener that could not be made names the
// server's source as it always has.
constexpr const char* kServerFile = "source/server/CLocalServer";
constexpr SInt32 kAddListenerLine = 180;
// What a socket address can hold, its NUL included.
constexpr size_t kMaxPathBytes = 108;

const char kSleepCommand[] = "tq-sleep";
const char kWakeCommand[] = "tq-wake";

// Ticks from now until `tick`, negative once it has gone; wrap-safe.
SInt32 TicksUntil(UInt32 tick) { return SInt32(tick - RTickCount::GetCurrentTickCount()); }

Boolean IsCommand(const char* bytes, SInt32 length, const char* command) {
    return size_t(length) == strlen(command) && memcmp(bytes, command, size_t(length)) == 0;
}

// Whether the user's group list (its primary group included) holds gid.
Boolean UserIsInGroup(uid_t uid, gid_t gid) {
    struct passwd entry, *found = nullptr;
    std::vector<char> scratch(16384);
    if (getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr) return FALSE;
    if (found->pw_gid == gid) return TRUE;
    int count = 64;
    std::vector<gid_t> groups(size_t(count), 0);
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return FALSE;
    }
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == gid) return TRUE;
    return FALSE;
}
}  // namespace

void CLocalServer::ILocalServer(const char* path) {
    ICollaborator();
    itsConnections = New<CList>(&CList::IList);
    itsAcceptedCount = 0;
    itsDisconnectedCount = 0;
    itsWakeDeadline = 0;
    itsBlockSecs = 0;
    if (path == nullptr) path = gDaemonConfig ? gDaemonConfig->GetControlSocket() : kDefaultSocketPath;
    // A path the socket address cannot hold is refused here, before the
    // socket layer would assert on it.
    if (strlen(path) >= kMaxPathBytes) XThrow(kErrParam);
    strcpy(itsSocketPath, path);
    // Shared with the configured group, never with everyone.
    if (gDaemonConfig && gDaemonConfig->HasRunAsGroup()) {
        itsHasGroup = TRUE;
        itsGroup = UInt32(gDaemonConfig->GetRunAsGroup());
        itsSocketMode = 0660;
    }
    AddListener();
    if (GetListeningCount() == 0) {
        // Two daemons on one socket would both monitor, and the one that
        // ends first would take the other's socket with it.
        if (itsListenError == EADDRINUSE && XSocketUNIX::IsServedBy(itsSocketPath, UInt32(geteuid()))) {
            XSysLog::Log(XSysLog::kError, "Another Topowatcher daemon answers on the control socket %s.",
                         itsSocketPath);
            CObject::ForgetCObject(&itsConnections);
            XThrow(EADDRINUSE);
        }
        XSysLog::Log(XSysLog::kError, "Topowatcher daemon cannot listen on its control socket %s: %s.",
                     itsSocketPath, strerror(itsListenError));
    } else {
        for (SInt32 i = 1; i < kListeners; ++i) AddListener();
    }
    // Another program (the GUI application) holds the preferences: monitor
    // nothing until it lets go.
    if (gPrefs && !gPrefs->IsLockedBySelf()) DoSleepDaemon();
}

// The workers first: they borrow the listening end's path.
void CLocalServer::Dispose() {
    if (itsConnections) {
        while (itsConnections->GetNumItems() > 0) {
            CObject* conn = itsConnections->LastItem();
            itsConnections->Remove(conn);
            conn->Dispose();
        }
        CObject::ForgetCObject(&itsConnections);
    }
    CCollaborator::Dispose();
}

void CLocalServer::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    auto* conn = static_cast<CLocalConnection*>(provider);
    switch (reason) {
        case CLocalConnection::kAccepted:
            ++itsAcceptedCount;
            ConnectionAccepted(conn);
            break;
        case CLocalConnection::kDisconnected:
            ++itsDisconnectedCount;
            ConnectionDisconnected(conn);
            break;
        default:
            CCollaborator::ProviderChanged(provider, reason, info);
            break;
    }
}

// ---------------------------------------------------------------------------
// Polling

void CLocalServer::Poll() {
    XAssert(itsConnections);
    itsAcceptedCount = 0;
    itsDisconnectedCount = 0;
    // Served connections are replaced also when serving one threw, so two
    // listeners stand ready for the next client.
    auto replaceServed = [this]() {
        if (itsDisconnectedCount > 0) RemoveDisconnected();
        SInt32 accepted = itsAcceptedCount;
        itsAcceptedCount = 0;
        for (SInt32 i = 0; i < accepted; ++i) AddListener();
    };
    try {
        WaitForClients();
        // The listening end comes first in the list and hands a client to
        // a waiting end after it, which reports it in the same walk.
        if (GetWaitingCount() < kMaxWaitingClients) {
            for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i)
                static_cast<CLocalConnection*>(itsConnections->NthItem(i))->Poll();
        }
        ServeWaitingClients();
    } catch (...) {
        replaceServed();
        throw;
    }
    replaceServed();
    if (gDaemon && gDaemon->IsSleeping() && RTickCount::IsPast(itsWakeDeadline) && !IsPrefFileStillLocked())
        DoWakeDaemon();
}

void CLocalServer::WaitForClients() {
    SInt32 waitMs = itsBlockSecs * 1000;
    if (waitMs <= 0) return;
    // Asleep, the main loop's wait does not run: what it saw last on the
    // control socket would keep a client from being accepted.
    XWaitSet::ForgetReadiness();
    // Asleep, the wait ends by the wake deadline, so a daemon whose
    // preferences became free wakes then, not up to a minute later; and
    // by a waiting client's time-out, so its "read error" is not late.
    if (UInt32 next = GetNextDeadline()) {
        // A deadline is past one tick after it.
        SInt32 ticks = SInt32(next - RTickCount::GetCurrentTickCount()) + 1;
        if (ticks <= 0) return;
        waitMs = std::min<SInt32>(waitMs, (ticks * 1000 + 59) / 60);
    }
    std::vector<int> fds;
    GetWatchedDescriptors(fds);
    std::vector<struct pollfd> watched;
    for (int fd : fds) watched.push_back({fd, POLLIN, 0});
    if (itsWakeFd >= 0) watched.push_back({itsWakeFd, POLLIN, 0});
    // A signal ends the wait as if nothing had come: the loop looks at its
    // signal flags before it polls again.
    if (poll(watched.data(), nfds_t(watched.size()), waitMs) < 0 && errno != EINTR) XThrow(errno);
}

void CLocalServer::AddWaits(XWaitSet& wait) {
    std::vector<int> fds;
    std::vector<XReadiness*> readiness;
    GetWatchedDescriptors(fds, &readiness);
    for (size_t i = 0; i < fds.size(); ++i) wait.AddDescriptor(fds[i], POLLIN, readiness[i]);
    if (UInt32 next = GetNextDeadline()) wait.WakePast(next);
}

void CLocalServer::ServeWaitingClients() {
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i) {
        auto* conn = static_cast<CLocalConnection*>(itsConnections->NthItem(i));
        if (conn->GetState() != CLocalConnection::kConnected) continue;
        SInt32 error = 0;
        CLocalConnection::ReadResult result = conn->ReadRequest(&error);
        if (result == CLocalConnection::kReadFailed) {
            if (gDebug) gDebug->Printf("Control client dropped before its request: %s.\r", strerror(int(error)));
            conn->Close();
        } else if (result == CLocalConnection::kReadDone || RTickCount::IsPast(conn->GetDeadline())) {
            try {
                ServeConnection(conn);
            } catch (...) {
                if (conn->GetState() != CLocalConnection::kClosed) conn->Close();
                throw;
            }
            conn->Close();
        }
    }
}

// A client is judged as it is accepted, before it can make the server
// wait for anything; one let in gets the read time-out for its request.
void CLocalServer::ConnectionAccepted(CLocalConnection* conn) {
    XAssert(conn);
    UInt32 uid = 0, gid = 0;
    conn->GetPeerIDs(&uid, &gid);
    if (!IsPeerAllowed(uid, gid)) {
        XSysLog::Log(XSysLog::kError, "Topowatcher daemon refused a control client (uid=%ld, gid=%ld).", SInt32(uid),
                     SInt32(gid));
        conn->Close();
        return;
    }
    // 0 would read as "no deadline".
    UInt32 deadline = RTickCount::GetCurrentTickCount() + itsReadTimeoutTicks;
    conn->SetDeadline(deadline != 0 ? deadline : 1);
}

void CLocalServer::ServeConnection(CLocalConnection* conn) {
    Request request = ParseRequest(conn->GetRequest(), conn->GetRequestLength());
    if (request == kReadError)
        Reply(conn, "read error");
    else
        HandleCommand(conn, request);
}

void CLocalServer::Reply(CLocalConnection* conn, const char* text) {
    SInt32 error = conn->Write(text);
    if (error != 0 && gDebug) gDebug->Printf("Control client left before its reply \"%s\": %s.\r", text, strerror(int(error)));
}

void CLocalServer::ConnectionDisconnected(CLocalConnection*) {}

void CLocalServer::HandleCommand(CLocalConnection* conn, Request request) {
    XAssert(conn);
    switch (request) {
        case kSleep:
            DoSleepDaemon();
            Reply(conn, "tq-sleeping");
            break;
        case kWake:
            // Answered first: the client need not wait through the tries.
            Reply(conn, "tq-awakened");
            for (SInt32 tries = 0; tries < kWakeTries; ++tries) {
                if (!IsPrefFileStillLocked()) {
                    DoWakeDaemon();
                    break;
                }
                XDelay(itsWakeRetryTicks);
                XSysLog::LogText(XSysLog::kInfo, "Topowatcher daemon received wake cmd, but prefs file still locked.");
            }
            break;
        case kReadError:
            Reply(conn, "read error");
            break;
        case kUnrecognized:
            Reply(conn, "error: unrecognized command");
            break;
    }
}

CLocalServer::Request CLocalServer::ParseRequest(const char* bytes, SInt32 count) {
    if (bytes == nullptr || count <= 0 || count > kMaxCommand || bytes[count - 1] != '\0') return kReadError;
    // Compared with its length, so a NUL inside the text is no match.
    SInt32 length = count - 1;
    if (IsCommand(bytes, length, kSleepCommand)) return kSleep;
    if (IsCommand(bytes, length, kWakeCommand)) return kWake;
    return kUnrecognized;
}

Boolean CLocalServer::IsPeerAllowed(UInt32 uid, UInt32 gid) const {
    if (uid == 0 || uid == UInt32(geteuid())) return TRUE;
    if (!itsHasGroup) return FALSE;
    return gid == itsGroup || UserIsInGroup(uid_t(uid), gid_t(itsGroup));
}

// ---------------------------------------------------------------------------
// Sleep and wake

void CLocalServer::DoSleepDaemon() {
    if (gDaemon) gDaemon->DaemonSleep();
    SetBlockSecs(kAsleepBlockSecs);
    // Set anew on every sleep command; 0 would mean "no deadline".
    itsWakeDeadline = RTickCount::GetCurrentTickCount() + kWakeDelayTicks;
    if (itsWakeDeadline == 0) itsWakeDeadline = 1;
}

void CLocalServer::DoWakeDaemon() {
    SetBlockSecs(0);
    if (gDaemon) gDaemon->DaemonWakeUp();
    itsWakeDeadline = 0;
}

Boolean CLocalServer::IsPrefFileStillLocked() const {
    if (itsLockQuestion) return itsLockQuestion();
    return CTQPrefs::IsPrefFileStillLocked(gPrefs);
}

// ---------------------------------------------------------------------------
// Connections

void CLocalServer::SetBlockSecs(SInt32 seconds) {
    XAssert(itsConnections);
    itsBlockSecs = seconds;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i)
        static_cast<CLocalConnection*>(itsConnections->NthItem(i))->SetBlockSecs(seconds);
}

void CLocalServer::AddListener() {
    XAssert(itsConnections);
    CLocalConnection* conn = nullptr;
    try {
        conn = New<CLocalConnection>(&CLocalConnection::ILocalConnection, this);
        conn->Listen(itsSocketPath, itsSocketMode);
        // One added while the daemon sleeps may become the listening end,
        // which must then wait as long as the one it replaces.
        conn->SetBlockSecs(itsBlockSecs);
        itsConnections->Append(conn);
    } catch (...) {
        itsListenError = XCaughtException();
        XExceptionCaught(kServerFile, kAddListenerLine);
        CObject::ForgetCObject(&conn);
    }
}

void CLocalServer::RemoveDisconnected() {
    XAssert(itsConnections);
    for (SInt32 i = itsConnections->GetNumItems(); i >= 1; --i) {
        auto* conn = static_cast<CLocalConnection*>(itsConnections->NthItem(i));
        if (conn->GetState() == CLocalConnection::kClosed) {
            itsConnections->Remove(conn);
            conn->Dispose();
        }
    }
}

void CLocalServer::SetReadTimeout(SInt32 milliseconds) {
    itsReadTimeoutTicks = UInt32(std::max<SInt32>(0, milliseconds)) * 60 / 1000;
}

SInt32 CLocalServer::GetWaitingCount() const {
    SInt32 count = 0;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i)
        if (static_cast<CLocalConnection*>(itsConnections->NthItem(i))->GetState() == CLocalConnection::kConnected)
            ++count;
    return count;
}

void CLocalServer::GetWatchedDescriptors(std::vector<int>& fds, std::vector<XReadiness*>* readiness) const {
    Boolean accepting = GetWaitingCount() < kMaxWaitingClients;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i) {
        auto* conn = static_cast<CLocalConnection*>(itsConnections->NthItem(i));
        SInt32 state = conn->GetState();
        int fd = conn->GetDescriptor();
        // Waiting ends have no descriptor until the listening end hands
        // them a client.
        if (fd < 0) continue;
        if (state == CLocalConnection::kConnected || (state == CLocalConnection::kListening && accepting)) {
            fds.push_back(fd);
            if (readiness) readiness->push_back(conn->GetReadiness());
        }
    }
}

UInt32 CLocalServer::GetNextDeadline() const {
    UInt32 next = 0;
    SInt32 nextLeft = 0;
    auto consider = [&](UInt32 tick) {
        SInt32 left = TicksUntil(tick);
        if (next == 0 || left < nextLeft) next = tick, nextLeft = left;
    };
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i) {
        auto* conn = static_cast<CLocalConnection*>(itsConnections->NthItem(i));
        if (conn->GetState() == CLocalConnection::kConnected) consider(conn->GetDeadline());
    }
    // Once past, the wake deadline is checked in every poll, which then
    // waits its full time again.
    if (itsWakeDeadline != 0 && gDaemon && gDaemon->IsSleeping() && !RTickCount::IsPast(itsWakeDeadline))
        consider(itsWakeDeadline);
    return next;
}

SInt32 CLocalServer::GetListeningCount() const {
    SInt32 count = 0;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i)
        if (static_cast<CLocalConnection*>(itsConnections->NthItem(i))->GetState() == CLocalConnection::kListening)
            ++count;
    return count;
}
