// The variables of TCP script command lines: every line is filled before
// it runs, "${name}" or "${name:argument}", from the table of built-in
// names (any case) and then from the variable map (exact names).
#include "CTCPProbeScript.h"

#include "CHandleStream.h"
#include "CTCPProbeConnection.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "DNRUtil.h"
#include "FormFill.h"
#include "UBase64.h"
#include "UString.h"
#include "UTCPScriptArgs.h"
#include "XPlatform.h"

struct FillContext {
    CTCPProbeScript* script;
    Boolean masked;
};

namespace {

// A found value goes in with its backslashes doubled, so that a string
// argument unescapes it back to itself, and is cut after this many bytes.
constexpr SInt32 kMaxValueOutput = 254;

// The CVS pserver password scramble: the byte each character becomes, or
// 0 for the characters the scheme leaves out (control characters, blank,
// # $ @ [ \ ] ^ ` { | } ~ and everything above 126).
constexpr unsigned char kCVSScramble[128] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0x00
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0x10
    0,   120, 53,  0,   0,   109, 72,  108, 70,  64,  76,  67,  116, 74,  68,  87,   // 0x20
    111, 52,  75,  119, 49,  34,  82,  81,  95,  65,  112, 86,  118, 110, 122, 105,  // 0x30
    0,   57,  83,  43,  46,  102, 40,  89,  38,  103, 45,  50,  42,  123, 91,  35,   // 0x40
    125, 55,  54,  66,  124, 126, 59,  47,  92,  71,  115, 0,   0,   0,   0,   56,   // 0x50
    0,   121, 117, 104, 101, 100, 69,  73,  99,  63,  94,  93,  39,  37,  61,  48,   // 0x60
    58,  113, 32,  90,  44,  98,  60,  51,  33,  97,  62,  0,   0,   0,   0,   0,    // 0x70
};

FillContext* Context(void* data) { return static_cast<FillContext*>(data); }

void PutP(CStream* s, const unsigned char* text) { s->Put(text + 1, text[0]); }

// An argument is a template too: filled the same way before it is used.
void FillArgument(const unsigned char* argument, void* data, unsigned char* out);

void FillRemoteAddress(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    DNR_AddrToString(Context(data)->script->GetRemoteTCPAddress(), text);
    PutP(s, text);
}

void FillRemotePort(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    s->Printf("%u", Context(data)->script->GetRemoteTCPPort());
}

void FillLocalAddress(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    DNR_AddrToString(Context(data)->script->GetLocalTCPAddress(), text);
    PutP(s, text);
}

void FillLocalPort(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    s->Printf("%u", Context(data)->script->GetLocalTCPPort());
}

void FillGMTTime(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    XDateTime(XDateTime::kNow).GetString_RFC822(text);
    PutP(s, text);
}

void FillVersion(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    PutP(s, XGetApplicationVersionStr(text));
}

void FillInputLine(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    SInt32 n = UString::ParseNumber(argument);
    if (n <= 0) return;
    SInt32 length = 0;
    const unsigned char* bytes = Context(data)->script->GetLastLineRead(&length);
    if (n > length) n = length;
    if (n > 255) n = 255;
    SInt32 end = 0;
    while (end < n && bytes[end] != 0) ++end;
    s->Put(bytes, end);
}

void FillIdleTimeout(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    s->Printf("%ld", Context(data)->script->GetIdleSeconds());
}

void FillStringToMatch(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    Str255 text;
    Context(data)->script->GetIdleStringToMatch(text);
    PutP(s, text);
}

void FillBase64(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    Str255 text, encoded;
    FillArgument(argument, data, text);
    UBase64::EncodeBase64(text + 1, text[0], encoded);
    PutP(s, encoded);
}

void FillCVSPassword(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    Str255 text;
    FillArgument(argument, data, text);
    s->PutChar('A');
    for (SInt32 i = 1; i <= text[0]; ++i) {
        unsigned char c = text[i];
        if (c < 128 && kCVSScramble[c] != 0) s->PutChar(static_cast<char>(kCVSScramble[c]));
    }
}

void FillIdleLine(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    s->Printf("%d", Context(data)->script->GetIdleLine());
}

void FillSecondsConnected(CStream* s, const unsigned char*, void* data, const unsigned char*) {
    s->Printf("%ld", Context(data)->script->GetSecondsConnected());
}

void FillLength(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    Str255 text;
    FillArgument(argument, data, text);
    s->Printf("%ld", SInt32(text[0]));
}

void FillFloat(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    Str255 text;
    FillArgument(argument, data, text);
    double value = 0;
    if (UString::Scanf(text, "%lf", &value) == 1)
        s->Printf("%g", value);
    else
        PutP(s, text);
}

void FillVariable(CStream* s, const unsigned char* rawName, void* data, const unsigned char*) {
    // A name holding a "$" is filled first: names can be built from
    // other variables (any other name is copied as it is).
    Str255 name;
    FillArgument(rawName, data, name);

    Str255 value;
    if (!CTCPStringMap::FindInHandle(Context(data)->script->GetScriptParams(), name, value)) {
        s->Printf("(NOT FOUND: %#s)", name);
        return;
    }
    if (Context(data)->masked && CTCPStringMap::IsSecretName(name)) {
        s->Put("****", 4);
        return;
    }
    unsigned char out[kMaxValueOutput + 1];
    SInt32 n = 0;
    for (SInt32 i = 1; i <= value[0] && n < kMaxValueOutput; ++i) {
        out[n++] = value[i];
        if (value[i] == '\\' && n < kMaxValueOutput) out[n++] = '\\';
    }
    s->Put(out, n);
}

const FormFillEntry kScriptFillers[] = {
    {"_REMOTEADDRESS"_p, FillRemoteAddress},
    {"_REMOTEPORT"_p, FillRemotePort},
    {"_LOCALADDRESS"_p, FillLocalAddress},
    {"_LOCALPORT"_p, FillLocalPort},
    {"_GMTTIME"_p, FillGMTTime},
    {"_VERSION"_p, FillVersion},
    {"_LINE"_p, FillInputLine},
    {"_IDLETIMEOUT"_p, FillIdleTimeout},
    {"_STRINGTOMATCH"_p, FillStringToMatch},
    {"_BASE64"_p, FillBase64},
    {"_CVSPASSWORD"_p, FillCVSPassword},
    {"_IDLELINE"_p, FillIdleLine},
    {"_SECSCONNECTED"_p, FillSecondsConnected},
    {"_LENGTH"_p, FillLength},
    {"_FLOAT"_p, FillFloat},
    {nullptr, FillVariable},
};
constexpr SInt32 kScriptFillerCount = SInt32(sizeof(kScriptFillers) / sizeof(kScriptFillers[0]));

void FillArgument(const unsigned char* argument, void* data, unsigned char* out) {
    FormFillStr(argument, out, kScriptFillers, kScriptFillerCount, data, nullptr);
}

}  // namespace

void CTCPProbeScript::FillLine(const unsigned char* line, unsigned char* filled, Boolean masked) {
    // Most lines hold no variable: the filler copies them without making a
    // stream, which keeps a wait for data that runs once per received
    // block cheap.
    FillContext context{this, masked};
    FormFillStr(line, filled, kScriptFillers, kScriptFillerCount, &context, nullptr);
}

void CTCPProbeScript::GetIdleStringToMatch(unsigned char* out) {
    out[0] = 0;
    if (itsIdleReportLine <= 0) {
        UString::Print(out, "<No idle line!>");
        return;
    }
    // The idle line's own variables may name _STRINGTOMATCH again; that
    // inner one is empty.
    if (itsFillingIdleLine) return;
    itsFillingIdleLine = TRUE;
    Str255 raw, filled, word;
    itsScriptProgram->GetCommandLine(itsIdleReportLine, raw);
    try {
        FillLine(raw, filled, FALSE);
    } catch (...) {
        itsFillingIdleLine = FALSE;
        throw;
    }
    itsFillingIdleLine = FALSE;
    UTCPScriptArgs::CommandWord(filled, word);
    if (UString::EqualsExactMatch(word, "EXPT"_p) || UString::EqualsExactMatch(word, "MTCH"_p) ||
        UString::EqualsExactMatch(word, "SKIP"_p)) {
        UTCPScriptArgs::Reader reader(filled);
        UString::CopyPString(reader.NextString().text, out);
    } else {
        UString::Printf(out, "<Idle script line %d)>", itsIdleReportLine);
    }
}
