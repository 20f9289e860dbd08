// Service Location Protocol messages: the service reply this system sends,
// and reading what it receives.
#include "SLPMessage.h"

#include <cstring>

#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr UInt8 kVersion = 2;
constexpr SInt32 kReplyLifetime = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Construction

SLPMessage::SLPMessage() : itsCursor(kHeaderSize), itsSize(kBuildSize), itsOwnsBuffer(TRUE) {
    // Bytes not stored below stay zero from the clear, so XID and the reserved byte read as 0
    // until a setter changes them.
    itsBuffer = reinterpret_cast<unsigned char*>(XNewPtrClear(kBuildSize));
    XThrowIfNULL(itsBuffer);
    itsBuffer[0] = kVersion;
    itsBuffer[1] = kSrvRqst;
    // The tag length of 2 makes BodyStart() give 14 + 2 = 16, the value itsCursor already has;
    // SetFuncID relies on the two being equal.
    PutBE16(itsBuffer + 12, 2);
    itsBuffer[14] = 'e';
    itsBuffer[15] = 'n';
    UpdateLength();
}

// Wraps the caller's bytes without copying them. The null buffer and the cursor of -1 are set
// first, so each early return leaves a message whose getters give 0 and whose readers give FALSE.
SLPMessage::SLPMessage(const void* data, SInt32 length)
    : itsBuffer(nullptr), itsCursor(-1), itsSize(0), itsOwnsBuffer(FALSE) {
    XAssert(data);
    if (length < kMinValidSize) return;
    // The language tag's length is the sender's: the tag must lie inside
    // what was received, and the body starts behind it.
    SInt32 bodyStart = 14 + GetBE16(static_cast<const unsigned char*>(data) + 12);
    // For 17 received bytes a tag length of 3 gives 17 and is accepted with an empty body; a
    // length of 4 gives 18 and is refused.
    if (bodyStart > length) return;
    itsBuffer = static_cast<unsigned char*>(const_cast<void*>(data));
    itsCursor = bodyStart;
    itsSize = length;
}

SLPMessage::~SLPMessage() {
    if (itsOwnsBuffer) XDisposePtr(itsBuffer);
}

// ---------------------------------------------------------------------------
// Header

SInt32 SLPMessage::BodyStart() const { return 14 + GetBE16(itsBuffer + 12); }

UInt8 SLPMessage::GetFuncID() const { return IsValid() ? itsBuffer[1] : 0; }

// With the tag "en" a reply moves the cursor from 16 to 20, setting aside the four bytes that
// SetReplyError and SetReplyCount fill by offset. A second call finds the cursor at 20 and leaves
// it there.
void SLPMessage::SetFuncID(UInt8 id) {
    itsBuffer[1] = id;
    if (id == kSrvRply && itsCursor == BodyStart()) itsCursor = BodyStart() + 4;
}

UInt8 SLPMessage::GetReserved() const { return IsValid() ? itsBuffer[6] : 0; }
void SLPMessage::SetReserved(UInt8 b) { itsBuffer[6] = b; }

// Byte 2 holds the top eight of the 24 bits. This is the length the sender states; the bounds
// tests use itsSize, the length really received.
UInt32 SLPMessage::GetLength() const {
    if (!IsValid()) return 0;
    return (UInt32(itsBuffer[2]) << 16) | GetBE16(itsBuffer + 3);
}

void SLPMessage::UpdateLength() {
    // A built message never exceeds 512 bytes, so 16 bits of the 24 do.
    itsBuffer[2] = 0;
    // A snapshot of the cursor: anything written afterwards is not counted until this runs again.
    PutBE16(itsBuffer + 3, UInt16(itsCursor));
}

UInt16 SLPMessage::GetXID() const { return IsValid() ? GetBE16(itsBuffer + 10) : 0; }
void SLPMessage::SetXID(UInt16 xid) { PutBE16(itsBuffer + 10, xid); }

void SLPMessage::GetLangTag(unsigned char* lang) const {
    lang[0] = 0;
    if (!IsValid()) return;
    SInt32 len = BodyStart() - 14;
    // The length field has 16 bits but the prefix of the result only 8, so a longer tag is cut.
    // The caller's buffer needs 256 bytes.
    if (len > 255) len = 255;
    std::memcpy(lang + 1, itsBuffer + 14, size_t(len));
    lang[0] = UInt8(len);
}

void SLPMessage::SetLangTag(const unsigned char* lang) {
    // The tag lies in front of the body, and nothing here shifts the body, so only a tag of the
    // same two bytes can replace "en".
    XAssert(lang[0] == 2);
    PutBE16(itsBuffer + 12, 2);
    itsBuffer[14] = lang[1];
    itsBuffer[15] = lang[2];
}

UInt16 SLPMessage::GetReplyError() const {
    // The header may end with the last byte received, so the two bytes are tested for first. A
    // missing code gives 0, just as a stated 0 does.
    return IsValid() && Holds(BodyStart(), 2) ? GetBE16(itsBuffer + BodyStart()) : 0;
}
void SLPMessage::SetReplyError(UInt16 code) { PutBE16(itsBuffer + BodyStart(), code); }
UInt16 SLPMessage::GetReplyCount() const {
    return IsValid() && Holds(BodyStart() + 2, 2) ? GetBE16(itsBuffer + BodyStart() + 2) : 0;
}
void SLPMessage::SetReplyCount(UInt16 count) { PutBE16(itsBuffer + BodyStart() + 2, count); }

// ---------------------------------------------------------------------------
// Cursor primitives

Boolean SLPMessage::Read1Byte(UInt8* value) {
    *value = 0;
    if (!IsValid() || !Holds(itsCursor, 1)) return FALSE;
    *value = itsBuffer[itsCursor++];
    return TRUE;
}

Boolean SLPMessage::Read2Bytes(UInt16* value) {
    *value = 0;
    if (!IsValid() || !Holds(itsCursor, 2)) return FALSE;
    *value = GetBE16(itsBuffer + itsCursor);
    itsCursor += 2;
    return TRUE;
}

Boolean SLPMessage::ReadNBytes(void* data, SInt32 len) {
    // A negative length has to be refused before Holds, which it would pass, and would then become
    // a huge size_t in the copy. On failure "data" is left untouched.
    if (!IsValid() || len < 0 || !Holds(itsCursor, len)) return FALSE;
    std::memcpy(data, itsBuffer + itsCursor, size_t(len));
    itsCursor += len;
    return TRUE;
}

void SLPMessage::Write1Byte(UInt8 value) { WriteNBytes(&value, 1); }

void SLPMessage::Write2Bytes(UInt16 value) {
    unsigned char b[2];
    PutBE16(b, value);
    WriteNBytes(b, 2);
}

void SLPMessage::WriteNBytes(const void* data, SInt32 len) {
    XAssert(len >= 0);
    // Filling the buffer exactly is allowed: 2 bytes at offset 510 end at 512 and pass, at 511
    // they throw before anything is copied.
    if (!Holds(itsCursor, len)) XThrow(kErrParam);
    std::memcpy(itsBuffer + itsCursor, data, size_t(len));
    itsCursor += len;
}

// ---------------------------------------------------------------------------
// URL entries and lists

void SLPMessage::WriteURL(const unsigned char* url, UInt16 lifetime) {
    // The whole entry or nothing: a half-written entry would corrupt the
    // reply.
    if (!Holds(itsCursor, 6 + url[0])) XThrow(kErrParam);
    // The six bytes besides the URL are this reserved byte, two of lifetime, two of length and the
    // closing count of authentication blocks. A URL of 20 characters takes 26.
    Write1Byte(0);
    Write2Bytes(lifetime);
    Write2Bytes(url[0]);
    WriteNBytes(url + 1, url[0]);
    Write1Byte(0);
}

Boolean SLPMessage::ReadURL(unsigned char* url, UInt16* lifetime) {
    url[0] = 0;
    *lifetime = 0;
    if (!IsValid()) return FALSE;
    // The fields are read by offset from here and the cursor moves only at the end, so a refused
    // entry leaves it in front of that entry.
    SInt32 start = itsCursor;
    if (!Holds(start, 5)) return FALSE;
    SInt32 len = GetBE16(itsBuffer + start + 3);
    // Entries come from the network: a URL this system cannot keep, one
    // past the end, or authentication blocks are refused rather than
    // asserted on.
    if (len > 255 || !Holds(start, 6 + len)) return FALSE;
    UInt8 authCount = itsBuffer[start + 5 + len];
    if (authCount != 0) return FALSE;
    *lifetime = GetBE16(itsBuffer + start + 1);
    std::memcpy(url + 1, itsBuffer + start + 5, size_t(len));
    url[0] = UInt8(len);
    itsCursor = start + 6 + len;
    return TRUE;
}

void SLPMessage::WriteList(const unsigned char* text) {
    // Length and text are tested together, so a throw never leaves a length without its text.
    if (!Holds(itsCursor, 2 + text[0])) XThrow(kErrParam);
    Write2Bytes(text[0]);
    WriteNBytes(text + 1, text[0]);
}

Boolean SLPMessage::ReadList(unsigned char* text) {
    text[0] = 0;
    if (!IsValid() || !Holds(itsCursor, 2)) return FALSE;
    SInt32 len = GetBE16(itsBuffer + itsCursor);
    if (!Holds(itsCursor + 2, len)) return FALSE;
    // Only the copy is cut. A list of 300 bytes keeps 255 but moves the cursor by 302, so the next
    // read starts at the right place.
    SInt32 kept = len > 255 ? 255 : len;
    std::memcpy(text + 1, itsBuffer + itsCursor + 2, size_t(kept));
    text[0] = UInt8(kept);
    itsCursor += 2 + len;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Debug output and the service reply

void SLPMessage::DebugPrint() {
    if (!IsValid()) return;
    Str255 lang;
    GetLangTag(lang);
    gDebug->Printf("FundID: %ld\r", SInt32(GetFuncID()));
    gDebug->Printf("XID:    %ld\r", SInt32(GetXID()));
    gDebug->Printf("Length: %ld\r", SInt32(GetLength()));
    gDebug->Printf("LangTag: %#s\r", lang);
    if (GetFuncID() == kSrvRqst) {
        // ReadList moves the cursor, so it is put back afterwards and printing does not disturb a
        // caller that is partway through the message.
        SInt32 saved = itsCursor;
        Str255 text;
        // A request: previous responders, service type, scopes, predicate
        // and SPI, each a list; a list that does not fit ends the dump.
        static const char* const kLines[] = {"PRList: '%#s'\r", "ServiceType: \"%#s\"\r", "ScopeList: \"%#s\"\r",
                                              "Predicate: \"%#s\"\r", "SLP SPI: \"%#s\"\r"};
        for (const char* line : kLines) {
            if (!ReadList(text)) break;
            gDebug->Printf(line, text);
        }
        itsCursor = saved;
    } else if (GetFuncID() == kSrvRply) {
        gDebug->Printf("kSLP_SrvReply\r");
    }
}

void SLPMessage::MakeServiceReply(UInt16 xid, const unsigned char* url) {
    static const unsigned char kEnglish[] = {2, 'e', 'n'};
    // This comes first, while the cursor still stands at the body, so that the URL entry lands
    // behind the error code and count. UpdateLength comes last: a URL of 20 characters ends at 20
    // + 26 = 46, which becomes the length.
    SetFuncID(kSrvRply);
    SetReserved(255);
    SetXID(xid);
    SetLangTag(kEnglish);
    SetReplyError(0);
    SetReplyCount(1);
    WriteURL(url, kReplyLifetime);
    UpdateLength();
}
