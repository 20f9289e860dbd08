/*
 * Fills the place-holders of web page templates with live data: PluginFormFill hands the text and
 * cWebFillTable to the form filler, and the function listed for a name writes its piece. The
 * functions get the CWebReplyStream as their data pointer and take path, map and parameters from
 * it. Writer escapes texts when the output is that reply and leaves them plain when a string is
 * being filled. The status tables set the map filter from the request, copy devices and links out,
 * then write. Filter, error switches, name width and include depth are statics shared by all
 * calls.
 */
#include "CWebPlugins.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CDeviceList.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CTQDaemonApp.h"
#include "CWebConnection.h"
#include "CWebDispatcher.h"
#include "CWebFileDatabase.h"
#include "CWebReplyStream.h"
#include "CWebServer.h"
#include "COutageList.h"
#include "RHTMLWriter.h"
#include "RTQDoc.h"
#include "UAboutBoxInfo.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

// A negative width means that names are neither cut nor padded. PluginFormFill puts the default
// back at its start, so a width set by one page does not carry over to the next.
SInt16 CWebPlugins::cDeviceNameFieldWidth = CWebPlugins::kDefaultNameFieldWidth;
Str255 CWebPlugins::cFilterInternet = {0};
Boolean CWebPlugins::cFilterOn = FALSE;
Boolean CWebPlugins::cFilterErrors = FALSE;
// This switch and the next matter only while cFilterErrors is on: LinkPassesFilter reads them,
// ErrorFilter sets them and puts them back.
SInt32 CWebPlugins::cShowErrs = TRUE;
SInt32 CWebPlugins::cShowUtil = TRUE;
// Raised by one around each nested page in IncludePath, which refuses to go on at
// kMaxIncludeDepth; a page that includes itself would otherwise not end.
SInt32 CWebPlugins::cIncludeDepth = 0;

// The names serve twice: RefreshMetaOptions writes them as options without a value attribute, so a
// browser sends the name itself back, and LookupRefreshInterval finds the seconds by that name.
// Renaming a row therefore also changes what a request has to say.
const CWebPlugins::RefreshInterval CWebPlugins::cRefreshMetaIntervals[10] = {
    {"Never", 0},         {"5 Seconds", 5},    {"10 Seconds", 10},  {"30 Seconds", 30},   {"1 Minute", 60},
    {"2 Minutes", 120},   {"5 Minutes", 300},  {"10 Minutes", 600}, {"30 Minutes", 1800}, {"1 Hour", 3600},
};

// The plug-ins reach the module state through this friend.
struct WebPluginAccess {
    // The accessors return references, so callers can assign through them, as ErrorFilter and
    // DeviceNameFieldWidth do.
    static SInt16& Width() { return CWebPlugins::cDeviceNameFieldWidth; }
    static SInt32& Depth() { return CWebPlugins::cIncludeDepth; }
    static Boolean& FilterErrors() { return CWebPlugins::cFilterErrors; }
    static SInt32& ShowErrs() { return CWebPlugins::cShowErrs; }
    static SInt32& ShowUtil() { return CWebPlugins::cShowUtil; }
    // TRUE means that the map takes part. Without a filter every map does; with one, only the map
    // of that name.
    static Boolean Filtered(CInternet* map) {
        if (!CWebPlugins::cFilterOn) return TRUE;
        Str255 name;
        map->GetDocument().GetName(name);
        return UString::EqualsExactMatch(name, CWebPlugins::cFilterInternet);
    }
};

namespace {

const char kRed[] = "<FONT COLOR=\"#FF0000\">";
const char kTable[] = "<TABLE BORDER=0 cellspacing=0 bgcolor=\"#FFFF80\">";
const char kHeadRow[] = "<TR bgcolor=\"#FF9090\">";
const char kNoneTable[] = "<TABLE BORDER=0><TR bgcolor=\"#90FF90\"><TH width=\"500\" height=\"20\">None</TH></TR></TABLE>";
const char kAckd[] = " <FONT COLOR=\"0000FF\">(ACK'd)</FONT>";
const char kCell[] = "<TD ALIGN=LEFT VALIGN=MIDDLE>";

// The length comes from the first byte, so the text needs no terminator, and a length of 0 gives
// an empty string.
std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A length-prefixed copy of a text, cut to 255 bytes.
struct MakeP {
    explicit MakeP(const std::string& text) {
        bytes[0] = UInt8(std::min<size_t>(text.size(), 255));
        memcpy(bytes + 1, text.data(), bytes[0]);
    }
    // The bytes live in the object: with a temporary, as in MakeP(x).data(), the pointer is good
    // only until the end of the full statement.
    const unsigned char* data() const { return bytes; }
    Str255 bytes;
};

// A count right-aligned in four places; counters are unsigned, so one
// above 2^31 is no negative number.
std::string Count4(UInt32 value) {
    Str255 text;
    UString::Printf(text, "%4lu", value);
    return S(text);
}

// The length of each byte's HTML escape (0: written as it is) and the
// most bytes one byte grows to.
struct HTMLEscapes {
    HTMLEscapes() {
        for (int c = 0; c < 256; c++) {
            const char* repl = RHTMLWriter::cCompleteISOCharSet[c];
            length[c] = repl != nullptr ? UInt8(strlen(repl)) : 0;
            most = std::max<size_t>(most, length[c]);
        }
    }
    UInt8 length[256];
    // Starts at 1, since a byte without an escape still takes one place.
    size_t most = 1;
};
const HTMLEscapes kHTMLEscapes;

// Writes into a plug-in's output: tags as they are, texts escaped, whatever
// the reply's raw mode. When the output is the reply, both go straight to
// the connection's stream (the reply's own Put would escape a second time
// with raw mode off). Into a string being filled (a title, an include's
// path) texts go plain: whoever writes that string into a page escapes
// it, once.
class Writer {
public:
    // Target and escaping are decided once, by comparing out with the reply, so a plug-in has to
    // pass on the very stream it was given. With a null reply the output is used directly and
    // texts are not escaped.
    Writer(CStream* out, CWebReplyStream* reply)
        : itsTarget(out == reply && reply != nullptr ? reply->GetOutputStream() : out),
          itsEscape(out == reply && reply != nullptr) {}
    void Raw(const char* text) { Raw(text, SInt32(strlen(text))); }
    void Raw(const std::string& text) { Raw(text.data(), SInt32(text.size())); }
    // A row of a long table is a few dozen short pieces: while gathering,
    // a piece that fits is copied here, where the compiler sees its
    // length, and only the rest leaves for PutLong.
    void Raw(const void* bytes, SInt32 n) {
        // A piece that fills the room exactly still fits. When the room is short, PutLong sends
        // the gathered bytes out and starts another piece.
        if (itsGathering && size_t(n) <= size_t(itsEnd - itsNext)) {
            // The length is hidden from the optimiser: one it can bound
            // (a short text's) it copies with a string move, which costs
            // more than the library's copy of a few dozen bytes.
            asm("" : "+r"(n));
            memcpy(itsNext, bytes, size_t(n));
            itsNext += n;
        } else {
            PutLong(bytes, n);
        }
    }
    // A tag of the program's own, its length known where it is written.
    template <size_t N>
    void Tag(const char (&tag)[N]) {
        // N counts the closing zero of the literal, which is not written: "</A>" has N = 5 and
        // puts 4 bytes.
        constexpr size_t n = N - 1;
        if (itsGathering && n <= size_t(itsEnd - itsNext)) {
            memcpy(itsNext, tag, n);
            itsNext += n;
        } else {
            PutLong(tag, SInt32(n));
        }
    }
    void Text(const void* bytes, SInt32 n) {
        // Three ways: plain when a string is filled, escaped into the piece while gathering, else
        // through an RHTMLWriter onto the target. The last one bypasses the piece, so it has to
        // stay behind the test for gathering, or its bytes would overtake the gathered ones.
        if (!itsEscape) {
            Raw(bytes, n);
        } else if (itsGathering) {
            GatherEscaped(static_cast<const unsigned char*>(bytes), n);
        } else {
            RHTMLWriter writer(itsTarget);
            writer.Write(bytes, n);
        }
    }
    void Blanks(SInt32 n) {
        static const char kBlanks[] = "                                ";
        // Zero and negative counts write nothing. A longer run repeats the constant, whose closing
        // zero is left out of the length.
        for (; n > 0; n -= SInt32(sizeof kBlanks - 1)) Raw(kBlanks, std::min(n, SInt32(sizeof kBlanks - 1)));
    }
    // From here until Flush the bytes gather in the writer and go out in
    // large pieces: a long table put a few bytes at a time costs a stream
    // call for every piece of every row. Nothing else may write to the
    // output meanwhile, or its bytes would come before the gathered ones.
    // Into the reply's own buffer the pieces are written in place, not
    // gathered aside and copied.
    void StartGathering() {
        // The writer has no destructor that flushes: without a call of Flush, what is still in the
        // piece does not reach the output. The side buffer is made only for a target that is no
        // CHandleStream, and only once.
        itsGathering = TRUE;
        itsInPlace = dynamic_cast<CHandleStream*>(itsTarget);
        if (itsInPlace == nullptr && itsPending.empty()) itsPending.resize(kPieceBytes);
        NewPiece();
    }
    void Flush() {
        PutPending();
        itsGathering = FALSE;
    }
    void Text(const unsigned char* p) { Text(p + 1, p[0]); }
    void Text(const std::string& s) { Text(s.data(), SInt32(s.size())); }
    // Room for about this much more, made at once before a long table: a
    // reply grown a step at a time is copied again at every step.
    void Reserve(size_t bytes) {
        // Asks only for more: a size already covered, or one too large for SInt32, is left alone,
        // and other kinds of stream are not touched. The sum is made in 64 bits so that it cannot
        // wrap before the test.
        auto* handle = dynamic_cast<CHandleStream*>(itsTarget);
        if (handle == nullptr) return;
        SInt64 want = SInt64(handle->Position()) + SInt64(bytes);
        if (want > XGetHandleSize(handle->GetBufferHandle()) && want < INT32_MAX) handle->SetBufferSize(SInt32(want));
    }
    template <typename... Args>
    void TextF(const char* format, const Args&... args) {
        // The formatted text lives in a Str255, so one call is meant for at most 255 bytes.
        Str255 text;
        UString::Printf(text, format, args...);
        Text(text);
    }
    // A link: the href (built from escaped parts) unescaped, the text
    // escaped; width as CWebStream's hyperlinks (cut or padded; negative:
    // neither).
    void Link(const unsigned char* text, const unsigned char* href, SInt32 width) {
        Raw("<A HREF=\"");
        Text(href);
        Raw("\">");
        // With width 5, "gateway" is shown as "gatew" and gets no blanks; "hub" is shown whole and
        // followed by 5 - 3 = 2 blanks, after the closing tag so that they are no part of the
        // link. With -1 both are shown as they are.
        SInt32 shown = text[0];
        if (width >= 0 && width < shown) shown = width;
        Text(text + 1, shown);
        Raw("</A>");
        if (width > text[0]) Blanks(width - text[0]);
    }
    // value in red with an asterisk when flagged, else followed by a blank.
    void Flagged(Boolean flag, const std::string& value) {
        if (flag) Raw(kRed);
        Text(value);
        // The asterisk and the blank each take one visible place, so flagged and plain values keep
        // the columns aligned.
        Raw(flag ? "*</FONT>" : " ");
    }

private:
    static constexpr size_t kPieceBytes = 16384;
    void PutLong(const void* bytes, SInt32 n) {
        if (!itsGathering) {
            itsTarget->Put(bytes, n);
            return;
        }
        // With 16000 bytes gathered and 500 more to come, only 384 places are free: the 16000 go
        // out and the 500 open the next piece. A text longer than a whole piece goes straight to
        // the target. The gathered bytes leave first in both cases, which keeps the order.
        PutPending();
        if (size_t(n) > kPieceBytes) {
            itsTarget->Put(bytes, n);
            // The new piece is asked for after the Put, because that Put moves the end of the
            // output, and room taken earlier would overlap what it wrote.
            NewPiece();
            return;
        }
        NewPiece();
        memcpy(itsNext, bytes, size_t(n));
        itsNext += n;
    }
    void GatherEscaped(const unsigned char* bytes, SInt32 n) {
        // The test counts each byte at the longest escape, so the copy loop at the end needs no
        // checks. Were the longest escape 6 bytes, a text of 200 would want 1200 free places even
        // with nothing in it to escape.
        if (size_t(n) * kHTMLEscapes.most > size_t(itsEnd - itsNext)) {
            PutPending();
            NewPiece();
            if (size_t(n) * kHTMLEscapes.most > kPieceBytes) {
                // A text that may not fit the piece goes in runs.
                SInt32 start = 0;
                for (SInt32 i = 0; i < n; i++) {
                    if (kHTMLEscapes.length[bytes[i]] == 0) continue;
                    // First the plain bytes since the last escape, then the escape itself. Raw may
                    // change the piece between the two, so this path keeps no pointer into it.
                    Raw(bytes + start, i - start);
                    Raw(RHTMLWriter::cCompleteISOCharSet[bytes[i]], kHTMLEscapes.length[bytes[i]]);
                    start = i + 1;
                }
                Raw(bytes + start, n - start);
                return;
            }
        }
        // Room for the worst case: escaped byte by byte, unchecked.
        char* to = itsNext;
        for (SInt32 i = 0; i < n; i++) {
            UInt8 length = kHTMLEscapes.length[bytes[i]];
            if (length == 0) {
                *to++ = char(bytes[i]);
            } else {
                memcpy(to, RHTMLWriter::cCompleteISOCharSet[bytes[i]], length);
                to += length;
            }
        }
        itsNext = to;
    }
    // The gathered bytes join the output: written in place they are only
    // counted, else copied. The piece is used up.
    void PutPending() {
        SInt32 n = SInt32(itsNext - itsPiece);
        if (itsInPlace != nullptr)
            itsInPlace->Wrote(n);
        else if (n > 0)
            itsTarget->Put(itsPiece, n);
        // With all three pointers null the free room is 0, so a further write cannot land in a
        // piece already handed over; it has to pass through NewPiece first.
        itsPiece = itsNext = itsEnd = nullptr;
    }
    void NewPiece() {
        // The room is requested at the full piece size, the same figure itsEnd is set from; the
        // two must stay equal.
        itsPiece = itsInPlace != nullptr ? itsInPlace->WriteRoom(SInt32(kPieceBytes)) : itsPending.data();
        itsNext = itsPiece;
        itsEnd = itsPiece + kPieceBytes;
    }

    CStream* itsTarget;
    Boolean itsEscape;
    Boolean itsGathering = FALSE;
    // While gathering: the output written in place, if it can be.
    CHandleStream* itsInPlace = nullptr;
    std::vector<char> itsPending;
    // The piece being gathered and its free part.
    char* itsPiece = nullptr;
    char* itsNext = nullptr;
    char* itsEnd = nullptr;
};

// Both fill functions pass the reply as the plug-ins' data pointer, which is what makes this cast
// right.
CWebReplyStream* Reply(void* data) { return static_cast<CWebReplyStream*>(data); }

CWebConnection* Connection(void* data) { return Reply(data)->GetWebConnection(); }

void Argument(void* data, unsigned char* out) { Connection(data)->GetArgument(out); }

// --- Walking the maps

// The devices of the open maps in the device list's order (only the
// request's map when it names one) and their links, device by device.
struct MapVisit {
    std::vector<CRouter*> devices;
    std::vector<CLink*> links;
};

void CollectLink(CObject* obj, void* data) { static_cast<MapVisit*>(data)->links.push_back(static_cast<CLink*>(obj)); }

void CollectDevice(CRouter* device, void* data) {
    // A device that is on no map is left out, even when no filter is set.
    CInternet* map = device->GetInternet();
    if (map == nullptr || !WebPluginAccess::Filtered(map)) return;
    static_cast<MapVisit*>(data)->devices.push_back(device);
}

// Copied out first: writing a table may run other code, and the list's
// walk forbids it to change. The links only when asked for.
MapVisit VisitMaps(Boolean withLinks = TRUE) {
    // The visit holds bare pointers it does not own and is meant for use within one plug-in call.
    // Without a device list it stays empty, and the tables come out with headings alone or as
    // None.
    MapVisit visit;
    if (gDeviceList == nullptr) return visit;
    gDeviceList->DoForDevice1(CollectDevice, &visit);
    if (withLinks)
        for (CRouter* device : visit.devices) device->DoForLinks1(CollectLink, &visit);
    return visit;
}

// The map the request names becomes the tables' filter (none: all maps).
void FilterByRequest(void* data) {
    // An empty map name has to become null here: SetFilterInternet takes a non-null name as a
    // filter, and an empty one would shut out the maps that have names.
    Str255 map;
    Reply(data)->GetDocumentName(map);
    CWebPlugins::SetFilterInternet(map[0] > 0 ? map : nullptr);
}

Boolean IsDown(CRouter* device) { return device->GetStatus() == kNodeDown; }

std::string DeviceStateName(CRouter* device) {
    // An acknowledgement shows only while the device is down; otherwise its status text stands.
    if (IsDown(device) && device->IsAcknowledged()) return "ACK";
    Str255 name;
    device->GetStatusString(name);
    return S(name);
}

void DeviceLink(Writer& w, CRouter* device, SInt32 width) {
    Str255 name, href;
    device->GetNickName(name);
    CWebDispatcher::ConstructDeviceURL(device, href);
    w.Link(name, href, width);
}

void LinkLink(Writer& w, CLink* link, SInt32 width) {
    Str255 name, href;
    // A link without a router gets an empty text, which Link still pads to the width, so the
    // columns after it keep their place.
    if (link->GetRouter() != nullptr)
        link->GetNickName(name);
    else
        name[0] = 0;
    CWebDispatcher::ConstructLinkURL(link, href);
    w.Link(name, href, width);
}

// --- Status report

struct LinkMarks {
    Boolean errs = FALSE, discards = FALSE, util = FALSE;
    UInt32 txErrs = 0, txDisc = 0, rxErrs = 0, rxDisc = 0;
    Boolean txErrFlag = FALSE, txDiscFlag = FALSE, rxErrFlag = FALSE, rxDiscFlag = FALSE;
    RPercent utilization;
};

LinkMarks MarkLink(CLink* link) {
    LinkMarks m;
    m.txErrs = link->GetOutTotalErrors();
    m.txDisc = link->GetOutTotalDiscards();
    m.rxErrs = link->GetInTotalErrors();
    m.rxDisc = link->GetInTotalDiscards();
    Boolean ignoreErrs = link->IgnoreErrors(), ignoreDisc = link->IgnoreDiscards();
    // An ignored counter keeps its figure in the table but is not flagged, and so gives
    // LinkPassesFilter no reason to list the link.
    m.txErrFlag = m.txErrs > 0 && !ignoreErrs;
    m.rxErrFlag = m.rxErrs > 0 && !ignoreErrs;
    m.txDiscFlag = m.txDisc > 0 && !ignoreDisc;
    m.rxDiscFlag = m.rxDisc > 0 && !ignoreDisc;
    m.errs = m.txErrFlag || m.rxErrFlag;
    m.discards = m.txDiscFlag || m.rxDiscFlag;
    m.utilization = link->GetUtilization();
    // Marked from a whole part of 40 up: 39 is not marked, 40 is.
    m.util = m.utilization.GetWhole() > 39;
    return m;
}

Boolean LinkPassesFilter(CLink* link) {
    if (!WebPluginAccess::FilterErrors()) return TRUE;
    LinkMarks m = MarkLink(link);
    Boolean down = link->GetStatus() == kLinkDown;
    Boolean counted = m.errs || m.discards;
    Boolean errs = WebPluginAccess::ShowErrs() != 0, util = WebPluginAccess::ShowUtil() != 0;
    // With both switches on, a link passes when it is down, has counted errors or discards, or is
    // busy. The error table alone takes down links too, the utilization table alone only busy
    // ones, so a link that is down and idle appears once in the two-table report.
    if (errs && util) return down || counted || m.util;
    if (errs) return down || counted;
    if (util) return m.util;
    return FALSE;
}

void DeviceTable(Writer& w, CWebReplyStream* reply, CStream* out, const MapVisit& visit, Boolean downOnly) {
    // The rows are written by NodeStatusLine through a Writer of its own on the same output. The
    // order holds only because w is not gathering here.
    w.Text(std::string("Device               Stat    SysUpTime  Avail  Loss  Probe  Address\r"));
    for (CRouter* device : visit.devices)
        if (!downOnly || IsDown(device)) CWebPlugins::NodeStatusLine(device, out, reply);
    w.Text(std::string("\r"));
}

void LinkTable(Writer& w, CWebReplyStream* reply, CStream* out, const MapVisit& visit) {
    w.Text(std::string("Link                 Prt Stat TPkt TBytes TErr TDis  RPkt RBytes RErr RDis  Util  Segment\r"));
    // Links that are not polled get no line, in the full report as well.
    for (CLink* link : visit.links)
        if (link->IsPolling() && LinkPassesFilter(link)) CWebPlugins::LinkStatusLine(link, out, reply);
    w.Text(std::string("\r"));
}

// The error filters hold for one table only.
struct ErrorFilter {
    ErrorFilter(Boolean errs, Boolean util) {
        WebPluginAccess::FilterErrors() = TRUE;
        WebPluginAccess::ShowErrs() = errs;
        WebPluginAccess::ShowUtil() = util;
    }
    // Puts back the defaults, not the earlier values, so two filters must not be nested. As a
    // destructor it also runs when writing a table throws, and the switches do not stay set for
    // the next request.
    ~ErrorFilter() {
        WebPluginAccess::FilterErrors() = FALSE;
        WebPluginAccess::ShowErrs() = TRUE;
        WebPluginAccess::ShowUtil() = TRUE;
    }
};

void FullStatusHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    FilterByRequest(data);
    Writer w(out, Reply(data));
    MapVisit visit = VisitMaps();
    // StatHeader reads the map filter, so FilterByRequest has to run before it.
    CWebPlugins::StatHeader(out, Reply(data));
    DeviceTable(w, Reply(data), out, visit, FALSE);
    LinkTable(w, Reply(data), out, visit);
}

void ErrorStatus(CStream* out, void* data, Boolean twoTables) {
    FilterByRequest(data);
    Writer w(out, Reply(data));
    MapVisit visit = VisitMaps();
    CWebPlugins::StatHeader(out, Reply(data));
    DeviceTable(w, Reply(data), out, visit, TRUE);
    if (twoTables) {
        {
            // The inner block ends this filter before the next one sets the same statics. Errors,
            // discards and down links make up the first table, busy links the second.
            ErrorFilter filter(TRUE, FALSE);
            LinkTable(w, Reply(data), out, visit);
        }
        ErrorFilter filter(FALSE, TRUE);
        LinkTable(w, Reply(data), out, visit);
        return;
    }
    ErrorFilter filter(TRUE, TRUE);
    LinkTable(w, Reply(data), out, visit);
}

void ErrorStatusHTML2(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    ErrorStatus(out, data, TRUE);
}

void ErrorStatusHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    ErrorStatus(out, data, FALSE);
}

// --- Outage tables

void OutageHead(Writer& w, const char* what) {
    w.Raw(kTable);
    w.Raw(kHeadRow);
    w.Raw("<TH align=left>Date</TH><TH align=left>Time</TH><TH align=left>");
    w.Raw(what);
    w.Raw("</TH><TH align=left>Duration</TH></TR>");
}

std::string Elapsed(UInt32 seconds) {
    Str255 text;
    XDateTime::ElapsedSecondsToString(seconds, text, 2);
    return S(text);
}

// A row of an outage table up to the object's cell (which the caller
// fills), and its end with the duration.
void OutageRowStart(Writer& w, const unsigned char* date, const unsigned char* time, const char* cellEnd) {
    w.Raw("<TR>");
    w.Raw(kCell);
    w.Text(date);
    w.Raw(cellEnd);
    w.Raw(kCell);
    w.Text(time);
    w.Raw(cellEnd);
    // The third cell is left open for the caller's link, and OutageRowEnd closes it. A start
    // without its end would leave the table's tags unmatched.
    w.Raw(kCell);
}

void OutageRowEnd(Writer& w, UInt32 seconds) {
    w.Raw("</TD>");
    w.Raw(kCell);
    w.Text(Elapsed(seconds));
    w.Raw("</TD></TR>");
}

void CurrentOutagesHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    FilterByRequest(data);
    Writer w(out, Reply(data));
    MapVisit visit = VisitMaps();
    std::vector<CRouter*> down;
    for (CRouter* d : visit.devices)
        if (IsDown(d)) down.push_back(d);
    // The devices are gathered before anything is written, so the None table can take the place of
    // the heading as well.
    if (down.empty()) {
        w.Raw(kNoneTable);
        return;
    }
    std::stable_sort(down.begin(), down.end(), [](CRouter* a, CRouter* b) {
        // The longest outage comes first; devices that went down in the same second keep their map
        // order.
        return a->GetTimeLastDown().GetSeconds() < b->GetTimeLastDown().GetSeconds();
    });
    OutageHead(w, "Device");
    // Read once, so the durations of all rows are measured to the same moment.
    XDateTime now(XDateTime::kNow);
    for (CRouter* device : down) {
        Str255 date, time;
        XDateTime when = device->GetTimeLastDown();
        when.GetString_DayMonthDD(date);
        when.GetString_IUAbrevTime(time);
        OutageRowStart(w, date, time, " </TD>");
        DeviceLink(w, device, WebPluginAccess::Width());
        if (device->IsAcknowledged()) w.Raw(kAckd);
        OutageRowEnd(w, now.DifferenceInSeconds(when));
    }
    w.Raw("</TABLE>");
}

void PreviousOutagesHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    FilterByRequest(data);
    Writer w(out, Reply(data));
    MapVisit visit = VisitMaps();
    // 7200 seconds: the list is made with a start two hours back.
    XDateTime since(XDateTime::GetUnixDateTime() - 7200);
    COutageList* list = New<COutageList>(&COutageList::IOutageList, since);
    for (CRouter* device : visit.devices)
        for (SInt16 n = 1; n <= device->GetRecentOutageCount(); n++) {
            // Outages are numbered from 1. One for which the device returns false adds nothing to
            // the list.
            XDateTime down, up;
            if (device->GetNthRecentOutage(n, &down, &up)) list->AddOutage(down, up, device);
        }
    list->Sort();
    if (list->GetNumItems() == 0) {
        w.Raw(kNoneTable);
        // The list was made with New in this function, so the early way out has to dispose it just
        // as the end does.
        list->Dispose();
        return;
    }
    OutageHead(w, "Device");
    for (SInt32 i = 1; i <= list->GetNumItems(); i++) {
        OutageListItem item;
        list->GetArrayItem(&item, i);
        Str255 date, time;
        item.down.GetString_IUAbrevDate(date);
        item.down.GetString_IUAbrevTime(time);
        OutageRowStart(w, date, time, "</TD>");
        DeviceLink(w, item.router, WebPluginAccess::Width());
        // Both ends of the outage are known, so the duration is up minus down and does not grow
        // with the time of the request.
        OutageRowEnd(w, item.up.DifferenceInSeconds(item.down));
    }
    w.Raw("</TABLE>");
    list->Dispose();
}

void CurrentLinkOutagesHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    FilterByRequest(data);
    Writer w(out, Reply(data));
    MapVisit visit = VisitMaps();
    std::vector<CLink*> down;
    for (CLink* link : visit.links)
        if (link->GetStatus() == kLinkDown) down.push_back(link);
    if (down.empty()) {
        w.Raw(kNoneTable);
        return;
    }
    OutageHead(w, "Interface");
    UInt32 now = XDateTime::GetUnixDateTime();
    for (CLink* link : down) {
        // The time since the change comes in hundredths of a second: 360000 gives 3600, and the
        // outage is shown as having begun an hour before now. The same figure serves as the
        // duration.
        UInt32 since = link->GetTimeSinceLastChange() / 100;
        XDateTime when(now - since);
        Str255 date, time;
        when.GetString_DayMonthDD(date);
        when.GetString_IUAbrevTime(time);
        OutageRowStart(w, date, time, " </TD>");
        // A fixed 45 places: the width set for names by the template does not apply here.
        LinkLink(w, link, 45);
        OutageRowEnd(w, since);
    }
    w.Raw("</TABLE>");
}

// --- Device list

// About what one row of the device list takes.
constexpr size_t kDeviceRowBytes = 448;

void DeviceListHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    FilterByRequest(data);
    CWebReplyStream* reply = Reply(data);
    Writer w(out, reply);
    MapVisit visit = VisitMaps(FALSE);
    std::vector<std::pair<SInt16, CRouter*>> devices;
    // The level is read once per device and kept in the pair, so the sort and the picture's name
    // work from the same value.
    for (CRouter* d : visit.devices) devices.push_back({d->GetStatusLevel(), d});
    // Worst first; devices of one level keep their map order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // 1000 devices ask for 448000 bytes at once. This is an estimate and no limit, as NewPiece
    // still asks for its own room piece by piece.
    w.Reserve(devices.size() * kDeviceRowBytes);
    w.StartGathering();
    w.Raw(kTable);
    w.Raw(kHeadRow);
    w.Raw("<TH align=left>Status</TH><TH align=left>Name</TH><TH align=left>Condition</TH>"
          "<TH align=left>Date</TH><TH align=left>Time</TH><TH align=left>Probe</TH>"
          "<TH align=center>Port</TH></TR>");
    // Devices that changed in the same second (a poll's worth) share the
    // date and time texts, devices of one probe kind its name, devices of
    // one level (the table is sorted by level) the picture's name.
    Str255 date, time, probe;
    UInt32 shownSeconds = 0;
    // A flag of its own, since 0 in shownSeconds could also be a real time. probeKnown and
    // gifKnown do the same for the probe's ID and the level.
    Boolean shown = FALSE;
    SInt32 probeID = 0;
    Boolean probeKnown = FALSE, tcpProbe = FALSE;
    CWebDispatcher::DeviceURLs urls;
    const SInt32 width = WebPluginAccess::Width();
    Str255 gif;
    SInt16 gifLevel = 0;
    Boolean gifKnown = FALSE;
    for (const auto& [level, device] : devices) {
        Str255 name, address, href, condition;
        if (!gifKnown || level != gifLevel) {
            UWebURL::LookupStatusGifName(level, gif);
            gifLevel = level;
            gifKnown = TRUE;
        }
        SInt32 id = device->GetProbeTypeID().GetProbeTypeID();
        if (!probeKnown || id != probeID) {
            device->GetShortProtocolString(probe);
            // Without the database no probe counts as TCP, and the port column then says N/A.
            tcpProbe = gProbeTypeDatabase != nullptr && gProbeTypeDatabase->IsTcpProbeID(id);
            probeID = id;
            probeKnown = TRUE;
        }
        // The name is the address unless the user gave one: the address
        // is written once for both.
        device->GetAddressStr(address);
        device->GetUserDefinedName(name);
        const unsigned char* nick = name[0] != 0 ? name : address;
        urls.Construct(device, address, probe, href);
        // The picture names, dates and times are texts of our own, with
        // nothing to escape; so is the link, whose parts are URL-escaped,
        // which leaves none of the bytes HTML escapes.
        w.Tag("<TR><TD ALIGN=CENTER VALIGN=MIDDLE><IMG SRC=\"/~image/");
        w.Raw(gif + 1, gif[0]);
        w.Tag("\" alt=\"\"></TD><TD ALIGN=LEFT VALIGN=MIDDLE><A HREF=\"");
        w.Raw(href + 1, href[0]);
        w.Tag("\">");
        // The same cut and padding as in Link: a negative width, or one longer than the name,
        // shows the whole name, and missing places follow the closing tag as blanks.
        w.Text(nick + 1, width >= 0 && width < nick[0] ? width : nick[0]);
        w.Tag("</A>");
        if (width > nick[0]) w.Blanks(width - nick[0]);
        w.Tag("</TD><TD ALIGN=LEFT VALIGN=MIDDLE>");
        device->GetStatusLevelCondition(condition);
        // An empty condition becomes a hard space, so the cell is not left empty. It goes out as a
        // tag because Text would escape its ampersand.
        if (condition[0] == 0)
            w.Tag("&nbsp;");
        else
            w.Text(condition);
        w.Tag("</TD><TD ALIGN=LEFT VALIGN=MIDDLE>");
        XDateTime changed = device->GetTimeLastStatusChange();
        if (!shown || changed.GetSeconds() != shownSeconds) {
            changed.GetString_MMDD(date);
            changed.GetString_HHMMSS(time);
            shownSeconds = changed.GetSeconds();
            shown = TRUE;
        }
        w.Raw(date + 1, date[0]);
        w.Tag("</TD><TD ALIGN=LEFT VALIGN=MIDDLE>");
        w.Raw(time + 1, time[0]);
        w.Tag("</TD><TD ALIGN=LEFT VALIGN=MIDDLE>");
        w.Text(probe);
        w.Tag("</TD><TD ALIGN=CENTER VALIGN=MIDDLE>");
        if (tcpProbe)
            w.TextF("%u", UInt32(device->GetTCPPort()));
        else
            w.Tag("N/A");
        w.Tag("</TD></TR>");
    }
    w.Raw("<TR>");
    // A last row of blank pictures, one for each of the seven columns, sets the least width of the
    // columns by its margins. hspace counts on both sides, so 25 takes 50 pixels besides the
    // picture.
    for (const char* space : {"25", "60", "90", "20", "35", "70", "20"}) {
        w.Raw("<TD><IMG SRC=\"/~image/!blank.gif\" hspace=");
        w.Raw(space);
        w.Raw(" alt=\"\"></TD>");
    }
    w.Raw("</TR></TABLE>");
    // The end of the table is still in the piece at this point and reaches the output only through
    // this call.
    w.Flush();
}

// --- Request details

void TelnetServerURL(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    // Empty unless the telnet server listens and admits this client.
    Str255 url;
    url[0] = 0;
    if (gTelnetStreamServer != nullptr) gTelnetStreamServer->GetURLForClient(Reply(data)->GetRemoteAddress(), url);
    Writer(out, Reply(data)).Text(url);
}

void WebServerURL(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer(out, Reply(data)).Text(Reply(data)->GetServerURL());
}

void WebPageURL(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer(out, Reply(data)).Text(Reply(data)->GetAbsoluteURI());
}

void IncludePath(CStream* out, CWebReplyStream* reply, const unsigned char* path);

void IncludeHTML(CStream* out, const unsigned char*, void* data, const unsigned char* argument) {
    Str255 filled, path;
    // The argument may itself hold place-holders. They are filled first, as plain text, and the
    // result decides whether the path is absolute. Testing the length before the first character
    // keeps an empty result out of the absolute case.
    CWebPlugins::PluginArgFormFill(argument, filled, Reply(data));
    if (filled[0] > 0 && filled[1] == '/') {
        UString::CopyPString(filled, path);
    } else {
        Str255 request;
        Argument(data, request);
        SInt32 slash = request[0];
        while (slash > 0 && request[slash] != '/') slash--;
        // A relative path starts from the request's folder: in "/maps/index.html" the last slash
        // is at 6, the length becomes 5, and "/maps", a slash and the argument make the path. With
        // the slash at 1, or with none, the base is empty and the path starts at the root.
        request[0] = UInt8(slash > 0 ? slash - 1 : 0);
        UString::Printf(path, "%#s/%#s", request, filled);
    }
    IncludePath(out, Reply(data), path);
}

void IncludePath(CStream* out, CWebReplyStream* reply, const unsigned char* path) {
    Writer w(out, reply);
    SInt32& depth = WebPluginAccess::Depth();
    // Only into the reply itself, within the depth, and only what the
    // connection may read.
    Boolean ok = out == reply && depth < CWebPlugins::kMaxIncludeDepth &&
                 reply->GetWebConnection()->MayRead(path);
    // Noted before anything is written, so that a failed include can be cut back to this point.
    const SInt32 start = reply != nullptr ? reply->GetOutputStream()->Position() : 0;
    if (ok) {
        // The nested page is answered into the same reply and may set its own type and raw mode.
        // Both are put back afterwards, so the rest of the outer page goes on as it began.
        Boolean raw = reply->GetRawMode();
        Str255 pageType;
        reply->GetPageType(pageType);
        depth++;
        try {
            ok = CWebDispatcher::GetWebResponse(path, reply, FALSE);
        } catch (...) {
            // The depth is a static: if an exception passed without lowering it, later pages would
            // reach the limit too early.
            depth--;
            throw;
        }
        depth--;
        reply->SetPageType(pageType);
        reply->SetRawMode(raw);
    }
    if (!ok) {
        // What a failed answer left (its own "not found" text) gives way
        // to the include's.
        if (out == reply) reply->GetOutputStream()->Truncate(start);
        w.Raw("[Not found: ");
        w.Text(path);
        w.Raw("]");
    }
}

void ImageRef(CStream* out, const unsigned char*, void* data, const unsigned char* argument) {
    std::string arg = S(argument);
    // The argument is a name prefix, a comma and the tag's attributes: "logo,border=0" looks up
    // "logo" and writes border=0 into the tag. Only the first comma divides, and without one there
    // are no attributes. White space is removed from the prefix, not from the attributes.
    size_t comma = arg.find(',');
    std::string prefix = arg.substr(0, comma), extra = comma == std::string::npos ? "" : arg.substr(comma + 1);
    prefix.erase(std::remove_if(prefix.begin(), prefix.end(), [](char c) { return isspace(UInt8(c)); }),
                 prefix.end());
    Str255 path;
    // When there is no database or no picture, nothing is written, not even an empty tag. An empty
    // prefix is refused beforehand, as it would be the beginning of every name.
    if (gWebFileDatabase == nullptr || prefix.empty() ||
        !gWebFileDatabase->LookupImagePath(MakeP(prefix).data(), path))
        return;
    Writer w(out, Reply(data));
    // The attributes come from the template, as the template's own text.
    w.Raw("<IMG SRC=\"");
    w.Text(path);
    w.Raw("\" ");
    w.Raw(extra);
    w.Raw(">");
}

void HTTPPath(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    Argument(data, text);
    Writer(out, Reply(data)).Text(text);
}

// Shared by the plug-ins that show one part of the request's path: the function passed in picks
// the part out, and when it returns false the place-holder becomes nothing.
void PathPart(CStream* out, void* data, Boolean (*part)(const unsigned char*, unsigned char*)) {
    Str255 argument, text;
    Argument(data, argument);
    if (part(argument, text)) Writer(out, Reply(data)).Text(text);
}

void HTTPDocument(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    PathPart(out, data, UWebURL::GetEscapedDocName);
}

void HTTPClass(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    PathPart(out, data, UWebURL::GetEscapedClassName);
}

void HTTPInstance(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    PathPart(out, data, UWebURL::GetEscapedInstanceName);
}

void HTTPInstancePath(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    PathPart(out, data, UWebURL::GetInstancePath);
}

void HTTPMethod(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    PathPart(out, data, UWebURL::GetEscapedMethodName);
}

void HTTPUserID(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 user;
    Connection(data)->GetUserName(user);
    Writer(out, Reply(data)).Text(user);
}

void HTTPRemoteAddress(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    Reply(data)->GetRemoteAddress(text);
    Writer(out, Reply(data)).Text(text);
}

void HTTPLocalAddress(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    Reply(data)->GetLocalAddress(text);
    Writer(out, Reply(data)).Text(text);
}

void HTTPParams(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer(out, Reply(data)).Text(std::string(Reply(data)->GetParams()));
}

// Chart pages: the request's query with its end time moved a page back
// or forward, or to the first or last page; nothing for a path that names
// no chart.
enum class ChartPage { kPrev, kNext, kStart, kEnd };

// The direction is a template argument, so each of the four gets a plain function that fits the
// table without a further parameter.
template <ChartPage kPage>
void HTTPParams_Chart(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 argument, value;
    Argument(data, argument);
    CStripChartWindow* chart = CWebDispatcher::FindChartInstance(argument);
    if (chart == nullptr) return;
    std::string query(Reply(data)->GetParams());
    SInt32 width = 0;
    // Both numbers are read in 64 bits and clamped, so one that is too large ends at the limit
    // instead of wrapping: a width of 5000000000 becomes 2147483647. A missing or unreadable
    // number counts as 0.
    if (CWebStream::FindParamValue(query, "width"_p, value, TRUE))
        width = SInt32(std::clamp<long long>(strtoll(S(value).c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
    UInt32 end = 0;
    if (CWebStream::FindParamValue(query, "endtime"_p, value, TRUE))
        end = UInt32(std::clamp<long long>(strtoll(S(value).c_str(), nullptr, 10), 0, 0xFFFFFFFE));
    XDateTime moved;
    switch (kPage) {
        case ChartPage::kPrev: moved = chart->GetChartPrevEndTime(XDateTime(end), width); break;
        case ChartPage::kNext: moved = chart->GetChartNextEndTime(XDateTime(end), width); break;
        case ChartPage::kStart: moved = chart->GetChartFirstEndTime(width); break;
        case ChartPage::kEnd: moved = chart->GetChartLastEndTime(width); break;
    }
    // The other parameters of the query are kept, so the neighbouring page is drawn with the same
    // settings. In a page, Text escapes the ampersands between them.
    Writer(out, Reply(data)).Text(CWebPlugins::ReplaceEndTime(query, end, moved.GetSeconds()));
}

void HTTPIfAdmin(CStream* out, const unsigned char*, void* data, const unsigned char* argument) {
    std::string arg = S(argument);
    // For "yes:no" an administrator gets "yes" and others get "no". The first colon divides, so
    // only the second part can hold colons itself; an argument without a colon writes nothing.
    size_t colon = arg.find(':');
    if (colon == std::string::npos) return;
    Str255 user;
    Connection(data)->GetUserName(user);
    // Both tests have to pass, the connection's level and the one on the user's name. The result
    // only chooses which text is shown; the right to read a page is decided elsewhere, by MayRead.
    Boolean admin = Connection(data)->GetAuthLevel() >= CWebConnection::kAuthGuestReadOnly &&
                    CStreamAccessList::IsWebAdmin(user);
    // The two parts are the template's own text.
    Writer(out, Reply(data)).Raw(admin ? arg.substr(0, colon) : arg.substr(colon + 1));
}

void MapName(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 name;
    Reply(data)->GetDocumentName(name);
    Writer(out, Reply(data)).Text(name);
}

void ChartName(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 argument;
    Argument(data, argument);
    CStripChartWindow* chart = CWebDispatcher::FindChartInstance(argument);
    if (chart != nullptr) Writer(out, Reply(data)).Text(chart->GetTitle());
}

void VersionText(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer(out, Reply(data)).Text(XPlatform::gAppSoftwareVersion);
}

void DateText(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    // The short numeric form, month first whatever the locale.
    XDateTime(XDateTime::kNow).GetString_MMDDYY(text);
    Writer(out, Reply(data)).Text(text);
}

void TimeText(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    XDateTime(XDateTime::kNow).GetString_IUAbrevTime(text);
    Writer(out, Reply(data)).Text(text);
}

void PageTitleText(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 title, filled;
    Reply(data)->GetTitle(title);
    // A page without a title shows the request's path instead. A title may hold place-holders of
    // its own: they are filled as plain text, and Text then escapes the result once.
    if (title[0] == 0) {
        Argument(data, filled);
    } else {
        CWebPlugins::PluginArgFormFill(title, filled, Reply(data));
    }
    Writer(out, Reply(data)).Text(filled);
}

void RefreshMetaTag(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    SInt32 seconds = CWebPlugins::GetMetaTagRefreshInterval(Reply(data));
    // "Never" and an unknown interval both come as 0 and write no tag, so the page is not
    // reloaded.
    if (seconds > 0) Writer(out, Reply(data)).Raw("<META HTTP-EQUIV=\"Refresh\" CONTENT=" + std::to_string(seconds) + ">");
}

void RefreshMetaOptions(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer w(out, Reply(data));
    SInt32 seconds = CWebPlugins::GetMetaTagRefreshInterval(Reply(data));
    for (const auto& row : CWebPlugins::cRefreshMetaIntervals) {
        // When the request sets no interval, seconds is 0 and the first row, "Never", is the one
        // selected.
        w.Raw(row.seconds == seconds ? "<OPTION SELECTED>" : "<OPTION>");
        w.Text(std::string(row.name));
    }
}

// --- Map and chart lists

struct ListVisit {
    CWebReplyStream* reply;
    Writer* w;
    Boolean charts;   // each map's charts below it
    Boolean maps;     // the map items themselves
};

struct ChartVisit {
    Writer* w;
    Str255 map;
};

void ChartItem(CObject* obj, void* data) {
    auto* visit = static_cast<ChartVisit*>(data);
    auto* chart = static_cast<CStripChartWindow*>(obj);
    if (CWebPlugins::IsTitleHidden(chart->GetTitle())) return;
    Str255 href;
    CWebDispatcher::ConstructChartURL(visit->map, chart, href);
    visit->w->Raw("<LI>");
    // The width of -1 shows the title whole and without padding.
    visit->w->Link(MakeP(chart->GetTitle()).data(), href, -1);
    visit->w->Raw("\r");
}

void MapItem(RTQDoc doc, void* data) {
    auto* visit = static_cast<ListVisit*>(data);
    Str255 name;
    doc.GetName(name);
    // The return comes before both parts, so a hidden or unreadable map takes its charts out of
    // the list with it.
    if (CWebPlugins::IsTitleHidden(name) || !CWebPlugins::ClientHasReadAccess(visit->reply, doc)) return;
    if (visit->maps) {
        Str255 href;
        CWebDispatcher::ConstructDocumentURL(name, href);
        visit->w->Raw("<LI>");
        visit->w->Link(name, href, -1);
        if (!visit->charts) visit->w->Raw("\r");
    }
    if (visit->charts) {
        // The map's name travels along because a chart's URL is built from the map and the chart
        // together.
        ChartVisit charts{visit->w, {0}};
        UString::CopyPString(name, charts.map);
        // With both switches on, the charts form a list of their own below the map's item. With
        // charts alone their items go straight into the list the template has opened.
        if (visit->maps) visit->w->Raw("<UL>");
        doc.DoForChartWindows1(ChartItem, &charts);
        if (visit->maps) visit->w->Raw("</UL>\r");
    }
}

void MapListHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer w(out, Reply(data));
    ListVisit visit{Reply(data), &w, FALSE, TRUE};
    // Without the daemon object the documents are not walked, and the list stays empty.
    if (gDaemon != nullptr) RTQDoc::DoForDocuments1(MapItem, &visit);
}

void MapListWithChartsHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer w(out, Reply(data));
    ListVisit visit{Reply(data), &w, TRUE, TRUE};
    if (gDaemon != nullptr) RTQDoc::DoForDocuments1(MapItem, &visit);
}

void ChartListHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer w(out, Reply(data));
    ListVisit visit{Reply(data), &w, TRUE, FALSE};
    if (gDaemon == nullptr) return;
    // An admin-type reply lists the charts of all maps; another one only those of the map its path
    // names, where MapItem still asks whether the client may read it.
    if (Reply(data)->IsAdminType()) {
        RTQDoc::DoForDocuments1(MapItem, &visit);
        return;
    }
    Str255 argument;
    Argument(data, argument);
    RTQDoc doc = CWebDispatcher::FindDocument(argument);
    if (doc.Exists()) MapItem(doc, &visit);
}

void ImageSuffixText(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Writer(out, Reply(data)).Raw(Reply(data)->GetClientSupportsPngImageFormat() ? "png" : "jpeg");
}

void AboutHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    // The method called writes to the reply. While a string is being filled, its text would land
    // in the page instead of the string, so nothing is written then; StatsHTML keeps the same
    // rule.
    if (out == Reply(data)) UAboutBoxInfo::DoHTMLMethod_About(Reply(data));
}

void StatsHTML(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    if (out == Reply(data)) UAboutBoxInfo::DoHTMLMethod_Stats(Reply(data));
}

void DeviceName(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 argument, name;
    Argument(data, argument);
    // A path that names no device leaves the place-holder empty.
    CRouter* device = CWebDispatcher::FindDeviceInstance(argument);
    if (device == nullptr) return;
    device->GetNickName(name);
    Writer(out, Reply(data)).Text(name);
}

void DeviceAddress(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 argument, address;
    Argument(data, argument);
    CRouter* device = CWebDispatcher::FindDeviceInstance(argument);
    if (device == nullptr) return;
    device->GetAddressStr(address);
    Writer(out, Reply(data)).Text(address);
}

void TopowatcherLogo(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    // Takes the same way as an include of the template, so the depth limit, the right to read and
    // the "Not found" text apply to the logo too.
    IncludePath(out, Reply(data), "/~guest/!topowatcher_logo.html"_p);
}

void DeviceNameFieldWidth(CStream*, const unsigned char*, void*, const unsigned char* argument) {
    SInt32 width = 0;
    std::string arg = S(argument);
    // A negative number gives -1, whole names; 0, 1 and texts that are no number give the default;
    // larger ones are held to 255, the most a Str255 name can have, so 300 becomes 255. Nothing is
    // written: the width serves the plug-ins that come later on the page.
    width = SInt32(strtol(arg.c_str(), nullptr, 10));
    if (width < 0)
        WebPluginAccess::Width() = -1;
    else if (width <= 1)
        WebPluginAccess::Width() = CWebPlugins::kDefaultNameFieldWidth;
    else
        WebPluginAccess::Width() = SInt16(std::min<SInt32>(width, 255));
}

void AnchorCSS(CStream*, const unsigned char*, void* data, const unsigned char* argument) {
    std::string arg = S(argument);
    // White space around the argument is cut off and that inside it kept. An argument of white
    // space alone sets an empty parameter. AnchorAttr later writes the text back between two
    // blanks of its own.
    size_t first = arg.find_first_not_of(" \t\r\n");
    size_t last = arg.find_last_not_of(" \t\r\n");
    arg = first == std::string::npos ? "" : arg.substr(first, last - first + 1);
    Reply(data)->SetAnchorParam(MakeP(arg).data());
}

void AnchorAttr(CStream* out, const unsigned char*, void* data, const unsigned char*) {
    Str255 anchor;
    Reply(data)->GetAnchorParam(anchor);
    Writer w(out, Reply(data));
    // The anchor parameter is the template's own text (set by ${anchor}).
    // Built by appending: g++ 12 misreads " " + std::string as an
    // overlapping copy and warns in the release build.
    std::string text(1, ' ');
    text += S(anchor);
    text += ' ';
    w.Raw(text);
}

// Raw mode off for each plug-in, on again after it.
void SwitchRawMode(CStream*, void* data, Boolean after) { Reply(data)->SetRawMode(after); }

}  // namespace

// The template's names need not follow the functions' names: errorstatus runs ErrorStatusHTML2
// with its two link tables, errorstatus_orig the form with one.
const FormFillEntry CWebPlugins::cWebFillTable[] = {
    {"fullstatus"_p, FullStatusHTML},
    {"errorstatus"_p, ErrorStatusHTML2},
    {"errorstatus_orig"_p, ErrorStatusHTML},
    {"currentoutages"_p, CurrentOutagesHTML},
    {"previousoutages"_p, PreviousOutagesHTML},
    {"devicelist"_p, DeviceListHTML},
    {"currentlinkoutages"_p, CurrentLinkOutagesHTML},
    {"telnetserverurl"_p, TelnetServerURL},
    {"webserverurl"_p, WebServerURL},
    {"webpageurl"_p, WebPageURL},
    {"include"_p, IncludeHTML},
    {"imageref"_p, ImageRef},
    {"httppath"_p, HTTPPath},
    {"httpdocument"_p, HTTPDocument},
    {"httpclass"_p, HTTPClass},
    {"httpinstance"_p, HTTPInstance},
    {"httpinstancepath"_p, HTTPInstancePath},
    {"httpmethod"_p, HTTPMethod},
    {"httpuserid"_p, HTTPUserID},
    {"httpremoteaddress"_p, HTTPRemoteAddress},
    {"httplocaladdress"_p, HTTPLocalAddress},
    {"httpparams"_p, HTTPParams},
    {"httpparams_prevchart"_p, HTTPParams_Chart<ChartPage::kPrev>},
    {"httpparams_nextchart"_p, HTTPParams_Chart<ChartPage::kNext>},
    {"httpparams_startchart"_p, HTTPParams_Chart<ChartPage::kStart>},
    {"httpparams_endchart"_p, HTTPParams_Chart<ChartPage::kEnd>},
    {"ifadmin"_p, HTTPIfAdmin},
    {"mapname"_p, MapName},
    {"chartname"_p, ChartName},
    {"version"_p, VersionText},
    {"date"_p, DateText},
    {"time"_p, TimeText},
    {"pagetitle"_p, PageTitleText},
    {"htmlrefreshmetatag"_p, RefreshMetaTag},
    {"htmlrefreshmetaoptions"_p, RefreshMetaOptions},
    {"maplist"_p, MapListHTML},
    {"chartlist"_p, ChartListHTML},
    {"maplistwithcharts"_p, MapListWithChartsHTML},
    {"imagesuffix"_p, ImageSuffixText},
    {"abouthtml"_p, AboutHTML},
    {"statshtml"_p, StatsHTML},
    {"devicename"_p, DeviceName},
    {"deviceaddress"_p, DeviceAddress},
    {"topowatcherlogo"_p, TopowatcherLogo},
    {"setnamefieldwidth"_p, DeviceNameFieldWidth},
    {"anchor"_p, AnchorCSS},
    {"ATTR"_p, AnchorAttr},
};
const SInt32 CWebPlugins::cWebFillCount = SInt32(sizeof cWebFillTable / sizeof cWebFillTable[0]);
// Checked when compiling: a plug-in added to the table or taken out of it needs this number
// changed as well.
static_assert(sizeof CWebPlugins::cWebFillTable / sizeof CWebPlugins::cWebFillTable[0] == 47);

// ---------------------------------------------------------------------------
// Filling

void CWebPlugins::PluginFormFill(const char* text, SInt32 length, CWebReplyStream* stream, Boolean html) {
    // The same reply goes in as output and as data, which is how Writer can tell that it writes
    // into the page. Raw mode is switched around the plug-ins only for HTML; for other texts no
    // switch is passed.
    cDeviceNameFieldWidth = kDefaultNameFieldWidth;
    FormFillPtr(text, length, stream, cWebFillTable, cWebFillCount, stream, html ? SwitchRawMode : nullptr);
}

void CWebPlugins::PluginArgFormFill(const unsigned char* text, unsigned char* out, CWebReplyStream* stream) {
    // The output is a string here, not the reply, so Writer leaves texts plain and IncludePath
    // does not run a nested page. No raw mode switch is passed, and the name width stays as the
    // page has set it.
    FormFillStr(text, out, cWebFillTable, cWebFillCount, stream, nullptr);
}

// ---------------------------------------------------------------------------
// Small rules

void CWebPlugins::SetFilterInternet(const unsigned char* mapName) {
    // Null turns the filter off. The name is copied, so the caller's buffer need not last. The
    // setting stays until the next call, which is why a table sets it before it walks the maps.
    cFilterOn = mapName != nullptr;
    if (mapName != nullptr)
        UString::CopyPString(mapName, cFilterInternet);
    else
        cFilterInternet[0] = 0;
}

Boolean CWebPlugins::ClientHasReadAccess(CWebReplyStream* stream, const RTQDoc& doc) {
    if (stream->IsAdminType()) return TRUE;
    // As a request for the map's own page would be let in: a public page
    // such as the guest index names no user, yet its client may be a guest
    // by address, or an administrator, who reads every map.
    Str255 name, url;
    doc.GetName(name);
    CWebDispatcher::ConstructDocumentURL(name, url);
    return stream->GetWebConnection()->MayRead(url);
}

Boolean CWebPlugins::IsTitleHidden(const std::string& name) {
    size_t first = name.find_first_not_of(" \t");
    // Blank titles are hidden, and so are those whose first and last characters, blanks aside, are
    // an opening and a closing bracket: " (test) " is hidden, "(old) core" is not.
    if (first == std::string::npos) return TRUE;
    size_t last = name.find_last_not_of(" \t");
    return name[first] == '(' && name[last] == ')';
}

Boolean CWebPlugins::IsTitleHidden(const unsigned char* name) { return IsTitleHidden(S(name)); }

SInt32 CWebPlugins::LookupRefreshInterval(const unsigned char* name) {
    // The lengths have to agree, so "5 Min" does not pass for "5 Minutes"; case does not matter.
    // An unknown name gives 0, the same as "Never".
    for (const auto& row : cRefreshMetaIntervals)
        if (strlen(row.name) == name[0] && strncasecmp(row.name, reinterpret_cast<const char*>(name + 1), name[0]) == 0)
            return row.seconds;
    return 0;
}

SInt32 CWebPlugins::GetMetaTagRefreshInterval(CWebReplyStream* stream) {
    Str255 value;
    if (!stream->GetParamValueString("REFRESH"_p, value, TRUE)) return 0;
    return LookupRefreshInterval(value);
}

std::string CWebPlugins::ReplaceEndTime(const std::string& query, UInt32 oldEnd, UInt32 newEnd) {
    const std::string oldPair = "endtime=" + std::to_string(oldEnd), newPair = "endtime=" + std::to_string(newEnd);
    // With 1000 as the old end and 700 as the new, "width=400&EndTime=1000" becomes
    // "width=400&endtime=700": the pair is found in any case, and only the first match is
    // replaced. Without a match the new pair is added at the end, after an ampersand unless the
    // query is empty.
    for (size_t i = 0; i + oldPair.size() <= query.size(); i++)
        if (strncasecmp(query.data() + i, oldPair.data(), oldPair.size()) == 0)
            return query.substr(0, i) + newPair + query.substr(i + oldPair.size());
    return query.empty() ? newPair : query + "&" + newPair;
}

// ---------------------------------------------------------------------------
// Table lines

void CWebPlugins::StatHeader(CStream* out, CWebReplyStream* stream) {
    Writer w(out, stream);
    // The figures of the request's map (all maps without one); the device
    // count covers every map.
    DeviceListStats c{};
    // Without a device list the zeroed figures stand, and the header is still written.
    if (gDeviceList != nullptr) gDeviceList->GetStats(&c, cFilterOn ? cFilterInternet : ""_p);
    Str255 date, time;
    XDateTime now(XDateTime::kNow);
    now.GetString_MonthDD(date);
    now.GetString_HHMMSS(time);
    // K stands for 1000 bytes here: a rate of 1500000 is shown as 1500.
    w.TextF("%#s %#-8.8s %3ld nodes, %3ld down, %3ld links, %3ld down, %4lu pk/s, %4lu K by/s\r", date, time,
            c.devices, c.devicesDown, c.links, c.linksDown, c.packetRate, c.byteRate / 1000);
    w.Text(std::string("\r"));
}

void CWebPlugins::NodeStatusLine(CRouter* device, CStream* out, CWebReplyStream* stream) {
    Writer w(out, stream);
    DeviceLink(w, device, cDeviceNameFieldWidth);
    w.Raw(" ");
    // Red is for a device that is down and not acknowledged; an acknowledged one shows ACK in the
    // normal colour.
    Boolean red = IsDown(device) && !device->IsAcknowledged();
    if (red) w.Raw(kRed);
    // The colour tags are written apart from the formatted state, so the five places count visible
    // characters only and the next column stays in line.
    w.TextF("%#-5.5s", MakeP(DeviceStateName(device)).data());
    if (red) w.Raw("</FONT>");
    // Hundredths of a second become seconds: 9000000 gives 90000, one day and one hour, shown as "
    // 1+01:00:00". An uptime below one second is shown as 12 blanks, the width of that form, which
    // keeps the columns in line.
    UInt32 up = device->GetSysUpTime() / 100;
    if (up == 0)
        w.Raw("            ");
    else
        w.TextF("%3ld+%2.2d:%2.2d:%2.2d", SInt32(up / 86400), SInt32(up / 3600 % 24), SInt32(up / 60 % 60),
                SInt32(up % 60));
    Str255 avail, loss, probe, address;
    device->GetAvailability().ToFixedString(avail);
    device->GetPercentLoss().ToFixedString(loss);
    device->GetShortProtocolString(probe);
    device->GetAddressStr(address);
    w.TextF("  %#s %#s  %#-4.4s   %#s\r", avail, loss, probe, address);
}

void CWebPlugins::LinkStatusLine(CLink* link, CStream* out, CWebReplyStream* stream) {
    Writer w(out, stream);
    LinkLink(w, link, cDeviceNameFieldWidth);
    Str255 id, state;
    link->GetIDString(id);
    w.TextF("%#4s ", id);
    CLink::GetStatusName(link->GetStatus(), state);
    Boolean red = link->GetStatus() == kLinkDown;
    if (red) w.Raw(kRed);
    w.TextF("%#-4.4s", state);
    if (red) w.Raw("</FONT>");
    // The marks come from the same function the filter uses, so what counts as an error or as busy
    // when links are chosen is also what is shown in red.
    LinkMarks m = MarkLink(link);
    w.TextF(" %4lu %6lu ", link->GetOutTotalPacketsNoErr(), link->GetOutTotalBytes());
    w.Flagged(m.txErrFlag, Count4(m.txErrs));
    w.Flagged(m.txDiscFlag, Count4(m.txDisc));
    w.TextF("%4lu %6lu ", link->GetInTotalPacketsNoErr(), link->GetInTotalBytes());
    w.Flagged(m.rxErrFlag, Count4(m.rxErrs));
    w.Flagged(m.rxDiscFlag, Count4(m.rxDisc));
    Str255 util;
    m.utilization.ToFixedString(util);
    w.Flagged(m.util, S(util) + "%");
    Str255 segment;
    segment[0] = 0;
    if (CNetwork* network = link->GetNetwork()) {
        network->GetNickName(segment);
        // Only the first line of the name is used, as a line break would split the row. Cutting
        // the length also ends the loop, whose limit is that length. A link without a network has
        // an empty last column.
        for (SInt32 i = 1; i <= segment[0]; i++)
            if (segment[i] == '\r' || segment[i] == '\n') segment[0] = UInt8(i - 1);
    }
    w.Text(segment);
    w.Text(std::string("\r"));
}
