/*
 * Builds the telnet server's text reports from the live device and link objects. A report first
 * copies the pointers it needs into a vector, then writes headings and one line per device or
 * link, with outside text passed through MakeSafe or WriteSafe on its way. The link table and its
 * error filter judge a link by the same computed marks, so what is starred and what is listed
 * agree. The filter is a shared static flag read by the line writers and raised for the length of
 * one table by a scoped object.
 */
#include "CTelnetResponse.h"

#include <cstdlib>
#include <cstring>

#include "CDeviceList.h"
#include "CEventLogFileList.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStream.h"
#include "RNodeStats.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// ---------------------------------------------------------------------------
// Walking the open maps

void CollectLink(CObject* obj, void* data) {
    // Callback for the DoForLinks1 walks: data must point to a std::vector<CLink*>, since the cast
    // is unchecked. The pointers are borrowed, so the vector is good only while the links exist.
    static_cast<std::vector<CLink*>*>(data)->push_back(static_cast<CLink*>(obj));
}

std::vector<CLink*> LinksOf(const std::vector<CRouter*>& devices) {
    std::vector<CLink*> links;
    for (CRouter* device : devices) device->DoForLinks1(CollectLink, &links);
    return links;
}

// Acknowledging a device does not change this: it is still down, passes the error filter and
// appears in DownReport, with another label.
Boolean IsDown(CRouter* device) { return device->GetStatus() == kNodeDown; }

// A counter not known (all ones) reads 0.
// Counters are unsigned: one above 2^31 bytes is no negative number.
UInt32 Known(UInt32 value) { return value == 0xFFFFFFFF ? 0 : value; }

// A link's four error and discard counts with their flags, and its utilisation, worked out once
// for both the printed line and the filter.
struct Marks {
    UInt32 txErrs, txDisc, rxErrs, rxDisc;
    Boolean txErrFlag, txDiscFlag, rxErrFlag, rxDiscFlag, utilFlag;
    RPercent util;
};

// Ignoring errors or discards removes the flag, not the figure: 5 ignored errors still print as 5,
// without a star. A counter that is not known has become 0 and so raises no flag.
Marks MarkLink(CLink* link) {
    Marks m;
    m.txErrs = Known(link->GetOutTotalErrors());
    m.txDisc = Known(link->GetOutTotalDiscards());
    m.rxErrs = Known(link->GetInTotalErrors());
    m.rxDisc = Known(link->GetInTotalDiscards());
    Boolean ignoreErrs = link->IgnoreErrors(), ignoreDisc = link->IgnoreDiscards();
    m.txErrFlag = m.txErrs >= 1 && !ignoreErrs;
    m.rxErrFlag = m.rxErrs >= 1 && !ignoreErrs;
    m.txDiscFlag = m.txDisc >= 1 && !ignoreDisc;
    m.rxDiscFlag = m.rxDisc >= 1 && !ignoreDisc;
    m.util = link->GetUtilization();
    // Flagged from 40 whole percent up; the two ignore settings have no say in it.
    m.utilFlag = m.util.GetWhole() >= 40;
    return m;
}

Boolean LinkInTrouble(CLink* link) {
    Marks m = MarkLink(link);
    // Tests for kLinkDown alone, so a link whose down state is acknowledged gets into the error
    // table by its marks, not by its state.
    return link->GetStatus() == kLinkDown || m.txErrFlag || m.txDiscFlag || m.rxErrFlag || m.rxDiscFlag || m.utilFlag;
}

char Mark(Boolean flagged) { return flagged ? '*' : ' '; }

// "Unknown" and the other long state names take four columns, the short
// ones three and a blank.
void WriteState(CStream* stream, const unsigned char* state, const char* shortForm, const char* longForm) {
    // state[0] is the length byte. With the node forms "Up" prints as a blank, "Up" and a blank,
    // and "Unknown" as "Unkn": four columns both ways. A caller must pass two forms of equal width
    // or the table shifts.
    stream->Printf(state[0] <= 3 ? shortForm : longForm, state);
}

// The error filter holds for one table only.
struct FilterErrors {
    // The destructor resets the flag even when a write throws, so later reports are not left
    // filtered. It sets FALSE rather than the earlier value, so two of these must not be nested.
    FilterErrors() { CTelnetResponse::cFilterErrors = TRUE; }
    ~FilterErrors() { CTelnetResponse::cFilterErrors = FALSE; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Safe text

void CTelnetResponse::MakeSafe(unsigned char* text) {
    // Starts at 1 because byte 0 is the length, which stays as it is. Bytes from 0x80 up are left
    // alone.
    for (SInt32 i = 1; i <= text[0]; i++)
        if ((text[i] < 0x20 && text[i] != '\r' && text[i] != '\n') || text[i] == 0x7F) text[i] = '?';
}

// Copies through a 256-byte buffer, leaving the source untouched and sparing the stream a call per
// byte: 600 bytes go out as 256, 256 and 88. A length of 0 or less writes nothing.
void CTelnetResponse::WriteSafe(CStream* stream, const void* data, SInt32 len) {
    const auto* in = static_cast<const unsigned char*>(data);
    unsigned char piece[256];
    SInt32 n = 0;
    for (SInt32 i = 0; i < len; i++) {
        unsigned char c = in[i];
        if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F) c = '?';
        piece[n++] = c;
        if (n == SInt32(sizeof piece)) {
            stream->Put(piece, n);
            n = 0;
        }
    }
    if (n > 0) stream->Put(piece, n);
}

// ---------------------------------------------------------------------------
// The pieces

// Copied out of the device list: a report may run other code, and the
// list's walk forbids it to change.
std::vector<CRouter*> CTelnetResponse::AllDevices() {
    std::vector<CRouter*> devices;
    if (gDeviceList != nullptr)
        gDeviceList->DoForDevice1(
            [](CRouter* device, void* data) { static_cast<std::vector<CRouter*>*>(data)->push_back(device); },
            &devices);
    return devices;
}

std::vector<CLink*> CTelnetResponse::AllLinks() { return LinksOf(AllDevices()); }

void CTelnetResponse::StatHeader(CStream* stream) {
    // Zeroed first, so without a device list the line still prints, with zeros.
    DeviceListStats stats{};
    if (gDeviceList != nullptr) gDeviceList->GetStats(&stats, ""_p);
    Str255 date, time;
    XDateTime now(XDateTime::kNow);
    now.GetString_MonthDD(date);
    now.GetString_HHMMSS(time);
    stream->Printf("%#s %#-8.8s %3ld nodes, %3ld down, %3ld links, %3ld down, %4lu pk/s, %4lu K by/s\r\n", date, time,
                   stats.devices, stats.devicesDown, stats.links, stats.linksDown, stats.packetRate,
                   stats.byteRate / 1000);
}

// The headings are spaced by hand to fit the widths in NodeStatusLine's formats, such as 18
// columns and a blank for the name. Change the two together.
void CTelnetResponse::NodeHeader(CStream* stream) {
    stream->Printf("Device             Stat    SysUpTime  Avail  Loss  Probe  Address          Document\r\n");
}

// Tied in the same way to the formats in LinkStatusLine, where the name's 18 columns are followed
// directly by 4 for the port.
void CTelnetResponse::LinkHeader(CStream* stream) {
    stream->Printf("Link               Prt Stat TPkt TBytes TErr TDis  RPkt RBytes RErr RDis  Util   Segment\r\n");
}

void CTelnetResponse::NodeStatusLine(CRouter* device, CStream* stream) {
    if (cFilterErrors && !IsDown(device)) return;
    Str255 name, state, avail, loss, probe, address, map;
    device->GetNickName(name);
    MakeSafe(name);
    stream->Printf("%#-18.18s ", name);
    // Acknowledgement matters only for a down device; otherwise the device's own state text is
    // shown.
    if (IsDown(device) && device->IsAcknowledged())
        UString::Print(state, "ACK");
    else
        device->GetStatusString(state);
    WriteState(stream, state, " %#-3.3s", "%#-4.4s");
    // The up time counts hundredths of a second. 9000000 gives 90000 seconds, which the last line
    // prints as 1+01:00:00.
    UInt32 up = device->GetSysUpTime() / 100;
    device->GetAvailability().ToString(avail);
    device->GetPercentLoss().ToString(loss);
    // The loop below stops itself: at the first blank it shortens probe[0], which is also its
    // limit. In "ICMP Echo" the blank is at 5, the length becomes 4 and the next test fails.
    device->GetShortProtocolString(probe);
    // The probe's first word.
    for (SInt32 i = 1; i <= probe[0]; i++)
        if (probe[i] == ' ') probe[0] = UInt8(i - 1);
    MakeSafe(probe);
    device->GetAddressStr(address);
    MakeSafe(address);
    // Gives a device without a map an empty document name; the buffer would otherwise hold an
    // undefined length.
    map[0] = 0;
    if (CInternet* internet = device->GetInternet()) internet->GetDocument().GetName(map);
    MakeSafe(map);
    stream->Printf(" %3ld+%2.2d:%2.2d:%2.2d %#4s%%  %#4s%%  %#-6.6s %#-15.15s  %#s\r\n", SInt32(up / 86400),
                   SInt32(up / 3600 % 24), SInt32(up / 60 % 60), SInt32(up % 60), avail, loss, probe, address, map);
}

void CTelnetResponse::LinkStatusLine(CLink* link, CStream* stream) {
    // A link that is not polled gets no line in either kind of table, even when it is down.
    if (!link->IsPolling()) return;
    if (cFilterErrors && !LinkInTrouble(link)) return;
    Str255 name, id, state, util, segment;
    name[0] = 0;
    if (CRouter* device = link->GetRouter()) device->GetNickName(name);
    MakeSafe(name);
    link->GetIDString(id);
    MakeSafe(id);
    stream->Printf("%#-18.18s%#4s ", name, id);
    CLink::GetStatusName(link->GetStatus(), state);
    WriteState(stream, state, " %#-3.3s ", "%#-4.4s ");
    // The bell rings on the administrator's terminal for a down link.
    if (link->GetStatus() == kLinkDown) stream->Put("\a", 1);
    Marks m = MarkLink(link);
    m.util.ToString(util);
    if (CNetwork* network = link->GetNetwork()) {
        network->GetNickName(segment);
        // Its first line only.
        for (SInt32 i = 1; i <= segment[0]; i++)
            if (segment[i] == '\r' || segment[i] == '\n') {
                segment[0] = UInt8(i - 1);
                break;
            }
        MakeSafe(segment);
    } else {
        UString::Print(segment, "<NULL>");
    }
    // Sent figures come first, then received. The mark sits directly behind its figure, so 12
    // errors print as "  12*" when flagged and "  12 " when not, and the columns keep their place.
    stream->Printf("%4lu %6lu %4lu%c%4lu%c %4lu %6lu %4lu%c%4lu%c %#s%%%c %#s\r\n", Known(link->GetOutTotalPacketsNoErr()),
                   Known(link->GetOutTotalBytes()), m.txErrs, Mark(m.txErrFlag), m.txDisc, Mark(m.txDiscFlag),
                   Known(link->GetInTotalPacketsNoErr()), Known(link->GetInTotalBytes()), m.rxErrs,
                   Mark(m.rxErrFlag), m.rxDisc, Mark(m.rxDiscFlag), util, Mark(m.utilFlag), segment);
}

void CTelnetResponse::NodeStatusAll(CStream* stream, const std::vector<CRouter*>* devices) {
    // NULL and an empty vector differ: NULL means the whole list, an empty vector gives no lines.
    std::vector<CRouter*> all = devices ? *devices : AllDevices();
    for (CRouter* device : all) NodeStatusLine(device, stream);
}

void CTelnetResponse::LinkStatusAll(CStream* stream, const std::vector<CRouter*>* devices) {
    // With devices given, the links are those of these devices, in the order of the vector.
    std::vector<CLink*> links = devices ? LinksOf(*devices) : AllLinks();
    for (CLink* link : links) LinkStatusLine(link, stream);
}

void CTelnetResponse::NodeStatusErrors(CStream* stream) {
    FilterErrors filter;
    NodeStatusAll(stream, nullptr);
}

void CTelnetResponse::LinkStatusErrors(CStream* stream) {
    FilterErrors filter;
    LinkStatusAll(stream, nullptr);
}

// ---------------------------------------------------------------------------
// The reports

void CTelnetResponse::FullStatus(CStream* stream, const std::vector<CRouter*>* devices) {
    stream->Printf("\r\n");
    StatHeader(stream);
    NodeHeader(stream);
    NodeStatusAll(stream, devices);
    stream->Printf("\r\n");
    LinkHeader(stream);
    LinkStatusAll(stream, devices);
    stream->Printf("\r\n");
}

// Laid out like FullStatus, but the totals in the first line still count everything, and both
// headings appear even when no line passes the filter.
void CTelnetResponse::ErrorStatus(CStream* stream) {
    stream->Printf("\r\n");
    StatHeader(stream);
    NodeHeader(stream);
    NodeStatusErrors(stream);
    stream->Printf("\r\n");
    LinkHeader(stream);
    LinkStatusErrors(stream);
    stream->Printf("\r\n");
}

// Goes through FullStatus with a list of one, so the device's own links follow it, while the first
// line still gives the totals of the whole list.
void CTelnetResponse::NodeStatus(CRouter* device, CStream* stream) {
    std::vector<CRouter*> one{device};
    FullStatus(stream, &one);
}

void CTelnetResponse::NetStatus(CStream* stream, const std::vector<CNetwork*>& networks) {
    stream->Printf("\r\n");
    StatHeader(stream);
    LinkHeader(stream);
    for (CNetwork* network : networks) {
        // Gathered per network before a line is written, so the output stays grouped in the order
        // of the networks. An empty set leaves the headings alone.
        std::vector<CLink*> links;
        network->DoForLinks1(CollectLink, &links);
        for (CLink* link : links) LinkStatusLine(link, stream);
    }
    stream->Printf("\r\n");
}

void CTelnetResponse::NodeStatusList(CStream* stream) {
    stream->Printf("\r\n");
    StatHeader(stream);
    NodeHeader(stream);
    NodeStatusAll(stream, nullptr);
    stream->Printf("\r\n");
}

void CTelnetResponse::LinkStatusList(CStream* stream) {
    stream->Printf("\r\n");
    StatHeader(stream);
    LinkHeader(stream);
    LinkStatusAll(stream, nullptr);
    stream->Printf("\r\n");
}

// Has no heading and no blank lines: with nothing down it writes nothing. The two labels are
// equally long, which keeps the names in one column.
void CTelnetResponse::DownReport(CStream* stream) {
    for (CRouter* device : AllDevices()) {
        if (!IsDown(device)) continue;
        Str255 date, time, name;
        XDateTime when = device->GetStats().itsTimeLastDown;
        when.GetString_MMDD(date);
        when.GetString_HHMMSS(time);
        device->GetNickName(name);
        MakeSafe(name);
        stream->Printf("%#s %#s%s%#s\r\n", date, time, device->IsAcknowledged() ? "  DOWN-ACK  " : "  DOWN      ", name);
    }
}

void CTelnetResponse::LinkDownReport(CStream* stream) {
    for (CLink* link : AllLinks()) {
        // Any state other than up is reported, provided the link has statistics. Polling is not
        // asked about here, unlike in LinkStatusLine.
        if (!link->StatsAvailable() || link->GetStatus() == kLinkUp) continue;
        Str255 date, time, name, id, descr;
        XDateTime when = link->GetTimeWhenStatusLastChanged();
        when.GetString_MMDD(date);
        when.GetString_HHMMSS(time);
        // A link without a device prints with an empty name, so its text begins with the colon.
        name[0] = 0;
        if (CRouter* device = link->GetRouter()) device->GetNickName(name);
        link->GetIDString(id);
        link->GetIfDescr(descr);
        MakeSafe(name);
        MakeSafe(id);
        MakeSafe(descr);
        // Both acknowledged states read DOWN-ACK.
        stream->Printf("%#s %#s%s%#s:%#s:%#s\r\n", date, time,
                       link->GetStatus() == kLinkDown ? "  DOWN     " : "  DOWN-ACK ", name, id, descr);
    }
}

void CTelnetResponse::EventLog(CStream* stream, const unsigned char* countText) {
    SInt32 count = 0;
    if (countText != nullptr && countText[0] > 0) {
        char digits[256];
        // The length-prefixed text has no end mark, which strtol needs. 255 characters and the
        // added zero just fit the buffer.
        memcpy(digits, countText + 1, countText[0]);
        digits[countText[0]] = 0;
        // strtol stops at the first character that is no digit: "50x" gives 50, while "abc" gives
        // 0 and "-5" a negative number, both replaced by the default below.
        count = SInt32(strtol(digits, nullptr, 10));
    }
    if (count <= 0) count = kDefaultLogLines;
    // States the number asked for, before the log is read; fewer lines may follow.
    stream->Printf("[Last %ld log lines...]\r\n", count);
    try {
        Handle text = gEventLogList ? gEventLogList->CopyEventLogText(count) : nullptr;
        // With no event log list the handle is NULL, and this turns that into an exception, so the
        // client gets the error line below instead of an empty answer.
        XThrowIfNULL(text);
        SInt32 len = XGetHandleSize(text);
        const char* p = *text;
        // Every line end, CR, LF or both, goes out as CR LF.
        SInt32 start = 0;
        // In "a\r\nb\n" the CR at 1 sends "a" and a line end, the LF at 2 is skipped and start
        // becomes 3; the LF at 4 then sends "b". Line ends are written apart from the text, and
        // empty lines are kept.
        for (SInt32 i = 0; i < len; i++) {
            if (p[i] != '\r' && p[i] != '\n') continue;
            WriteSafe(stream, p + start, i - start);
            stream->Put("\r\n", 2);
            if (p[i] == '\r' && i + 1 < len && p[i + 1] == '\n') i++;
            start = i + 1;
        }
        // The rest after the last line end, sent without one of its own. When the text ends in a
        // line end the length is 0 and nothing goes out.
        WriteSafe(stream, p + start, len - start);
        XDisposeHandle(text);
    } catch (...) {
        stream->Printf("Error %d occurred while answering log command.\r\n", SInt32(XCaughtException()));
    }
}
