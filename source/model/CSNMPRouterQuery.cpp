/*
 * Turns the text sections of a custom SNMP probe into query variables, threshold tests and a
 * display template, then uses them to poll and judge a device. Variables and thresholds may be
 * loaded in either order, because loading variables looks up the operands of the thresholds
 * already held again. A request lists sysUpTime, unless that is switched off, and then the items
 * in list order. The reply is matched to the items purely by position, so building and parsing
 * must see the same list and flags. Threshold tests, printouts and chart values then read each
 * item for a given router. Text templates are filled through the small name tables at the top,
 * whose callbacks lead back into the query object.
 */
#include "CSNMPRouterQuery.h"

#include <algorithm>
#include <cstring>

#include "CInternetDispatcher.h"
#include "CProbeType.h"
#include "CRouter.h"
#include "CSNMPRouterQueryItem.h"
#include "CStream.h"
#include "CHandleStream.h"
#include "CTCPStringMap.h"
#include "FormFill.h"
#include "MacRomanLiteral.h"
#include "RBERBuf.h"
#include "RGrep.h"
#include "SKForgetHandle.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

// Shared by all query objects: each initialisation takes the current number and moves it on. The
// items get it together with their place in the list.
UInt16 CSNMPRouterQuery::cID = 1;

namespace {

const RSNMPObjectID kSysUpTime("1.3.6.1.2.1.1.3");
constexpr SInt32 kQueryNoSuchName = 2;
constexpr SInt32 kQueryNothingToSend = -1;

// The operator group takes the whole run of operator characters, so ">=" is not split into ">" and
// "=". The left side can't contain any of these characters, while the rest of the line may.
const char kThresholdPattern[] = "([^!<>=~]+)([!<>=~]+)\\s*(.+)";
// The first group keeps the quotes around the right operand and the second drops those around the
// reason: from "down" "Link lost", each in quotes, come the quoted word down and the bare text
// Link lost.
const char kQuotedRightPattern[] = "\\s*(\"[^\"]+\")\\s*\"([^\"]+)\"";
// The operand group also takes the blanks before the reason's opening quote, so what it yields has
// to be trimmed.
const char kBareRightPattern[] = "\\s*([^\"]+)\\s*\"([^\"]+)\"";

// What the fill functions work on. neutral: values go into a text shown
// in the device's information (a threshold's reason), so agent bytes
// that would open a style section are neutralised.
struct FillContext {
    CSNMPRouterQuery* query;
    CRouter* router;
    // Only FillRouterValue looks at this; the device name and address are neutralised whatever it
    // says.
    Boolean neutral;
};

// Changes the text in the caller's buffer before writing it, so pass a local copy and not a stored
// string.
void PutNeutral(CStream* stream, unsigned char* text) {
    UTQMLText::NeutralizeBrackets(text + 1, text[0]);
    stream->Put(text + 1, text[0]);
}

void FillDeviceName(CStream* stream, const unsigned char*, void* data, const unsigned char*) {
    Str255 name;
    static_cast<FillContext*>(data)->router->GetNickName(name);
    PutNeutral(stream, name);
}

void FillDeviceAddress(CStream* stream, const unsigned char*, void* data, const unsigned char*) {
    Str255 address;
    static_cast<FillContext*>(data)->router->GetAddressStr(address);
    PutNeutral(stream, address);
}

// Used for the display template: it prints an item with PrintVariable, where the value table uses
// PrintValue.
void FillRouterInfo(CStream* stream, const unsigned char* name, void* data, const unsigned char*) {
    auto* context = static_cast<FillContext*>(data);
    context->query->PrintRouterVariable(context->router, name, stream);
}

// Declared ahead because the table below needs its address; the body follows later.
void FillRouterValue(CStream* stream, const unsigned char* name, void* data, const unsigned char*);

// Puts a known variable's bare name in place of its placeholder and writes an unknown one back as
// it was, so that it can still be filled later. It doesn't touch the router, which is null when
// ReplaceVariableNames runs the fill.
void FillRouterName(CStream* stream, const unsigned char* name, void* data, const unsigned char*) {
    if (static_cast<FillContext*>(data)->query->HasVariable(name))
        stream->Printf("%#s", name);
    else
        stream->Printf("${%#s}", name);
}

// The row without a name takes what the named rows don't, so it has to stay last.
const FormFillEntry kRouterInfoFillers[] = {
    {"devicename"_p, FillDeviceName}, {"deviceaddress"_p, FillDeviceAddress}, {nullptr, FillRouterInfo}};
// ResolveOperand also reads the named rows here to learn which names are not query variables; a
// name added to this table is thereby kept out of its direct lookup.
const FormFillEntry kRouterValueFillers[] = {
    {"devicename"_p, FillDeviceName}, {"deviceaddress"_p, FillDeviceAddress}, {nullptr, FillRouterValue}};
const FormFillEntry kRouterNameFillers[] = {{nullptr, FillRouterName}};
// Both three-row tables are passed with this count, so it must change together with them.
constexpr SInt32 kRouterFillerCount = 3;

void TrimBoth(unsigned char* text) {
    UString::RemovePrecedingWhiteSpace(text);
    UString::RemoveTrailingWhiteSpace(text);
}

// Each end is handled on its own, so a single leading or trailing quote goes too. A text that is
// just one quote becomes empty at the first step, and the length test then stops the second.
void StripQuotes(unsigned char* text) {
    if (text[0] > 0 && text[1] == '"') {
        memmove(text + 1, text + 2, size_t(text[0] - 1));
        --text[0];
    }
    if (text[0] > 0 && text[text[0]] == '"') --text[0];
}

Boolean StartsWithDigit(const unsigned char* text) { return text[0] > 0 && text[1] >= '0' && text[1] <= '9'; }

// Both texts without their surrounding quotes, compared exactly.
Boolean EqualStrings(const unsigned char* a, const unsigned char* b) {
    Str255 left, right;
    UString::CopyPString(a, left);
    UString::CopyPString(b, right);
    StripQuotes(left);
    StripQuotes(right);
    return left[0] == right[0] && memcmp(left + 1, right + 1, left[0]) == 0;
}

// The leading decimal digits, wrapping modulo 2^32 as the scanner does.
SInt32 LeadingDecimal(const unsigned char* text) {
    UInt32 value = 0;
    for (SInt32 i = 1; i <= text[0] && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + UInt32(text[i] - '0');
    return SInt32(value);
}

// The number a filled operand stands for, trimming it in place: "0x" and
// hexadecimal digits, decimal digits, anything else -1.
SInt32 ReadNumber(unsigned char* text) {
    TrimBoth(text);
    if (text[0] >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X')) {
        Str255 digits;
        UString::CopyFromVoidPtr(text + 3, text[0] - 2, digits);
        return SInt32(UString::ParseHexNumber(digits));
    }
    if (StartsWithDigit(text)) return LeadingDecimal(text);
    return -1;
}

// The operands of a compiled test: the comma-separated tokens after its
// two codes (the right one ends at the next comma).
void SplitOperands(const unsigned char* test, unsigned char* left, unsigned char* right) {
    // Position 0 is the length and positions 1 and 2 are the kind and operator codes, so the
    // operands start at 3. "A0${load},80" gives "${load}" and "80".
    SInt32 i = 3;
    SInt32 start = i;
    while (i <= test[0] && test[i] != ',') ++i;
    left[0] = static_cast<unsigned char>(i - start);
    memcpy(left + 1, test + start, left[0]);
    // Steps over the comma. Without one, the start lies past the end and the right operand comes
    // out empty.
    start = ++i;
    while (i <= test[0] && test[i] != ',') ++i;
    right[0] = static_cast<unsigned char>(i - start);
    memcpy(right + 1, test + start, right[0]);
}

// The right operand is the pattern and the left one the searched text. Copies are stripped of
// quotes, so the caller's strings stay unchanged.
Boolean RegExpMatch(const unsigned char* text, const unsigned char* pattern) {
    Str255 subject, expression;
    UString::CopyPString(text, subject);
    UString::CopyPString(pattern, expression);
    StripQuotes(subject);
    StripQuotes(expression);
    RGrep grep(expression, TRUE);
    return grep.FindMatch(subject + 1, subject[0], 0);
}

// Whether the operator code holds for the operands' values and texts.
Boolean Holds(unsigned char code, SInt32 a, SInt32 b, const unsigned char* leftText, const unsigned char* rightText) {
    switch (code) {
        case '0': return a > b;
        case '1': return a < b;
        case '2': return a >= b;
        case '3': return a <= b;
        case '4':
        case '5': {
            // Numbers are compared only when both texts start with a digit, so "0x10" equals "16".
            // Otherwise the texts decide: without this, "up" and "down" would both read as -1 and
            // count as equal.
            const Boolean equal = StartsWithDigit(leftText) && StartsWithDigit(rightText)
                                      ? a == b
                                      : EqualStrings(leftText, rightText);
            return code == '4' ? equal : !equal;
        }
        case '6': return RegExpMatch(leftText, rightText);
        case '7': return !RegExpMatch(leftText, rightText);
        // Takes in code 0, which LookupOperator returns for an unknown operator: such a threshold
        // is kept but does not hold.
        default: return FALSE;
    }
}

// The next line of text from *pos (ending at a CR or LF, which is passed
// over), cut at max bytes; the rest of a longer line is skipped.
Boolean NextLine(const char* text, SInt32 size, SInt32* pos, SInt32 max, const char** line, SInt32* len) {
    // A CR LF pair ends one line at the CR and gives an empty line for the LF; LoadRouterQuery
    // drops that one as a blank line.
    if (*pos >= size) return FALSE;
    SInt32 end = *pos;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    *line = text + *pos;
    *len = std::min(end - *pos, max);
    *pos = end < size ? end + 1 : end;
    return TRUE;
}

}  // namespace

namespace {

void FillRouterValue(CStream* stream, const unsigned char* name, void* data, const unsigned char*) {
    auto* context = static_cast<FillContext*>(data);
    if (!context->neutral) {
        context->query->PrintRouterValue(context->router, name, stream);
        return;
    }
    // The value is first printed into a stream of its own, because its bytes must be neutralised
    // before they reach the output.
    CHandleStream* text = CHandleStream::OpenOutputStream(nullptr, 256);
    try {
        context->query->PrintRouterValue(context->router, name, text);
    } catch (...) {
        // The temporary stream has to be released here as well, since printing the value may
        // throw.
        CObject::ForgetCObject(&text);
        throw;
    }
    Handle h = text->GetStreamHandle();
    Str255 value;
    // Copied out before the stream is let go, and cut at 255 bytes, the most a Pascal string can
    // hold.
    UString::CopyFromVoidPtr(*h, std::min<SInt32>(XGetHandleSize(h), 255), value);
    CObject::ForgetCObject(&text);
    PutNeutral(stream, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void CSNMPRouterQuery::ISNMPRouterQuery() {
    itsItems.clear();
    itsFlags = 0;
    itsThresholds.clear();
    itsOutput = nullptr;
    // 16 bits: after 65535 loads in one run the numbers come round again.
    itsID = cID++;
}

// The query owns its items and its display template. The thresholds hold plain pointers to the
// items, so they are cleared along with them.
void CSNMPRouterQuery::Dispose() {
    XForgetHandle(&itsOutput);
    for (CSNMPRouterQueryItem* item : itsItems) item->Dispose();
    itsItems.clear();
    itsThresholds.clear();
    CObject::Dispose();
}

// The format's first argument is the probe file's name; a second placeholder may be used only when
// text is not null. Without a dispatcher the message is dropped.
void CSNMPRouterQuery::LogFileMessage(const char* format, const unsigned char* text) {
    if (gInternetDispatcher == nullptr) return;
    if (text)
        gInternetDispatcher->CustomLogPrintf("dbug"_p, format, CProbeType::GetProbeFileName(), text);
    else
        gInternetDispatcher->CustomLogPrintf("dbug"_p, format, CProbeType::GetProbeFileName());
}

Boolean CSNMPRouterQuery::IsCommentLine(const unsigned char* line, SInt32 len) {
    XAssertText(line, "linePtr");
    XAssertText(len >= 0, "lineLen >= 0");
    for (SInt32 i = 0; i < len; ++i) {
        const unsigned char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        // The first character that isn't blank decides, so a variable line can't begin with "-" or
        // "#".
        return c == '#' || c == '-';
    }
    // An empty or blank line counts as a comment, which lets the loader skip it.
    return TRUE;
}

// Adds to the items already held and only reads the handle, leaving it to the caller.
void CSNMPRouterQuery::LoadRouterQuery(Handle dataH) {
    XAssertText(dataH, "dataH");
    const SInt32 size = XGetHandleSize(dataH);
    // The lines are pointers into this copy, so they stay valid even if the handle's block moves
    // while items are created.
    const std::string text(*dataH, size_t(size));
    SInt32 pos = 0;
    const char* line = nullptr;
    SInt32 len = 0;
    while (NextLine(text.data(), size, &pos, kMaxLine, &line, &len)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(line);
        if (IsCommentLine(bytes, len)) continue;
        // Tested after the comment check, so comments and blank lines below the last permitted
        // variable don't cause the message.
        if (GetItemCount() >= kMaxItems) {
            // A request holds at most 50 bindings, sysUpTime among them.
            Str255 shown;
            UString::CopyFromVoidPtr(line, std::min<SInt32>(len, 255), shown);
            UString::ConvertToTabDelimited(shown);
            LogFileMessage("%#s: More than 49 variables: \"%#s\" and the lines after it are ignored", shown);
            break;
        }
        CSNMPRouterQueryItem* item = New<CSNMPRouterQueryItem>(&CSNMPRouterQueryItem::ISNMPRouterQueryItem);
        if (!item->ParseRouterQueryLine(bytes, len)) {
            // A line that fails to parse takes no number, so the items that are kept are numbered
            // from 1 without gaps.
            item->Dispose();
            continue;
        }
        itsItems.push_back(item);
        // The number is the list size after the append, hence 1 for the first item; chart codes
        // refer to items by number.
        item->SetID(itsID, UInt32(itsItems.size()));
    }
    // Thresholds read before these variables may name them.
    for (Threshold& threshold : itsThresholds) ResolveOperands(&threshold);
}

void CSNMPRouterQuery::SetRouterQueryThreshold(Handle dataH) {
    XAssertText(dataH, "dataH");
    SKForgetHandle keeper(dataH);
    const SInt32 count = CTCPStringMap::GetNumItemsInHandle(dataH);
    for (SInt32 n = 1; n <= count; ++n) {
        Str255 keyword, expression;
        if (!CTCPStringMap::FindNthItemInHandle(dataH, n, keyword, expression)) break;
        UString::RemoveWhiteSpace(keyword);
        // Any keyword other than these two gives kind 'O'. Such a threshold is stored and counted,
        // but CheckRouterThresholdLevel passes over it.
        const unsigned char kind = UString::EqualsCaseInsens(keyword, "ALARM"_p)     ? 'A'
                                   : UString::EqualsCaseInsens(keyword, "WARNING"_p) ? 'W'
                                                                                     : 'O';
        Threshold threshold;
        // A line that can't be parsed is skipped before the limit is tested and does not use up a
        // threshold number.
        if (!ParseThreshold(kind, expression, &threshold)) continue;
        if (GetThresholdCount() >= kMaxThresholds) {
            // Reasons travel as 1000 + n in a 16-bit code.
            LogFileMessage("%#s: More than 999 thresholds: \"%#s\" and the lines after it are ignored", expression);
            break;
        }
        itsThresholds.push_back(threshold);
    }
}

// Takes over the handle in both cases: the first is kept until Dispose, and a later one is
// disposed of at once.
void CSNMPRouterQuery::SetRouterQueryOutput(Handle dataH) {
    XAssertText(dataH, "dataH");
    if (itsOutput != nullptr) {
        LogFileMessage("%#s: A second <snmp-device-display> section is ignored", nullptr);
        XDisposeHandle(dataH);
        return;
    }
    itsOutput = dataH;
}

// Flags are only added here, so a second section can't switch off what an earlier one set. The
// handle is only read.
void CSNMPRouterQuery::SetRouterQueryProperties(Handle dataH) {
    XAssertText(dataH, "dataH");
    Str255 value;
    if (CTCPStringMap::FindInHandle(dataH, "pdutype"_p, value) && UString::EqualsCaseInsens(value, "get-request"_p))
        itsFlags |= kGetRequest;
    if (CTCPStringMap::FindInHandle(dataH, "nomib2"_p, value) && UString::EqualsCaseInsens(value, "true"_p))
        itsFlags |= kNoMIB2;
}

// ---------------------------------------------------------------------------
// Thresholds

unsigned char CSNMPRouterQuery::LookupOperator(const unsigned char* op) {
    static const struct {
        const char* text;
        unsigned char code;
    } kOperators[] = {{">", '0'},  {"<", '1'},  {">=", '2'}, {"<=", '3'}, {"=", '4'},
                      {"==", '4'}, {"<>", '5'}, {"!=", '5'}, {"=~", '6'}, {"!~", '7'}};
    for (const auto& row : kOperators)
        if (op[0] == strlen(row.text) && memcmp(op + 1, row.text, op[0]) == 0) return row.code;
    return 0;
}

// Compiles one line into codes, operands and reason. For kind 'A', the line ${load} > 80 "Load is
// high" becomes the test "A0${load},80" with the reason Load is high. FALSE means that the line
// has no operator or lacks an operand.
Boolean CSNMPRouterQuery::ParseThreshold(unsigned char kind, const unsigned char* expr, Threshold* out) {
    // Compiled once; a search writes its memories, so it works on a copy.
    static const RGrep kParts(kThresholdPattern, FALSE);
    static const RGrep kQuotedRight(kQuotedRightPattern, FALSE);
    static const RGrep kBareRight(kBareRightPattern, FALSE);
    RGrep parts = kParts;
    if (!parts.FindMatchInStr(expr, 1)) return FALSE;
    Str255 left, op, rest, right, reason;
    parts.GetMemoryString(1, left);
    parts.GetMemoryString(2, op);
    parts.GetMemoryString(3, rest);
    Boolean split = FALSE;
    Str255 start;
    UString::CopyPString(rest, start);
    UString::RemovePrecedingWhiteSpace(start);
    // A quoted operand needs its own pattern: the bare one could start its search behind the
    // opening quote and take the gap between the two quoted texts for the reason.
    if (start[0] > 0 && start[1] == '"') {
        RGrep quoted = kQuotedRight;
        split = quoted.FindMatchInStr(rest, 1) && quoted.GetMemoryString(1, right) && quoted.GetMemoryString(2, reason);
    } else {
        RGrep bare = kBareRight;
        if (bare.FindMatchInStr(rest, 1) && bare.GetMemoryString(1, right) && bare.GetMemoryString(2, reason)) {
            Str255 trimmed;
            UString::CopyPString(right, trimmed);
            TrimBoth(trimmed);
            // A match whose operand is only blanks is not a split; the whole rest is then used as
            // the operand.
            split = trimmed[0] > 0;
        }
    }
    // Without a reason the expression itself serves as one, known variables shown by name: ${load}
    // > 80 becomes load > 80. Only variables loaded by now count, as later loading resolves the
    // operands but leaves the reason alone.
    if (!split) {
        UString::CopyPString(rest, right);
        ReplaceVariableNames(expr, reason);
        UString::RemovePrecedingWhiteSpace(reason);
    }
    TrimBoth(left);
    TrimBoth(right);
    if (left[0] == 0 || right[0] == 0) return FALSE;
    // Length 2 covers the two codes written directly below; the operands are then appended after
    // them.
    out->test[0] = 2;
    out->test[1] = kind;
    out->test[2] = LookupOperator(op);
    UString::ConcatPStrings(out->test, left);
    UString::ConcatPChar(out->test, ',');
    UString::ConcatPStrings(out->test, right);
    UString::CopyPString(reason, out->reason);
    ResolveOperands(out);
    return TRUE;
}

// Runs when a threshold is parsed and again after variables are loaded, so everything in both
// operands is worked out anew from the test string.
void CSNMPRouterQuery::ResolveOperands(Threshold* threshold) const {
    SplitOperands(threshold->test, threshold->left.token, threshold->right.token);
    ResolveOperand(&threshold->left);
    ResolveOperand(&threshold->right);
}

// Sorts an operand into one of three kinds, so that repeated tests avoid needless template fills:
// fixed text with its number ready, a direct pointer to one item, or neither, which leaves the
// fill to Calculate.
void CSNMPRouterQuery::ResolveOperand(Operand* operand) const {
    const unsigned char* token = operand->token;
    // Cleared first, so that each early return below leaves the operand to the general fill.
    operand->item = nullptr;
    operand->fixed = UString::FindCharacter(token + 1, token[0], '$', 0) < 0;
    if (operand->fixed) {
        UString::CopyPString(token, operand->fixedText);
        operand->fixedValue = ReadNumber(operand->fixedText);
        return;
    }
    // Exactly "${name}" with a plain name that no earlier row of the value
    // fillers takes: the fill prints that variable's bare value.
    if (token[0] < 4 || token[1] != '$' || token[2] != '{' || token[token[0]] != '}') return;
    Str255 name;
    // Three characters are not part of the name: "${load}" has length 7 and gives the 4 bytes from
    // position 3.
    name[0] = static_cast<unsigned char>(token[0] - 3);
    memcpy(name + 1, token + 3, name[0]);
    for (SInt32 i = 1; i <= name[0]; ++i)
        if (name[i] == '$' || name[i] == '{' || name[i] == '}' || name[i] == ':') return;
    for (const FormFillEntry& row : kRouterValueFillers)
        if (row.name && UString::EqualsCaseInsens(row.name, name)) return;
    // Null if no such variable is loaded yet; the general fill then falls back on the probe's
    // parameters.
    operand->item = FindQueryItem(name);
}

// Gives the operand's text in out and its number as the result, the same pair for all three kinds,
// since Holds may need either.
SInt32 CSNMPRouterQuery::Evaluate(CRouter* router, const Operand& operand, unsigned char* out) {
    if (operand.fixed) {
        UString::CopyPString(operand.fixedText, out);
        return operand.fixedValue;
    }
    if (operand.item == nullptr) return Calculate(router, operand.token, out);
    XAssertText(router, "router");
    operand.item->GetValueText(router, out);
    return ReadNumber(out);
}

Boolean CSNMPRouterQuery::TestThreshold(CRouter* router, const Threshold& threshold) {
    Str255 leftText, rightText;
    const SInt32 a = Evaluate(router, threshold.left, leftText);
    const SInt32 b = Evaluate(router, threshold.right, rightText);
    return Holds(threshold.test[2], a, b, leftText, rightText);
}

// n counts from 1 and isn't checked here, so the caller must keep it between 1 and the threshold
// count.
void CSNMPRouterQuery::GetThreshold(SInt32 n, unsigned char* test, unsigned char* reason) const {
    const Threshold& t = itsThresholds[size_t(n - 1)];
    UString::CopyPString(t.test, test);
    UString::CopyPString(t.reason, reason);
}

// The first threshold that holds decides, not the most severe: with an 'O' line, a warning and an
// alarm in that order and both of the latter holding, the reason is 2 and the result 1. The result
// is 2 for an alarm and 0 for none, in which case the reason is left unset.
SInt32 CSNMPRouterQuery::CheckRouterThresholdLevel(CRouter* router, SInt16* reason) {
    for (size_t n = 0; n < itsThresholds.size(); ++n) {
        const unsigned char kind = itsThresholds[n].test[1];
        if (kind == 'O' || !TestThreshold(router, itsThresholds[n])) continue;
        *reason = SInt16(n + 1);
        return kind == 'A' ? 2 : 1;
    }
    return 0;
}

void CSNMPRouterQuery::GetRouterThresholdReason(SInt16 reason, CRouter* router, unsigned char* out) {
    // A reason from a threshold list since reloaded may lie past its end.
    if (reason <= 0 || reason > GetThresholdCount()) return;
    FillInVariables(router, itsThresholds[size_t(reason - 1)].reason, out);
}

// Tests the string form that GetThreshold hands out, filling both operands anew instead of using
// the resolved ones.
Boolean CSNMPRouterQuery::TestOneThreshold(CRouter* router, const unsigned char* test) {
    XAssertText(test, "threshStr");
    XAssertText(test[0] > 2, "threshStr[0] > 2");
    Str255 left, right, leftText, rightText;
    SplitOperands(test, left, right);
    const SInt32 a = Calculate(router, left, leftText);
    const SInt32 b = Calculate(router, right, rightText);
    return Holds(test[2], a, b, leftText, rightText);
}

SInt32 CSNMPRouterQuery::Calculate(CRouter* router, const unsigned char* expr, unsigned char* out) {
    XAssertText(router, "router");
    XAssertText(out, "outStr");
    // Not neutralised, because the text is compared and altered bytes could change the outcome.
    FillContext context{this, router, FALSE};
    FormFillStr(expr, out, kRouterValueFillers, kRouterFillerCount, &context, nullptr);
    return ReadNumber(out);
}

void CSNMPRouterQuery::ReplaceVariableNames(const unsigned char* text, unsigned char* out) {
    // A null router will do only with the name table; the value fillers would use it.
    FillContext context{this, nullptr, FALSE};
    FormFillStr(text, out, kRouterNameFillers, 1, &context, nullptr);
}

void CSNMPRouterQuery::FillInVariables(CRouter* router, const unsigned char* text, unsigned char* out) {
    // Neutralised because reasons and chart titles are shown as text.
    FillContext context{this, router, TRUE};
    FormFillStr(text, out, kRouterValueFillers, kRouterFillerCount, &context, nullptr);
}

// ---------------------------------------------------------------------------
// Request and reply

SInt32 CSNMPRouterQuery::BuildRouterRequest(unsigned char* buf, SInt32* len, SInt32 requestID, CRouter* router,
                                            SInt32 version) {
    XAssertText(buf, "data");
    XAssertText(router, "router");
    const Boolean mib2 = (itsFlags & kNoMIB2) == 0;
    // A message needs one binding at least.
    if (!HasRequest()) return kQueryNothingToSend;
    if (itsFlags & kGetRequest) {
        USNMPWriter::BeginGetRequest(requestID, version);
        // A get request names the exact instance, sysUpTime.0. The get-next form below leaves the
        // instance off, since the next object after 1.3.6.1.2.1.1.3 is that same instance.
        if (mib2) USNMPWriter::AddVariable(kSysUpTime, 0);
        // The list order fixes each item's position in the reply, so no item may be left out or
        // moved here alone.
        for (CSNMPRouterQueryItem* item : itsItems) item->SNMPWriterAddVariableGet(router);
    } else {
        USNMPWriter::BeginGetNextRequest(requestID, version);
        if (mib2) USNMPWriter::AddVariable(kSysUpTime);
        for (CSNMPRouterQueryItem* item : itsItems) item->SNMPWriterAddVariableGetNext(router);
    }
    return USNMPWriter::EncodePacket(buf, len);
}

// All the checks come before the first item is touched, so a rejected reply changes none of them.
// Each path returns FALSE, success included, so the result doesn't tell whether values were taken.
Boolean CSNMPRouterQuery::ParseRouterResponse(CRouter* router) {
    const Boolean mib2 = (itsFlags & kNoMIB2) == 0;
    // Applies to get requests only: there a single missing variable makes the agent refuse the
    // request as a whole, so there are no values to read.
    if ((itsFlags & kGetRequest) && USNMPReader::GetErrorStatus() == kQueryNoSuchName) {
        router->DebugMessage();
        gDebug->Printf("CSNMPRouterQuery::ParseRouterResponse -- No Such Name at index: %d\r",
                       USNMPReader::GetErrorIndex());
        return FALSE;
    }
    // Three items with sysUpTime need exactly four variables. With any other count, positions
    // would no longer point to the right items.
    if (USNMPReader::GetVariableCount() != GetItemCount() + (mib2 ? 1 : 0)) {
        router->DebugMessage();
        gDebug->Printf("CSNMPRouterQuery::ParseRouterResponse -- Wrong number of variables in response\r");
        USNMPReader::DumpPacketData();
        return FALSE;
    }
    // Used as the time base when the request leaves out sysUpTime; otherwise the value in this
    // very reply replaces it.
    UInt32 timeBase = router->GetSysUpTime();
    SInt32 first = 1;
    if (mib2) {
        if (USNMPReader::GetVariableType(1) != kASN_TimeTicks || !USNMPReader::GetVariableName(1).Isa(kSysUpTime)) {
            router->DebugMessage();
            gDebug->Printf("CSNMPRouterQuery::ParseRouterResponse -- First variable is not sysUpTime.\r");
            USNMPReader::DumpPacketData();
            return FALSE;
        }
        timeBase = UInt32(USNMPReader::GetPacket()->NthVar(1)->GetIntegerVal());
        // Variables count from 1 and sysUpTime takes the first place, so item 0 reads variable 2.
        first = 2;
    }
    for (SInt32 n = 0; n < GetItemCount(); ++n) {
        CSNMPRouterQueryItem* item = itsItems[size_t(n)];
        XAssertText(item, "item");
        item->SNMPReaderParseVariable(router, first + n, timeBase);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Display and charts

void CSNMPRouterQuery::PrintRouterInfo(CRouter* router, CStream* stream) {
    XAssertText(router, "router");
    if (itsOutput == nullptr) return;
    FillContext context{this, router, FALSE};
    FormFill(itsOutput, stream, kRouterInfoFillers, kRouterFillerCount, &context, nullptr);
}

// A query variable hides a probe parameter of the same name; only names not found among the items
// go to the router.
void CSNMPRouterQuery::PrintRouterVariable(CRouter* router, const unsigned char* name, CStream* stream) {
    if (CSNMPRouterQueryItem* item = FindQueryItem(name))
        item->PrintVariable(router, stream);
    else
        router->PrintTCPProbeParam(name, stream);
}

void CSNMPRouterQuery::PrintRouterValue(CRouter* router, const unsigned char* name, CStream* stream) {
    if (CSNMPRouterQueryItem* item = FindQueryItem(name))
        item->PrintValue(router, stream);
    else
        router->PrintTCPProbeParam(name, stream);
}

CSNMPRouterQueryItem* CSNMPRouterQuery::FindQueryItem(const unsigned char* name) const {
    // With duplicate names the first in the list wins.
    for (CSNMPRouterQueryItem* item : itsItems)
        if (item->EqualsName(name)) return item;
    return nullptr;
}

CSNMPRouterQueryItem* CSNMPRouterQuery::FindQueryItem(UInt32 id) const {
    for (CSNMPRouterQueryItem* item : itsItems)
        if (item->EqualsID(id)) return item;
    return nullptr;
}

namespace {

// Item number of a chart code "cNNN"; 0 for any other code.
UInt32 ChartItem(OSType code) {
    const char c[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    // "c012" gives 12. "c000" gives 0, which callers treat like a code that is no chart item, as
    // item numbers start at 1.
    if (c[0] != 'c') return 0;
    UInt32 n = 0;
    for (SInt32 i = 1; i < 4; ++i) {
        if (c[i] < '0' || c[i] > '9') return 0;
        n = n * 10 + UInt32(c[i] - '0');
    }
    return n;
}

}  // namespace

// An item's title may contain placeholders itself, so it is filled for this router before being
// handed out.
void CSNMPRouterQuery::GetRouterDataTitle(OSType code, CRouter* router, unsigned char* out) {
    const UInt32 n = ChartItem(code);
    CSNMPRouterQueryItem* item = n ? FindQueryItem(n) : nullptr;
    if (item == nullptr) {
        UString::CopyPString("NOT-FOUND"_p, out);
        return;
    }
    Str255 title;
    item->GetDataTitle(router, title);
    FillInVariables(router, title, out);
}

// When the code names no item, FALSE is returned and neither value nor when is written.
Boolean CSNMPRouterQuery::GetRouterDataValue(OSType code, CRouter* router, SInt32* value, XDateTime* when) {
    const UInt32 n = ChartItem(code);
    CSNMPRouterQueryItem* item = n ? FindQueryItem(n) : nullptr;
    return item != nullptr && item->GetDataValue(router, value, when);
}
