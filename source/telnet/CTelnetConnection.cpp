/*
 * Takes one telnet client from connect through log-in to its updates and its close. The log-in is
 * a two-step exchange whose stage is held in itsSavedUserName: empty means the next line is a
 * name, filled means it is the password. Once logged in, a connection can keep an update going,
 * either timed from Poll or driven by a provider's broadcasts through ProviderChanged, both
 * writing to the connection's output stream. An update in progress must be ended before another
 * provider is followed, and the way of ending it depends on whether that provider is broadcasting
 * at the time.
 */
#include "CTelnetConnection.h"

#include <cstring>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CLoginFailures.h"
#include "CNetwork.h"
#include "CNodeAddr.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnServer.h"
#include "CTelnetResponse.h"
#include "CTelnetServer.h"
#include "FormFill.h"
#include "MacRomanLiteral.h"
#include "UResource.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XString.h"

namespace {

// Telnet protocol bytes. WriteTelnetCommand sends them in threes: 255 251 1 says the server will
// echo, so the client stops; 255 252 1 hands echoing back to the client.
enum : UInt8 { kIAC = 255, kWILL = 251, kWONT = 252, kEcho = 1 };
constexpr SInt16 kConnectionTextIntro = 5000;

// Shared by the connections and raised before use, so the first gets 1 and 0 remains the mark of a
// connection not yet initialised.
UInt32 sNextSerial = 0;

void FillVersion(CStream* stream, const unsigned char*, void*, const unsigned char*) {
    Str255 version;
    XGetApplicationVersionStr(version);
    stream->Printf("%#s", version);
}

// WriteText passes the number of entries as a literal 1, so an entry added here needs that number
// raised too.
const FormFillEntry cTelnetFiller[] = {{"version"_p, FillVersion}};

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTelnetConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    SetRejectTelnetOptions(TRUE);
    SetMaxLineLength(CTelnetServer::kLineBufferSize);
    itsSerial = ++sNextSerial;
}

void CTelnetConnection::NotifyAccepted() {
    // Before the server hears of it: a guest it logs in at once takes the
    // deadline back.
    SetDeadline(kLogInTicks);
    CStreamConnection::NotifyAccepted();
}

// A saved name at this point means the password prompt is out and the client's echo is off, so
// echo is given back before the closing text.
void CTelnetConnection::NotifyDeadline() {
    // A client that never logs in holds one of its address's few places:
    // not for long.
    if (itsSavedUserName[0] != 0) WriteTelnetCommand(kWONT, kEcho);
    WriteStr("\r\nLog-in time expired.\r\n"_p);
    OrderlyClose();
}

void CTelnetConnection::Dispose() {
    // The followed provider is let go while this object is still whole, before the base class
    // takes the connection down.
    CancelAutoUpdate();
    CStreamConnection::Dispose();
}

void CTelnetConnection::Poll() {
    CStreamConnection::Poll();
    // Tested after the inherited Poll, which may have changed the state; a connection that is no
    // longer up writes no page message and no report.
    if (GetStreamState() != kStreamConnected) return;
    // The second test page goes from here, not from a wait that would hold
    // every server for a second.
    if (itsSecondPageDue && RTickCount::IsPast(itsSecondPageTick)) {
        // Cleared before the send, so a send that throws is not tried again at the next poll.
        itsSecondPageDue = FALSE;
        CTelnetServer::SendTestPage(CTelnetServer::kSecondPager, "This is another test.");
        WriteStr("Test page 2 sent.\r\n"_p);
    }
    if (itsUpdateFunc != nullptr && RTickCount::IsPast(itsNextUpdate)) AutoUpdateNow();
}

// One flag and one tick hold the request: a second call before the page is due moves the time and
// still gives a single page. Called at tick 1000, it is due at 1060.
void CTelnetConnection::ScheduleSecondPage() {
    itsSecondPageDue = TRUE;
    itsSecondPageTick = XTickCount() + kSecondPageTicks;
}

// ---------------------------------------------------------------------------
// Output

void CTelnetConnection::WriteResource(SInt16 textId) { WriteText(textId, GetOutputStream()); }

// Line ends are converted before the form is filled, so text put in by a filler keeps its own. The
// resource is expected to use bare CRs: "A\rB" grows from 3 bytes to 4, and the 64 spare bytes
// reserved cover that many CRs before the string must grow again.
void CTelnetConnection::WriteText(SInt16 textId, CStream* stream) {
    Handle text = UResource::GetTEXTResource(textId);
    if (text == nullptr) XThrow(kErrResNotFound);
    SInt32 len = XGetHandleSize(text);
    std::string form;
    form.reserve(size_t(len) + 64);
    for (SInt32 i = 0; i < len; i++) {
        form += (*text)[i];
        if ((*text)[i] == '\r') form += '\n';
    }
    FormFillPtr(form.data(), SInt32(form.size()), stream, cTelnetFiller, 1, nullptr, nullptr);
}

void CTelnetConnection::WritePrompt() {
    if (GetStreamState() == kStreamConnected) WriteStr("> "_p);
}

void CTelnetConnection::WriteTelnetCommand(UInt8 command, UInt8 option) {
    const UInt8 bytes[3] = {kIAC, command, option};
    WriteBytes(bytes, 3);
}

void CTelnetConnection::WriteSafe(const void* data, SInt32 len) {
    CTelnetResponse::WriteSafe(GetOutputStream(), data, len);
}

// ---------------------------------------------------------------------------
// Log-in

void CTelnetConnection::SetLoggedIn(Boolean on) {
    itsLoggedIn = on;
    // The log-in time only: a logged-in administrator may watch a report
    // for hours without typing.
    if (on)
        ClearDeadline();
    else
        SetDeadline(kLogInTicks);
}

// A name typed but not yet proved by a password gives an empty user here; GetSavedUserName returns
// it regardless.
void CTelnetConnection::GetSessionUser(unsigned char* user) {
    if (itsLoggedIn)
        UString::CopyPString(itsSavedUserName, user);
    else
        user[0] = 0;
}

void CTelnetConnection::GetSavedUserName(unsigned char* name) const { UString::CopyPString(itsSavedUserName, name); }

void CTelnetConnection::SetSavedUserName(const unsigned char* name) {
    UString::CopyPString(name, itsSavedUserName);
    // Cutting the length byte is enough to shorten a length-prefixed string: a name of 70
    // characters keeps its first 63.
    if (itsSavedUserName[0] > kMaxNameLength) itsSavedUserName[0] = kMaxNameLength;
}

UInt32 CTelnetConnection::GetInputReadyTick() {
    if (itsLoggedIn) return 0;
    // The password line waits for its name; the name line for the address.
    return CLoginFailures::ReadyTick(GetRemoteAddress(), itsSavedUserName[0] != 0 ? itsSavedUserName : nullptr);
}

void CTelnetConnection::WriteLoginPrompt() {
    if (GetStreamState() != kStreamConnected) return;
    // Since the name decides the prompt, clearing it is how a failed log-in starts over at "Name:
    // ".
    if (itsSavedUserName[0] == 0) {
        WriteStr("Name: "_p);
        return;
    }
    // The client stops echoing, so the password never shows.
    SetRejectTelnetOptions(FALSE);
    // Option refusal is lifted before IAC WILL ECHO goes out, so the client's answer to it is not
    // refused. Both settings hold for the password line; ReceivedLoginLine puts them back.
    SetAcceptCRDelimiter(TRUE);
    WriteTelnetCommand(kWILL, kEcho);
    WriteStr("Password: "_p);
}

// A valid password is not enough: the user must also be a telnet administrator. That is tested
// first, and the result does not tell which test failed.
Boolean CTelnetConnection::Authenticate(const unsigned char* user, const unsigned char* password) {
    return CStreamAccessList::IsTelnetAdmin(user) && CStreamAccessList::IsValidPassword(user, password);
}

void CTelnetConnection::ReceivedLoginLine(const char* line) {
    // The client's answers to the echo commands can arrive mixed with the typed line and would
    // otherwise become part of the name or password.
    std::string text = CTelnetServer::StripTelnetCommands(line);
    if (itsSavedUserName[0] == 0) {
        Str255 name;
        UString::CopyCStringToP(text.c_str(), name, kMaxNameLength);
        // An empty line leaves the saved name empty, so the prompt asks for the name again. It
        // counts as no failure and does not restart the deadline.
        SetSavedUserName(name);
        WriteLoginPrompt();
        return;
    }
    // The password mode is undone ahead of the returns below, so the client echoes again whatever
    // the outcome. The line breaks that follow stand in for the Return key, which the client did
    // not show.
    WriteTelnetCommand(kWONT, kEcho);
    SetAcceptCRDelimiter(FALSE);
    SetRejectTelnetOptions(TRUE);
    WriteStr("\r\n\r\n"_p);
    auto* server = dynamic_cast<CTelnetServer*>(GetStreamServer());
    // A refusal returns before the password is checked, so it counts neither in itsFailedLogins
    // nor in CLoginFailures.
    if (server != nullptr && !server->TakeSession(this, itsSavedUserName)) {
        std::fill(text.begin(), text.end(), '\0');
        return;
    }
    Str255 password;
    UString::CopyCStringToP(text.c_str(), password, 255);
    std::fill(text.begin(), text.end(), '\0');
    Boolean ok = Authenticate(itsSavedUserName, password);
    memset(password, 0, sizeof password);
    if (ok) {
        CLoginFailures::Succeeded(GetRemoteAddress(), itsSavedUserName);
        SetLoggedIn(TRUE);
        return;
    }
    // Reported before the name is cleared below, because the record is kept for the name as well
    // as the address.
    CLoginFailures::Failed(GetRemoteAddress(), itsSavedUserName, "tlnt"_p);
    WriteStr("Login incorrect.\r\n\r\n"_p);
    itsSavedUserName[0] = 0;
    itsFailedLogins++;
    // With a limit of 2, failures 1 and 2 lead to another prompt and failure 3 closes.
    if (itsFailedLogins > kMaxFailedLogins) {
        OrderlyClose();
        return;
    }
    // Another try, with its own time.
    SetDeadline(kLogInTicks);
    WriteLoginPrompt();
}

// ---------------------------------------------------------------------------
// Updates

void CTelnetConnection::AsyncAutoUpdate(CCollaborator* provider) {
    // A provider still followed must first be dropped through CancelAutoUpdate or
    // ForgetAutoUpdateProvider; FollowTarn does so before it moves on.
    XAssert(itsAsyncProvider == nullptr);
    itsAsyncProvider = provider;
    // A provider followed before may still count this connection among
    // its dependents (see ForgetAutoUpdateProvider).
    if (!IsProvider(provider)) DependUpon(provider);
}

// Ticks run at 60 a second, so 30 seconds become 1800. No report is written here: the first comes
// one interval later, unless AutoUpdateNow is called sooner.
void CTelnetConnection::TimedAutoUpdate(SInt32 seconds, UpdateFunc function, CCollaborator* provider) {
    itsUpdateTicks = UInt32(seconds) * 60;
    itsUpdateFunc = function;
    itsNextUpdate = XTickCount() + itsUpdateTicks;
    if (provider != nullptr) AsyncAutoUpdate(provider);
}

// For use outside the provider's broadcast, since it changes the provider's list of dependents.
// Harmless to repeat: with no provider it just clears the fields.
void CTelnetConnection::CancelAutoUpdate() {
    if (itsAsyncProvider != nullptr) CancelDependency(itsAsyncProvider);
    itsAsyncProvider = nullptr;
    itsUpdateFunc = nullptr;
}

void CTelnetConnection::ForgetAutoUpdateProvider() {
    // Told inside the provider's own broadcast, whose walk over its
    // dependents must not change: a provider that goes takes the
    // dependency with it, and one that stays sends nothing this
    // connection still shows (FollowTarn).
    itsAsyncProvider = nullptr;
    itsUpdateFunc = nullptr;
}

void CTelnetConnection::AutoUpdateNow() {
    if (itsUpdateFunc == nullptr) return;
    itsUpdateFunc(itsAsyncProvider, GetOutputStream());
    // Counted from the end of the report, so a late or slow one is not followed by a burst to
    // catch up. Written at tick 5000 with 1800 ticks between, the next is due at 6800.
    itsNextUpdate = XTickCount() + itsUpdateTicks;
}

// Sorts the broadcast by the provider's kind. The kinds handled here return without reaching the
// base class, even for reasons they ignore; the rest is passed on at the end.
void CTelnetConnection::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == gInternetDispatcher && gInternetDispatcher != nullptr) {
        if (reason == CInternetDispatcher::kLogMessage && info != nullptr) {
            const auto* line = static_cast<const XString*>(info);
            WriteSafe(line->GetCStr(), SInt32(line->GetLength()));
            WriteStr("\r\n"_p);
        }
        return;
    }
    if (auto* tarn = dynamic_cast<CTarnConnection*>(provider)) {
        FollowTarn(tarn, reason, info);
        return;
    }
    if (auto* device = dynamic_cast<CRouter*>(provider)) {
        if (reason == CRouter::kRouterUpdate) {
            CTelnetResponse::NodeStatus(device, GetOutputStream());
        } else if (reason == CRouter::kRouterGoing && provider == itsAsyncProvider) {
            ForgetAutoUpdateProvider();
            WriteStr("\r\n[Node removed from map]\r\n"_p);
        } else if (reason == CRouter::kRouterReplaced && provider == itsAsyncProvider && info != nullptr) {
            // The successor takes the old device's dependents over once
            // this broadcast has ended (CNetCollaborator::CopyDependents).
            itsAsyncProvider = static_cast<CRouter*>(info);
        }
        return;
    }
    if (dynamic_cast<CNetwork*>(provider) != nullptr) {
        if (reason == CNetwork::kNetworkDisposed && provider == itsAsyncProvider) {
            ForgetAutoUpdateProvider();
            WriteStr("\r\n[Network removed from map]\r\n"_p);
        }
        return;
    }
    CStreamConnection::ProviderChanged(provider, reason, info);
}

void CTelnetConnection::FollowTarn(CTarnConnection* tarn, SInt32 reason, void* info) {
    // Only the connection followed now is shown.
    if (tarn != itsAsyncProvider) return;
    switch (reason) {
        case CTarnConnection::kTarnDataReceived:
        case CTarnConnection::kTarnDataSent: {
            const auto* data = static_cast<const ReceivedDataInfo*>(info);
            if (data == nullptr) return;
            Str255 head;
            UString::Printf(head, reason == CTarnConnection::kTarnDataReceived ? "\r\n>>>(%d)>>> " : "\r\n<<<(%d)<<< ",
                            SInt32(data->length));
            WriteStr(head);
            // A negative length is taken as 0, since converted to size_t it would ask for an
            // enormous string. The bytes are copied because the loop below alters them and the
            // data belongs to the broadcaster.
            std::string bytes(static_cast<const char*>(data->data), size_t(std::max<SInt16>(data->length, 0)));
            // WriteSafe lets CR through, and a bare CR would send the cursor back to overwrite the
            // line. A CR LF pair therefore shows as two line feeds.
            for (char& c : bytes)
                if (c == '\r') c = '\n';
            WriteSafe(bytes.data(), SInt32(bytes.size()));
            break;
        }
        case CTarnConnection::kTarnAccepted: {
            Str255 address, line;
            CNodeAddr::IP2String(tarn->GetRemoteAddress(), address);
            UString::Printf(line, "\r\n=== CONNECTION FROM %#s ===\r\n", address);
            WriteStr(line);
            break;
        }
        case CTarnConnection::kTarnDisconnected: {
            // Besides leaving the dependents alone during the broadcast, this empties
            // itsAsyncProvider, which AsyncAutoUpdate asserts before it takes the next connection.
            ForgetAutoUpdateProvider();
            WriteStr("\r\n=== DISCONNECTED ===\r\n"_p);
            // On to the connection before it (the next newest), when it is
            // still there.
            CTarnConnection* prev = gTarnServer ? gTarnServer->FindTarnConnection("prev"_p) : nullptr;
            // The lookup may still find the connection that is just closing, or one already down;
            // neither has traffic to show.
            if (prev != nullptr && prev != tarn && prev->GetStreamState() == kStreamConnected) {
                prev->SetCompressionEnabled(FALSE);
                AsyncAutoUpdate(prev);
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Listing

void CTelnetConnection::GetPrintableName(unsigned char* name, unsigned char* address) {
    if (GetListenerPrintableName(name, address)) return;
    // Until the log-in succeeds, a typed name is not listed. Afterwards the control bytes are
    // replaced in the caller's copy and the saved name stays as typed.
    if (!itsLoggedIn || itsSavedUserName[0] == 0) {
        UString::Print(name, "<Unknown>");
    } else {
        UString::CopyPString(itsSavedUserName, name);
        CTelnetResponse::MakeSafe(name);
    }
    GetPrintableAddress(address);
}
