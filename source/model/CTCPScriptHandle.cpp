#include "CTCPScriptHandle.h"

#include <string>

#include "CHandleStream.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTCPProbeInfo.h"
#include "CTCPStringMap.h"
#include "FormFill.h"
#include "MacRomanLiteral.h"
#include "RGrep.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "UString.h"
#include "UTQMLText.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr SInt32 kHeaderSize = 4;
// The count is a 16-bit signed word: lines past it are not kept.
constexpr SInt32 kMaxCommandLines = 0x7FFF;

// The next line of text from *pos: up to the next CR or LF, which is
// passed over (so CR LF gives an empty line between). Cut at 255 bytes.
Boolean NextScriptLine(const char* text, SInt32 len, SInt32* pos, unsigned char* line) {
    if (*pos >= len) return FALSE;
    SInt32 end = *pos;
    while (end < len && text[end] != '\r' && text[end] != '\n') ++end;
    UString::CopyFromVoidPtr(text + *pos, end - *pos, line);
    *pos = end < len ? end + 1 : end;
    return TRUE;
}

Boolean IsPunctuationOrSpace(unsigned char c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return TRUE;
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// The device's parameter list, or NULL.
Handle DeviceList(CRouter* device) {
    CTCPProbeInfo* info = device ? device->FindTCPProbeInfo() : nullptr;
    return info ? info->GetTCPData() : nullptr;
}

// Pair k of a chart code "sNNN"; 0 for any other code.
SInt32 ChartPair(OSType code) {
    const char c[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    if (c[0] != 's') return 0;
    SInt32 k = 0;
    for (SInt32 i = 1; i < 4; ++i) {
        if (c[i] < '0' || c[i] > '9') return 0;
        k = k * 10 + (c[i] - '0');
    }
    return k;
}

}  // namespace

struct CTCPScriptHandle::PrintContext {
    CTCPScriptHandle* handle;
    CRouter* device;
    SInt32 depth;
    SInt32 fills;  // "^" values filled so far in this printout
    Boolean missing = FALSE;  // a variable was not found
};

// ---------------------------------------------------------------------------
// The program block

void CTCPScriptHandle::ITCPScriptHandle() {
    itsScriptHandle = XNewHandle(kHeaderSize);
    XThrowIfNULL(itsScriptHandle);
    XMemSet(*itsScriptHandle, kHeaderSize, 0);
    itsScriptOutput = nullptr;
}

void CTCPScriptHandle::Dispose() {
    XForgetHandle(&itsScriptHandle);
    XForgetHandle(&itsScriptOutput);
    CObject::Dispose();
}

SInt32 CTCPScriptHandle::GetCommandCount() const {
    return SInt16(GetBE16(reinterpret_cast<const unsigned char*>(*itsScriptHandle) + 2));
}

void CTCPScriptHandle::GetCommandLine(SInt32 n, unsigned char* line) const {
    XAssertText(n >= 1, "n >= 1");
    if (n > GetCommandCount()) {
        UString::CopyPString("DONE OKAY"_p, line);
        return;
    }
    UString::CopyPString(reinterpret_cast<const unsigned char*>(*itsScriptHandle) + itsLineOffsets[size_t(n - 1)],
                         line);
}

void CTCPScriptHandle::SetCommandCount(SInt32 n) {
    XAssertText(n >= 0 && n <= GetCommandCount(), "n >= 0 && n <= GetCommandCount()");
    if (n == 0) {
        XThrowIfError(XResizeHandle(itsScriptHandle, kHeaderSize));
        itsLineOffsets.clear();
    }
    PutBE16(reinterpret_cast<unsigned char*>(*itsScriptHandle) + 2, UInt16(n));
}

void CTCPScriptHandle::AddCommandLine(const unsigned char* line) {
    const SInt32 count = GetCommandCount();
    if (line[0] == 0 || count >= kMaxCommandLines) return;
    itsLineOffsets.push_back(XGetHandleSize(itsScriptHandle));
    const SInt32 err = XAppendHandle(itsScriptHandle, line, line[0] + 1);
    if (err != 0) {
        itsLineOffsets.pop_back();
        XThrowIfError(err);
    }
    PutBE16(reinterpret_cast<unsigned char*>(*itsScriptHandle) + 2, UInt16(count + 1));
}

// ---------------------------------------------------------------------------
// Preprocessing

Boolean CTCPScriptHandle::PreprocessLine(unsigned char* line, SInt32 number, Handle labels) {
    if (line[0] == 0) return FALSE;

    RGrep labelLine("^(@[A-Z_0-9]+):?$", FALSE);
    if (labelLine.FindMatchInStr(line, 1)) {
        Str255 label, value;
        labelLine.GetMemoryString(1, label);
        UString::Printf(value, "%ld", number);
        CTCPStringMap::AddToHandle(labels, label, value);
        return FALSE;
    }
    // Comments: punctuation or white space first (which covers "--", "#",
    // "(" and a label followed by other text).
    if (IsPunctuationOrSpace(line[1])) return FALSE;

    RGrep reference("(@[A-Z_0-9]+)", FALSE);
    SInt32 start = 1;
    for (SInt32 pass = 0; pass < 2 && start <= line[0]; ++pass) {
        if (!reference.FindMatchInStr(line, start)) break;
        SInt32 at, len;
        if (!reference.GetMemoryPos(1, &at, &len)) break;
        Str255 label, value;
        UString::CopyFromVoidPtr(line + 1 + at, len, label);
        Boolean replaced = FALSE;
        if (CTCPStringMap::FindInHandle(labels, label, value)) {
            Str255 number;
            UString::Printf(number, "#%#s", value);
            UString::ReplacePStringRange(line, at + 1, len, number);
            replaced = TRUE;
        }
        // The next search starts behind the reference as it stood, even
        // where the number replacing it is shorter.
        start = at + len + (replaced ? 1 : 0) + 1;
    }
    RGrep relative("(@)[+-][0-9]+", TRUE);
    if (relative.FindMatchInStr(line, 1)) {
        SInt32 at, len;
        if (relative.GetMemoryPos(1, &at, &len)) line[at + 1] = '#';
    }
    return TRUE;
}

void CTCPScriptHandle::PreprocessScriptHandle(Handle text) {
    XAssertText(text, "text");
    Handle labels = CTCPStringMap::NewEmptyHandle();
    SKForgetHandle labelsKeeper(labels);
    CTCPScriptHandle* first = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    SKForgetObject<CTCPScriptHandle> firstKeeper(first);

    // First pass: labels stand for the command line that follows them, so
    // backward references resolve here.
    {
        const SInt32 len = XGetHandleSize(text);
        std::string copy(*text, size_t(len));
        SInt32 pos = 0;
        Str255 line;
        while (NextScriptLine(copy.data(), len, &pos, line))
            if (PreprocessLine(line, first->GetCommandCount() + 1, labels)) first->AddCommandLine(line);
    }
    // Second pass: every label is known now, forward references too.
    SetCommandCount(0);
    for (SInt32 n = 1; n <= first->GetCommandCount(); ++n) {
        Str255 line;
        first->GetCommandLine(n, line);
        if (PreprocessLine(line, GetCommandCount() + 1, labels)) AddCommandLine(line);
    }
}

void CTCPScriptHandle::SetScriptOutput(Handle text) {
    XAssertText(text, "text");
    XAssertText(itsScriptOutput == nullptr, "itsScriptOutput == NULL");
    itsScriptOutput = text;
}

// ---------------------------------------------------------------------------
// Script output

namespace {

void ScriptPutNeutral(CStream* stream, unsigned char* text) {
    UTQMLText::NeutralizeBrackets(text + 1, text[0]);
    stream->Put(text + 1, text[0]);
}

void ScriptFillDeviceName(CStream* stream, const unsigned char*, void* data, const unsigned char*);
void ScriptFillDeviceAddress(CStream* stream, const unsigned char*, void* data, const unsigned char*);
void FillOutputVariable(CStream* stream, const unsigned char* name, void* data, const unsigned char*);

const FormFillEntry kOutputFillers[] = {
    {"devicename"_p, ScriptFillDeviceName},
    {"deviceaddress"_p, ScriptFillDeviceAddress},
    {nullptr, FillOutputVariable},
};
constexpr SInt32 kOutputFillerCount = SInt32(sizeof(kOutputFillers) / sizeof(kOutputFillers[0]));

}  // namespace

namespace {

void ScriptFillDeviceName(CStream* stream, const unsigned char*, void* data, const unsigned char*) {
    Str255 name;
    static_cast<CTCPScriptHandle::PrintContext*>(data)->device->GetNickName(name);
    ScriptPutNeutral(stream, name);
}

void ScriptFillDeviceAddress(CStream* stream, const unsigned char*, void* data, const unsigned char*) {
    Str255 address;
    static_cast<CTCPScriptHandle::PrintContext*>(data)->device->GetAddressStr(address);
    ScriptPutNeutral(stream, address);
}

void FillOutputVariable(CStream* stream, const unsigned char* name, void* data, const unsigned char*) {
    auto* context = static_cast<CTCPScriptHandle::PrintContext*>(data);
    context->handle->PrintVariable(context, name, stream);
}

}  // namespace

// The output tells what the device's last run found. Before its first run
// there is nothing to tell; a line that names a value the run did not
// store (a server that never answered stored no status) is left out
// rather than shown with a placeholder in its place.
void CTCPScriptHandle::PrintRouterInfo(CRouter* device, CStream* stream) {
    XAssertText(device, "device");
    XAssertText(stream, "stream");
    if (!itsScriptOutput) return;
    Handle list = DeviceList(device);
    if (!list || CTCPStringMap::FindIndexInHandle(list, "_!_"_p) == 0) return;
    const std::string output(*itsScriptOutput, size_t(XGetHandleSize(itsScriptOutput)));
    PrintContext context{this, device, 0, 0};
    for (size_t from = 0; from < output.size();) {
        size_t end = output.find('\r', from);
        end = end == std::string::npos ? output.size() : end + 1;
        context.missing = FALSE;
        const std::string line = CHandleStream::WrittenBytes(256, [&](CHandleStream* out) {
            FormFillPtr(output.data() + from, SInt32(end - from), out, kOutputFillers, kOutputFillerCount, &context,
                        nullptr);
        });
        if (!context.missing) stream->Put(line.data(), SInt32(line.size()));
        from = end;
    }
}

void CTCPScriptHandle::PrintRouterVariable(CRouter* device, const unsigned char* name, CStream* stream) {
    PrintContext context{this, device, 0, 0};
    PrintVariable(&context, name, stream);
}

void CTCPScriptHandle::PrintVariable(PrintContext* context, const unsigned char* name, CStream* stream) {
    Handle list = DeviceList(context->device);
    Str255 value;
    // Only values of the last run count: the pairs after the marker.
    const SInt32 k = list ? CTCPStringMap::FindIDInHandle(list, name, value) : 0;
    if (k == 0) {
        context->missing = TRUE;
        stream->Printf("(NOT FOUND: %#s)", name);
        return;
    }
    // Values can hold a peer's text (regular-expression groups): their
    // bracket bytes must not open style sections in the device's text.
    UTQMLText::NeutralizeBrackets(value + 1, value[0]);
    if (name[0] > 0 && name[1] == '^') {
        // A value that names itself would fill forever, and values that
        // each name others several times would multiply the work at every
        // level: both depth and the whole printout's fills are bounded.
        if (context->depth >= kMaxOutputDepth || context->fills >= kMaxOutputFills) {
            stream->Put(value + 1, value[0]);
            return;
        }
        ++context->fills;
        ++context->depth;
        FormFillPtr(reinterpret_cast<const char*>(value + 1), value[0], stream, kOutputFillers, kOutputFillerCount,
                    context, nullptr);
        --context->depth;
        return;
    }
    stream->Printf("≤2U#s%3.3ld≥%#s≤P0≥"_mr, k % 1000, value);
}

// ---------------------------------------------------------------------------
// Chart support

void CTCPScriptHandle::GetRouterDataTitle(OSType code, CRouter* device, unsigned char* title) {
    title[0] = 0;
    Handle list = DeviceList(device);
    const SInt32 k = ChartPair(code);
    Str255 name, value;
    if (!list || k < 1 || !CTCPStringMap::FindNthItemInHandle(list, k, name, value)) return;
    Str255 nick;
    device->GetNickName(nick);
    if (UString::EqualsCaseInsens(name, "_connect"_p))
        UString::Printf(title, "Connect time for %#s", nick);
    else if (UString::EqualsCaseInsens(name, "_active"_p))
        UString::Printf(title, "Time connected for %#s", nick);
    else
        UString::Printf(title, "%#s for %#s", name, nick);
}

Boolean CTCPScriptHandle::GetRouterDataValue(OSType code, CRouter* device, SInt32* value, XDateTime* when) {
    Handle list = DeviceList(device);
    const SInt32 k = ChartPair(code);
    Str255 name, text;
    if (!list || k < 1 || !CTCPStringMap::FindNthItemInHandle(list, k, name, text)) return FALSE;
    *value = UString::ParseNumber(text);
    *when = XDateTime(XDateTime::kNow);
    return TRUE;
}
