/*
 * Holds one protocol message as an ID, a code and a numbered list of byte parameters, built piece
 * by piece and read back as handles, Pascal strings or numbers. Each parameter has a handle and a
 * separate length: appending may leave the handle larger than its content, so the length alone
 * says how many bytes count. Parameter numbers start at 1, and the slots behind them keep their
 * handles across Reset for the next message. An event may also own an uploaded file, which it
 * deletes unless the path is taken first.
 */
#include "CTarnEvent.h"

#include <unistd.h>

#include <algorithm>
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

// The connection stays, so the event can serve it again. Handles are shrunk to nothing rather than
// freed, and AddParam resizes them when their slot is next used.
void CTarnEvent::Reset() {
    itsEventID = 0;
    itsEventCode = 0;
    itsParamCount = 0;
    itsMalformed.clear();
    DiscardUpload();
    for (SInt32 i = 0; i < kMaxParams; i++) {
        itsLengths[i] = 0;
        if (itsParams[i] != nullptr) XThrowIfError(XResizeHandle(itsParams[i], 0));
    }
}

void CTarnEvent::DiscardUpload() {
    if (itsUpload.empty()) return;
    unlink(itsUpload.c_str());
    itsUpload.clear();
}

// Ownership of the file passes to the caller: with the member left empty, a later Reset or Dispose
// no longer deletes it.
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
    // Length and count change only once the block is ready, so a failed allocation adds no
    // parameter.
    itsLengths[itsParamCount] = len;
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
    // Both handles are dereferenced only after AddParam, because allocating may move their blocks.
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
    AppendDataToParam(itsParamCount, bytes, len);
}

void CTarnEvent::AppendDataToParam(SInt32 n, const void* bytes, SInt32 len) {
    XAssert(n >= 1 && n <= itsParamCount);
    if (len <= 0) return;
    Handle h = itsParams[n - 1];
    SInt32& length = itsLengths[n - 1];
    // Written as a subtraction because the sum itself could overflow.
    if (len > 0x7FFFFFFF - length) XThrow(kErrMemFull);
    SInt32 room = XGetHandleSize(h);
    if (length + len > room) {
        // Room at least doubles, with a floor of 256, so many small appends cause few resizes.
        // Adding 10 bytes to 250 in a 256-byte block gives max(260, 512) = 512.
        SInt64 grown = std::max<SInt64>(SInt64(length) + len, std::max<SInt64>(SInt64(room) * 2, 256));
        // When doubling passes the SInt32 limit, the exact size is used, which the check above has
        // shown to fit.
        if (grown > 0x7FFFFFFF) grown = SInt64(length) + len;
        if (XResizeHandle(h, SInt32(grown)) != 0) XThrow(kErrMemFull);
    }
    memcpy(*h + length, bytes, size_t(len));
    length += len;
}

void CTarnEvent::ReplaceParam(SInt32 n, const void* bytes, SInt32 len) {
    XAssert(n >= 1 && n <= itsParamCount && len >= 0);
    itsLengths[n - 1] = 0;
    AppendDataToParam(n, bytes, len);
}

Handle CTarnEvent::GetLastParam() const { return itsParamCount > 0 ? GetNthParam(itsParamCount) : nullptr; }

void CTarnEvent::CopyParams(const CTarnEvent* other, SInt32 first) {
    for (SInt32 n = first; n <= other->GetParamCount(); n++) AddParamHandle(other->GetNthParam(n));
}

Handle CTarnEvent::GetNthParam(SInt32 n) const {
    XAssert(n >= 1 && n <= itsParamCount);
    Handle h = itsParams[n - 1];
    // Trims spare room left by appending, since callers such as AddParamHandle take the handle's
    // size as the content's length.
    if (XGetHandleSize(h) != itsLengths[n - 1]) XThrowIfError(XResizeHandle(h, itsLengths[n - 1]));
    return h;
}

void CTarnEvent::GetNthParam(SInt32 n, unsigned char* text) const {
    XAssert(n >= 1 && n <= itsParamCount);
    SInt32 len = itsLengths[n - 1];
    // A Pascal string's length byte holds at most 255, so a 300-byte parameter is cut to its first
    // 255 bytes.
    if (len > 255) len = 255;
    text[0] = UInt8(len);
    if (len > 0) memcpy(text + 1, *itsParams[n - 1], size_t(len));
}

Boolean CTarnEvent::GetNthParamNumber(SInt32 n, SInt32* value) const {
    Str255 text;
    GetNthParam(n, text);
    *value = 0;
    return UString::Scanf(text, "%ld", value) == 1;
}

Boolean CTarnEvent::IsNthParamNonEmpty(SInt32 n) const { return GetNthParamSize(n) > 0; }

SInt32 CTarnEvent::GetNthParamSize(SInt32 n) const {
    XAssert(n >= 1 && n <= itsParamCount);
    return itsLengths[n - 1];
}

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
        // Prints by the stored length, as the untrimmed block may end in unused bytes.
        gDebug->PrintPtr(*h, itsLengths[n - 1]);
        gDebug->Printf("\r");
    }
}
