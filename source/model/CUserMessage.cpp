// Notification messages: freezing a device's texts, matching events
// against filters and filling message templates.
#include "CUserMessage.h"

#include <algorithm>
#include <vector>

#include "CInternet.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTQDaemonApp.h"
#include "FormFill.h"
#include "RTQDoc.h"
#include "RTimeTicks.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

struct EventName {
    UInt16 event;
    const unsigned char* name;
};
// Each entry is a single event bit, and GetEventName compares for equality.
const EventName kEventNames[] = {{1, "Down"_p},      {2, "Up"_p},         {4, "Alarm"_p},
                                 {8, "Warning"_p},   {16, "OK"_p},        {32, "ACK"_p},
                                 {64, "Link Down"_p}, {128, "Link Up"_p}, {256, "TRAP"_p}};

void CopyCapped(const unsigned char* src, unsigned char* out) { UString::CopyPString(src, out, 255); }

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CUserMessage::IUserMessage(UInt16 event, CRouter* device, SInt16 extra) {
    XAssertText(device, "router");
    itsEvent = event;
    itsDevice = device;
    itsExtra = extra;
    itsTime = XDateTime(XDateTime::kNow);
}

CUserMessage* CUserMessage::Clone() const {
    XAssertText(itsDevice, "itsRouter");
    CUserMessage* copy = New<CUserMessage>(&CUserMessage::IUserMessage, itsEvent, itsDevice, itsExtra);
    // IUserMessage stamped the copy with the current time, so the original's time is put back. The
    // send counts are not carried over and start at 0.
    copy->itsTime = itsTime;
    // Nobody else holds the copy yet, so it is disposed here if freezing throws.
    try {
        copy->FreezeDry();
    } catch (...) {
        copy->Dispose();
        throw;
    }
    return copy;
}

void CUserMessage::Refreeze(CRouter* device) {
    XAssertText(device, "router");
    if (itsDevice) return;
    // The device is attached only for the read; FreezeDry detaches it again.
    itsDevice = device;
    FreezeDry();
}

void CUserMessage::Refreeze(const CUserMessage& source) {
    if (itsDevice) return;
    // The kinds must agree because the frozen condition text is the last trap message for a TRAP
    // and the threshold reason for other events.
    XAssertText(source.itsDevice == nullptr && source.IsTrapEvent() == IsTrapEvent(), "frozen source of the same kind");
    // assign reuses the string's storage: a repeating entry allocates
    // nothing once its texts have been taken.
    itsFrozen.texts.assign(source.itsFrozen.texts);
    itsFrozen.commentAt = source.itsFrozen.commentAt;
    itsFrozen.upTime = source.itsFrozen.upTime;
    itsFrozen.lastDown = source.itsFrozen.lastDown;
}

// Reads the nine strings in FrozenItem order, since GetText finds a string by its place alone.
// Then come the comment and the two times.
void CUserMessage::FreezeDry() {
    XAssertText(itsDevice, "itsRouter");
    std::string& texts = itsFrozen.texts;
    texts.clear();
    Str255 text;
    for (SInt32 item = 1; item <= kFrozenStringCount; ++item) {
        GetDeviceText(itsDevice, IsTrapEvent(), item, text);
        // The length byte is stored with the text: "R1" takes three bytes, an empty string one
        // zero byte. Empty items thus keep their place in the record.
        texts.append(reinterpret_cast<const char*>(text), size_t(text[0]) + 1);
    }
    // Nine strings of at most 256 bytes each end at 2304 or earlier, so the offset fits 16 bits.
    itsFrozen.commentAt = UInt16(texts.size());
    Handle comment = itsDevice->GetUserComment();
    SInt32 commentSize = comment ? XGetHandleSize(comment) : 0;
    // The comment has no length prefix; it runs to the end of texts and may be longer than 255
    // bytes.
    if (commentSize > 0) texts.append(*comment, size_t(commentSize));
    itsFrozen.upTime = itsDevice->GetSysUpTime();
    itsFrozen.lastDown = itsDevice->GetTimeLastDown().GetSeconds();
    // Comes last because every read above needs the device. From here on the getters answer from
    // the record.
    itsDevice = nullptr;
}

// ---------------------------------------------------------------------------
// Texts

void CUserMessage::GetDeviceText(CRouter* device, Boolean trap, SInt32 item, unsigned char* out) {
    // Emptied first because the document case may write nothing.
    out[0] = 0;
    switch (item) {
        case kFrozenName: device->GetNickName(out); break;
        case kFrozenAddress: device->GetAddressStr(out); break;
        case kFrozenProbe: device->GetProtocolString(out); break;
        case kFrozenCondition:
            // The condition depends on the kind of event: a trap shows its message, other events
            // the threshold reason.
            if (trap)
                device->GetLastTrapMessage(out);
            else
                device->GetThreshReason(out);
            break;
        case kFrozenDocument: {
            // A device outside a map, or a map of no document (the
            // clipboard's), has no map name.
            CInternet* map = device->GetInternet();
            if (map && map->GetDocument().Exists()) map->GetDocument().GetName(out);
            break;
        }
        case kFrozenSysContact: device->GetSysText(CRouter::kSysContact, out); break;
        case kFrozenSysLocation: device->GetSysText(CRouter::kSysLocation, out); break;
        case kFrozenAckMessage: device->GetAckMessage(out); break;
        case kFrozenStatus: device->GetStatusLevelStr(out); break;
        default: XAssertText(FALSE, "item inside the frozen record");
    }
}

// Serves all nine text getters. A live message asks the device at each call, so its texts can
// change between calls; a frozen one walks its record.
void CUserMessage::GetText(SInt32 item, unsigned char* out) const {
    XAssertText(item >= 1, "item >= 1");
    if (itsDevice) return GetDeviceText(itsDevice, IsTrapEvent(), item, out);
    const std::string& texts = itsFrozen.texts;
    size_t pos = 0, end = itsFrozen.commentAt;
    for (SInt32 i = 1; i < item && pos < end; ++i) pos += 1 + UInt8(texts[pos]);
    // Stops an item past the ninth, a record that was never filled (commentAt 0), and a string
    // that would run into the comment.
    XAssertText(pos < end && pos + 1 + UInt8(texts[pos]) <= end, "string inside the frozen record");
    // Copies the length byte too, so out is a complete Pascal string.
    XMemCopy(texts.data() + pos, out, 1 + SInt32(UInt8(texts[pos])));
}

void CUserMessage::GetDeviceName(unsigned char* out) const { GetText(kFrozenName, out); }
void CUserMessage::GetDeviceAddress(unsigned char* out) const { GetText(kFrozenAddress, out); }
void CUserMessage::GetProbeType(unsigned char* out) const { GetText(kFrozenProbe, out); }
void CUserMessage::GetCondition(unsigned char* out) const { GetText(kFrozenCondition, out); }
void CUserMessage::GetDocumentName(unsigned char* out) const { GetText(kFrozenDocument, out); }
void CUserMessage::GetSysContact(unsigned char* out) const { GetText(kFrozenSysContact, out); }
void CUserMessage::GetSysLocation(unsigned char* out) const { GetText(kFrozenSysLocation, out); }
void CUserMessage::GetAckMessage(unsigned char* out) const { GetText(kFrozenAckMessage, out); }
void CUserMessage::GetDeviceStatus(unsigned char* out) const { GetText(kFrozenStatus, out); }

UInt32 CUserMessage::GetSysUpTime() const { return itsDevice ? itsDevice->GetSysUpTime() : itsFrozen.upTime; }

XDateTime CUserMessage::GetLastDown() const {
    return itsDevice ? itsDevice->GetTimeLastDown() : XDateTime(itsFrozen.lastDown);
}

// Writes straight to the stream instead of through a Str255, so a comment longer than 255 bytes is
// not cut.
void CUserMessage::WriteUserComment(CStream* stream) const {
    if (itsDevice) {
        Handle comment = itsDevice->GetUserComment();
        SInt32 n = comment ? XGetHandleSize(comment) : 0;
        if (n > 0) stream->Put(*comment, n);
        return;
    }
    const std::string& texts = itsFrozen.texts;
    if (texts.size() > itsFrozen.commentAt)
        stream->Put(texts.data() + itsFrozen.commentAt, SInt32(texts.size() - itsFrozen.commentAt));
}

// Leaves out empty for a value not in the table, including a combination such as 3 (Down and Up).
void CUserMessage::GetEventName(UInt16 event, unsigned char* out) {
    out[0] = 0;
    for (const EventName& e : kEventNames)
        if (e.event == event) CopyCapped(e.name, out);
}

void CUserMessage::GetEventMessage(unsigned char* out) const { GetEventName(itsEvent, out); }

void CUserMessage::GetTimestamp(unsigned char* out) const {
    // Month first always: the texts go to people and programs elsewhere
    // and must not change with this machine's locale.
    XDateTimeRecord rec;
    itsTime.GetDateTimeRecord(&rec);
    // 5 March, 14:07:09 gives "03/05 14:07:09"; the year is left out.
    UString::Printf(out, "%2.2d/%2.2d %2.2d:%2.2d:%2.2d", rec.month, rec.day, rec.hour, rec.minute, rec.second);
}

namespace {

struct Counts {
    SInt32 down = 0, alarms = 0, warnings = 0;
};

// Adds up the three counts in one walk over the documents.
Counts CountOpenMaps() {
    Counts counts;
    // No documents outside the daemon (the tools, the tests).
    if (!gDaemon) return counts;
    // The lambda captures nothing and gets the totals through the data pointer, so it can be
    // passed as a plain function.
    RTQDoc::DoForDocuments1(
        [](RTQDoc doc, void* data) {
            auto* c = static_cast<Counts*>(data);
            CInternet* map = doc.GetInternet();
            XAssertText(map, "internet");
            c->down += map->GetNumDown();
            c->alarms += map->GetNumAlarms();
            c->warnings += map->GetNumWarnings();
        },
        &counts);
    return counts;
}

}  // namespace

// Each of these three calls walks all open maps again; template filling uses FillCount, which
// walks them once per message.
void CUserMessage::GetDownCount(unsigned char* out) { UString::Printf(out, "%ld", CountOpenMaps().down); }
void CUserMessage::GetAlarmCount(unsigned char* out) { UString::Printf(out, "%ld", CountOpenMaps().alarms); }
void CUserMessage::GetWarningCount(unsigned char* out) { UString::Printf(out, "%ld", CountOpenMaps().warnings); }

void CUserMessage::GetSendCount(unsigned char* out) const { UString::Printf(out, "%u", UInt32(itsSendCount)); }

void CUserMessage::GetMaxSendCount(unsigned char* out) const {
    if (itsMaxSendCount == 0)
        UString::CopyPString("UNLIMITED"_p, out);
    else
        UString::Printf(out, "%u", UInt32(itsMaxSendCount));
}

// The added 1 is the sending now under way. With 2 sent and 3 remaining, this is number 3 of 6. An
// endless repeat stores 0, which GetMaxSendCount shows as "UNLIMITED".
void CUserMessage::SetSentCount(UInt32 sent, UInt16 remaining) {
    itsSendCount = UInt16(sent + 1);
    itsMaxSendCount = remaining == 0xFFFF ? 0 : UInt16(sent + remaining + 1);
}

// ---------------------------------------------------------------------------
// Matching

UInt16 CUserMessage::GetPrevThreshEvent() const {
    if (itsExtra == 1) return kEventWarning;
    if (itsExtra == 2) return kEventAlarm;
    return 0;
}

// Needs a live device, because the frozen record keeps the status only as text. Down is tested
// first, so a down device at threshold level 2 still answers kEventDown.
UInt16 CUserMessage::GetAckEventCode() const {
    XAssertText(itsDevice, "itsRouter");
    if (itsDevice->GetStatus() == kNodeDown) return kEventDown;
    switch (itsDevice->GetThreshLevel()) {
        case 1: return kEventWarning;
        case 2: return kEventAlarm;
        default: return 0;
    }
}

// Tells whether a filter, a set of event bits, accepts an event. ackCode matters only for an
// acknowledgement and names the problem it answers, in the form GetAckEventCode returns.
Boolean CUserMessage::MatchEvent(UInt16 event, UInt16 filter, UInt16 ackCode) {
    // Link events follow the Down and Up bits, not their own: filter 1 accepts a link down, filter
    // 64 does not.
    if (event == kEventLinkDown) return (filter & kEventDown) != 0;
    if (event == kEventLinkUp) return (filter & kEventUp) != 0;
    if (event == kEventAck) {
        // Asking for both sides of a problem takes the acknowledgement as
        // its resolution, with or without the ACK bit.
        if (ackCode == kEventDown) {
            // Once Up is in the filter, Down alone decides. For a down device, filter 3 (Down, Up)
            // matches without the ACK bit, 33 (Down, ACK) matches by it, and 34 (Up, ACK) does not
            // match.
            if (filter & kEventUp) return (filter & kEventDown) != 0;
            return (filter & kEventAck) != 0;
        }
        if (ackCode == kEventAlarm || ackCode == kEventWarning) {
            // The same rule with OK as the other side, and the level must fit: for an alarm,
            // filter 20 (OK, Alarm) matches, while 56 (OK, Warning, ACK) does not.
            if (filter & kEventOK) return (filter & ackCode) != 0;
            return (filter & kEventAck) != 0;
        }
        // With no known problem (ackCode 0), only the ACK bit counts.
        return (filter & kEventAck) != 0;
    }
    return (filter & event) != 0;
}

// ---------------------------------------------------------------------------
// Templates

namespace {

// One fill of a template: the message, and the counts over the open maps,
// walked once however many of DOWNCOUNT, ALRMCOUNT and WARNCOUNT the
// template names.
struct FillContext {
    CUserMessage* message;
    Counts counts;
    // A separate flag, because three zero counts are a valid result and would not show whether the
    // walk was done.
    Boolean counted = FALSE;
};

// Valid only for fillers of kUserMesgTable, whose data is the FillContext from ConstructMessage;
// the test table is filled with a null pointer.
CUserMessage* Msg(void* data) { return static_cast<FillContext*>(data)->message; }

// Writes the characters without the length byte.
void PutText(CStream* s, const unsigned char* text) { s->Put(text + 1, text[0]); }

// Turns a text getter into a plain function for the table: the getter is a template argument, so
// each one gets its own instance and needs no run-time lookup.
template <void (CUserMessage::*Getter)(unsigned char*) const>
void FillWith(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    (Msg(data)->*Getter)(text);
    PutText(s, text);
}

// The argument picks which member of Counts to print. Whichever count the template names first
// does the walk, and later ones reuse its totals, so all counts in a message come from the same
// moment.
template <SInt32 Counts::*Count>
void FillCount(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    auto* fill = static_cast<FillContext*>(data);
    if (!fill->counted) {
        fill->counts = CountOpenMaps();
        fill->counted = TRUE;
    }
    Str255 text;
    UString::Printf(text, "%ld", fill->counts.*Count);
    PutText(s, text);
}

void FillSysUpTime(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    UInt32 upTime = Msg(data)->GetSysUpTime();
    // An up-time of 0 is taken as unknown and not printed as an elapsed time.
    if (upTime == 0)
        UString::CopyPString("N/A"_p, text);
    else
        RTimeTicks(upTime).GetElapsedTimeString(text, 4);
    PutText(s, text);
}

void FillLastDown(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    XDateTime last = Msg(data)->GetLastDown();
    // Without a valid time of a last outage there is nothing to measure from; otherwise the text
    // is the time elapsed since then, not a date.
    if (!last.IsValid())
        UString::CopyPString("N/A"_p, text);
    else
        XDateTime::ElapsedSecondsToString(last.GetSecondsSince(), text, 4);
    PutText(s, text);
}

void FillVersion(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    XGetApplicationVersionStr(text);
    PutText(s, text);
}

void FillComment(CStream* s, const unsigned char*, void* data, const unsigned char*) { Msg(data)->WriteUserComment(s); }

// The position in this array ties four tables together: kUserMesgTable, kTestValues and
// kTestMesgTable use the same indexes. A new variable needs an entry in each and a higher
// kVariableCount. Raising the count alone still compiles, but leaves null entries at the end.
const unsigned char* const kNames[CUserMessage::kVariableCount] = {
    "EVENT"_p,      "NAME"_p,      "ADDRESS"_p,   "STATUS"_p,     "CONDITION"_p, "PROBE"_p,      "SYSUPTIME"_p,
    "LASTDOWN"_p,   "TIME"_p,      "DOCUMENT"_p,  "VERSION"_p,    "SYSCONTACT"_p, "SYSLOCATION"_p, "COMMENT"_p,
    "DOWNCOUNT"_p,  "ALRMCOUNT"_p, "WARNCOUNT"_p, "ACKMESSAGE"_p, "SENDCOUNT"_p, "MAXSENDCOUNT"_p};

// Pairs each name with its filler. Variables that need more than one text getter, such as the
// times, the counts and the comment, have fillers of their own.
const FormFillEntry kUserMesgTable[CUserMessage::kVariableCount] = {
    {kNames[0], FillWith<&CUserMessage::GetEventMessage>},
    {kNames[1], FillWith<&CUserMessage::GetDeviceName>},
    {kNames[2], FillWith<&CUserMessage::GetDeviceAddress>},
    {kNames[3], FillWith<&CUserMessage::GetDeviceStatus>},
    {kNames[4], FillWith<&CUserMessage::GetCondition>},
    {kNames[5], FillWith<&CUserMessage::GetProbeType>},
    {kNames[6], FillSysUpTime},
    {kNames[7], FillLastDown},
    {kNames[8], FillWith<&CUserMessage::GetTimestamp>},
    {kNames[9], FillWith<&CUserMessage::GetDocumentName>},
    {kNames[10], FillVersion},
    {kNames[11], FillWith<&CUserMessage::GetSysContact>},
    {kNames[12], FillWith<&CUserMessage::GetSysLocation>},
    {kNames[13], FillComment},
    {kNames[14], FillCount<&Counts::down>},
    {kNames[15], FillCount<&Counts::alarms>},
    {kNames[16], FillCount<&Counts::warnings>},
    {kNames[17], FillWith<&CUserMessage::GetAckMessage>},
    {kNames[18], FillWith<&CUserMessage::GetSendCount>},
    {kNames[19], FillWith<&CUserMessage::GetMaxSendCount>},
};

// Sample texts in the order of kNames; a swapped pair would show the wrong placeholder without any
// error.
const unsigned char* const kTestValues[CUserMessage::kVariableCount] = {
    "TEST"_p,          "<Device Name>"_p, "<Device Address>"_p, "<Device Status>"_p, "<Device Condition>"_p,
    "<Probe Type>"_p,  "<SysUpTime>"_p,   "<Last Down>"_p,      "<Timestamp>"_p,     "<Document Name>"_p,
    "<Version>"_p,     "<SysContact>"_p,  "<SysLocation>"_p,    "<User Comment>"_p,  "<Down Count>"_p,
    "<Alarm Count>"_p, "<Warning Count>"_p, "<Ack Message>"_p,  "<Mesg-Count>"_p,    "<Max-Mesg-Count>"_p};

// The index is a template argument, so the filler needs neither a message nor the data pointer.
template <int N>
void FillTest(CStream* s, const unsigned char*, void*, const unsigned char*) {
    PutText(s, kTestValues[N]);
}

const FormFillEntry kTestMesgTable[CUserMessage::kVariableCount] = {
    {kNames[0], FillTest<0>},   {kNames[1], FillTest<1>},
    {kNames[2], FillTest<2>},   {kNames[3], FillTest<3>},
    {kNames[4], FillTest<4>},   {kNames[5], FillTest<5>},
    {kNames[6], FillTest<6>},   {kNames[7], FillTest<7>},
    {kNames[8], FillTest<8>},   {kNames[9], FillTest<9>},
    {kNames[10], FillTest<10>}, {kNames[11], FillTest<11>},
    {kNames[12], FillTest<12>}, {kNames[13], FillTest<13>},
    {kNames[14], FillTest<14>}, {kNames[15], FillTest<15>},
    {kNames[16], FillTest<16>}, {kNames[17], FillTest<17>},
    {kNames[18], FillTest<18>}, {kNames[19], FillTest<19>},
};

}  // namespace

void CUserMessage::ConstructMessage(Handle form, CStream* stream) {
    XAssertText(form, "templateH");
    XAssertText(stream, "stream");
    // Made anew for each call with counted FALSE, so every message gets current counts. It lives
    // on the stack, so the fillers may use it only while FormFill runs.
    FillContext fill{this, {}};
    FormFill(form, stream, kUserMesgTable, kVariableCount, &fill, nullptr);
}

void CUserMessage::ConstructTestMessage(Handle form, CStream* stream) {
    XAssertText(form, "templateH");
    XAssertText(stream, "stream");
    // The null context is enough because no FillTest instance reads it.
    FormFill(form, stream, kTestMesgTable, kVariableCount, nullptr, nullptr);
}

void CUserMessage::GetMessageFormatVariables(unsigned char* out) {
    out[0] = 0;
    // Each name is followed by a comma, the last one too. The 20 names have 158 characters, so
    // with commas the text is 178 bytes and fits the 255 of a Pascal string.
    for (const unsigned char* name : kNames) UString::Concatf(out, "%#s,", name);
}
