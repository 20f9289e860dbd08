/*
 * Turns a tagged text definition into a probe object and writes that probe out again as an XML
 * list element. Loading makes two passes over the stream: the first notes the offsets of each
 * section, the second seeks to each section found and hands its contents to the header fields, the
 * script or the SNMP query. IProbeType must run first, because loading uses the script object it
 * makes. The header is applied before the other sections, and the required fields are checked
 * last. The file name for log messages is shared by all probes and set only during a load, so
 * loads must not overlap.
 */
#include "CProbeType.h"

#include <cstring>
#include <vector>

#include "CFileStream.h"
#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CNodeAddr.h"
#include "CSNMPRouterQuery.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "RGrep.h"
#include "RTQMLWriter.h"
#include "RXMLWriter.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XFile.h"
#include "XMemory.h"

// Goes up for each section without a valid end tag and for each failed CheckInvariant. A property
// line that cannot be matched is logged but not counted.
SInt32 CProbeType::cErrorCount = 0;
// Pascal string that LogFileMessage puts in front of its text; empty outside Load.
Str255 CProbeType::cFileName = {0};
RouterAllocator CProbeType::cSnmpAllocator = nullptr;

namespace {

// Size of the line buffers. Matching works on one GetLine result at a time, so a tag or property
// must lie wholly within it.
constexpr SInt32 kLineMax = 8192;
constexpr SInt32 kFileBufferSize = 2048;

// The tag words and their sections; opening and closing tags share a row.
struct TagRow {
    // Without brackets or slash; ScanSections strips the slash and ignores case when it compares.
    const char* word;
    CProbeType::Section section;
};
constexpr TagRow kTags[] = {{"header", CProbeType::kHeader},
                            {"description", CProbeType::kDescription},
                            {"parameters", CProbeType::kParameters},
                            {"script", CProbeType::kScript},
                            {"script-output", CProbeType::kScriptOutput},
                            {"snmp-device-variables", CProbeType::kSNMPVariables},
                            {"snmp-device-thresholds", CProbeType::kSNMPThresholds},
                            {"snmp-device-display", CProbeType::kSNMPDisplay},
                            {"snmp-device-properties", CProbeType::kSNMPProperties}};

// Group 1 keeps the slash of a closing tag, by which ScanSections tells the two kinds apart.
// Spaces and attributes inside the brackets are not accepted.
const char kTagPattern[] = "<(/?[A-Z-]+)>";
// Property lines: a bare key or a quoted one; the value runs to the last
// double quote. "\t" in these patterns is a tab byte.
const char kBareKeyPattern[] = "^[ \t]*([A-Z0-9_]+)[ \t]*=[ \t]*\"(.*)\"";
// Unlike a bare key, a quoted key may hold spaces and other characters, but not be empty; the
// value may be.
const char kQuotedKeyPattern[] = "^[ \t]*\"(.+)\"[ \t]*=[ \t]*\"(.*)\"";
// The key cannot contain a colon, so the value is everything after the first one, leading blanks
// included.
const char kThresholdPattern[] = "^[ \t]*([A-Z0-9_]+)[ \t]*:(.*)";

// The first byte is the length: 0x19 is 25, the number of characters that follow. It must change
// with the text. Users of the constant skip it with + 1.
const unsigned char kNoDescription[] = "\x19No description available.";

Boolean IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A comment: the first byte that is not white space is "#" or "-", or
// there is none.
Boolean IsCommentLine(const unsigned char* line, SInt32 len) {
    for (SInt32 i = 0; i < len; ++i)
        if (!IsBlank(line[i])) return line[i] == '#' || line[i] == '-';
    // Counting a blank line as a comment keeps ReadPropertyList from logging it as unmatched.
    return TRUE;
}

// Appends a pair, keeping repeated keys (lookups take the first). A list
// whose count is full takes no more.
void AppendProperty(Handle list, const unsigned char* key, const unsigned char* value) {
    // The list begins with a two-byte big-endian count of strings, not pairs, so each pair adds 2.
    // The strings follow, each with its length byte.
    SInt32 count = SInt16(GetBE16(reinterpret_cast<unsigned char*>(*list)));
    // Keeps the count within a signed 16-bit value: at 32764 one more pair fits and makes 32766,
    // and after that pairs are dropped silently.
    if (count > 0x7FFF - 2) return;
    XThrowIfError(XAppendHandle(list, key, key[0] + 1));
    XThrowIfError(XAppendHandle(list, value, value[0] + 1));
    // Written only after both appends succeeded, so a throw leaves the old count. The handle is
    // dereferenced again because appending may have moved its block.
    PutBE16(reinterpret_cast<unsigned char*>(*list), UInt16(count + 2));
}


// The comma-separated words of a header value, white space removed.
std::vector<std::vector<unsigned char>> Words(const unsigned char* value) {
    Str255 v;
    UString::CopyPString(value, v);
    UString::RemoveWhiteSpace(v);
    // Starting with one empty word means the result always has a front, even for an empty value;
    // ApplyHeader relies on this for equiv_class. "AT,,IP" gives three words, the middle one
    // empty.
    std::vector<std::vector<unsigned char>> words(1);
    for (SInt32 i = 1; i <= v[0]; ++i) {
        if (v[i] == ',')
            words.emplace_back();
        else
            words.back().push_back(v[i]);
    }
    return words;
}

// Compares whole words without regard to case; the length test comes first, so a mere prefix does
// not match.
Boolean WordIs(const std::vector<unsigned char>& word, const char* text) {
    size_t len = strlen(text);
    if (word.size() != len) return FALSE;
    for (size_t i = 0; i < len; ++i)
        if (toupper(word[i]) != toupper(static_cast<unsigned char>(text[i]))) return FALSE;
    return TRUE;
}

// The first signed decimal number of the text; false when there is none.
Boolean ReadNumber(const unsigned char* value, SInt32* number) {
    *number = 0;
    // The number was set to 0 beforehand, so a caller that ignores the result sees 0 when the text
    // has no number.
    return UString::Scanf(value, "%ld", number) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and ending

void CProbeType::IProbeType(SInt32 id) {
    XAssertText(id != 0, "id != 0");
    itsID = id;
    // Visible unless the header's flags say INVISIBLE.
    itsFlags = kVisible;
    // Made here so that LoadData can use it without a test. The query, by contrast, is made only
    // when a variables section exists.
    itsScript = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
}

void CProbeType::Dispose() {
    XForgetHandle(&itsDescription);
    XForgetHandle(&itsParameters);
    CObject::ForgetCObject(&itsScript);
    CObject::ForgetCObject(&itsQuery);
    CObject::Dispose();
}

// ---------------------------------------------------------------------------
// Loading

Boolean CProbeType::LoadFile(const XFile* file) {
    CFileStream* stream = New<CFileStream>(&CFileStream::IFileStream, static_cast<CDataFile*>(nullptr),
                                           kFileBufferSize);
    // Gives up the stream on every way out, including an exception from opening or loading.
    SKForgetObject<CFileStream> keeper(stream);
    stream->SpecifyFile(file);
    stream->Open(ReadStream);
    // IsNewerThan compares this date. Load does not set it, so a probe loaded straight from a
    // stream gets no date from it.
    itsModDate = file->GetDateModified();
    Str255 name;
    file->GetName(name);
    Boolean ok = Load(stream, name);
    stream->Close();
    return ok;
}

// Returns FALSE when the definition was read but fails CheckInvariant; exceptions from reading are
// passed on to the caller.
Boolean CProbeType::Load(CStream* stream, const unsigned char* name) {
    UString::CopyPString(name, cFileName);
    try {
        LoadData(stream);
    } catch (...) {
        // Without this, a later message would carry the name of the file that failed.
        cFileName[0] = 0;
        throw;
    }
    // Must run before the name is cleared, since its failure message includes it.
    Boolean ok = CheckInvariant();
    cFileName[0] = 0;
    return ok;
}

// Fills in a stand-alone placeholder probe without reading a stream. The number is padded to four
// digits in the internal name only: 7 gives "com.quillbay.unknown.probe0007" and "Unknown Probe
// #7".
void CProbeType::LoadAsUnknown(SInt32 number) {
    UString::Printf(itsName, "com.quillbay.unknown.probe%4.4ld", number);
    UString::Printf(itsHumanName, "Unknown Probe #%ld", number);
    itsHasName = itsHasHumanName = TRUE;
    itsFlags |= kAppleTalkLegal | kIPLegal;
    itsEquivClass = FourCC("BUIL");
    XForgetHandle(&itsDescription);
    itsDescription = XNewHandle(kNoDescription + 1, kNoDescription[0]);
    XThrowIfNULL(itsDescription);
    XForgetHandle(&itsParameters);
    itsParameters = CTCPStringMap::NewEmptyHandle();
    // Both names are set above, so this holds unless itsType is kProbeCustomSNMP, which would also
    // need a query.
    XAssertText(CheckInvariant(), "CheckInvariant()");
}

void CProbeType::LoadData(CStream* stream) {
    // Indexed by the Section values, so kMaxProbeFileItems must be larger than the greatest of
    // them.
    SectionRange sections[kMaxProbeFileItems];
    ScanSections(stream, sections);
    for (const TagRow& row : kTags) {
        SectionRange& s = sections[row.section];
        // True when the end tag is missing and also when it stands before the last opening tag,
        // for example start 120 and end 80. An end tag without an opening tag is not reported.
        if (s.start >= 0 && s.end < s.start) {
            Str255 word;
            UString::CtoPcopy(row.word, word);
            LogFileMessage("%#s: Probe definition does not contain a valid end tag for <%#s>.", word);
            ++cErrorCount;
            // The broken section now counts as absent, and the load goes on with the others.
            s = SectionRange();
        }
    }

    // Comes before the rest because the type set here chooses the default class below.
    if (HasSection(sections[kHeader])) {
        Handle header = ReadPropertyList(stream, sections[kHeader], FALSE);
        SKForgetHandle keeper(header);
        ApplyHeader(header);
    }
    // A class given by equiv_class wins; only a class still 0 is derived from the type.
    if (itsEquivClass == 0)
        itsEquivClass = itsType == kProbeCustomSNMP                                ? FourCC("SNMP")
                        : itsType == kProbeTCPScript || itsType == kProbeURLAccess ? FourCC("TCPP")
                                                                                   : FourCC("BUIL");

    XForgetHandle(&itsDescription);
    if (HasSection(sections[kDescription])) {
        itsDescription = ReadRawSection(stream, sections[kDescription]);
        // Trims in place and returns the new length, so the handle must be cut to it afterwards.
        // Trailing white space stays.
        SInt32 len = UString::RemovePrecedingWhiteSpace(*itsDescription, XGetHandleSize(itsDescription));
        XThrowIfError(XResizeHandle(itsDescription, len));
    } else {
        itsDescription = XNewHandle(kNoDescription + 1, kNoDescription[0]);
        XThrowIfNULL(itsDescription);
    }

    XForgetHandle(&itsParameters);
    // A missing section gives an empty list rather than NULL, so itsParameters is set after every
    // completed load.
    itsParameters = HasSection(sections[kParameters]) ? ReadPropertyList(stream, sections[kParameters], FALSE)
                                                      : CTCPStringMap::NewEmptyHandle();

    if (HasSection(sections[kScript])) {
        Handle script = ReadRawSection(stream, sections[kScript]);
        // The raw text is only input for the preprocessing and is disposed of when this block
        // ends.
        SKForgetHandle keeper(script);
        itsScript->PreprocessScriptHandle(script);
    }
    // No keeper here: this handle is handed on to the script object, unlike the raw text above.
    if (HasSection(sections[kScriptOutput])) itsScript->SetScriptOutput(ReadOutputSection(stream, sections[kScriptOutput]));

    // Thresholds, display and properties are read only inside this block, so without a variables
    // section they are ignored.
    if (HasSection(sections[kSNMPVariables])) {
        itsQuery = New<CSNMPRouterQuery>(&CSNMPRouterQuery::ISNMPRouterQuery);
        Handle variables = ReadRawSection(stream, sections[kSNMPVariables]);
        {
            // The inner block ends the raw variables text before the other sections are read.
            SKForgetHandle keeper(variables);
            itsQuery->LoadRouterQuery(variables);
        }
        if (HasSection(sections[kSNMPThresholds]))
            itsQuery->SetRouterQueryThreshold(ReadPropertyList(stream, sections[kSNMPThresholds], TRUE));
        if (HasSection(sections[kSNMPDisplay]))
            itsQuery->SetRouterQueryOutput(ReadOutputSection(stream, sections[kSNMPDisplay]));
        if (HasSection(sections[kSNMPProperties])) {
            // Stays ours and is disposed of here, whereas the threshold list and the display
            // template are handed over to the query.
            Handle properties = ReadPropertyList(stream, sections[kSNMPProperties], FALSE);
            SKForgetHandle keeper(properties);
            itsQuery->SetRouterQueryProperties(properties);
        }
    }
}

// Every tag of every line; the last occurrence of a tag counts.
void CProbeType::ScanSections(CStream* stream, SectionRange* sections) {
    // Patterns are compiled once; a search writes its memories, so each
    // reader works on a copy.
    static const RGrep kTagGrep(kTagPattern, FALSE);
    RGrep grep = kTagGrep;
    std::vector<unsigned char> line(kLineMax);
    stream->MoveTo(0);
    for (;;) {
        // Matches are found relative to the line; adding this offset turns them into stream
        // positions, which the readers seek to later.
        SInt32 lineStart = stream->Position();
        SInt32 len = stream->GetLine(line.data(), kLineMax);
        if (len <= 0) break;
        SInt32 from = 0;
        while (from < len && grep.FindMatch(line.data(), len, from)) {
            SInt32 tagStart = 0, tagLen = 0, wordStart = 0, wordLen = 0;
            grep.GetMemoryPos(0, &tagStart, &tagLen);
            grep.GetMemoryPos(1, &wordStart, &wordLen);
            // Continues behind the tag just found, so several tags on one line are all seen, such
            // as an opening and a closing one.
            from = tagStart + tagLen;
            Boolean closing = line[size_t(wordStart)] == '/';
            const unsigned char* word = line.data() + wordStart + (closing ? 1 : 0);
            SInt32 wordSize = wordLen - (closing ? 1 : 0);
            for (const TagRow& row : kTags) {
                // Equal length first, then a common prefix of that full length, makes this a
                // whole-word comparison: "script" does not match "script-output". Words not in the
                // table are passed over.
                if (SInt32(strlen(row.word)) != wordSize) continue;
                if (UString::LongestCommonPrefixCaseInsens(word, row.word, wordSize) != wordSize) continue;
                // A section runs from just behind its opening tag to the first byte of its closing
                // tag. An 8-byte script tag at offset 100 gives start 108; a closing tag at 150
                // gives end 150, so the section has 42 bytes.
                if (closing)
                    sections[row.section].end = lineStart + tagStart;
                else
                    sections[row.section].start = lineStart + tagStart + tagLen;
            }
        }
    }
}

// Returns the bytes unchanged in a new handle that the caller owns.
Handle CProbeType::ReadRawSection(CStream* stream, const SectionRange& s) {
    // Not negative, because LoadData has dropped every section whose end lies before its start.
    SInt32 len = s.end - s.start;
    Handle h = XNewHandle(len);
    XThrowIfNULL(h);
    try {
        stream->MoveTo(s.start);
        if (len > 0) stream->Get(*h, len);
    } catch (...) {
        // The caller has not received the handle yet, so it must be disposed of here before the
        // exception goes on.
        XDisposeHandle(h);
        throw;
    }
    return h;
}

// An output template: leading and trailing white space removed, its line
// ends (a file written here ends them with LF or CR LF) made the CRs that
// end the lines of the system's texts, then one CR.
Handle CProbeType::ReadOutputSection(CStream* stream, const SectionRange& s) {
    SKForgetHandle output(ReadRawSection(stream, s));
    Handle h = output.Get();
    SInt32 len = XGetHandleSize(h);
    // Both trims work in place and return the shorter length; the handle keeps its old size until
    // the resize below.
    len = UString::RemovePrecedingWhiteSpace(*h, len);
    len = UString::RemoveTrailingWhiteSpace(*h, len);
    SInt32 kept = 0;
    // Compacts in place. The write position never passes the read position, so no unread byte is
    // overwritten. "a CR LF b LF c" becomes "a CR b CR c"; a lone CR is kept.
    for (SInt32 i = 0; i < len; ++i) {
        const char c = (*h)[i];
        if (c == '\r' && i + 1 < len && (*h)[i + 1] == '\n') continue;
        (*h)[kept++] = c == '\n' ? '\r' : c;
    }
    // Makes room for the final CR, which can mean growing by one byte when nothing was removed. An
    // empty template becomes a single CR.
    XThrowIfError(XResizeHandle(h, kept + 1));
    (*h)[kept] = '\r';
    return output.Detach();
}

Handle CProbeType::ReadPropertyList(CStream* stream, const SectionRange& s, Boolean thresholds) {
    static const RGrep kThresholdLine(kThresholdPattern, FALSE);
    static const RGrep kBareKey(kBareKeyPattern, FALSE);
    static const RGrep kQuotedKey(kQuotedKeyPattern, FALSE);
    // In threshold mode only the colon form is accepted; the quoted-key pattern is not tried.
    RGrep bare = thresholds ? kThresholdLine : kBareKey;
    RGrep quoted = kQuotedKey;
    Handle list = CTCPStringMap::NewEmptyHandle();
    SKForgetHandle keeper(list);
    std::vector<unsigned char> line(kLineMax);
    stream->MoveTo(s.start);
    // The test is made at line starts: a closing tag at the start of a line ends the loop, but a
    // line that begins before the end is read whole, even past it.
    while (stream->Position() < s.end) {
        SInt32 len = stream->GetLine(line.data(), kLineMax);
        if (len <= 0) break;
        while (len > 0 && (line[size_t(len - 1)] == '\r' || line[size_t(len - 1)] == '\n')) --len;
        // This also skips the empty rest of the line that holds the opening tag.
        if (IsCommentLine(line.data(), len)) continue;
        // Remembers which pattern matched, since the key and value are then fetched from that same
        // object's memories.
        RGrep* grep = nullptr;
        if (bare.FindMatch(line.data(), len, 0))
            grep = &bare;
        else if (!thresholds && quoted.FindMatch(line.data(), len, 0))
            grep = &quoted;
        if (grep == nullptr) {
            Str255 text;
            UString::CopyFromVoidPtr(line.data(), len, text);
            // An unmatched line is reported and left out; the rest of the section still loads.
            LogFileMessage("%#s: Can't match \"%#s\"", text);
            continue;
        }
        Str255 key, value;
        grep->GetMemoryString(1, key);
        grep->GetMemoryString(2, value);
        AppendProperty(list, key, value);
    }
    return keeper.Detach();
}

// A key that is absent leaves its field as it was. Where a key is repeated, the first one counts.
void CProbeType::ApplyHeader(Handle header) {
    Str255 value;
    // All white space is removed before comparing, and an unknown type word leaves itsType
    // unchanged.
    if (CTCPStringMap::FindInHandle(header, "type"_p, value)) {
        UString::RemoveWhiteSpace(value);
        if (UString::EqualsCaseInsens(value, "built-in"_p))
            itsType = kProbeBuiltIn;
        else if (UString::EqualsCaseInsens(value, "tcp-script"_p))
            itsType = kProbeTCPScript;
        else if (UString::EqualsCaseInsens(value, "custom-snmp"_p))
            itsType = kProbeCustomSNMP;
        else if (UString::EqualsCaseInsens(value, "url-access"_p))
            itsType = kProbeURLAccess;
    }
    // Starts empty because the lookup's result is not tested. Package "com.example" and name
    // "ping" give "com.example.ping"; without a package the name begins with the dot.
    Str255 package = {0};
    CTCPStringMap::FindInHandle(header, "package"_p, package);
    if (CTCPStringMap::FindInHandle(header, "probe_name"_p, value)) {
        // Two names of up to 255 bytes: the whole name is cut at 255.
        UString::Printf(itsName, "%#s.%#s", package, value);
        itsHasName = TRUE;
    }
    if (CTCPStringMap::FindInHandle(header, "human_name"_p, value)) {
        UString::CopyPString(value, itsHumanName);
        itsHasHumanName = TRUE;
    }
    if (CTCPStringMap::FindInHandle(header, "version"_p, value)) {
        UInt32 major = 0, minor = 0;
        // Major goes in the high 16 bits and minor in the low 16, so versions compare as plain
        // integers: "2.10" becomes 0x0002000A and ranks above "2.9". Text without both numbers
        // changes nothing.
        if (UString::Scanf(value, "%lu.%lu", &major, &minor) == 2) itsVersion = (major & 0xFFFF) << 16 | (minor & 0xFFFF);
    }
    if (CTCPStringMap::FindInHandle(header, "address_type"_p, value)) {
        // Words only add flags, and unknown words are ignored.
        for (const auto& word : Words(value)) {
            if (WordIs(word, "AT")) itsFlags |= kAppleTalkLegal;
            if (WordIs(word, "IP")) itsFlags |= kIPLegal;
            if (WordIs(word, "CAMP")) itsFlags |= kCampusLegal;
        }
    }
    SInt32 number = 0;
    // The number is stored only if one was read, so an unreadable value keeps the old setting.
    if (CTCPStringMap::FindInHandle(header, "old_protocol"_p, value) && ReadNumber(value, &number))
        itsOldProtocol = SInt16(number);
    if (CTCPStringMap::FindInHandle(header, "old_script"_p, value) && ReadNumber(value, &number))
        itsOldScript = SInt16(number);
    if (CTCPStringMap::FindInHandle(header, "equiv_class"_p, value)) {
        // Only the first word counts. It is upper-cased, cut at four bytes and padded with zero
        // bytes: "snmpx" gives "SNMP" and "ab" gives 0x41420000. An empty value gives 0, for which
        // LoadData then picks the default.
        auto word = Words(value).front();
        unsigned char code[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < word.size(); ++i) code[i] = static_cast<unsigned char>(toupper(word[i]));
        itsEquivClass = GetBE32(code);
    }
    if (CTCPStringMap::FindInHandle(header, "flags"_p, value)) {
        for (const auto& word : Words(value)) {
            // The one word that clears a flag, since IProbeType set kVisible.
            if (WordIs(word, "INVISIBLE")) itsFlags &= ~UInt32(kVisible);
            if (WordIs(word, "DISCOVERY")) itsFlags |= kDiscoveryLegal;
            if (WordIs(word, "DEFAULT")) itsFlags |= kDefaultProbe;
            if (WordIs(word, "SNMPv2c")) itsFlags |= kSnmpV2c;
        }
    }
    // The refer-to keys of the two Mac systems are for those systems only;
    // this program, like the daemon, follows "referto" alone.
    if (CTCPStringMap::FindInHandle(header, "referto"_p, value)) UString::CopyPString(value, itsReferTo);
    if (CTCPStringMap::FindInHandle(header, "port_number"_p, value)) {
        ReadNumber(value, &number);
        if (number <= 0) gDebug->Printf("CProbeType - Invalid Port number %ld\r", number);
        itsPortNumber = UInt32(number);
    }
}

Boolean CProbeType::CheckInvariant() {
    // Only the first failure is reported. The order matters: the query is tested for NULL before
    // its own check is called.
    const char* failure = nullptr;
    if (!itsHasName)
        failure = "%#s: Invalid Probe Name.";
    else if (!itsHasHumanName)
        failure = "%#s: Invalid Probe Human Name.";
    else if (itsType == kProbeCustomSNMP && itsQuery == nullptr)
        failure = "%#s: Probe definition does not contain a valid <snmp-device-variables> section.";
    else if (itsType == kProbeCustomSNMP && !itsQuery->CheckInvariant())
        failure = "%#s: Probe definition does not contain a valid <snmp-device-display> section.";
    if (failure == nullptr) return TRUE;
    // Each of these formats has a single placeholder, for the file name, so the text must be NULL.
    LogFileMessage(failure, nullptr);
    ++cErrorCount;
    return FALSE;
}

// The format's first placeholder takes the file name; a second one is needed exactly when text is
// given. Without a dispatcher the message is dropped, though callers still count their errors.
void CProbeType::LogFileMessage(const char* format, const unsigned char* text) {
    if (gInternetDispatcher == nullptr) return;
    if (text)
        gInternetDispatcher->CustomLogPrintf("dbug"_p, format, cFileName, text);
    else
        gInternetDispatcher->CustomLogPrintf("dbug"_p, format, cFileName);
}

// ---------------------------------------------------------------------------
// Queries

void CProbeType::GetName(unsigned char* out) const { UString::CopyPString(itsName, out); }
void CProbeType::GetHumanName(unsigned char* out) const { UString::CopyPString(itsHumanName, out); }
void CProbeType::GetReferTo(unsigned char* out) const { UString::CopyPString(itsReferTo, out); }

// Tests the flag that the header's address_type words set for this transport; any other kind is
// refused.
Boolean CProbeType::IsAddressTypeLegal(SInt32 kind) const {
    switch (kind) {
        case kAppleTalkTransport:
            return (itsFlags & kAppleTalkLegal) != 0;
        case kIPTransport:
            return (itsFlags & kIPLegal) != 0;
        case kCampusTransport:
            return (itsFlags & kCampusLegal) != 0;
        default:
            return FALSE;
    }
}

Boolean CProbeType::HasSettableParameters() const {
    // An empty list consists of its two count bytes alone, so more than 2 means at least one
    // entry. A non-zero port is enough by itself.
    return (itsParameters && XGetHandleSize(itsParameters) > 2) || itsPortNumber != 0;
}

Boolean CProbeType::EqualsName(const unsigned char* name) const { return UString::EqualsExactMatch(itsName, name); }

// Ignores case, unlike EqualsName, which needs an exact match.
Boolean CProbeType::EqualsHumanName(const unsigned char* name) const {
    return UString::EqualsCaseInsens(itsHumanName, name);
}

Boolean CProbeType::IsNewerThan(const CProbeType* previous) const {
    // The date decides only between equal versions. A higher version gives FALSE here, so callers
    // have to compare versions separately.
    return itsVersion == previous->itsVersion && itsModDate.GetSeconds() > previous->itsModDate.GetSeconds();
}

// Takes over the previous probe's id, so that the id now denotes this probe. The previous object
// is left unchanged, and it must not have a higher version.
void CProbeType::ReplaceProbe(const CProbeType* previous) {
    XAssertText(itsVersion >= previous->itsVersion, "itsVersion >= previous->itsVersion");
    itsID = previous->itsID;
}

Boolean CProbeType::IsRouterRegistered(RouterAllocator allocator) const {
    // With NULL the question is whether any allocator is registered, otherwise whether it is this
    // very one.
    return allocator ? itsAllocator == allocator : itsAllocator != nullptr;
}

CRouter* CProbeType::AllocRouter() const {
    // An allocator must be registered; IsRouterRegistered(nullptr) tells beforehand.
    XAssertText(itsAllocator, "itsAllocator");
    return itsAllocator();
}

// ---------------------------------------------------------------------------
// The probe list element

void CProbeType::SaveXML(CStream* stream) const {
    // Names come from definition files: every one is escaped, so a quote
    // in any of them cannot end its attribute.
    Str255 text;
    // Escaping changes the string in place, so it is done on a copy and the member keeps its plain
    // text.
    UString::CopyPString(itsName, text);
    RXMLWriter::EncodeString(text);
    stream->Printf("<probe id='%#s' ", text);
    UString::CopyPString(itsHumanName, text);
    RXMLWriter::EncodeString(text);
    // The NULL test is needed because a probe without an allocator would otherwise equal an unset
    // cSnmpAllocator and be listed as SNMP.
    Boolean snmp = (cSnmpAllocator != nullptr && itsAllocator == cSnmpAllocator) ||
                   UString::EqualsExactMatch(itsName, "com.quillbay.automatic"_p);
    stream->Printf("name='%#s' port='%lu' snmp='%s' ", text, itsPortNumber, snmp ? "true" : "false");
    text[0] = 0;
    if (itsFlags & kIPLegal) UString::ConcatPStrings(text, "IP,"_p);
    if (itsFlags & kAppleTalkLegal) UString::ConcatPStrings(text, "AT,"_p);
    if (itsFlags & kCampusLegal) UString::ConcatPStrings(text, "CAMP,"_p);
    // Each name was added with a comma; shortening the length byte drops the last one, so "IP,AT,"
    // becomes "IP,AT".
    if (text[0] > 0) --text[0];
    stream->Printf("addrtype='%#s' ", text);
    // The class's four bytes up to the first zero byte.
    unsigned char code[4];
    // Big-endian order puts the class's first character first, matching how ApplyHeader packed it.
    PutBE32(code, itsEquivClass);
    text[0] = 0;
    for (unsigned char c : code) {
        if (c == 0) break;
        text[++text[0]] = c;
    }
    RXMLWriter::EncodeString(text);
    stream->Printf("eqclass='%#s'>", text);

    stream->Printf("<description>");
    if (itsDescription) {
        // The description is escaped into a scratch stream first, because ModifyWrite takes a
        // complete handle as its input.
        CHandleStream* scratch = CHandleStream::OpenOutputStream(nullptr, 2048);
        SKForgetObject<CHandleStream> keeper(scratch);
        RXMLWriter(scratch).WritePCData(itsDescription);
        RTQMLWriter(stream).ModifyWrite(scratch->GetStreamHandle());
    }
    stream->Printf("</description>");
    SaveParamListXML(stream);
    stream->Printf("</probe>");
}

void CProbeType::SaveParamListXML(CStream* stream) const {
    if (!HasSettableParameters()) {
        stream->Printf("<parameters/>");
        return;
    }
    stream->Printf("<parameters>");
    // A probe with only a port gets here too, with an empty or NULL list; it then writes an empty
    // parameters element.
    SInt32 count = itsParameters ? CTCPStringMap::GetNumItemsInHandle(itsParameters) : 0;
    for (SInt32 n = 1; n <= count; ++n) {
        Str255 name, value;
        // Ends the loop early if the list yields fewer items than its count promised.
        if (!CTCPStringMap::FindNthItemInHandle(itsParameters, n, name, value)) break;
        RXMLWriter::EncodeString(name);
        RXMLWriter::EncodeString(value);
        // An empty value is written as a self-closing element.
        if (value[0] == 0)
            stream->Printf("<param name='%#s'/>", name);
        else
            stream->Printf("<param name='%#s'>%#s</param>", name, value);
    }
    stream->Printf("</parameters>");
}
