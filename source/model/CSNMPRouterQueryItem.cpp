/*
 * Carries one variable of a custom SNMP query from its line in the probe file to the printed
 * value. Parsing fixes the name, object identifier and declared type; the request writers send the
 * identifier, and the reply parser puts the answer in a counter, 64-bit counter or string cache
 * attached to the device, keyed by itsID. The type in force for a device is a probe parameter on
 * that device, and the printing and chart methods choose the cache and format by it. The item is
 * shared by devices, so an identifier with references is refilled by SetupOID before itsOID is
 * used for a device.
 */
#include "CSNMPRouterQueryItem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CCounter64Cache.h"
#include "CCounterCache.h"
#include "CInternetDispatcher.h"
#include "CNodeAddr.h"
#include "CProbeType.h"
#include "CRouter.h"
#include "CStream.h"
#include "CStringCache.h"
#include "FormFill.h"
#include "MacRomanLiteral.h"
#include "RBERBuf.h"
#include "RGrep.h"
#include "RRatePerSec.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {

// The position of a word here is cast straight to SNMPValueType and back, so the order must match
// that enumeration.
const unsigned char* const kValueTypeWords[] = {"DEFAULT"_p, "TOTAL-VALUE"_p, "PER-SECOND"_p,  "PER-MINUTE"_p,
                                                "STRING"_p,  "INTEGER"_p,     "HEXADECIMAL"_p, "HEXNUMBER"_p,
                                                "NOSUCHNAME"_p};
constexpr SInt32 kValueTypeCount = SInt32(sizeof(kValueTypeWords) / sizeof(kValueTypeWords[0]));

// The pieces around a number that link it to its chart series.
const char* const kLinkOpen = "≤2U#"_mr;
const char* const kLinkCode = "≥"_mr;
const char* const kLinkClose = "≤P0≥"_mr;

// A number after the text in out, as "%lu", "%ld" (isSigned) or "%lx"
// (base 16) write it: the values of a poll are printed many times over,
// and the formatter costs more than the digits.
void AppendNumber(unsigned char* out, UInt32 value, UInt32 base, Boolean isSigned) {
    const Boolean minus = isSigned && SInt32(value) < 0;
    // Negating in unsigned arithmetic also holds for the lowest value: 0x80000000 becomes
    // 2147483648, which a signed negation could not represent.
    UInt32 magnitude = minus ? 0u - value : value;
    // A 32-bit value takes at most ten digits in base 10 and eight in base 16; a base such as 2
    // would overrun this buffer.
    char digits[12];
    SInt32 n = 0;
    // The body runs once even for zero, which gives "0". Digits come out lowest first, so the loop
    // below reads them backwards.
    do {
        digits[n++] = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (minus) UString::ConcatPChar(out, '-');
    while (n > 0) UString::ConcatPChar(out, static_cast<unsigned char>(digits[--n]));
}

void AppendText(unsigned char* out, const char* text) { UString::ConcatPStrings(out, text, SInt32(strlen(text))); }

// May match anywhere in the line. The quoted text needs at least one character, so an empty pair
// of quotes gives no description.
const char kLegendPattern[] = ",\\s*\"([^\"]+)\"";
// Three groups: name, identifier, type word. In a line such as IFIN, 1.3.6.1.2.1.2.2.1.10.1,
// PER-SECOND, "Traffic in" they are IFIN, the dotted number and PER-SECOND. The second group runs
// up to the comma and so can include blanks.
const char kLinePattern[] = "^\\s*([A-Z0-9_.-]+)\\s*,\\s*([^,\\r\\n\\t]+)\\s*,\\s*([A-Z0-9_-]+)";

// A device's probe parameter for each ${name} of an identifier text.
void RouterParamFill(CStream* stream, const unsigned char* name, void* data, const unsigned char*) {
    // The data pointer is the device that SetupOID hands to FormFillStr.
    static_cast<CRouter*>(data)->PrintTCPProbeParam(name, stream);
}
const FormFillEntry kRouterParamFillers[] = {{nullptr, RouterParamFill}};

// The text with each ${name} filled as the form filler with the device's
// parameters would fill it (a missing parameter as "(Undefined: name)"),
// without a stream: identifiers are filled twice a poll. False for a text
// holding anything but plain references (escapes, arguments, nesting).
Boolean FillPlainReferences(const unsigned char* text, CRouter* router, unsigned char* out) {
    // Texts are Pascal strings, with the length in byte 0 and characters from 1. With IDX set to
    // 7, "1.3.${IDX}.0" is built as "1.3.", then "7", then ".0". After a FALSE return, out may
    // hold a partial text, which the caller must overwrite.
    out[0] = 0;
    SInt32 i = 1;
    while (i <= text[0]) {
        SInt32 end = i;
        while (end <= text[0] && text[end] != '$') ++end;
        UString::ConcatPStrings(out, text + i, end - i);
        if (end > text[0]) break;
        // A '$' at the end of the text, or one without a brace after it, is left to the full form
        // filler.
        if (end + 1 > text[0] || text[end + 1] != '{') return FALSE;
        const SInt32 start = end + 2;
        end = start;
        while (end <= text[0] && text[end] != '}') {
            // These characters would mean nesting or arguments, which the full form filler
            // handles.
            if (text[end] == '$' || text[end] == '{' || text[end] == ':') return FALSE;
            ++end;
        }
        if (end > text[0]) return FALSE;
        Str255 name, value;
        UString::CopyFromVoidPtr(text + start, end - start, name);
        if (router->GetTCPProbeParam(name, value)) {
            UString::ConcatPStrings(out, value);
        } else {
            UString::ConcatPStrings(out, "(Undefined: "_p);
            UString::ConcatPStrings(out, name);
            UString::ConcatPChar(out, ')');
        }
        // Continues after the closing brace. A reference that ends the text makes i pass the
        // length and ends the loop.
        i = end + 1;
    }
    return TRUE;
}

// The identifier text, or empty when it does not parse (probe files and
// parameters are outside input: too long or malformed texts).
void ParseOIDText(const unsigned char* text, RSNMPObjectID* oid) {
    try {
        oid->SetValue(text);
    } catch (const RBERError&) {
        // Leaves no partly parsed identifier behind; the request and reply code treats an empty
        // one as having no object.
        oid->RmvAllSubids();
    }
}

// The binding's type when the agent really has the object: an SNMPv2
// exception is as good as a missing name.
Boolean IsException(UInt8 type) {
    return type == kASN_NoSuchObject || type == kASN_NoSuchInstance || type == kASN_EndOfMibView;
}

}  // namespace

void CSNMPRouterQueryItem::ISNMPRouterQueryItem() {
    SetID(0, 0);
    itsOID.RmvAllSubids();
    itsOIDText.clear();
    itsType = kSNMPTypeTotalValue;
    itsName[0] = 0;
    itsDescription.clear();
    itsWalk = FALSE;
}

// ---------------------------------------------------------------------------
// The variables line

void CSNMPRouterQueryItem::SetID(UInt32 queryID, UInt32 index) {
    // Query 12, position 3 gives 12003, the parameter name "_!TYPE12003" and the chart code
    // "c003". Positions must stay below 1000, or an ID would fall in the next query's range. The
    // largest 16-bit query number still fits 32 bits after the multiplication.
    itsID = queryID * 1000 + index;
    UString::Printf(itsTypeParam, "_!TYPE%lu", itsID);
    Str255 code;
    UString::Printf(code, "c%3.3ld", SInt32(itsID % 1000));
    // Seven characters and the terminator fill the eight-byte buffer that PrintVariable passes to
    // GetIDStr.
    const SInt32 n = std::min<SInt32>(code[0], 7);
    memcpy(itsIDStr, code + 1, size_t(n));
    itsIDStr[n] = 0;
}

// Returns FALSE when the name, identifier and type cannot be matched. The description is optional
// and searched for separately, so it may be set even when the line is then refused.
Boolean CSNMPRouterQueryItem::ParseRouterQueryLine(const unsigned char* line, SInt32 len) {
    // Compiled once; a search writes its memories, so it works on a copy.
    static const RGrep kLegend(kLegendPattern, FALSE);
    static const RGrep kLine(kLinePattern, FALSE);
    RGrep legend = kLegend;
    if (legend.FindMatch(line, len, 0)) {
        Str255 text;
        if (legend.GetMemoryString(1, text)) itsDescription.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    RGrep variable = kLine;
    if (!variable.FindMatch(line, len, 0)) {
        // Without a dispatcher there is no event log, and the line is refused silently.
        if (gInternetDispatcher) {
            Str255 text;
            UString::CopyFromVoidPtr(line, std::min<SInt32>(len, 255), text);
            UString::ConvertToTabDelimited(text);
            gInternetDispatcher->CustomLogPrintf("dbug"_p, "%#s: Can't match \"%#s\"", CProbeType::GetProbeFileName(),
                                                 text);
        }
        return FALSE;
    }
    Str255 name, oid, type;
    variable.GetMemoryString(1, name);
    variable.GetMemoryString(2, oid);
    variable.GetMemoryString(3, type);
    // The length byte is cut before the copy so that the name fits itsName. Names that differ only
    // beyond kMaxNameLength therefore become equal.
    if (name[0] > kMaxNameLength) name[0] = kMaxNameLength;
    memcpy(itsName, name, size_t(name[0]) + 1);
    // Blanks before the comma belong to the match, and ParseObjectID looks for '+' in the last
    // character, so white space has to go first.
    UString::RemoveWhiteSpace(oid);
    ParseObjectID(oid);
    // An unknown word counts as DEFAULT, so the type is then learned from the replies.
    itsType = LookupValueType(type);
    return TRUE;
}

// Splits off a trailing '+', then either parses the identifier for good or keeps its text to be
// filled for each device.
void CSNMPRouterQueryItem::ParseObjectID(const unsigned char* text) {
    Str255 copy;
    UString::CopyPString(text, copy);
    if (copy[0] > 0 && copy[copy[0]] == '+') {
        // A walk variable goes into a get-next request unchanged, so the agent answers with the
        // object after it.
        itsWalk = TRUE;
        --copy[0];
    }
    const std::string body(reinterpret_cast<const char*>(copy + 1), copy[0]);
    if (body.find("${") != std::string::npos) {
        itsOIDText = body;
        itsOID.RmvAllSubids();
        // Forgets the last filled text, since SetupOID skips parsing when the new text equals it
        // and itsOID has just been emptied.
        itsFilledOIDText[0] = 0;
    } else {
        // SetupOID would let a kept text replace the identifier parsed here, so none may be left
        // from an earlier line.
        XAssertText(itsOIDText.empty(), "itsOIDText == NULL");
        ParseOIDText(copy, &itsOID);
    }
}

// Makes itsOID the identifier for this device. It holds the result for one device at a time, so a
// caller must not rely on it after another device has been served.
void CSNMPRouterQueryItem::SetupOID(CRouter* router) {
    XAssertText(router, "router");
    // An identifier without references was parsed at load and is the same for all devices.
    if (itsOIDText.empty()) return;
    Str255 text, filled;
    UString::CopyFromVoidPtr(itsOIDText.data(), SInt32(std::min<size_t>(itsOIDText.size(), 255)), text);
    // The quick fill may give up halfway; the form filler then starts again from the original
    // text.
    if (!FillPlainReferences(text, router, filled)) FormFillStr(text, filled, kRouterParamFillers, 1, router, nullptr);
    // Saves a parse when the same text comes up again, as between the request and reply of one
    // device.
    if (UString::EqualsExactMatch(filled, itsFilledOIDText)) return;
    ParseOIDText(filled, &itsOID);
    // Remembered even when parsing failed: itsOID is then empty, and the same bad text is not
    // tried again.
    UString::CopyPString(filled, itsFilledOIDText);
}

// ---------------------------------------------------------------------------
// Request and reply

SInt32 CSNMPRouterQueryItem::SNMPWriterAddVariableGet(CRouter* router) {
    SetupOID(router);
    return USNMPWriter::AddVariable(itsOID);
}

// Returns the writer's result code. The reply to this request is matched against itsOID itself,
// not against the predecessor sent here.
SInt32 CSNMPRouterQueryItem::SNMPWriterAddVariableGetNext(CRouter* router) {
    SetupOID(router);
    // An empty identifier has no predecessor to derive, but still gets a binding, so later
    // variables keep their positions.
    if (itsWalk || itsOID.IsEmpty()) return USNMPWriter::AddVariable(itsOID);
    // The object just before this one: the agent's next object is then
    // the one asked for, when it exists.
    RSNMPObjectID before(itsOID);
    const UInt32 last = before.GetLastSubid();
    before.RmvSubid();
    // An identifier ending in 10.5 is sent as 10.4. One ending in 3.0 or 3.1 is sent as just 3,
    // because the parent sorts before its children.
    if (last >= 2) before.AddSubid(last - 1);
    return USNMPWriter::AddVariable(before);
}

// Relies on the caller having run SetupOID, so that the expected identifier is the one for this
// device.
void CSNMPRouterQueryItem::ReportUnexpectedOID(CRouter* router, SInt32 index) const {
    Str255 address, expected, received;
    router->GetAddressStr(address);
    itsOID.GetValueAsPString(expected);
    USNMPReader::GetVariableName(index).GetValueAsPString(received);
    router->DebugMessage();
    gDebug->Printf(" OID Error: GetNextRequest from %#s expected %#s; got %#s\r", address, expected, received);
}

// Reads the binding at index from the packet held by USNMPReader, stores its value with timeBase
// where it is a number, and updates the device's type. TRUE means a value was stored.
Boolean CSNMPRouterQueryItem::SNMPReaderParseVariable(CRouter* router, SInt32 index, UInt32 timeBase) {
    // Another device may have used this shared item since the request was built.
    SetupOID(router);
    const UInt8 kind = USNMPReader::GetVariableType(index);
    if (itsOID.IsEmpty() || !USNMPReader::VariableExists(index, itsOID) || IsException(kind)) {
        ReportUnexpectedOID(router, index);
        // Marks the object missing on this device alone; the declared type in itsType is
        // untouched, so a later good reply can restore it.
        SetType(kSNMPTypeNoSuchName, router);
        return FALSE;
    }
    const RSNMPVar* var = USNMPReader::GetPacket()->NthVar(index);
    // Tests the declared type, not the device's current one, so a DEFAULT variable is learned
    // afresh from each stored reply.
    const Boolean learn = itsType == kSNMPTypeDefault;
    // HEXADECIMAL is printed from the string cache and HEXNUMBER from the counter cache. A gauge
    // or integer declared as either must become HEXNUMBER, since its value goes to the counter
    // cache.
    const Boolean hex = itsType == kSNMPTypeHexadecimal || itsType == kSNMPTypeHexNumber;
    SNMPValueType learned = itsType;
    Str255 text;
    switch (kind) {
        case kASN_Counter:
            GetCounterCache(router)->UpdateCounter(itsID, UInt32(var->GetIntegerVal()), timeBase);
            if (learn) learned = kSNMPTypePerSecond;
            break;
        case kASN_Counter64:
            GetCounter64Cache(router)->UpdateCounter64(itsID, var->GetCounter64Val(), timeBase);
            if (learn) learned = kSNMPTypePerSecond;
            break;
        case kASN_Gauge:
        case kASN_Integer:
            // The cast keeps the bits of a negative integer: -5 is stored as 4294967291, and the
            // INTEGER format prints it as -5 again.
            GetCounterCache(router)->UpdateCounter(itsID, UInt32(var->GetIntegerVal()), timeBase);
            if (learn)
                learned = kind == kASN_Gauge ? kSNMPTypeTotalValue : kSNMPTypeInteger;
            else if (hex)
                learned = kSNMPTypeHexNumber;
            break;
        case kASN_OctetString:
            // A Str255 holds 255 bytes at most, so longer agent strings are cut.
            UString::CopyFromVoidPtr(var->GetBytesPtr(), std::clamp<SInt32>(var->GetBytesLen(), 0, 255), text);
            GetStringCache(router)->UpdateString(itsID, text);
            // A first byte below 9 is taken as a sign of binary data: bytes 00 11 22 become
            // HEXADECIMAL, while "eth0" becomes STRING. The length test keeps an empty string from
            // being judged by an unset byte; it becomes STRING.
            if (learn) learned = text[0] > 0 && text[1] < 9 ? kSNMPTypeHexadecimal : kSNMPTypeString;
            break;
        case kASN_ObjectID:
            var->GetOIDVal().GetValueAsPString(text);
            GetStringCache(router)->UpdateString(itsID, text);
            if (learn) learned = kSNMPTypeString;
            break;
        case kASN_IpAddress: {
            const RIPv4Address& address = var->GetAddressVal();
            CNodeAddr::IP2String(address.ToLong(), text);
            GetStringCache(router)->UpdateString(itsID, text);
            if (learn) learned = kSNMPTypeString;
            break;
        }
        case kASN_TimeTicks:
            // Neither value nor type is stored, so the device keeps what an earlier poll left.
            gDebug->Printf("SNMPReaderParseVariable: Unrecognized SNMP type: (SNMP_TimeTicks)\r");
            return FALSE;
        default: gDebug->Printf("SNMPReaderParseVariable: Unrecognized SNMP type: %ld\r", SInt32(kind)); return FALSE;
    }
    // A declared type that once missed comes back with its value: an agent
    // that lost an object for a moment must not leave it missing for good.
    if (learned != GetType(router)) SetType(learned, router);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Types

SNMPValueType CSNMPRouterQueryItem::GetType(CRouter* router) const {
    Str255 value;
    // The device's own word wins over the declared type. With a null router, or before a type has
    // been set on the device, the declared type applies.
    if (router && router->GetTCPProbeParam(itsTypeParam, value)) return LookupValueType(value);
    return itsType;
}

// Const because the change is made to the device's parameter, not to the shared item.
void CSNMPRouterQueryItem::SetType(SNMPValueType type, CRouter* router) const {
    Str255 word;
    LookupTypeString(type, word);
    router->SetTCPProbeParam(itsTypeParam, word);
}

SNMPValueType CSNMPRouterQueryItem::LookupValueType(const unsigned char* word) {
    Str255 trimmed;
    UString::CopyPString(word, trimmed);
    UString::RemoveWhiteSpace(trimmed);
    for (SInt32 n = 0; n < kValueTypeCount; ++n)
        if (UString::EqualsCaseInsens(trimmed, kValueTypeWords[n])) return SNMPValueType(n);
    return kSNMPTypeDefault;
}

void CSNMPRouterQueryItem::LookupTypeString(SInt32 type, unsigned char* out) {
    // An out-of-range type yields an empty word, which LookupValueType reads back as DEFAULT.
    out[0] = 0;
    if (type >= 0 && type < kValueTypeCount) UString::CopyPString(kValueTypeWords[type], out);
}

// ---------------------------------------------------------------------------
// Stores

CCounterCache* CSNMPRouterQueryItem::GetCounterCache(CRouter* router) {
    // The cast gives null both when the attribute is absent and when it is of another class;
    // either way a new cache is added. Even a read can thus add one to the device. The two getters
    // below work alike.
    if (auto* cache = dynamic_cast<CCounterCache*>(router->GetNetAttribute(CCounterCache::kKey))) return cache;
    auto* cache = New<CCounterCache>(&CCounterCache::ICounterCache);
    router->AddNetAttribute(cache);
    return cache;
}

CCounter64Cache* CSNMPRouterQueryItem::GetCounter64Cache(CRouter* router) {
    if (auto* cache = dynamic_cast<CCounter64Cache*>(router->GetNetAttribute(CCounter64Cache::kKey))) return cache;
    auto* cache = New<CCounter64Cache>(&CCounter64Cache::ICounter64Cache);
    router->AddNetAttribute(cache);
    return cache;
}

CStringCache* CSNMPRouterQueryItem::GetStringCache(CRouter* router) {
    if (auto* cache = dynamic_cast<CStringCache*>(router->GetNetAttribute(CStringCache::kKey))) return cache;
    auto* cache = New<CStringCache>(&CStringCache::IStringCache);
    router->AddNetAttribute(cache);
    return cache;
}

UInt32 CSNMPRouterQueryItem::GetTotalValue(CRouter* router) const {
    // Starts at zero so that the result is defined when the cache has no entry to copy.
    UInt32 value = 0;
    GetCounterCache(router)->GetTotalValue(itsID, &value);
    return value;
}

// The counter cache reads its keys ending in '0' as wildcards; item IDs
// are numbers that may end in that byte, so the entry is read exactly.
SInt32 CSNMPRouterQueryItem::GetRatePerSec(CRouter* router) const {
    // timeChange is divided by 100 to give seconds: a change of 3000 over 6000 ticks is 3000 in 60
    // seconds, or 50 a second. Without an entry in the 32-bit cache, the 64-bit cache is asked.
    CounterCacheEntry entry;
    RRatePerSec rate;
    if (GetCounterCache(router)->GetEntry(itsID, &entry))
        rate = RRatePerSec(entry.valueChange, double(entry.timeChange) / 100.0);
    else
        GetCounter64Cache(router)->GetRatePerSecond(itsID, &rate);
    // Callers cast this back to unsigned before printing it or comparing it with kNotAvailable.
    return SInt32(rate.GetValue());
}

SInt32 CSNMPRouterQueryItem::GetRatePerMin(CRouter* router) const {
    CounterCacheEntry entry;
    RRatePerMin rate;
    if (GetCounterCache(router)->GetEntry(itsID, &entry))
        rate = RRatePerMin(entry.valueChange, double(entry.timeChange) / 100.0);
    return SInt32(rate.GetValue());
}

void CSNMPRouterQueryItem::GetStringValue(CRouter* router, unsigned char* out) const {
    GetStringCache(router)->FetchString(itsID, out);
}

// ---------------------------------------------------------------------------
// Printing

void CSNMPRouterQueryItem::PrintVariable(CRouter* router, CStream* stream) const {
    // Prints the value for display, with numbers linked to their chart; PrintValue gives the bare
    // value.
    char code[8];
    const SNMPValueType type = GetType(router);
    Str255 text, prefix;
    text[0] = 0;
    switch (type) {
        // No reply has taught this device a type yet.
        case kSNMPTypeDefault: stream->Printf("[N/A]"); return;
        case kSNMPTypeTotalValue:
        case kSNMPTypeInteger:
        case kSNMPTypeHexNumber:
            GetIDStr(code);
            // Item 3 with the value 1234 comes out as "≤2U#c003≥1234≤P0≥".
            AppendText(text, kLinkOpen);
            AppendText(text, code);
            AppendText(text, kLinkCode);
            if (type == kSNMPTypeHexNumber) AppendText(text, "0x");
            AppendNumber(text, GetTotalValue(router), type == kSNMPTypeHexNumber ? 16 : 10, type == kSNMPTypeInteger);
            AppendText(text, kLinkClose);
            break;
        case kSNMPTypePerSecond:
        case kSNMPTypePerMinute: {
            GetIDStr(code);
            prefix[0] = 0;
            AppendText(prefix, kLinkOpen);
            AppendText(prefix, code);
            AppendText(prefix, kLinkCode);
            const UInt32 rate = UInt32(type == kSNMPTypePerSecond ? GetRatePerSec(router) : GetRatePerMin(router));
            // ValueToString writes text itself, so the opening of the link is passed as a prefix
            // instead of being put into text beforehand.
            RRatePerSec::ValueToString(rate, text, prefix);
            AppendText(text, kLinkClose);
            break;
        }
        case kSNMPTypeString:
            if (!GetStringCache(router)->FetchString(itsID, text)) {
                stream->Printf("<UNKNOWN>");
                return;
            }
            // Agent text must not open style sections in the device's text.
            UTQMLText::NeutralizeBrackets(text + 1, text[0]);
            break;
        case kSNMPTypeHexadecimal: GetValueText(router, text); break;
        case kSNMPTypeNoSuchName: stream->Printf("[noSuchName]"); return;
    }
    // Writes by length rather than through Printf, so a percent sign in agent text is not read as
    // a format.
    stream->Put(text + 1, text[0]);
}

void CSNMPRouterQueryItem::PrintValue(CRouter* router, CStream* stream) const {
    Str255 text;
    GetValueText(router, text);
    stream->Put(text + 1, text[0]);
}

// Gives the value without link or style codes. PrintVariable also uses it for HEXADECIMAL.
void CSNMPRouterQueryItem::GetValueText(CRouter* router, unsigned char* out) const {
    const SNMPValueType type = GetType(router);
    Str255 bytes;
    out[0] = 0;
    switch (type) {
        case kSNMPTypeTotalValue: AppendNumber(out, GetTotalValue(router), 10, FALSE); break;
        case kSNMPTypePerSecond:
        case kSNMPTypePerMinute:
            RRatePerSec::ValueToString(
                UInt32(type == kSNMPTypePerSecond ? GetRatePerSec(router) : GetRatePerMin(router)), out, nullptr);
            break;
        case kSNMPTypeString:
            if (!GetStringCache(router)->FetchString(itsID, out)) UString::CopyPString("<UNKNOWN>"_p, out);
            break;
        case kSNMPTypeInteger: AppendNumber(out, GetTotalValue(router), 10, TRUE); break;
        case kSNMPTypeHexadecimal:
            // The stored bytes as hexadecimal ("00 11 22").
            if (GetStringCache(router)->FetchString(itsID, bytes))
                UString::PtrToHexString(bytes, out);
            else
                UString::CopyPString("<UNKNOWN>"_p, out);
            break;
        case kSNMPTypeHexNumber:
            // Threshold operands read "0x" numbers as hexadecimal, so the prefix keeps this value
            // comparable.
            AppendText(out, "0x");
            AppendNumber(out, GetTotalValue(router), 16, FALSE);
            break;
        // DEFAULT and NOSUCHNAME end here, as "***UNKNOWN_TYPE_0***" and "***UNKNOWN_TYPE_8***".
        // Neither starts with a digit, so a numeric threshold reads it as -1.
        default: UString::Printf(out, "***UNKNOWN_TYPE_%ld***", SInt32(type)); break;
    }
}

void CSNMPRouterQueryItem::GetDataTitle(CRouter* router, unsigned char* out) const {
    // The description from the probe file wins; otherwise the title is built from the variable's
    // name and the device's nickname.
    if (!itsDescription.empty()) {
        UString::CopyFromVoidPtr(itsDescription.data(), SInt32(std::min<size_t>(itsDescription.size(), 255)), out);
        return;
    }
    Str255 nick;
    router->GetNickName(nick);
    UString::Printf(out, "%#s for %#s", itsName, nick);
}

// FALSE means there is no number to chart, and value and when are then left unchanged. The time
// given is that of this call, not of the poll that stored the value.
Boolean CSNMPRouterQueryItem::GetDataValue(CRouter* router, SInt32* value, XDateTime* when) const {
    switch (GetType(router)) {
        case kSNMPTypeTotalValue:
        case kSNMPTypeInteger:
        case kSNMPTypeHexNumber: *value = SInt32(GetTotalValue(router)); break;
        case kSNMPTypePerSecond:
        case kSNMPTypePerMinute: {
            const SInt32 rate = GetType(router) == kSNMPTypePerSecond ? GetRatePerSec(router) : GetRatePerMin(router);
            // A missing rate must not be charted as a number.
            if (UInt32(rate) == RRatePerSec::kNotAvailable) return FALSE;
            *value = rate;
            break;
        }
        // Texts, unlearned types and missing objects have no number.
        default: return FALSE;
    }
    *when = XDateTime(XDateTime::kNow);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Names

Boolean CSNMPRouterQueryItem::EqualsName(const unsigned char* name) const {
    // Names differing only in case count as the same variable.
    return UString::EqualsCaseInsens(itsName, name);
}

void CSNMPRouterQueryItem::GetName(unsigned char* out) const { UString::CopyPString(itsName, out); }

// Gives the form in which templates and thresholds refer to the variable.
void CSNMPRouterQueryItem::GetVariableName(unsigned char* out) const { UString::Printf(out, "${%#s}", itsName); }

// The buffer needs room for eight bytes: up to seven characters and the terminator.
void CSNMPRouterQueryItem::GetIDStr(char* out) const { memcpy(out, itsIDStr, strlen(itsIDStr) + 1); }
