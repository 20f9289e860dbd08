/*
 * Presents a whole map on a remote server as a single device whose state comes from a subscription
 * instead of from probe packets. Poll opens the subscription, which finds or creates the
 * connection, a login and a map request, and makes the device a dependent of that request. Changes
 * then arrive through ProviderChanged, and UpdateMapStatus stores the status code and counts and
 * turns them into a threshold level. The text methods work from those stored values and the
 * device's parameters. A changed setting drops the subscription and forces a new poll.
 */
#include "CMapStatusRouter.h"

#include <cstring>

#include "CInternet.h"
#include "CInternetPane.h"
#include "CPktTimer.h"
#include "CRouterPane.h"
#include "CStream.h"
#include "CTarnClientList.h"
#include "CTarnClientLogin.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CThresholdLevel.h"
#include "MacRomanLiteral.h"
#include "UMapChangeCodes.h"
#include "UProbeTypeRegistrar.h"
#include "UString.h"
#include "UTQMLText.h"
#include "UWebURL.h"

namespace {

constexpr const unsigned char* kMapNameParam = "Map Name"_p;
constexpr const unsigned char* kUserParam = "Username"_p;
constexpr const unsigned char* kPasswordParam = "Password"_p;

// Holds a copy of a text whose brackets can no longer act as style codes such as ≤B5≥ when
// printed. Used as a temporary inside a Printf call, it lives until that call has returned, so the
// pointer to its text stays valid for long enough.
struct Plain {
    explicit Plain(const unsigned char* text) { UTQMLText::NeutralizeBrackets(text, itsText); }
    Str255 itsText;
};

}  // namespace

// ---------------------------------------------------------------------------
// Life

// The probe kinds' table names this kind; its allocator lives here, above
// the probes.
void CMapStatusRouter::InstallKind() { UProbeTypeRegistrar::InstallMapStatusAllocator(&CMapStatusRouter::Alloc); }

CRouter* CMapStatusRouter::Alloc() {
    CMapStatusRouter* router = new (std::nothrow) CMapStatusRouter;
    // The non-throwing new returns null on failure, and this line turns that into an exception, so
    // callers get a device or no return at all.
    XThrowIfNULL(router);
    return router;
}

void CMapStatusRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    CRouter::IRouter(list, type);
    // Without a map there is nothing to assign a threshold from, so this step is skipped.
    if (CInternet* map = GetInternet()) map->AssignRouterThresh(this);
    itsMapStatus = CTarnClientMapStatus::kMapStatusUnknown;
    itsDown = itsAlarm = itsWarning = itsOkay = 0;
}

void CMapStatusRouter::Dispose() {
    // Runs before the base class tears the device down, because it still needs the provider list
    // to find the request.
    CloseMapStatus();
    CRouter::Dispose();
}

void CMapStatusRouter::CancelDependencies() {
    // Has to precede CancelAllProviders. The request is found through the provider list, so once
    // that list is empty an unused request would no longer be found and disposed of here.
    CloseMapStatus();
    CancelAllProviders();
}

// ---------------------------------------------------------------------------
// Polling and the subscription

void CMapStatusRouter::Poll() {
    // A new port reaches only the device's dependents, not the device.
    if (GetMapStatus() != nullptr && GetTCPPort(kDefaultPort) != itsPort) Resubscribe();
    CPktTimer* timer = GetTimer();
    // Any other timer result ends the poll here, so the name resolver check below also happens
    // only when a send is due.
    if (timer->PollTimer() != CPktTimer::kTimerSend) return;
    // The subscription reports by itself: only the first request of a
    // cycle does anything, and no re-send is ever owed.
    if (timer->GetRetryCount() == 0) {
        // Repeating this in every cycle is harmless while a subscription exists, since
        // DoOpenMapStatus then returns at once. It is also what retries an attempt that failed or
        // a request that has gone away.
        if (IsAddressKnown()) DoOpenMapStatus();
        ThresholdLevel level = GetThreshLevel();
        BroadcastChange(kRouterUpdate, &level);
    }
    CheckNameResolver();
}

// Searches the providers, numbered from 1, for the first one that is a map request and passes over
// other kinds. No separate pointer is kept, so NULL from here is the test for "not subscribed".
CTarnClientMapStatus* CMapStatusRouter::GetMapStatus() {
    for (SInt32 n = 1; n <= GetProviderCount(); n++)
        if (auto* request = dynamic_cast<CTarnClientMapStatus*>(GetNthProvider(n))) return request;
    return nullptr;
}

void CMapStatusRouter::DoOpenMapStatus() {
    XAssertText(GetAddress(), "itsAddress");
    if (GetMapStatus() != nullptr || !IsAddressKnown()) return;
    Str255 address, user, password, map;
    GetAddressStr(address);
    GetTCPProbeParam(kUserParam, user);
    GetTCPProbeParam(kPasswordParam, password);
    GetTCPProbeParam(kMapNameParam, map);
    // Remembers the port the subscription is opened with; Poll compares it with the current
    // setting to notice a change.
    itsPort = GetTCPPort(kDefaultPort);
    OpenMapStatus(address, itsPort, user, password, map);
    memset(password, 0, sizeof password);
}

// Reuses what the connection already carries before adding anything: devices that ask one
// connection for the same map share a request, and a login with the same user name and password is
// shared as well. The device ends up as a dependent of the request, which is what keeps that
// request alive.
void CMapStatusRouter::OpenMapStatus(const unsigned char* address, UInt16 port, const unsigned char* user,
                                     const unsigned char* password, const unsigned char* mapName) {
    // A device without a map name has nothing to ask for.
    if (mapName[0] == 0 || gTarnServer == nullptr) return;
    CTarnConnection* connection = gTarnServer->ConnectToRemoteServer(address, port, FALSE);
    // Leaving here adds no provider, so GetMapStatus still gives NULL and a later polling cycle
    // tries again.
    if (connection == nullptr || connection->GetClientList() == nullptr) {
        gDebug->Printf("CMapStatusRouter::OpenMapStatus -- conn is NULL\r");
        return;
    }
    CTarnClientList* list = connection->GetClientList();
    // The static cast is sound because the search accepts only objects that pass the dynamic cast;
    // when nothing matches, the result is NULL.
    auto* request = static_cast<CTarnClientMapStatus*>(list->FindClient1([mapName](CTarnClient* c) {
        auto* r = dynamic_cast<CTarnClientMapStatus*>(c);
        return r != nullptr && r->IsMapName(mapName);
    }));
    if (request == nullptr) {
        CTarnClient* login = list->FindClient1([user, password](CTarnClient* c) {
            auto* l = dynamic_cast<CTarnClientLogin*>(c);
            return l != nullptr && l->IsUserNameAndPassword(user, password);
        });
        // The login has to be in the list before the request, which is added with a reference to
        // it.
        if (login == nullptr) {
            login = New<CTarnClientLogin>(&CTarnClientLogin::ITarnClientLogin, user, password);
            list->AddTarnClient(login, nullptr);
        }
        request = New<CTarnClientMapStatus>(&CTarnClientMapStatus::ITarnClientMapStatus, mapName);
        list->AddTarnClient(request, login);
    }
    XAssertText(!IsProvider(request), "!IsProvider( statusClient)");
    DependUpon(request);
    // A shared request may have received its status before this device began to depend on it. That
    // change will not be announced again for the newcomer, so the present status is taken over
    // now.
    if (request->GetMapStatus() != CTarnClientMapStatus::kMapStatusUnknown) UpdateMapStatus(request);
}

void CMapStatusRouter::CloseMapStatus() {
    CTarnClientMapStatus* request = GetMapStatus();
    if (request == nullptr) return;
    // The device leaves first and the dependents are counted afterwards. In the other order its
    // own dependency would still be counted, and the last user would never see 0. Other devices on
    // the same request keep it alive.
    CancelDependency(request);
    if (request->GetDependentCount() == 0) request->Dispose();
}

// ---------------------------------------------------------------------------
// Status from the subscription

void CMapStatusRouter::Report(ThresholdLevel level) {
    // Only a script threshold can be given a level directly. With any other kind the level is
    // dropped, but Receive still runs, without a packet.
    if (auto* thresh = dynamic_cast<CThresholdLevelScript*>(GetThresh())) {
        thresh->SetThreshLevel(level);
        thresh->SetThreshReason(0);
    }
    Receive(nullptr);
}

// Translates the request's status into one of three paths: a timeout, a reported level, or a reset
// to unknown. The code is stored first, so the texts match whichever path follows.
void CMapStatusRouter::UpdateMapStatus(CTarnClientMapStatus* request) {
    itsMapStatus = request->GetMapStatus();
    switch (itsMapStatus) {
        case CTarnClientMapStatus::kMapStatusReceived: {
            itsDown = request->GetDownCount();
            itsAlarm = request->GetAlarmCount();
            itsWarning = request->GetWarningCount();
            itsOkay = request->GetOkayCount();
            SInt16 level = request->GetMapStatusLevel();
            // A remote map that is down takes the same path as a poll without an answer. The
            // counts are already stored, so the reason text can still say how many devices are
            // down.
            if (level == kLevelDown || level == kLevelDownAcked) {
                TimerExpired();
                break;
            }
            // Every level that is neither warning nor alarm, acknowledged or not, ends up as okay;
            // a new level code would do so too unless it is added here.
            Report(level == kLevelWarning || level == kLevelWarningAcked ? kThresholdWarning
                   : level == kLevelAlarm || level == kLevelAlarmAcked   ? kThresholdAlarm
                                                                         : kThresholdOkay);
            break;
        }
        case CTarnClientMapStatus::kMapStatusNoResponse: TimerExpired(); break;
        // In these four cases the failure is a specific one and not plain silence, so the device
        // goes to alarm instead of taking the timeout path.
        case CTarnClientMapStatus::kMapStatusHandshakeFailure:
        case CTarnClientMapStatus::kMapStatusBadPassword:
        case CTarnClientMapStatus::kMapStatusAccessDenied:
        case CTarnClientMapStatus::kMapStatusRefused: Report(kThresholdAlarm); break;
        default: ResetStatusUnknown(); break;
    }
}

void CMapStatusRouter::UpdateMapStatusDelete() {
    // Only a received status goes stale with its request. A failure code such as a bad password is
    // kept, so GetThreshReason can still explain it after the request is gone.
    if (itsMapStatus != CTarnClientMapStatus::kMapStatusReceived) return;
    itsMapStatus = CTarnClientMapStatus::kMapStatusUnknown;
    ResetStatusUnknown();
}

void CMapStatusRouter::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    switch (reason) {
        case CTarnClientMapStatus::kMapStatusChanged:
            if (auto* request = dynamic_cast<CTarnClientMapStatus*>(provider)) UpdateMapStatus(request);
            return;
        // The request is on its way out, so nothing is read from it here.
        case CTarnClientMapStatus::kMapStatusDisposing: UpdateMapStatusDelete(); return;
        case kRouterTCPPortChanged:
        case kRouterTCPParamsChanged: Resubscribe(); return;
        default: CRouter::ProviderChanged(provider, reason, info); return;
    }
}

void CMapStatusRouter::Resubscribe() {
    // Closing comes first because DoOpenMapStatus does nothing while a request is present; the
    // forced poll would otherwise keep the old port, login or map name.
    CloseMapStatus();
    ForceImmediateAndCompletePoll();
    InformUrlChange();
}

void CMapStatusRouter::InformUrlChange() {
    CRouterPane* pane = FirstRouterPane();
    // A device without a pane, or whose pane is in no map view, has nobody to tell about the new
    // URL.
    if (pane == nullptr || pane->GetInternetPane() == nullptr) return;
    pane->GetInternetPane()->BroadcastChange(SInt32(UMapChangeCodes::kGraphURLChanged), this);
}

// ---------------------------------------------------------------------------
// Texts

void CMapStatusRouter::GetURL(unsigned char* out) {
    Str255 host, user, map, escapedUser, escapedMap;
    GetAddressStr(host);
    // A loopback address would lead each viewer to its own machine. The text of the connection
    // being served replaces it, or a placeholder when there is no current connection.
    if (UString::EqualsExactMatch(host, "127.0.0.1"_p)) {
        CTarnConnection* current = gTarnDispatcher != nullptr ? gTarnDispatcher->GetCurrentConnection() : nullptr;
        if (current != nullptr)
            current->GetLocalhostText(host);
        else
            UString::CopyPString("${LOCALHOST}"_p, host);
    }
    GetTCPProbeParam(kUserParam, user);
    GetTCPProbeParam(kMapNameParam, map);
    UWebURL::EscapeStr(user, escapedUser);
    UWebURL::EscapeStr(map, escapedMap);
    // Never the password: every client that views the map gets this text.
    UInt32 port = GetTCPPort(kDefaultPort);
    // Without a user name the "@" is left out as well, so the host follows the slashes directly.
    if (escapedUser[0] != 0)
        UString::Printf(out, "topowatcher://%#s@%#s:%lu/%#s", escapedUser, host, port, escapedMap);
    else
        UString::Printf(out, "topowatcher://%#s:%lu/%#s", host, port, escapedMap);
}

void CMapStatusRouter::GetThreshReason(unsigned char* out) {
    // Cleared first, since an unknown status and a received one with no device down, in alarm or
    // in warning write nothing below.
    out[0] = 0;
    Str255 text;
    switch (itsMapStatus) {
        case CTarnClientMapStatus::kMapStatusReceived:
            // Only the worst group is named: with 2 devices down and 5 in alarm the text is "2
            // devices down". The alarms show up once no device is down.
            if (itsDown > 0)
                UString::Printf(out, "%ld devices down", itsDown);
            else if (itsAlarm > 0)
                UString::Printf(out, "%ld devices in alarm", itsAlarm);
            else if (itsWarning > 0)
                UString::Printf(out, "%ld devices in warning", itsWarning);
            break;
        case CTarnClientMapStatus::kMapStatusNoResponse: UString::Print(out, "No response"); break;
        case CTarnClientMapStatus::kMapStatusHandshakeFailure:
            UString::Printf(out, "Unrecognized response from port %lu", UInt32(GetTCPPort(kDefaultPort)));
            break;
        case CTarnClientMapStatus::kMapStatusBadPassword: UString::Print(out, "Invalid password"); break;
        case CTarnClientMapStatus::kMapStatusAccessDenied:
            GetTCPProbeParam(kUserParam, text);
            UString::Printf(out, "Access not permitted for user \"%#s\"", text);
            break;
        case CTarnClientMapStatus::kMapStatusRefused:
            GetTCPProbeParam(kMapNameParam, text);
            UString::Printf(out, "No such map: \"%#s\"", text);
            break;
        default: break;
    }
}

// Writes the device's info text line by line. Names, address, protocol and parameters pass through
// Plain, because brackets in them would otherwise be taken for style codes. An empty user-defined
// name gets no line, and a missing DNS name is shown as unknown only for an IP address.
void CMapStatusRouter::PrintDeviceInfo(CStream* s) {
    Str255 text;
    s->Printf("≤B5≥Map Status≤0P≥\r"_mr);
    GetUserDefinedName(text);
    if (text[0] > 0) s->Printf("  ≤4≥Name:≤0≥      %#s\r"_mr, Plain(text).itsText);
    GetDNSNBPName(text);
    if (text[0] > 0)
        s->Printf("  ≤4≥DNS Name:≤0≥  %#s\r"_mr, Plain(text).itsText);
    else if (GetAddress()->IsIP())
        s->Printf("  ≤4≥DNS Name:≤0≥  ≤1G≥(Unknown)≤0M≥\r"_mr);
    GetAddressStr(text);
    if (IsAddressKnown())
        s->Printf("  ≤4≥Address:≤0≥   %#s\r"_mr, Plain(text).itsText);
    else
        s->Printf("  ≤4≥Address:≤0≥   %#s ≤1G≥(Can't confirm address.)≤0M≥\r"_mr, Plain(text).itsText);
    GetProtocolString(text);
    s->Printf("  ≤4≥Protocol:≤0≥  %#s\r"_mr, Plain(text).itsText);
    GetTCPProbeParam(kMapNameParam, text);
    s->Printf("  ≤4≥Map Name:≤0≥  %#s\r"_mr, Plain(text).itsText);
    switch (itsMapStatus) {
        case CTarnClientMapStatus::kMapStatusReceived:
            s->Printf("  ≤4≥Total  Up     Down   Alarm  Warning≤0≥\r"_mr);
            // The total is computed from the four counts. With 10 okay, 1 down, 3 in alarm and 2
            // in warning the row reads 16, 10, 1, 3, 2; the left-aligned width of 6 plus a blank
            // keeps it under the headings.
            s->Printf("  %-6d %-6d %-6d %-6d %-6d\r", itsOkay + itsDown + itsWarning + itsAlarm, itsOkay, itsDown,
                      itsAlarm, itsWarning);
            break;
        case CTarnClientMapStatus::kMapStatusUnknown:
            s->Printf("  ≤4≥Status:≤0≥    Unknown (not connected yet)\r"_mr);
            break;
        case CTarnClientMapStatus::kMapStatusNoResponse: s->Printf("  ≤4≥Status:≤0≥    ≤1≥No response≤0≥\r"_mr); break;
        case CTarnClientMapStatus::kMapStatusHandshakeFailure:
            s->Printf("  ≤4≥Status:≤0≥    Handshake failure\r"_mr);
            break;
        case CTarnClientMapStatus::kMapStatusBadPassword: s->Printf("  ≤4≥Status:≤0≥    Bad password\r"_mr); break;
        case CTarnClientMapStatus::kMapStatusAccessDenied:
            s->Printf("  ≤4≥Status:≤0≥    Access not permitted\r"_mr);
            break;
        case CTarnClientMapStatus::kMapStatusRefused: s->Printf("  ≤4≥Status:≤0≥    No such map\r"_mr); break;
        default: s->Printf("  ≤4≥Status:≤0≥    ≤1≥ERROR≤0≥\r"_mr); break;
    }
    // Printed after the switch, so an acknowledgement shows whatever the map status is.
    if (IsAcknowledged()) {
        GetAckMessage(text);
        s->Printf("  ≤2≥(ACK'd: %#s)≤0≥\r"_mr, Plain(text).itsText);
    }
}
