// Notification recipients: delivery with its event lines, the schedule's
// activation, and the XML and older record forms.
#include "CUser.h"

#include <vector>

#include "CAppleEventNotifier.h"
#include "CDeviceList.h"
#include "CInternetDispatcher.h"
#include "CPagerNotifier.h"
#include "CRadioPagerNotifier.h"
#include "CRouter.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CStream.h"
#include "CUserMessage.h"
#include "CWeeklySchedule.h"
#include "RXMLParser.h"
#include "UMailText.h"
#include "UString.h"
#include "XMemory.h"
#include "XPrefsReader.h"

namespace {

// Indexed by method number minus 1, so the order must follow the kMethod constants. These words
// are stored in the XML and matched exactly; a changed word would make LoadXML take recipients
// saved under the old one for sound recipients.
const unsigned char* const kMethodNames[CUser::kLastNotifyMethod] = {
    "smtpmail"_p, "applescript"_p, "macpager"_p, "audible"_p, "snmptrap"_p, "snpppager"_p, "modempager"_p, "winpopup"_p};

const unsigned char* const kNtfy = "ntfy"_p;
const unsigned char* const kError = "ERR!"_p;
const unsigned char* const kStars = "****"_p;

// The event lines of one method. NULL sent: success writes no line.
struct MethodLines {
    // The event kind under which the quiet line is logged; sent lines go out as "Ntfy" and failed
    // ones as "ERR!" whatever the method.
    const unsigned char* quietKind;
    // Takes one argument, the recipient's name.
    const char* quiet;
    // Takes the recipient's name, the event text and the device name, in that order.
    const char* sent;
    // Takes the same three and then the error as a long. The sound method's line is the exception,
    // with just the name and the error, so Notify logs it in a branch of its own.
    const char* failed;
    Boolean pager;
};

// Shared by the three pager methods, which LinesOf reaches through its default case.
const MethodLines kPagerLines = {kNtfy, "Silenced pager message notification to \"%#s\".",
                                 "Sent pager message notification to \"%#s\" for \"%#s: %#s\".",
                                 "Failed to send pager notification to \"%#s\" for \"%#s: %#s\". (err = %d)", TRUE};

// Returns a reference to static tables, so the result stays valid after the call. Email has no
// table here: Notify writes its lines itself, because they carry the send counts.
const MethodLines& LinesOf(SInt16 method) {
    static const MethodLines kAppleEvent = {kNtfy, "Silenced apple event notification to \"%#s\".",
                                            "Sent apple event notification to \"%#s\" for \"%#s: %#s\".",
                                            "Failed to send apple event notification to \"%#s\" for \"%#s: %#s\". (err = %d)",
                                            FALSE};
    static const MethodLines kSound = {kStars, "Silenced sound notification to \"%#s\".", nullptr,
                                       "Failed to send sound notification to \"%#s\". (err = %d)", FALSE};
    static const MethodLines kTrap = {kNtfy, "Silenced SNMP trap notification to \"%#s\".",
                                      "Sent SNMP trap notification to \"%#s\" for \"%#s: %#s\".",
                                      "Failed to send SNMP trap notification to \"%#s\" for \"%#s: %#s\". (err = %d)", FALSE};
    static const MethodLines kPopup = {kNtfy, "Silenced WinPopup notification to \"%#s\".",
                                       "Sent WinPopup notification to \"%#s\" for \"%#s: %#s\".",
                                       "Failed to send WinPopup notification to \"%#s\" for \"%#s: %#s\". (err = %d)", FALSE};
    switch (method) {
        case CUser::kMethodAppleEvent: return kAppleEvent;
        case CUser::kMethodSound: return kSound;
        case CUser::kMethodTrap: return kTrap;
        case CUser::kMethodWinPopup: return kPopup;
        default: return kPagerLines;
    }
}

// Without a dispatcher the line is dropped and the delivery goes on as usual. The arguments must
// fit the format in number and type, since they are passed straight through.
template <typename... Args>
void LogLine(const unsigned char* kind, const char* format, const Args&... args) {
    if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf(kind, format, args...);
}

// Methods read from outside are checked here, never asserted.
SInt16 CheckedMethod(SInt32 method) {
    // The range is tested before narrowing to SInt16. A stored 0 or -1 becomes the sound method,
    // which keeps itsMethod within the range that SetNotifyMethod and LookupMethod assert.
    return method >= 1 && method <= CUser::kLastNotifyMethod ? SInt16(method) : SInt16(CUser::kMethodSound);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CUser::MakeNotifiers() {
    // Makes a notifier for each method, not just the chosen one: copying, loading and saving call
    // them without a null test, and a recipient keeps the settings of methods not in use. Both
    // forms of IUser run this before they touch any notifier.
    itsMail = New<CSMTPMailNotifier>(&CSMTPMailNotifier::ISMTPMailNotifier);
    itsMacPager = New<CRadioPagerNotifier>(&CRadioPagerNotifier::IRadioPagerNotifier);
    itsAppleEvent = New<CAppleEventNotifier>(&CAppleEventNotifier::IAppleEventNotifier);
    itsSound = New<CSoundNotifier>(&CSoundNotifier::ISoundNotifier);
    itsTrap = New<CSNMPTrapNotifier>(&CSNMPTrapNotifier::ISNMPTrapNotifier);
    itsNetworkPager = New<CNetworkPagerNotifier>(&CNetworkPagerNotifier::INetworkPagerNotifier);
    itsModemPager = New<CModemPagerNotifier>(&CModemPagerNotifier::IModemPagerNotifier);
    itsWinPopup = New<CWinPopupNotifier>(&CWinPopupNotifier::IWinPopupNotifier);
    // IWeeklySchedule is also called with a region when an older record is read; the lambda picks
    // the call without arguments.
    itsSchedule = New<CWeeklySchedule>([](CWeeklySchedule* s) { s->IWeeklySchedule(); });
    // The default texts are set now so that whatever is loaded later replaces them. A record older
    // than version 3 carries no texts and keeps these.
    itsMail->SetDefaultEmailMessage();
    itsMail->SetDefaultEmailSubject();
    itsMacPager->SetDefaultMessage();
    itsNetworkPager->SetDefaultMessage();
    itsModemPager->SetDefaultMessage();
    itsWinPopup->SetDefaultMessage();
}

void CUser::IUser(const unsigned char* name, UInt32 id) {
    itsID = id;
    SetName(name);
    MakeNotifiers();
    itsMethod = itsPreviousMethod = kMethodEmail;
    // Starting as inactive makes the first Poll within an active schedule count as a change and
    // call Activate.
    itsLastActivity = FALSE;
}

void CUser::Dispose() {
    CObject::ForgetCObject(&itsMail);
    CObject::ForgetCObject(&itsMacPager);
    CObject::ForgetCObject(&itsAppleEvent);
    CObject::ForgetCObject(&itsSound);
    CObject::ForgetCObject(&itsTrap);
    CObject::ForgetCObject(&itsNetworkPager);
    CObject::ForgetCObject(&itsModemPager);
    CObject::ForgetCObject(&itsWinPopup);
    CObject::ForgetCObject(&itsSchedule);
    // The inherited Dispose comes last, once the objects this user owns have been released.
    CObject::Dispose();
}

void CUser::CopyUser(const CUser* other) {
    XAssertText(other, "user");
    itsSchedule->CopySchedule(other->itsSchedule);
    // Both fields take the other user's current method, unlike SetNotifyMethod, which remembers
    // the one being replaced. The id, the name and itsLastActivity stay, so the next Poll compares
    // the copied schedule with the activity seen under the former one.
    itsMethod = itsPreviousMethod = other->itsMethod;
    itsMail->CopyNotifier(other->itsMail);
    itsMacPager->CopyNotifier(other->itsMacPager);
    itsAppleEvent->CopyNotifier(other->itsAppleEvent);
    itsSound->CopyNotifier(other->itsSound);
    itsTrap->CopyNotifier(other->itsTrap);
    itsWinPopup->CopyNotifier(other->itsWinPopup);
}

// ---------------------------------------------------------------------------
// Properties

void CUser::GetName(unsigned char* out) const { UString::CopyPString(itsName, out); }
void CUser::SetName(const unsigned char* name) { UString::CopyPString(name, itsName, 255); }
Boolean CUser::EqualName(const unsigned char* name) const { return UString::EqualsCaseInsens(itsName, name); }
SInt32 CUser::CompareName(const CUser* other) const { return UString::CompareCaseInsens(itsName, other->itsName); }

void CUser::SetNotifyMethod(SInt16 method) {
    // Callers must bring a valid number. Values from outside are mapped first, by CheckedMethod
    // for records and by the test for 0 in LoadXML.
    XAssertText(method > 0 && method <= kLastNotifyMethod, "method > 0 && method <= kLastNotifyMethod");
    // Setting the same method twice loses the older one: after 1, 4, 4 the previous method is 4.
    itsPreviousMethod = itsMethod;
    itsMethod = method;
}

Boolean CUser::GetScheduleAlive() const { return itsSchedule->GetAlive(); }
void CUser::SetScheduleAlive(Boolean alive) { itsSchedule->SetAlive(alive); }

void CUser::SetWeeklySchedule(const CWeeklySchedule* schedule) {
    XAssertText(schedule, "sched != NULL");
    itsSchedule->CopySchedule(schedule);
}

// Methods 3 and 7, both pagers, share a pair of icons. A method without a case, such as 8, gets
// 5000 whether alive or not. GetIconID passes the schedule's alive switch, not whether the
// schedule is active at this moment.
SInt16 CUser::LookupIconID(SInt16 method, Boolean alive) {
    switch (method) {
        case 1: return alive ? 5002 : 5003;
        case 2: return alive ? 5005 : 5007;
        case 3:
        case 7: return alive ? 5006 : 5008;
        case 4: return alive ? 4000 : 4001;
        case 5: return alive ? 5009 : 5010;
        case 6: return alive ? 5011 : 5012;
        default: return 5000;
    }
}

SInt16 CUser::GetIconID() const { return LookupIconID(itsMethod, GetScheduleAlive()); }

// Answers the method number, or 0 for an unknown word. The match is exact, so "Audible" is unknown
// while "audible" is 4.
SInt16 CUser::LookupMethod(const unsigned char* name) {
    for (SInt16 m = 1; m <= kLastNotifyMethod; ++m)
        if (UString::EqualsExactMatch(name, kMethodNames[m - 1])) return m;
    return 0;
}

void CUser::LookupMethod(SInt16 method, unsigned char* name) {
    // The number indexes the table directly, so one outside the range must not get past this
    // point.
    XAssertText(method > 0 && method <= kLastNotifyMethod, "method > 0 && method <= kLastNotifyMethod");
    UString::CopyPString(kMethodNames[method - 1], name);
}

// ---------------------------------------------------------------------------
// Quiet period and paging

void CUser::StartQuietPeriod(SInt32 minutes) {
    // The callers pass what an operator typed: nothing starts without a
    // positive number of minutes.
    if (minutes <= 0) return;
    // Worked out in 64 bits because a typed number can be large: 100000000 minutes are 6000000000
    // seconds, more than 32 bits hold. The new end replaces the old one, so 10 minutes started
    // during a 60-minute period can shorten it.
    UInt64 end = UInt64(XDateTime(XDateTime::kNow).GetSeconds()) + UInt64(minutes) * 60;
    // kNow as an argument asks XDateTime for the present time, so a capped end stops one below it
    // and remains an ordinary time.
    cEndTimeQuietPeriod = end >= XDateTime::kNow ? XDateTime::kNow - 1 : UInt32(end);
    Str255 text;
    XDateTime(cEndTimeQuietPeriod).GetString_HHMMSS(text);
    LogLine(kStars, "Silenced all notifications until %#s.", text);
}

Boolean CUser::IsQuietPeriod() {
    // Zero means that no period was started. The end second itself is still quiet; after it the
    // stored end is left in place and the comparison alone turns the answer to false.
    return cEndTimeQuietPeriod != 0 && XDateTime(XDateTime::kNow).GetSeconds() <= cEndTimeQuietPeriod;
}

void CUser::LoadPrefSettings() {
    // The preference stores "disabled", so it is inverted here and again in SavePrefSettings; the
    // two must change together. Without a reader cPagingEnabled keeps its value.
    if (gPrefsReader) cPagingEnabled = !gPrefsReader->GetPrefBoolean(kPrefPagingDisabled);
}

void CUser::SavePrefSettings() {
    if (gPrefsReader) gPrefsReader->SetPrefBoolean(kPrefPagingDisabled, !cPagingEnabled);
}

// ---------------------------------------------------------------------------
// Delivery

SInt16 CUser::Deliver(CUserNotifier* notifier, const unsigned char* name, CUserMessage* message) {
    // Turns an exception into an error code, so that Notify can log a failure in one way whether
    // the notifier returned it or threw it.
    try {
        return notifier->Notify(name, message);
    } catch (...) {
        SInt32 error = XCaughtException();
        XCatchLog();
        // Zero would read as success, so an exception without a code becomes -1.
        return SInt16(error == 0 ? -1 : error);
    }
}

void CUser::Notify(CUserMessage* message) {
    // Outside the schedule nothing is sent and no line is written, unlike the paging and quiet
    // tests below, which log what they held back.
    if (!itsSchedule->IsActiveNow()) return;
    CUserNotifier* notifier = nullptr;
    switch (itsMethod) {
        case kMethodEmail: notifier = itsMail; break;
        case kMethodAppleEvent: notifier = itsAppleEvent; break;
        case kMethodMacPager: notifier = itsMacPager; break;
        case kMethodSound: notifier = itsSound; break;
        case kMethodTrap: notifier = itsTrap; break;
        case kMethodNetworkPager: notifier = itsNetworkPager; break;
        case kMethodModemPager: notifier = itsModemPager; break;
        case kMethodWinPopup: notifier = itsWinPopup; break;
        default: gDebug->Printf(" CUser::Notify() - Unrecognized notify method: %ld\r", SInt32(itsMethod)); return;
    }
    // For email this merely gives the reference something to bind to; the email branches below
    // don't read it.
    const MethodLines& lines = itsMethod == kMethodEmail ? kPagerLines : LinesOf(itsMethod);
    Boolean pager = itsMethod == kMethodMacPager || itsMethod == kMethodNetworkPager || itsMethod == kMethodModemPager;
    // Tested before the quiet period, so a pager recipient gets the "Paging is disabled" line even
    // while a quiet period runs.
    if (pager && !cPagingEnabled) {
        LogLine(kNtfy, "Silenced pager message notification to \"%#s\". Paging is disabled.", itsName);
        return;
    }
    if (IsQuietPeriod()) {
        if (itsMethod == kMethodEmail)
            LogLine(kNtfy, "Silenced email notification to \"%#s\".", itsName);
        else
            LogLine(lines.quietKind, lines.quiet, itsName);
        return;
    }
    SInt16 error = Deliver(notifier, itsName, message);
    Str255 event, device;
    // A length byte of 0 makes both strings empty. They stay so when there is no message, and the
    // lines then show ": " where event and device would stand.
    event[0] = device[0] = 0;
    if (message) {
        message->GetEventMessage(event);
        message->GetDeviceName(device);
    }
    if (itsMethod == kMethodEmail) {
        if (error == 0) {
            Str255 sent, max;
            sent[0] = max[0] = 0;
            if (message) {
                message->GetSendCount(sent);
                message->GetMaxSendCount(max);
            }
            LogLine(kNtfy, "Sent email notification to \"%#s\" for \"%#s: %#s\" event. (%#s of %#s)", itsName, event,
                    device, sent, max);
        } else {
            LogLine(kError,
                    "Failed to send email notification to \"%#s\" for \"%#s: %#s\" event.  Check email configuration. "
                    "(err = %d)",
                    itsName, event, device, SInt32(error));
        }
        return;
    }
    // A played sound writes no line, as lines.sent is NULL for this method. It must leave here,
    // before the common code below would use that NULL as a format.
    if (itsMethod == kMethodSound) {
        if (error != 0) LogLine(kError, lines.failed, itsName, SInt32(error));
        return;
    }
    if (error == 0)
        LogLine(kNtfy, lines.sent, itsName, event, device);
    else
        LogLine(kError, lines.failed, itsName, event, device, SInt32(error));
}

// Sends the caller's own text instead of a CUserMessage. Email and WinPopup report a failure
// inside their case and return; the three pagers break out with their error to the shared line at
// the end. Apple event, sound and trap recipients get nothing, and a success is not logged.
void CUser::CustomNotify(const unsigned char* subject, const void* text, SInt32 length) {
    if (!itsSchedule->IsActiveNow()) return;
    SInt16 error = 0;
    try {
        switch (itsMethod) {
            case kMethodEmail:
                if (itsMail->CustomNotify(itsName, subject, text, length) != 0)
                    LogLine(kError, "Failed to send email notification to %#s.  Check user configuration.", itsName);
                return;
            case kMethodMacPager: error = itsMacPager->CustomNotify(itsName, text, length); break;
            case kMethodNetworkPager: error = itsNetworkPager->CustomNotify(itsName, text, length); break;
            case kMethodModemPager: error = itsModemPager->CustomNotify(itsName, text, length); break;
            case kMethodWinPopup:
                error = itsWinPopup->CustomNotify(itsName, text, length);
                if (error != 0) LogLine(kError, "Failed to send WinPopup notification to %#s. (err = %d)", itsName, SInt32(error));
                return;
            case kMethodAppleEvent:
            case kMethodSound:
            case kMethodTrap: return;
            default:
                gDebug->Printf(" CUser::CustomNotify - Unrecognized notify method %ld\r", SInt32(itsMethod));
                return;
        }
    } catch (...) {
        error = SInt16(XCaughtException());
        XCatchLog();
        // Tested after the narrowing, so a code whose low 16 bits are all zero, such as 65536,
        // also ends up as -1 and is logged.
        if (error == 0) error = -1;
    }
    if (error != 0) LogLine(kError, "Failed to send pager notification to %#s. (err = %d)", itsName, SInt32(error));
}

// Acts on the change, not on the state: with inactive, active, active, inactive, active on five
// polls, Activate runs on the second and the fifth. A gap in the schedule that falls wholly
// between two polls goes unnoticed.
void CUser::Poll() {
    Boolean active = itsSchedule->IsActiveNow();
    if (active == itsLastActivity) return;
    // Stored before Activate, so a Poll reached from inside a notification sees no change and
    // doesn't start a second round.
    itsLastActivity = active;
    if (active) Activate();
}

void CUser::Activate() {
    // Poll has already noted the change, so this activation is not made up for when a device list
    // appears later.
    if (gDeviceList == nullptr) return;
    // Copied out first: a notification may run other code, and the list's
    // walk forbids it to change.
    std::vector<CRouter*> devices;
    // The lambda captures nothing and gets the vector through the data pointer, as the list's
    // callback takes a plain void*.
    gDeviceList->DoForDevice1(
        [](CRouter* device, void* data) { static_cast<std::vector<CRouter*>*>(data)->push_back(device); }, &devices);
    // Devices are given the id, not a pointer to this user.
    for (CRouter* device : devices) device->NotifyNewlyActiveUser(itsID);
}

// ---------------------------------------------------------------------------
// XML

Boolean CUser::LoadXML(RXMLAttrList* attrs) {
    const unsigned char* id = attrs->GetAttrValue("id"_p);
    const unsigned char* name = attrs->GetAttrValue("name"_p);
    const unsigned char* method = attrs->GetAttrValue("method"_p);
    // All three attributes are checked before any is stored, so FALSE leaves the user unchanged.
    if (!id || !name || !method) return FALSE;
    itsID = UString::ParseUnsigned(id);
    SetName(name);
    SInt16 m = LookupMethod(method);
    // An unknown word falls back to sound, the same choice CheckedMethod makes for records. The
    // method held until now becomes the previous one.
    SetNotifyMethod(m == 0 ? SInt16(kMethodSound) : m);
    return TRUE;
}

// Writes the attributes that LoadXML requires, then the schedule and each notifier as child
// elements, whichever method is chosen, so the settings of the others are kept. LoadXML itself
// reads just the attributes.
void CUser::SaveXML(CStream* stream) const {
    Str255 method;
    LookupMethod(itsMethod, method);
    stream->Printf("<notification id='%lu' name='", itsID);
    // The name is free text inside a quoted attribute, so it goes through WriteAttrText and not
    // through Printf.
    CUserNotifier::WriteAttrText(stream, itsName);
    stream->Printf("' method='%#s'>", method);
    itsSchedule->SaveXML(stream);
    itsMail->SaveXML(stream);
    itsAppleEvent->SaveXML(stream);
    itsMacPager->SaveXML(stream);
    itsSound->SaveXML(stream);
    itsTrap->SaveXML(stream);
    itsNetworkPager->SaveXML(stream);
    itsModemPager->SaveXML(stream);
    itsWinPopup->SaveXML(stream);
    stream->Printf("</notification>");
}

// A single empty element with no settings of the methods. "active" is the schedule's alive switch,
// so it can be "true" at an hour when the schedule sends nothing.
void CUser::SaveNotificationXML(CStream* stream) const {
    Str255 method;
    LookupMethod(itsMethod, method);
    stream->Printf("<ronotification id='%lu' name='", itsID);
    CUserNotifier::WriteAttrText(stream, itsName);
    stream->Printf("' method='%#s' active='%s'/>", method, GetScheduleAlive() ? "true" : "false");
}

void CUser::SaveSoundSetXML(CStream* stream) const {
    // Recipients of other methods write nothing, even though they too hold a sound notifier.
    if (itsMethod == kMethodSound) itsSound->SaveSoundSetXML(stream, itsID);
}

// ---------------------------------------------------------------------------
// The older record

void CUser::IUser(CStream* stream, SInt16 version) {
    // Reads a record whose later versions add fields at the end: version 2, for example, reads the
    // common part and the blocks for 1 and 2, and keeps the defaults made here for the rest. The
    // order must match Save field by field, because the stream carries no tags.
    MakeNotifiers();
    Str255 text;
    itsID = UInt32(stream->SafeGetLong());
    stream->SafeGetStr255(itsName);
    stream->SafeGetStr255(text);
    // A refused address is logged and reading goes on; its bytes are already consumed, so the next
    // field is still found in its place.
    if (!itsMail->SetEmailAddress(text))
        gDebug->Printf("CUser::IUser: address of %#s refused: %s\r", itsName, UMailText::kNotStorableText);
    Handle alias = stream->SafeGetHandle();
    itsAppleEvent->SetAlias(alias);
    stream->SafeGetStr255(text);
    itsMacPager->SetSubscriber(text);
    itsMethod = itsPreviousMethod = CheckedMethod(stream->SafeGetShort());
    // The schedule is set up a second time here, from the stored region; Save writes a null handle
    // in this place.
    Handle region = stream->SafeGetHandle();
    itsSchedule->IWeeklySchedule(region);
    if (version >= 1) {
        UInt32 type = UInt32(stream->SafeGetLong());
        // Type and data are both read before either is judged, to keep the stream in step. Data
        // that is not passed to the notifier is released here.
        Handle data = stream->SafeGetHandle();
        if (data && type != CUserNotifier::kTypeNull)
            itsMacPager->SetServerAddress(type, data);
        else
            XForgetHandle(&data);
        itsMacPager->SetServerSignature(UInt32(stream->SafeGetLong()));
    }
    if (version >= 2) {
        stream->SafeGetStr255(text);
        itsSound->SetSound(CSoundNotifier::kDown, text);
        // Stored volumes may be on the older scale, and SetVolume converts them: 128 becomes 5,
        // while 1 to 10 stay as they are.
        itsSound->SetVolume(CSoundNotifier::kDown, stream->SafeGetLong());
    }
    if (version >= 3) {
        // A null handle leaves the default text in place, here and for the next two.
        if (Handle h = stream->SafeGetHandle()) itsMail->SetEmailMessage(h);
        if (Handle h = stream->SafeGetHandle()) itsMail->SetEmailSubject(h);
        if (Handle h = stream->SafeGetHandle()) itsMacPager->SetMessage(h);
    }
    // Records before version 4 have no such switch and count as switched on. The flag is read just
    // when the version has it, or the fields after it would shift.
    itsSchedule->SetAlive(version >= 4 ? stream->SafeGetBoolean() != 0 : TRUE);
    if (version >= 5) {
        // Down came with version 2 and trap comes with version 6, so this loop covers the four
        // between them, in the order Save writes.
        for (CSoundNotifier::SoundEvent e : {CSoundNotifier::kUp, CSoundNotifier::kAlarm, CSoundNotifier::kWarning,
                                             CSoundNotifier::kOK}) {
            stream->SafeGetStr255(text);
            itsSound->SetSound(e, text);
            itsSound->SetVolume(e, stream->SafeGetLong());
        }
    }
    if (version >= 6) {
        stream->SafeGetStr255(text);
        itsTrap->SetAddressStr(text);
        stream->SafeGetStr255(text);
        itsTrap->SetCommunity(text);
        stream->SafeGetStr255(text);
        itsSound->SetSound(CSoundNotifier::kTrap, text);
        itsSound->SetVolume(CSoundNotifier::kTrap, stream->SafeGetLong());
    }
    itsLastActivity = FALSE;
}

// Writes the layout that IUser reads as version 6. The version number itself is not written here,
// so the caller has to supply it when reading back. The network pager, modem pager and WinPopup
// settings have no field in this record; SaveXML writes those.
void CUser::Save(CStream* stream) const {
    Str255 text;
    stream->SafePutLong(SInt32(itsID));
    stream->SafePutStr255(itsName);
    itsMail->GetEmailAddress(text);
    stream->SafePutStr255(text);
    stream->SafePutHandle(itsAppleEvent->GetAlias());
    itsMacPager->GetSubscriber(text);
    stream->SafePutStr255(text);
    stream->SafePutShort(itsMethod);
    // Holds the place of the region handle that IUser reads here. The hours of the schedule are
    // therefore not part of the record, just the alive switch further down.
    stream->SafePutHandle(nullptr);
    // Written even when no server is set, since the reader takes type, data and signature without
    // asking whether they are there.
    stream->SafePutLong(SInt32(itsMacPager->GetServerType()));
    stream->SafePutHandle(itsMacPager->GetServerData());
    stream->SafePutLong(SInt32(itsMacPager->GetServerSignature()));
    itsSound->GetSound(CSoundNotifier::kDown, text);
    stream->SafePutStr255(text);
    // The stored 1-to-10 volume is written, which SetVolume takes back unchanged.
    stream->SafePutLong(itsSound->GetVolume(CSoundNotifier::kDown));
    stream->SafePutHandle(itsMail->GetEmailMessage());
    stream->SafePutHandle(itsMail->GetEmailSubject());
    stream->SafePutHandle(itsMacPager->GetMessage());
    stream->SafePutBoolean(GetScheduleAlive());
    // The same four events in the same order as the version 5 block of IUser; a new event would
    // need a new version and a place at the end.
    for (CSoundNotifier::SoundEvent e :
         {CSoundNotifier::kUp, CSoundNotifier::kAlarm, CSoundNotifier::kWarning, CSoundNotifier::kOK}) {
        itsSound->GetSound(e, text);
        stream->SafePutStr255(text);
        stream->SafePutLong(itsSound->GetVolume(e));
    }
    itsTrap->GetAddressStr(text);
    stream->SafePutStr255(text);
    itsTrap->GetCommunity(text);
    stream->SafePutStr255(text);
    itsSound->GetSound(CSoundNotifier::kTrap, text);
    stream->SafePutStr255(text);
    stream->SafePutLong(itsSound->GetVolume(CSoundNotifier::kTrap));
}
