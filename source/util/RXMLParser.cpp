/*
 * Parses XML fed in pieces of any size and passes elements, text and errors to a handler. Parse
 * calls ParseStep until the piece is used up; each state function consumes bytes and sets
 * itsState, so a name, value or reference may be split between two calls. Names of open elements
 * live on itsNames, while itsWork holds either pending text or the current tag's attributes in one
 * shared buffer. ReportElement checks end tags against the name stack and calls the handler. Once
 * itsState is kXMLParseFailed, Parse consumes nothing more.
 */
#include "RXMLParser.h"

#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

// The buffer functions return one of these messages on failure and nullptr on success. This one
// also reports a strict document that does not start with '<'.
const char kXMLError_CloseTagMismatch[] = "XML data is not well-formed.";
const char kXMLError_OutOfStackSpace[] = "XML elements nested too deep.";
const char kXMLError_IllegalFirstChar[] = "Illegal first char in tag name.";
const char kXMLError_IllegalMiddleChar[] = "Illegal char in tag name.";
const char kXMLError_IllegalFirstCharAttr[] = "Illegal first char in attribute name.";
const char kXMLError_IllegalMiddleCharAttr[] = "Illegal char in attribute name.";
const char kXMLError_ExpectedQuote[] = "Expected ' or \" char.";
const char kXMLError_IllegalCharInAttrValue[] = "Illegal char in attribute value.";
const char kXMLError_ExpectedGreaterThan[] = "Expected '>' char.";
const char kXMLError_IncompleteEntity[] = "Incomplete entity - semicolon expected.";

namespace {

// Character classes of the POSIX locale, fixed here so that no locale
// setting can change what the parser accepts.
inline Boolean IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline Boolean IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline Boolean IsNameChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
inline Boolean IsSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

Boolean SameBytes(const unsigned char* a, SInt32 aLen, const unsigned char* b, SInt32 bLen) {
    if (aLen != bLen) return FALSE;
    for (SInt32 i = 0; i < aLen; ++i)
        if (a[i] != b[i]) return FALSE;
    return TRUE;
}

struct Entity {
    const char* name;
    unsigned char character;
};

// Matched exactly, case included; a name not listed here resolves to kUnknownChar.
const Entity cEntityList[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

// Takes the place of a reference that cannot be resolved, so that such a reference does not stop
// the parse.
const unsigned char kUnknownChar = 0xA5;

}  // namespace

// ---------------------------------------------------------------------------
// RXMLAttrList

const unsigned char* RXMLAttrList::GetAttrName(SInt32 index) const {
    // Indexes run from 1 to itsCount, unlike the arrays behind them.
    XAssert(index > 0);
    XAssert(index <= itsCount);
    return itsNames[index - 1];
}

const unsigned char* RXMLAttrList::GetAttrValue(SInt32 index) const {
    XAssert(index > 0);
    XAssert(index <= itsCount);
    return itsValues[index - 1];
}

// Ignores case, although element names must match exactly. When an attribute is repeated, the
// first one is found; without a match the result is nullptr.
const unsigned char* RXMLAttrList::GetAttrValue(const unsigned char* name) const {
    for (SInt32 i = 0; i < itsCount; ++i)
        if (UString::EqualsCaseInsens(itsNames[i], name)) return itsValues[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// RXMLNameStack

RXMLNameStack::RXMLNameStack() {
    // Start tags may only use the first kStackSize bytes; the room behind
    // them is kept for the name of an end tag, so that an element opened at
    // the deepest level can still be closed.
    itsNameStack = reinterpret_cast<unsigned char*>(XNewPtrClear(kStackSize + kNameRoom));
    XThrowIfNULL(itsNameStack);
}

RXMLNameStack::~RXMLNameStack() { XDisposePtr(itsNameStack); }

// Opens a new name above itsTop. Room for a whole name is demanded here, so PushChar has to check
// only the length of the name and not the end of the stack.
Boolean RXMLNameStack::BeginPush(Boolean endTag) {
    SInt32 limit = endTag ? kStackSize + kNameRoom : kStackSize;
    if (limit - (itsTop + 1) < kNameRoom) return FALSE;
    itsNameStack[itsTop + 1] = 0;
    itsPushNameFlag = TRUE;
    return TRUE;
}

// Grows the unfinished name through its leading length byte. itsTop stays where it is until
// EndPush, so the name is not yet part of the stack and may be continued in a later Parse call.
Boolean RXMLNameStack::PushChar(unsigned char c) {
    SInt32 len = itsNameStack[itsTop + 1];
    if (!itsPushNameFlag || len >= kMaxNameLen) return FALSE;
    itsNameStack[itsTop + 2 + len] = c;
    itsNameStack[itsTop + 1] = static_cast<unsigned char>(len + 1);
    return TRUE;
}

// Writes the length a second time behind the name, so that the stack can be walked from the top
// down. With itsTop at 0, the name "ab" takes bytes 1 to 4 as 2, 'a', 'b', 2, and itsTop becomes
// 4.
void RXMLNameStack::EndPush() {
    if (!itsPushNameFlag) return;
    SInt32 len = itsNameStack[itsTop + 1];
    itsNameStack[itsTop + 2 + len] = static_cast<unsigned char>(len);
    itsTop += len + 2;
    ++itsNameCount;
    itsPushNameFlag = FALSE;
}

const unsigned char* RXMLNameStack::Pop() {
    if (itsNameCount == 0) return itsNameStack;  // the leading zero: an empty name
    SInt32 start = itsTop - itsNameStack[itsTop] - 1;
    // Only the positions change. The popped name stays readable in place until a later push
    // overwrites it, and ReportElement relies on that.
    itsTop = start - 1;
    --itsNameCount;
    return itsNameStack + start;
}

// Level 0 is the innermost name. Each step down skips the characters and both length bytes; a
// level outside the stack gives the empty name.
const unsigned char* RXMLNameStack::GetName(SInt32 n) const {
    if (n < 0 || n >= itsNameCount) return itsNameStack;
    SInt32 pos = itsTop;
    for (SInt32 i = 0; i < n; ++i) pos -= itsNameStack[pos] + 2;
    return itsNameStack + pos - itsNameStack[pos] - 1;
}

// ---------------------------------------------------------------------------
// RXMLBuffer

RXMLBuffer::RXMLBuffer(RXMLParser* parser) : itsParser(parser) {
    itsBuffer = reinterpret_cast<unsigned char*>(XNewPtr(kBufferSize));
    XThrowIfNULL(itsBuffer);
    itsBufferPos = itsBuffer;
    // Limits text only. The attribute strings of a tag may fill the whole kBufferSize.
    itsBufferEnd = itsBuffer + kTextSize;
    itsString = itsBuffer;
}

RXMLBuffer::~RXMLBuffer() { XDisposePtr(itsBuffer); }

void RXMLBuffer::BeginText() {
    itsBufferPos = itsBuffer;
    itsEntityLen = 0;
}

// itsEntityLen is the number of bytes of a pending reference, counted from its '&', or 0 when
// there is none. For "&lt;" it reaches 3 before the ';' arrives; then "lt" is resolved and the '<'
// overwrites the '&'.
const char* RXMLBuffer::SaveCharacter(unsigned char c) {
    if (itsEntityLen > 0 && c == ';') {
        unsigned char* ref = itsBufferPos - itsEntityLen;
        *ref = ResolveEntity(ref + 1, itsEntityLen - 1);
        itsBufferPos = ref + 1;
        // The resolved character is not examined again, so "&amp;lt;" comes out as the text "&lt;"
        // and not as '<'.
        itsEntityLen = 0;
        return nullptr;
    }
    // A full area is reported before the next character is saved; a
    // pending reference is never reported in part, and one that fills the
    // whole area will not fit.
    char out[kTextSize];
    SInt32 n = 0;
    if (itsBufferPos == itsBufferEnd) {
        if (itsEntityLen >= kTextSize) return kXMLError_IncompleteEntity;
        n = TakeText(out);
    }
    *itsBufferPos++ = c;
    if (itsEntityLen > 0)
        ++itsEntityLen;
    else if (c == '&')
        itsEntityLen = 1;
    // Last, so that the buffer is consistent if the handler throws.
    if (n > 0) itsParser->ReportCharacters(out, n);
    return nullptr;
}

// Copies the finished text to out, which must hold kTextSize bytes, and moves a pending reference
// to the front of the buffer. With "ab&l" stored, out receives "ab", the buffer keeps "&l" and the
// result is 2.
SInt32 RXMLBuffer::TakeText(char* out) {
    SInt32 n = SInt32(itsBufferPos - itsBuffer) - itsEntityLen;
    XMemMove(itsBuffer, out, n);
    XMemMove(itsBuffer + n, itsBuffer, itsEntityLen);
    itsBufferPos = itsBuffer + itsEntityLen;
    return n;
}

// Text and attributes share the buffer, so pending text must have been taken out before this call.
void RXMLBuffer::BeginTag() {
    itsBufferPos = itsBuffer;
    itsString = itsBuffer;
    itsEntityLen = 0;
    itsAttrList.itsCount = 0;
}

// Leaves out the length byte at itsString and any pending reference. With "a&l" stored behind the
// length byte that is 4 - 1 - 2 = 1.
SInt32 RXMLBuffer::StringLength() const { return SInt32(itsBufferPos - itsString) - 1 - itsEntityLen; }

const char* RXMLBuffer::SaveString(unsigned char c, const char* error) {
    if (itsBufferPos >= itsBuffer + kBufferSize) return error;
    *itsBufferPos++ = c;
    return nullptr;
}

const char* RXMLBuffer::BeginAttrName(unsigned char first) {
    if (itsBufferPos >= itsBuffer + kBufferSize) return kXMLError_IllegalFirstCharAttr;
    // Skips one byte for the length, which CloseAttrName fills in once it is known.
    itsString = itsBufferPos++;
    itsEntityLen = 0;
    return SaveString(first, kXMLError_IllegalFirstCharAttr);
}

const char* RXMLBuffer::SaveAttrName(unsigned char c) {
    if (StringLength() >= RXMLNameStack::kMaxNameLen) return kXMLError_IllegalMiddleCharAttr;
    return SaveString(c, kXMLError_IllegalMiddleCharAttr);
}

void RXMLBuffer::CloseAttrName() {
    *itsString = static_cast<unsigned char>(StringLength());
    // The name is stored without raising itsCount, so that CloseAttrValue puts the value at the
    // same index.
    if (itsAttrList.itsCount < RXMLAttrList::kMaxAttrCount)
        itsAttrList.itsNames[itsAttrList.itsCount] = itsString;
    else
        itsBufferPos = itsString;  // beyond the kept attributes: dropped
}

const char* RXMLBuffer::BeginAttrValue() {
    if (itsBufferPos >= itsBuffer + kBufferSize) return kXMLError_IllegalCharInAttrValue;
    itsString = itsBufferPos++;
    itsEntityLen = 0;
    return nullptr;
}

const char* RXMLBuffer::SaveAttrValue(unsigned char c) {
    // A reference shrinks to one byte, so its raw bytes are not held against the limit of 255.
    // After 254 characters "&lt;" still fits as the last one; after 255 even the '&' is refused.
    if (itsEntityLen > 0) {
        if (c == ';') {
            unsigned char* ref = itsBufferPos - itsEntityLen;
            *ref = ResolveEntity(ref + 1, itsEntityLen - 1);
            itsBufferPos = ref + 1;
            itsEntityLen = 0;
            return nullptr;
        }
        if (itsEntityLen >= kTextSize) return kXMLError_IncompleteEntity;
    } else if (StringLength() >= 255) {
        return kXMLError_IllegalCharInAttrValue;  // a plain character, or a reference to come
    }
    const char* error = SaveString(c, kXMLError_IllegalCharInAttrValue);
    if (error) return error;
    if (itsEntityLen > 0)
        ++itsEntityLen;
    else if (c == '&')
        itsEntityLen = 1;
    return nullptr;
}

const char* RXMLBuffer::CloseAttrValue() {
    // The closing quote came before the ';' of a reference.
    if (itsEntityLen > 0) return kXMLError_IncompleteEntity;
    *itsString = static_cast<unsigned char>(StringLength());
    // Only here does the attribute count, so the list never includes a name without its value.
    // Beyond kMaxAttrCount the buffer is rewound and the attribute is left out without an error.
    if (itsAttrList.itsCount < RXMLAttrList::kMaxAttrCount)
        itsAttrList.itsValues[itsAttrList.itsCount++] = itsString;
    else
        itsBufferPos = itsString;
    return nullptr;
}

// ref and len cover the reference without its '&' and ';'.
unsigned char RXMLBuffer::ResolveEntity(const unsigned char* ref, SInt32 len) {
    for (const Entity& e : cEntityList) {
        SInt32 n = 0;
        while (e.name[n]) ++n;
        if (SameBytes(ref, len, reinterpret_cast<const unsigned char*>(e.name), n)) return e.character;
    }
    // The length test also keeps ref[0] and ref[1] from being read when the reference is empty or
    // just "#".
    if (len < 2 || ref[0] != '#') return kUnknownChar;
    // Digits only count; anything else between them is skipped. A number
    // beyond 16 bits is no character Mac Roman has, rather than wrapping
    // round to one it does.
    UInt32 code = 0;
    if (ref[1] == 'x') {
        for (SInt32 i = 2; i < len; ++i) {
            unsigned char c = ref[i];
            SInt32 d = UString::HexValue(c);
            if (d < 0) continue;
            code = code * 16 + UInt32(d);
            // Tested after each digit, so code is at most 0xFFFF before the next multiplication
            // and cannot overflow 32 bits. For "#xE9" it goes from 14 to 14 * 16 + 9 = 233.
            if (code > 0xFFFF) return kUnknownChar;
        }
    } else {
        for (SInt32 i = 1; i < len; ++i) {
            if (!IsDigit(ref[i])) continue;
            code = code * 10 + UInt32(ref[i] - '0');
            if (code > 0xFFFF) return kUnknownChar;
        }
    }
    return UString::UnicodeToMacRoman(static_cast<UInt16>(code));
}

// ---------------------------------------------------------------------------
// RXMLParser

void RXMLParser::ContentHandler::Error(const char*) {}

// A starting state other than the strict one becomes kXMLParseDocInit.
RXMLParser::RXMLParser(ContentHandler* handler, RXMLParserState initial)
    : itsState(initial == kXMLParseDocStrictInit ? kXMLParseDocStrictInit : kXMLParseDocInit),
      itsWork(this),
      itsHandler(handler) {}

// May be called again with the next piece at any point, even inside a reference. The loop calls
// ParseStep only with p below end, which is why ParseDocReady and ParseDocStrictInit read a byte
// without testing for the end.
void RXMLParser::Parse(char* data, SInt32 length) {
    if (data == nullptr || length <= 0) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* end = p + length;
    while (p < end && itsState != kXMLParseFailed) p = ParseStep(p, end);
}

// Each state consumes at least one character and returns the position
// after the last one it used.
const unsigned char* RXMLParser::ParseStep(const unsigned char* p, const unsigned char* end) {
    switch (itsState) {
        case kXMLParseDocInit: return ParseDocInit(p, end);
        case kXMLParseDocStrictInit: return ParseDocStrictInit(p, end);
        case kXMLParseDocReady: return ParseDocReady(p, end);
        case kXMLParseTagOpen: return ParseTagOpen(p, end);
        case kXMLParseTagName: return ParseTagName(p, end);
        case kXMLParseTagNameDone: return ParseTagNameDone(p, end);
        case kXMLParseAttrName: return ParseAttrName(p, end);
        case kXMLParseAttrNameDone: return ParseAttrNameDone(p, end);
        case kXMLParseAttrValue1: return ParseAttrValue1(p, end);
        case kXMLParseAttrValue2: return ParseAttrValue2(p, end);
        case kXMLParseAttrValueDone: return ParseTagNameDone(p, end);
        case kXMLParseTagOpenSlash: return ParseTagOpenSlash(p, end);
        case kXMLParseTagCloseSlash: return ParseTagCloseSlash(p, end);
        case kXMLParsePCData: return ParsePCData(p, end);
        case kXMLParseFailed: break;
    }
    return end;
}

void RXMLParser::ReportCharacters(char* data, SInt32 length) { itsHandler->Characters(data, length); }

void RXMLParser::ReportError(const char* message) {
    // Set before the call, so that the parser stays stopped even if the handler throws.
    itsState = kXMLParseFailed;
    itsHandler->Error(message);
}

void RXMLParser::ReportElement() {
    // The parser moves on before the handler runs, so that an exception
    // from the handler leaves it ready for the next byte.
    itsState = kXMLParseDocReady;
    // The flags describe this tag only; they are copied and cleared before a handler can throw.
    Boolean endTag = itsEndTagFlag;
    Boolean emptyTag = itsEmptyTagFlag;
    itsEndTagFlag = FALSE;
    itsEmptyTagFlag = FALSE;
    if (endTag) {
        // The end tag's own name is on top, the element it closes below it.
        Boolean nothingOpen = itsNames.GetNameCount() < 2;
        // A matching end tag leaves its name on the stack twice, and both copies go. A stray end
        // tag has just its own name there, so the second Pop yields the empty name and nothingOpen
        // decides.
        const unsigned char* closing = itsNames.Pop();
        const unsigned char* open = itsNames.Pop();
        if (nothingOpen || !UString::EqualsExactMatch(closing, open)) {
            ReportError(kXMLError_CloseTagMismatch);
            return;
        }
        // The element is already off the stack here, which EndTagEquals allows for.
        itsHandler->EndElement(open);
    } else if (emptyTag) {
        itsHandler->StartElement(itsNames.GetName(0), itsWork.GetAttrList());
        // Pop runs before the handler is entered, so an empty element is seen at the same depth as
        // one closed by a separate end tag.
        itsHandler->EndElement(itsNames.Pop());
    } else {
        itsHandler->StartElement(itsNames.GetName(0), itsWork.GetAttrList());
    }
}

void RXMLParser::EnterTagOpen() {
    itsWork.BeginTag();
    itsEndTagFlag = FALSE;
    itsEmptyTagFlag = FALSE;
    itsState = kXMLParseTagOpen;
}

// Skips everything before the first '<', however many pieces that takes.
const unsigned char* RXMLParser::ParseDocInit(const unsigned char* p, const unsigned char* end) {
    while (p < end)
        if (*p++ == '<') {
            EnterTagOpen();
            break;
        }
    return p;
}

const unsigned char* RXMLParser::ParseDocStrictInit(const unsigned char* p, const unsigned char*) {
    if (*p++ == '<')
        EnterTagOpen();
    else
        ReportError(kXMLError_CloseTagMismatch);
    return p;
}

// A '<' directly after a tag starts the next tag without reporting empty text; another byte
// becomes the first of a text run.
const unsigned char* RXMLParser::ParseDocReady(const unsigned char* p, const unsigned char*) {
    unsigned char c = *p++;
    if (c == '<') {
        EnterTagOpen();
    } else {
        itsState = kXMLParsePCData;
        itsWork.BeginText();
        itsWork.SaveCharacter(c);  // the area is empty: nothing to report, nothing to refuse
    }
    return p;
}

// Text stays buffered across Parse calls and is reported when a '<' arrives or the text area is
// full, so a long run reaches the handler in several parts.
const unsigned char* RXMLParser::ParsePCData(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        if (c == '<') {
            char out[RXMLBuffer::kTextSize];
            // Must come before EnterTagOpen, which resets the buffer.
            SInt32 n = itsWork.TakeText(out);
            Boolean incomplete = itsWork.EntityPending();
            // The new state is set before the handler sees the text, in case it throws. For "ab&l"
            // followed by '<', "ab" is reported first and the error after it.
            if (incomplete)
                itsState = kXMLParseFailed;
            else
                EnterTagOpen();
            if (n > 0) ReportCharacters(out, n);
            if (incomplete) ReportError(kXMLError_IncompleteEntity);
            break;
        }
        if (const char* error = itsWork.SaveCharacter(c)) {
            ReportError(error);
            break;
        }
    }
    return p;
}

const unsigned char* RXMLParser::ParseTagOpen(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        // If the piece ends within the spaces, the state is unchanged and the next piece continues
        // here.
        if (IsSpace(c)) continue;
        if (IsLetter(c)) {
            if (!itsNames.BeginPush(FALSE)) {
                ReportError(kXMLError_OutOfStackSpace);
            } else {
                // Cannot be refused: BeginPush has just opened an empty name.
                itsNames.PushChar(c);
                itsState = kXMLParseTagName;
            }
        } else if (c == '/') {
            itsState = kXMLParseTagOpenSlash;
        } else {
            ReportError(kXMLError_IllegalFirstChar);
        }
        break;
    }
    return p;
}

const unsigned char* RXMLParser::ParseTagOpenSlash(const unsigned char* p, const unsigned char* end) {
    // Remains set through the name, which may arrive in later pieces, until ReportElement reads
    // it.
    itsEndTagFlag = TRUE;
    while (p < end) {
        unsigned char c = *p++;
        if (IsSpace(c)) continue;
        if (!IsLetter(c)) {
            ReportError(kXMLError_IllegalFirstChar);
        } else if (!itsNames.BeginPush(TRUE)) {
            ReportError(kXMLError_OutOfStackSpace);
        } else {
            itsNames.PushChar(c);
            itsState = kXMLParseTagName;
        }
        break;
    }
    return p;
}

const unsigned char* RXMLParser::ParseTagName(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        if (IsNameChar(c)) {
            // Without a delimiter the name stays open on the stack, and the next piece adds to it.
            if (itsNames.PushChar(c)) continue;
            ReportError(kXMLError_IllegalMiddleChar);  // longer than 255
        } else if (IsSpace(c)) {
            itsNames.EndPush();
            itsState = kXMLParseTagNameDone;
        } else if (c == '>') {
            // The name must be finished first, since ReportElement works on completed names only.
            itsNames.EndPush();
            ReportElement();
        } else if (c == '/') {
            itsNames.EndPush();
            itsState = kXMLParseTagCloseSlash;
        } else {
            ReportError(kXMLError_IllegalMiddleChar);
        }
        break;
    }
    return p;
}

// Also the state after an attribute value: the same characters may follow.
const unsigned char* RXMLParser::ParseTagNameDone(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        if (IsSpace(c)) continue;
        if (c == '>') {
            ReportElement();
        } else if (c == '/') {
            itsState = kXMLParseTagCloseSlash;
        } else if (IsLetter(c)) {
            // No space is required after a value, so a letter directly behind the closing quote
            // starts the next attribute.
            if (const char* error = itsWork.BeginAttrName(c))
                ReportError(error);
            else
                itsState = kXMLParseAttrName;
        } else {
            ReportError(kXMLError_IllegalFirstCharAttr);
        }
        break;
    }
    return p;
}

const unsigned char* RXMLParser::ParseAttrName(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        if (IsNameChar(c)) {
            const char* error = itsWork.SaveAttrName(c);
            if (!error) continue;
            ReportError(error);
        } else if (IsSpace(c) || c == '=') {
            itsWork.CloseAttrName();
            itsState = kXMLParseAttrNameDone;
        } else {
            ReportError(kXMLError_IllegalMiddleCharAttr);
        }
        break;
    }
    return p;
}

const unsigned char* RXMLParser::ParseAttrNameDone(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        unsigned char c = *p++;
        // Spaces and '=' are skipped in any number, since the name may have been ended by either.
        if (IsSpace(c) || c == '=') continue;
        if (c == '\'' || c == '"') {
            if (const char* error = itsWork.BeginAttrValue())
                ReportError(error);
            else
                itsState = c == '\'' ? kXMLParseAttrValue1 : kXMLParseAttrValue2;
        } else {
            ReportError(kXMLError_ExpectedQuote);
        }
        break;
    }
    return p;
}

// Each kind of quote has its own state, so that a value split between pieces still knows which one
// closes it. The other kind is an ordinary character inside the value.
const unsigned char* RXMLParser::ParseAttrValue1(const unsigned char* p, const unsigned char* end) {
    return ParseAttrValue(p, end, '\'');
}

const unsigned char* RXMLParser::ParseAttrValue2(const unsigned char* p, const unsigned char* end) {
    return ParseAttrValue(p, end, '"');
}

const unsigned char* RXMLParser::ParseAttrValue(const unsigned char* p, const unsigned char* end, unsigned char quote) {
    while (p < end) {
        unsigned char c = *p++;
        const char* error;
        if (c == quote) {
            error = itsWork.CloseAttrValue();
            if (!error) {
                itsState = kXMLParseAttrValueDone;
                break;
            }
        } else if (c == '<' || c == '>') {
            // Only the raw characters are refused; written as references they pass through
            // SaveAttrValue.
            error = kXMLError_IllegalCharInAttrValue;
        } else {
            error = itsWork.SaveAttrValue(c);
            if (!error) continue;
        }
        ReportError(error);
        break;
    }
    return p;
}

const unsigned char* RXMLParser::ParseTagCloseSlash(const unsigned char* p, const unsigned char* end) {
    itsEmptyTagFlag = TRUE;
    while (p < end) {
        unsigned char c = *p++;
        if (IsSpace(c)) continue;
        if (c == '>')
            ReportElement();
        else
            ReportError(kXMLError_ExpectedGreaterThan);
        break;
    }
    return p;
}

// Takes a plain name or the form ".parent.name", both length-prefixed. For ".item.name" the second
// dot is at 6, so the parent is the 4 bytes from 2 and the name the 10 - 6 = 4 bytes from 7. Names
// in the document cannot contain a dot, so the split is unambiguous; a leading dot without a
// second one matches nothing.
Boolean RXMLParser::TagEquals(const unsigned char* name, const unsigned char* str, SInt32 parentLevel) const {
    XAssert(str[0] > 0);
    SInt32 len = str[0];
    if (str[1] != '.') return UString::EqualsExactMatch(name, str);
    SInt32 dot = 0;
    for (SInt32 i = 2; i <= len && dot == 0; ++i)
        if (str[i] == '.') dot = i;
    if (dot == 0) return FALSE;
    const unsigned char* parent = GetElementAncestor(parentLevel);
    return SameBytes(name + 1, name[0], str + dot + 1, len - dot) && SameBytes(parent + 1, parent[0], str + 2, dot - 2);
}

// For use in StartElement, where the element itself is still on top of the stack and its parent is
// one level further down.
Boolean RXMLParser::StartTagEquals(const unsigned char* name, const unsigned char* pattern, SInt32 depth) const {
    Boolean same = TagEquals(name, pattern, 1);
    return same && depth == GetElementDepth();
}

// For use in EndElement, where the element has been popped: its parent is now at level 0, and the
// depth is one less than at the start tag. The same depth argument therefore fits both functions.
Boolean RXMLParser::EndTagEquals(const unsigned char* name, const unsigned char* pattern, SInt32 depth) const {
    Boolean same = TagEquals(name, pattern, 0);
    return same && depth == GetElementDepth() + 1;
}
