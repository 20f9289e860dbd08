/*
 * Keeps the program's event logs as one sorted list and feeds them. The dispatcher broadcasts each
 * event line to ProviderChanged, which finds the line's kind once and hands both to the logs in
 * turn; Poll drives the logs' timed work and announces a new day. The list is filled at start from
 * the stored preference record, or with three standard logs when that gives none, and is written
 * back only after a change has marked it dirty. AddEventLog, RemoveEventLog and UpdateEventLog
 * keep the sort order and tell dependents. ReadXML parses a list in the form of SaveXML into plain
 * settings and leaves the live list alone.
 */
#include "CEventLogFileList.h"

#include <cstdlib>
#include <cstring>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CTQPrefs.h"
#include "RXMLParser.h"
#include "UServerLog.h"
#include "UString.h"
#include "XMemory.h"
#include "XString.h"

CEventLogFileList* gEventLogList = nullptr;

namespace {

// The transport layer names the log of a server's lines through this step;
// every program that can have a log list links this file.
Boolean LogOfFlags(UInt32 flags, UInt32* logID) {
    // The step is installed before the list exists, so a null list must answer FALSE here.
    CEventLogFile* log = gEventLogList != nullptr ? gEventLogList->FindEventLogFlags(flags) : nullptr;
    if (log == nullptr) return FALSE;
    *logID = log->GetLogID();
    return TRUE;
}
// The initializer runs during static initialization; the constant only exists to make that call
// happen.
[[maybe_unused]] const bool kLogStepInstalled = UServerLog::InstallLogStep(&LogOfFlags);

}  // namespace
Boolean CEventLogFileList::cConsoleEcho = FALSE;

namespace {

// Numbers stay below this, so a suffix has at most five digits and leaves at least ten of the
// fifteen name characters for the base.
constexpr SInt32 kMaxDuplicateNumber = 100000;

void DisposeLog(CObject* obj, void*) {
    obj->Dispose();
}

}  // namespace

void CEventLogFileList::InitEventLogList() {
    XAssert(gEventLogList == nullptr);
    gEventLogList = New<CEventLogFileList>(&CEventLogFileList::IEventLogFileList);
}

void CEventLogFileList::DisposeEventLogList() {
    CObject::ForgetCObject(&gEventLogList);
}

void CEventLogFileList::IEventLogFileList() {
    IList();
    itsNextPoll = XTickCount();
    // Called only for its side effect: it records today's day, so the first Poll does not report a
    // new day.
    IsNewDay();
    LoadPrefSettings();
    // The dispatcher is made first at start-up; a list made without one
    // (a tool, a test) simply hears no event lines.
    if (gInternetDispatcher != nullptr) DependUpon(gInternetDispatcher);
}

void CEventLogFileList::Dispose() {
    // Saving must come before the logs are disposed, since Save reads each of them. A failed save
    // is logged and the disposal still goes on.
    try {
        SavePrefSettings();
    } catch (...) {
        XCatchLog();
    }
    DoForEachMutable1(DisposeLog, nullptr);
    EmptyContents();
    CList::Dispose();
}

// ---------------------------------------------------------------------------
// Event lines

void CEventLogFileList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason != kEventLineChange || provider != gInternetDispatcher || info == nullptr) {
        CList::ProviderChanged(provider, reason, info);
        return;
    }
    XString* line = static_cast<XString*>(info);
    // The kind is looked up before PushEOL because LookupEventLineKind expects the line without
    // its line end.
    UInt32 kind = CEventLogFile::LookupEventLineKind(line->GetCStr(), SInt32(line->GetLength()));
    line->PushEOL();
    // The base sink's output is the console's: line ends and characters
    // made for it.
    if (cConsoleEcho && gDebug != nullptr) gDebug->XDebugBase::PrintPtr(line->GetCStr(), SInt32(line->GetLength()));
    // An exception from a log stops here, so PopEOL below still runs and the sender gets its
    // string back as it was.
    try {
        for (SInt32 i = 1; i <= numItems; ++i)
            GetLog(i)->AppendEventLogLine(kind, line->GetCStr(), SInt32(line->GetLength()));
    } catch (...) {
        XCatchLog();
    }
    // The sender's text is unchanged afterwards.
    line->PopEOL();
}

// ---------------------------------------------------------------------------
// Membership

void CEventLogFileList::AddEventLog(CEventLogFile* log) {
    // The name must be unused: callers that take names from outside check with EqualNameCount
    // first, as Load does. The log is sorted into place and started before dependents hear of it.
    XAssertText(EqualNameCount(log->GetNamePtr()) == 0, "EqualNameCount( name) == 0");
    Append(log);
    SiftEventLog(log);
    log->StartLogging();
    BroadcastChange(kLogAdded, log);
    itsDirty = TRUE;
}

void CEventLogFileList::RemoveEventLog(CEventLogFile* log) {
    // The log leaves the list but is not disposed; that is left to the caller, as LoadPrefSettings
    // does. Dependents hear kLogRemoved while the object is still valid.
    Remove(log);
    log->StopLogging();
    BroadcastChange(kLogRemoved, log);
    itsDirty = TRUE;
}

void CEventLogFileList::UpdateEventLog(CEventLogFile* log, Boolean nameChanged) {
    SiftEventLog(log);
    // The index is taken after the sift, which may have moved the log; positions start at 1 and 0
    // means not found.
    SInt32 index = FindIndex(log);
    if (index > 0) BroadcastChange(kArrayItemReplaced, &index);
    if (nameChanged) BroadcastChange(kLogRenamed, log);
    itsDirty = TRUE;
}

void CEventLogFileList::SiftEventLog(CEventLogFile* log) {
    SInt32 index = FindIndex(log);
    if (index == 0) return;
    // Assumes the other logs are already in order and finds the place of this one. With A, B, D
    // and a new C at 4, D compares after C and B does not, so the target becomes 3. The walk down
    // the list is tried only when the walk up found no move.
    SInt32 target = index;
    while (target > 1 && GetLog(target - 1)->CompareName(log) >= 0) --target;
    if (target == index)
        while (target < numItems && GetLog(target + 1)->CompareName(log) <= 0) ++target;
    if (target != index) MoveItemToIndex(index, target);
}

void CEventLogFileList::Synchronize() {
    // Replays kLogAdded for the whole list, so dependents that already know the logs hear of them
    // again.
    for (SInt32 i = 1; i <= numItems; ++i) BroadcastChange(kLogAdded, GetLog(i));
}

CEventLogFile* CEventLogFileList::FindEventLog(const unsigned char* text, Boolean byId) {
    UInt32 id = 0;
    // With byId, "L" and up to eight hex digits also name a log by its ID: "L1f" gives 31. Reading
    // stops at the first character that is no hex digit, so "L1f/2" gives 31 too. An id of 0 means
    // no search by ID.
    if (byId && text[0] >= 2 && text[1] == 'L') {
        std::string digits = UString::PToStd(text).substr(1);
        size_t n = digits.find_first_not_of("0123456789abcdefABCDEF");
        digits = digits.substr(0, n);
        if (!digits.empty() && digits.size() <= 8) id = UInt32(strtoul(digits.c_str(), nullptr, 16));
    }
    for (SInt32 i = 1; i <= numItems; ++i) {
        CEventLogFile* log = GetLog(i);
        // Name and ID are tested in the same pass, so the first log in list order that fits either
        // one wins.
        if (log->EqualName(text) || (id != 0 && log->GetLogID() == id)) return log;
    }
    return nullptr;
}

CEventLogFile* CEventLogFileList::FindEventLogFlags(UInt32 flags) {
    // One shared bit is enough for a match; the log need not have all the flags asked for.
    for (SInt32 i = 1; i <= numItems; ++i)
        if (GetLog(i)->GetFlags() & flags) return GetLog(i);
    return nullptr;
}

void CEventLogFileList::DoForEventLogs1(CObjectFunc1 fn, void* data) {
    DoForEach1(fn, data);
}

Boolean CEventLogFileList::GetEventLogName(SInt32 index, unsigned char* name) {
    // Cleared first, so a caller that ignores FALSE still finds an empty string.
    name[0] = 0;
    CEventLogFile* log = GetLog(index);
    if (log == nullptr) return FALSE;
    log->GetName(name);
    return TRUE;
}

Boolean CEventLogFileList::GetEventLogRotateTimes(SInt32 index, unsigned char* text) {
    text[0] = 0;
    CEventLogFile* log = GetLog(index);
    if (log == nullptr) return FALSE;
    log->GetRotateTimes(text);
    return TRUE;
}

SInt32 CEventLogFileList::GetEventLogIndex(CEventLogFile* log) {
    SInt32 count = 0;
    for (SInt32 i = 1; i <= numItems; ++i) {
        CEventLogFile* each = GetLog(i);
        // Only logs that are logging are counted. If the second of three logs is stopped, the
        // third has index 2, and the second itself gives 0, as does a log not in the list.
        if (each->IsLogging()) ++count;
        if (each == log) return each->IsLogging() ? count : 0;
    }
    return 0;
}

SInt32 CEventLogFileList::EqualNameCount(const unsigned char* name, CEventLogFile* except) {
    SInt32 count = 0;
    // The excepted log is skipped, so a log can be checked against the others without counting
    // itself.
    for (SInt32 i = 1; i <= numItems; ++i)
        if (GetLog(i) != except && GetLog(i)->EqualName(name)) ++count;
    return count;
}

void CEventLogFileList::DuplicateName(unsigned char* name) {
    std::string base = UString::PToStd(name);
    for (SInt32 n = 1; n < kMaxDuplicateNumber; ++n) {
        std::string digits = std::to_string(n);
        // The base is cut to make room for the number: "Event Log" becomes "Event Log1", while a
        // 15-character base with number 10 keeps its first 13 characters. A number is added even
        // when the plain name is free.
        std::string candidate = base.substr(0, CEventLogFile::kMaxEventLogName - digits.size()) + digits;
        UString::CtoPcopy(candidate.c_str(), SInt32(candidate.size()), name);
        if (EqualNameCount(name) == 0) return;
    }
}

Handle CEventLogFileList::CopyEventLogText(SInt32 count) {
    for (SInt32 i = 1; i <= numItems; ++i)
        if (memcmp(GetLog(i)->GetNamePtr(), "\x09" "Event Log", 10) == 0) return GetLog(i)->CopyEventLogText(count);
    // Without such a log the caller gets an empty handle, which it owns like a filled one.
    Handle h = XNewHandle(0);
    XThrowIfNULL(h);
    return h;
}

// ---------------------------------------------------------------------------
// Polling

Boolean CEventLogFileList::IsNewDay() {
    XDateTimeRecord rec;
    XDateTime(XDateTime::kNow).GetDateTimeRecord(&rec);
    // Answers TRUE once per change of day, because the new day is stored at once; a second call on
    // the same day gives FALSE.
    if (rec.day == itsDay) return FALSE;
    itsDay = rec.day;
    return TRUE;
}

void CEventLogFileList::Poll() {
    // The equality test lets the poll run on the very tick it is due, not only after it.
    if (!RTickCount::IsPast(itsNextPoll) && itsNextPoll != XTickCount()) return;
    itsNextPoll = XTickCount() + kPollTicks;
    for (SInt32 i = 1; i <= numItems; ++i) GetLog(i)->Poll();
    // Asked once, outside the loop: asked per log, only the first would get TRUE and hear of the
    // new day.
    if (IsNewDay())
        for (SInt32 i = 1; i <= numItems; ++i) GetLog(i)->PollNewDay();
}

// ---------------------------------------------------------------------------
// Stored forms

void CEventLogFileList::AddStandardLogs() {
    // These flags set all the kind bits, including kDefaultKind, but none of the Outages, Debug
    // and chart bits above them.
    CEventLogFile* log = New<CEventLogFile>(
        [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, "Event Log"_p, 0x0FFFFFFFu);
    AddEventLog(log);
    // The flags are kOutagesLog and kUpKind together, so this log takes the "UP" lines its
    // formatter turns into rows.
    log = New<CEventLogFile>([](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); },
                             "Outages"_p, 0x10000008u);
    // Set before AddEventLog, which starts the log, so that it starts with this setting.
    log->SetCloseEnabled(FALSE);
    AddEventLog(log);
    log = New<CEventLogFile>([](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); },
                             "Debug"_p, 0x20000000u);
    log->SetKeepLastCount(1);
    AddEventLog(log);
}

void CEventLogFileList::LoadPrefSettings() {
    XAssert(numItems == 0);
    Handle h = gPrefs != nullptr ? gPrefs->GetPrefHandle(kPrefEventLogList) : nullptr;
    if (h != nullptr) {
        CHandleStream* in = nullptr;
        try {
            in = CHandleStream::OpenInputStream(h, 256);
            Load(in);
        } catch (...) {
            // A damaged record must not stop the server core: say so and
            // start from the standard logs.
            XCatchLog();
            gDebug->Printf("CEventLogFileList: preference %d is damaged; using the standard logs.\r",
                           SInt32(kPrefEventLogList));
            // Logs read before the damage are taken out again, from the last to the first, so the
            // standard logs below meet no equal names.
            while (numItems > 0) {
                CEventLogFile* log = GetLog(numItems);
                RemoveEventLog(log);
                log->Dispose();
            }
        }
        // The stream goes before the handle it reads from.
        CObject::ForgetCObject(&in);
        XDisposeHandle(h);
    }
    // Covers a missing record, an unknown version, a damaged record and a stored count of zero
    // alike, so the list does not start empty.
    if (numItems == 0) AddStandardLogs();
}

void CEventLogFileList::Load(CStream* stream) {
    SInt16 version = stream->SafeGetShort();
    // An unknown version loads nothing and is not treated as damage.
    if (version != kListVersion) return;
    SInt16 count = stream->SafeGetShort();
    for (SInt16 i = 0; i < count; ++i) {
        CEventLogFile* log = New<CEventLogFile>(
            [](CEventLogFile* l, CStream* s, SInt16 v) { l->IEventLogFile(s, v); }, stream, version);
        // Checked here because AddEventLog asserts a unique name. The log is not in the list yet,
        // so the caller's cleanup would not reach it and it is disposed on the spot.
        if (EqualNameCount(log->GetNamePtr()) != 0) {
            // Two stored logs of one name: the record is damaged.
            log->Dispose();
            XThrow(2052);
        }
        AddEventLog(log);
    }
}

void CEventLogFileList::Save(CStream* stream) {
    // Version, count, then each log in list order: Load reads the same sequence.
    stream->SafePutShort(kListVersion);
    stream->SafePutShort(SInt16(numItems));
    for (SInt32 i = 1; i <= numItems; ++i) GetLog(i)->Save(stream);
}

void CEventLogFileList::SavePrefSettings() {
    if (!itsDirty || gPrefs == nullptr) return;
    itsDirty = FALSE;
    CHandleStream* out = nullptr;
    try {
        out = CHandleStream::OpenOutputStream(nullptr, 256);
        Save(out);
        gPrefs->SetPrefHandle(kPrefEventLogList, out->GetStreamHandle());
        gPrefs->WritePrefsToDisk();
    } catch (...) {
        XCatchLog();
    }
    CObject::ForgetCObject(&out);
}

void CEventLogFileList::SaveXML(CStream* stream) {
    stream->Printf("<logfilelist>");
    for (SInt32 i = 1; i <= numItems; ++i) GetLog(i)->SaveXML(stream);
    stream->Printf("</logfilelist>");
}

// ---------------------------------------------------------------------------
// Reading "<logfilelist>" back

namespace {

// "0", or "n,HH:MM[,HH:MM]" (daily), or "n,HH:MM:D[,HH:MM:D]" (weekly).
Boolean ParseRotate(const std::string& text, CEventLogFileList::LogSettings* s) {
    // Leaves the rotation fields as they were, so the settings keep their defaults.
    if (text == "0") return TRUE;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts[0] != "1" && parts[0] != "2") return FALSE;
    size_t count = size_t(parts[0][0] - '0');
    // The leading number must equal the count of times that follow: "2,06:00" is refused.
    if (parts.size() != count + 1) return FALSE;
    Boolean weekly = FALSE;
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = parts[i + 1];
        // Seven characters are "HH:MM:D" and five are "HH:MM"; two times must both have the same
        // form.
        Boolean hasDay = p.size() == 7;
        if (!(p.size() == 5 || hasDay) || p[2] != ':' || (hasDay && p[5] != ':')) return FALSE;
        if (i > 0 && hasDay != weekly) return FALSE;
        weekly = hasDay;
        for (size_t j : {0u, 1u, 3u, 4u})
            if (!isdigit(UInt8(p[j]))) return FALSE;
        int hour = (p[0] - '0') * 10 + (p[1] - '0'), minute = (p[3] - '0') * 10 + (p[4] - '0');
        if (hour > 23 || minute > 59) return FALSE;
        s->hour[i] = UInt8(hour);
        s->minute[i] = UInt8(minute);
        if (hasDay) {
            if (p[6] < '1' || p[6] > '7') return FALSE;
            s->dayOfWeek[i] = UInt8(p[6] - '0');
        }
    }
    // Reached only when every part was valid. "2,06:00:1,18:30:5" gives perWeek 2, hours 6 and 18,
    // minutes 0 and 30, days 1 and 5.
    s->rotate = TRUE;
    (weekly ? s->perWeek : s->perDay) = UInt8(count);
    return TRUE;
}

// Collects one LogSettings per "logfile" element and tracks the nesting in itsDepth. Once itsOK
// turns FALSE it stays so; parsing may go on, but ReadXML then drops the whole result.
class LogListReader : public RXMLParser::ContentHandler {
public:
    explicit LogListReader(std::vector<CEventLogFileList::LogSettings>* logs) : itsLogs(logs) {}
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        std::string n = UString::PToStd(name);
        ++itsDepth;
        if (itsDepth == 1) {
            itsSeenList = n == "logfilelist";
            if (!itsSeenList) itsOK = FALSE;
            return;
        }
        // Only "logfile" directly inside the list is accepted; any deeper element refuses the
        // document.
        if (itsDepth != 2 || n != "logfile") {
            itsOK = FALSE;
            return;
        }
        CEventLogFileList::LogSettings s;
        // A missing attribute refuses the document, while an empty one passes this step and is
        // judged below.
        auto attr = [&](const char* key) -> std::string {
            unsigned char k[64];
            UString::CopyCStringToP(key, k, 63);
            const unsigned char* v = attrs->GetAttrValue(k);
            if (v == nullptr) itsOK = FALSE;
            return v ? UString::PToStd(v) : std::string();
        };
        std::string id = attr("id"), special = attr("special"), logName = attr("name"), rotate = attr("rotate"),
                    del = attr("deletefile"), after = attr("deletefileafter");
        if (!itsOK) return;
        // "L" and one to eight lowercase hex digits, so the value fits 32 bits.
        if (id.size() < 2 || id.size() > 9 || id[0] != 'L' ||
            id.find_first_not_of("0123456789abcdef", 1) != std::string::npos)
            itsOK = FALSE;
        else
            s.id = UInt32(strtoul(id.c_str() + 1, nullptr, 16));
        if (special != "true" && special != "false") itsOK = FALSE;
        s.special = special == "true";
        unsigned char pname[256];
        // Clipped to what a Pascal string's length byte can hold; the next line refuses a longer
        // name.
        UString::CtoPcopy(logName.c_str(), SInt32(std::min<size_t>(logName.size(), 255)), pname);
        if (logName.size() > 255 || !CEventLogFile::IsLegalName(pname)) itsOK = FALSE;
        s.name = logName;
        if (!ParseRotate(rotate, &s)) itsOK = FALSE;
        // The two attributes must agree: "false" needs an empty count and "true" a number. Five
        // digits at most keep stoul from overflowing, and 65535 is refused because it is kKeepAll,
        // so 65534 is the largest count.
        if (del == "false" && after.empty()) {
            s.deleteFiles = FALSE;
        } else if (del == "true" && !after.empty() && after.size() <= 5 &&
                   after.find_first_not_of("0123456789") == std::string::npos && std::stoul(after) < 0xFFFF) {
            s.deleteFiles = TRUE;
            s.keepLast = UInt16(std::stoul(after));
        } else {
            itsOK = FALSE;
        }
        itsLogs->push_back(s);
    }
    void EndElement(const unsigned char*) override {
        if (itsDepth == 1) itsClosed = TRUE;
        --itsDepth;
    }
    void Characters(char* data, SInt32 length) override {
        // The text of an element may arrive in pieces, so it is appended to the latest entry.
        // Outside the root only white space is allowed, and directly inside the list not even
        // that.
        if (itsDepth == 2 && !itsLogs->empty()) {
            itsLogs->back().description.append(data, size_t(length));
            if (itsLogs->back().description.size() > 4096) itsOK = FALSE;
        } else if (itsDepth != 0 || std::string(data, size_t(length)).find_first_not_of(" \t\r\n") != std::string::npos) {
            itsOK = FALSE;
        }
    }
    void Error(const char*) override { itsOK = FALSE; }

    // An unclosed or empty document reports no bad element, so the root must also have been seen
    // and closed.
    Boolean Done() const { return itsOK && itsSeenList && itsClosed && itsDepth == 0; }

private:
    std::vector<CEventLogFileList::LogSettings>* itsLogs;
    SInt32 itsDepth = 0;
    Boolean itsOK = TRUE, itsSeenList = FALSE, itsClosed = FALSE;
};

}  // namespace

Boolean CEventLogFileList::ReadXML(const void* data, SInt32 length, std::vector<LogSettings>* logs) {
    logs->clear();
    LogListReader reader(logs);
    RXMLParser parser(&reader, kXMLParseDocStrictInit);
    // The parser needs writable bytes, so it works on a copy; a negative length counts as empty.
    std::string copy(static_cast<const char*>(data), size_t(std::max<SInt32>(0, length)));
    parser.Parse(copy.data(), SInt32(copy.size()));
    Boolean ok = reader.Done() && parser.GetState() != kXMLParseFailed;
    // All or nothing: entries gathered before an error are not handed out.
    if (!ok) logs->clear();
    return ok;
}
