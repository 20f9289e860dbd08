#include "CTarnEvent.h"

#include <unistd.h>

#include <cstring>

#include "CTarnConnection.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"

// ---------------------------------------------------------------------------
// Life

void CTarnEvent::ITarnEvent(CTarnConnection* connection) {
    itsConnection = connection;
    itsEventID = 0;
    itsEventCode = 0;
    itsParamCount = 0;
}

void CTarnEvent::Dispose() {
    DiscardUpload();
    for (Handle& h : itsParams) XForgetHandle(&h);
    CObject::Dispose();
}

void CTarnEvent::Reset() {
    itsEventID = 0;
    itsEventCode = 0;
    itsParamCount = 0;
    DiscardUpload();
    for (Handle h : itsParams)
        if (h != nullptr) XThrowIfError(XResizeHandle(h, 0));
}

void CTarnEvent::DiscardUpload() {
    if (itsUpload.empty()) return;
    unlink(itsUpload.c_str());
    itsUpload.clear();
}

std::string CTarnEvent::TakeUpload() {
    std::string path;
    path.swap(itsUpload);
    return path;
}

// ---------------------------------------------------------------------------
// Parameters

Handle CTarnEvent::AddParam(SInt32 len) {
    XAssert(len >= 0);
    // The count comes from the peer's message: an ordinary error.
    if (itsParamCount >= kMaxParams) XThrow(kErrTooManyParams);
    Handle& slot = itsParams[itsParamCount];
    if (slot == nullptr) {
        slot = XNewHandle(len);
        XThrowIfNULL(slot);
    } else if (XResizeHandle(slot, len) != 0) {
        XThrow(kErrMemFull);
    }
    itsParamCount++;
    return slot;
}

void CTarnEvent::AddParam(const void* bytes, SInt32 len) {
    Handle h = AddParam(len);
    if (len > 0) memcpy(*h, bytes, size_t(len));
}

void CTarnEvent::AddParam(const unsigned char* text) { AddParam(text + 1, text[0]); }

void CTarnEvent::AddParamC(const char* text) { AddParam(text, SInt32(strlen(text))); }

void CTarnEvent::AddParamHandle(Handle data) {
    SInt32 len = data == nullptr ? 0 : XGetHandleSize(data);
    Handle h = AddParam(len);
    if (len > 0) memcpy(*h, *data, size_t(len));
}

void CTarnEvent::AddParamNumber(SInt32 value, Boolean emptyIfZero) {
    Str255 text;
    text[0] = 0;
    if (!(emptyIfZero && value == 0)) UString::Printf(text, "%ld", value);
    AddParam(text);
}

void CTarnEvent::AppendDataToLastParam(const void* bytes, SInt32 len) {
    XAssert(itsParamCount > 0);
    if (len <= 0) return;
    if (XAppendHandle(itsParams[itsParamCount - 1], bytes, len) != 0) XThrow(kErrMemFull);
}

Handle CTarnEvent::GetLastParam() const { return itsParamCount > 0 ? itsParams[itsParamCount - 1] : nullptr; }

void CTarnEvent::CopyParams(const CTarnEvent* other, SInt32 first) {
    for (SInt32 n = first; n <= other->GetParamCount(); n++) AddParamHandle(other->GetNthParam(n));
}

Handle CTarnEvent::GetNthParam(SInt32 n) const {
    XAssert(n >= 1 && n <= itsParamCount);
    return itsParams[n - 1];
}

void CTarnEvent::GetNthParam(SInt32 n, unsigned char* text) const {
    Handle h = GetNthParam(n);
    SInt32 len = XGetHandleSize(h);
    if (len > 255) len = 255;
    text[0] = UInt8(len);
    if (len > 0) memcpy(text + 1, *h, size_t(len));
}

Boolean CTarnEvent::GetNthParamNumber(SInt32 n, SInt32* value) const {
    Str255 text;
    GetNthParam(n, text);
    *value = 0;
    return UString::Scanf(text, "%ld", value) == 1;
}

Boolean CTarnEvent::IsNthParamNonEmpty(SInt32 n) const { return GetNthParamSize(n) > 0; }

SInt32 CTarnEvent::GetNthParamSize(SInt32 n) const { return XGetHandleSize(GetNthParam(n)); }

Boolean CTarnEvent::IsProtocolVersion5() const {
    return itsConnection != nullptr && itsConnection->GetProtocolVersion() > 4;
}

// ---------------------------------------------------------------------------
// Debugging

void CTarnEvent::Print() {
    Str255 name;
    UTarnTables::LookupEventCodeName(itsEventCode, name);
    gDebug->Printf("[%ld] %#s (%lx) --\r", itsEventID, name, itsEventCode);
    for (SInt32 n = 1; n <= itsParamCount; n++) {
        gDebug->Printf("  (%ld) ", n);
        Handle h = itsParams[n - 1];
        SKHandleLock lock(h);
        gDebug->PrintPtr(*h, XGetHandleSize(h));
        gDebug->Printf("\r");
    }
}
