/*
 * Turns the changes of the maps it depends on into broadcasts and event lines, and walks the
 * devices and networks of all those maps together. A change enters at ProviderChanged, goes out
 * again paired with its map, and for some device changes then reaches a handler that picks the
 * kind and the message. Handlers and custom log calls build their text in the one shared buffer,
 * itsLogMesg, which is broadcast before the next line is built. IInternetDispatcher must therefore
 * run before the first line is written, and maps must enter through DependUponInternet, because
 * the walks cast each provider to CInternet.
 */
#include "CInternetDispatcher.h"

#include <iterator>
#include <string>

#include "CInternet.h"
#include "CList.h"
#include "CNodeList.h"
#include "CRouter.h"
#include "UServerLog.h"
#include "UString.h"
#include "XString.h"

CInternetDispatcher* gInternetDispatcher = nullptr;

namespace {

// The transport layer's lines go to the dispatcher of the moment. Every
// program that can have a dispatcher links this file, so the step is in
// place before any line is written.
void ToDispatcher(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
    if (gInternetDispatcher) gInternetDispatcher->CustomLogVPrintf(kind, format, args);
}
[[maybe_unused]] const bool kLinesInstalled = UServerLog::InstallLineStep(&ToDispatcher);

}  // namespace

static const unsigned char* KindOrDefault(const unsigned char* kind) { return kind ? kind : "****"_p; }

void CInternetDispatcher::IInternetDispatcher() {
    ICollaborator();
    itsLogMesg = new XString(SInt32(256));
}

void CInternetDispatcher::Dispose() {
    delete itsLogMesg;
    // With the pointer cleared, a line written after this point stops at the builders' xs
    // assertion instead of writing into freed memory.
    itsLogMesg = nullptr;
    CCollaborator::Dispose();
}

void CInternetDispatcher::DependUponInternet(CInternet* map) {
    XAssertText(map, "map");
    // The base method is named explicitly because this class's own DependUpon asserts. The
    // dependence comes before the broadcast, so a dependent that walks all maps on hearing of the
    // new one already finds it.
    CCollaborator::DependUpon(map);
    RInternetInfo pair{map, nullptr};
    BroadcastChange(kInternetAdded, &pair);
}

// Refusing other providers here is what lets ProviderChanged and the walks below use an unchecked
// static_cast to CInternet.
void CInternetDispatcher::DependUpon(CCollaborator*) { XImpossible(); }

void CInternetDispatcher::ProviderChanged(CCollaborator* map, SInt32 code, void* info) {
    RInternetInfo pair{static_cast<CInternet*>(map), info};
    // The change goes out before its event line, so dependents hear of the change itself first and
    // of the 0x1001 line second. Map codes begin at 0x2000 and so cannot be mistaken for the
    // dispatcher's own 0x1000 and 0x1001.
    BroadcastChange(code, &pair);
    switch (code) {
        case CInternet::kRouterDown:
        case CInternet::kRouterUp:
            RouterStatusChanged(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterThreshChanged:
            // For this code the info is a record, not the device as in the other cases. Only its
            // router is used; the handler reads level and reason from the device.
            RouterThreshChanged(static_cast<ThreshChangeRecord*>(info)->router);
            break;
        case CInternet::kRouterAcked:
            RouterAcknowledged(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterUnacked:
            RouterUnacknowledged(static_cast<CRouter*>(info));
            break;
        case CInternet::kRouterTrap:
            RouterTrapReceived(static_cast<CRouter*>(info));
            break;
        // Other codes are passed on without a line, among them a device becoming unknown.
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Building and dispatching lines

void CInternetDispatcher::GetTimestamp(XDateTime when, unsigned char* out) {
    // out needs room for 15 bytes, the length and 14 characters. 3 July, 09:05:07 gives "07/03
    // 09:05:07"; with the two blanks the builders add, the kind starts at character 16.
    XDateTimeRecord r;
    when.GetDateTimeRecord(&r);
    // Month first: the event logs and their readers sort by this column.
    // "MM/DD hh:mm:ss", written digit by digit: every event line has one,
    // and each field is known to take two.
    const SInt16 fields[] = {r.month, r.day, r.hour, r.minute, r.second};
    static const char kAfter[] = "/ ::";
    unsigned char* p = out + 1;
    for (size_t i = 0; i < std::size(fields); ++i) {
        *p++ = static_cast<unsigned char>('0' + fields[i] / 10 % 10);
        *p++ = static_cast<unsigned char>('0' + fields[i] % 10);
        // Four separators serve five fields: the test leaves none after the seconds and keeps i
        // within kAfter's visible characters.
        if (i + 1 < std::size(fields)) *p++ = static_cast<unsigned char>(kAfter[i]);
    }
    // p stands one past the last character, so the length byte is left out of the count: 15 - 1 =
    // 14.
    out[0] = static_cast<unsigned char>(p - out - 1);
}

void CInternetDispatcher::ConcatRouterName(XString* xs, CRouter* router) {
    XAssertText(router, "router");
    Str255 nick;
    router->GetNickName(nick);
    // A label of two lines is written as one.
    std::string name;
    // The int counter can pass 255, so the loop also ends for a nickname of full length.
    for (int i = 1; i <= nick[0]; i++)
        if (nick[i] != '\r') name.push_back(char(nick[i]));
    // The cut follows the removal of returns, so the limit counts only characters that are
    // written: 70 characters with 2 returns become 68, then 64.
    if (name.size() > size_t(kMaxNameLength)) name.resize(kMaxNameLength);
    xs->Append(name.data(), UInt32(name.size()));
}

void CInternetDispatcher::BuildRouterLogMessage(XString* xs, const unsigned char* kind, CRouter* router,
                                                const unsigned char* mesg) {
    XAssertText(xs, "xs");
    XAssertText(router, "router");
    XAssertText(mesg, "mesg");
    Str255 stamp;
    GetTimestamp(XDateTime(XDateTime::kNow), stamp);
    xs->Printf("%#s  %#s  ", stamp, KindOrDefault(kind));
    // The name is appended as plain data, so a percent sign in it is never read as a format.
    ConcatRouterName(xs, router);
    xs->Concatf("::  %#s", mesg);
}

void CInternetDispatcher::BuildCustomLogMessage(XString* xs, const unsigned char* kind, const unsigned char* mesg,
                                                XDateTime* when) {
    XAssertText(xs, "xs");
    XAssertText(mesg, "mesg");
    Str255 stamp;
    GetTimestamp(when ? *when : XDateTime(XDateTime::kNow), stamp);
    xs->Printf("%#s  %#s  %#s", stamp, KindOrDefault(kind), mesg);
}

void CInternetDispatcher::DispatchLogMessage() {
    XAssertText(itsLogMesg, "itsLogMesg");
    // The dependents get the shared buffer itself. One that logs a line while handling this
    // broadcast overwrites the text that dependents after it will read.
    BroadcastChange(kLogMessage, itsLogMesg);
}

void CInternetDispatcher::RouterLogMessage(const unsigned char* kind, CRouter* router, const unsigned char* mesg) {
    BuildRouterLogMessage(itsLogMesg, kind, router, mesg);
    DispatchLogMessage();
}

void CInternetDispatcher::CustomLogMessage(const unsigned char* kind, const unsigned char* mesg) {
    BuildCustomLogMessage(itsLogMesg, kind, mesg, nullptr);
    DispatchLogMessage();
}

void CInternetDispatcher::CustomLogVPrintf(const unsigned char* kind, const char* format,
                                           const UPrintf::ArgList& args) {
    Str255 mesg;
    UString::VPrintf(mesg, format, args);
    // The finished text travels on as an argument, so percent signs that came in through args are
    // not interpreted a second time.
    CustomLogMessage(kind, mesg);
}

// ---------------------------------------------------------------------------
// Device lines

static void TimeSpentMessage(const char* format, XDateTime since, unsigned char* out) {
    out[0] = 0;
    // A device with no recorded time gets an empty message, and its line ends after the name and
    // colons.
    if (!since.IsValid()) return;
    Str255 elapsed;
    XDateTime::ElapsedSecondsToString(since.GetSecondsSince(), elapsed, 3);
    UString::Printf(out, format, elapsed);
}

void CInternetDispatcher::GetTimeSpentDownMessage(CRouter* router, unsigned char* out) {
    TimeSpentMessage("(Was down for %#s)", router->GetTimeLastDown(), out);
}

void CInternetDispatcher::GetTimeSpentUpMessage(CRouter* router, unsigned char* out) {
    TimeSpentMessage("(Was up for %#s)", router->GetTimeLastUp(), out);
}

static void CheckRouter(CRouter* router) {
    // The order matters: null and non-objects are ruled out before dynamic_cast, which needs a
    // live object to inspect.
    XAssertText((router) && CObject::IsCObject(router) && dynamic_cast<CRouter*>(static_cast<CObject*>(router)), "(router) && INSTANCEOF(router, CRouter)");
}

void CInternetDispatcher::RouterStatusChanged(CRouter* router) {
    XAssertText((router) && CObject::IsCObject(router) && dynamic_cast<CRouter*>(static_cast<CObject*>(router)), "( router) && INSTANCEOF( router, CRouter)");
    Str255 mesg;
    mesg[0] = 0;
    const unsigned char* kind = "****"_p;
    // The kind follows the device's present status, not the change code, so the status must be set
    // before the map broadcasts. The message tells of the state just left: down at 10:00 and up at
    // 10:05 reports five minutes down. Any other status keeps "****" and an empty message.
    if (router->GetStatus() == kNodeUp) {
        kind = "UP  "_p;
        GetTimeSpentDownMessage(router, mesg);
    } else if (router->GetStatus() == kNodeDown) {
        kind = "DOWN"_p;
        GetTimeSpentUpMessage(router, mesg);
    }
    RouterLogMessage(kind, router, mesg);
}

void CInternetDispatcher::RouterThreshChanged(CRouter* router) {
    CheckRouter(router);
    const unsigned char* kind;
    switch (router->GetThreshLevel()) {
        case kThresholdOkay: kind = "okay"_p; break;
        case kThresholdWarning: kind = "warn"_p; break;
        case kThresholdAlarm: kind = "alrm"_p; break;
        // kind has no initial value, so a new threshold level needs a case of its own above.
        default: XImpossible();
    }
    Str255 reason;
    router->GetThreshReason(reason);
    RouterLogMessage(kind, router, reason);
}

void CInternetDispatcher::RouterAcknowledged(CRouter* router) {
    CheckRouter(router);
    Str255 mesg;
    router->GetAckMessage(mesg);
    RouterLogMessage("ACK "_p, router, mesg);
}

void CInternetDispatcher::RouterUnacknowledged(CRouter* router) {
    CheckRouter(router);
    Str255 empty;
    // The line builder asserts on a NULL message, so having nothing to say is passed as a string
    // of length 0.
    empty[0] = 0;
    RouterLogMessage("UNAC"_p, router, empty);
}

void CInternetDispatcher::RouterTrapReceived(CRouter* router) {
    CheckRouter(router);
    Str255 mesg;
    router->GetLastTrapMessage(mesg);
    RouterLogMessage("TRAP"_p, router, mesg);
}

// ---------------------------------------------------------------------------
// All maps

void CInternetDispatcher::DoForAllRouters1(CObjectFunc1 fn, void* arg) {
    // Providers are numbered from 1, and the NULL past the last one ends the walk; with no maps,
    // fn is never called.
    for (SInt32 i = 1; CCollaborator* map = GetNthProvider(i); i++) static_cast<CInternet*>(map)->DoForRouters1(fn, arg);
}

void CInternetDispatcher::DoForAllNetworks1(CObjectFunc1 fn, void* arg) {
    for (SInt32 i = 1; CCollaborator* map = GetNthProvider(i); i++)
        static_cast<CInternet*>(map)->DoForNetworks1(fn, arg);
}

// The first match in map order wins and later maps are not asked, so a test that fits devices in
// two maps yields the one from the map added earlier.
CRouter* CInternetDispatcher::FindAnyRouter(CObjectTest1 fn, void* arg) {
    for (SInt32 i = 1; CCollaborator* map = GetNthProvider(i); i++)
        if (CRouter* found = static_cast<CInternet*>(map)->FindRouter1(fn, arg)) return found;
    return nullptr;
}

CNetCollaborator* CInternetDispatcher::FindAnyNetwork(CObjectTest1 fn, void* arg) {
    for (SInt32 i = 1; CCollaborator* map = GetNthProvider(i); i++)
        if (CNetCollaborator* found = static_cast<CInternet*>(map)->FindNetwork1(fn, arg)) return found;
    return nullptr;
}
