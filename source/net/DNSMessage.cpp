// DNS messages: building queries and reading replies.
//
// Every byte read from a received message is behind a bounds check: the
// cursor moves only through Advance, and names held elsewhere in the
// message (compression pointers) are read with explicit offset checks.
#include "DNSMessage.h"

#include <cstring>

#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// A name of 255 characters has at most 128 labels; a chain of more
// pointers than that can only be a loop.
constexpr SInt32 kMaxPointers = 128;
// The two top bits of a length byte mark a pointer, which leaves six bits for a label's length:
// 0x3F is 63.
constexpr SInt32 kMaxLabel = 63;
constexpr SInt32 kMaxNameLength = 255;
// The longest decoded name at the cursor, final dot included.
constexpr SInt32 kMaxPoppedName = 253;

// Both top bits must be set. The bytes C0 0C, for example, are a pointer to offset 12.
Boolean IsPointer(UInt8 b) { return (b & 0xC0) == 0xC0; }

// Appends one label and its dot, keeping the running length in bounds.
void AppendLabel(unsigned char* name, const unsigned char* label, SInt32 length) {
    if (length > kMaxLabel) XThrow(kDNSErrBadFormat);
    if (name[0] + length + 1 > kMaxNameLength) XThrow(kDNSErrBadFormat);
    std::memcpy(name + 1 + name[0], label, size_t(length));
    name[0] = UInt8(name[0] + length);
    name[++name[0]] = '.';
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

Boolean DNSRecord::Get_IN_A_Rec(UInt32* address) const {
    // The length must be exactly 4, since GetBE32 reads four bytes. On FALSE the caller's address
    // is left as it was.
    if (type != kDNSTypeA || rrClass != kDNSClassIN || dataLength != 4) return FALSE;
    *address = GetBE32(data);
    return TRUE;
}

// The message must be the one the record was popped from, because the name in the data may
// continue at an offset in it. A malformed name throws; FALSE means only another type or class.
Boolean DNSRecord::Get_IN_PTR_Rec(unsigned char* target, const DNSMessage* message) const {
    if (type != kDNSTypePTR || rrClass != kDNSClassIN) return FALSE;
    message->GetDomainName(this, target);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Construction

DNSMessage::DNSMessage() : itsCapacity(kBuildSize), itsPosition(kHeaderSize), itsOwnsBuffer(TRUE) {
    // The block is cleared so that the header counts start at 0, which IncrementHeader builds on.
    itsBuffer = reinterpret_cast<unsigned char*>(XNewPtrClear(kBuildSize));
    XThrowIfNULL(itsBuffer);
}

// The buffer is borrowed: it must outlive the message, and the destructor leaves it alone.
DNSMessage::DNSMessage(const void* buffer, SInt32 length)
    : itsBuffer(static_cast<unsigned char*>(const_cast<void*>(buffer))),
      itsCapacity(length),
      itsPosition(kHeaderSize),
      itsOwnsBuffer(FALSE) {
    XAssert(buffer != NULL);
    // The header's counts are read in place: a shorter datagram has none.
    if (length < kHeaderSize) XThrow(kDNSErrBadFormat);
    FixResponseHeader();
    // These counts are the sender's claim. If they promise more records than the bytes hold, a
    // later pop runs into the limit in Advance and throws.
    itsQuestionsLeft = GetQuestionCount();
    itsAnswersLeft = GetAnswerCount();
    itsAuthoritiesLeft = GetAuthorityCount();
    itsAdditionalsLeft = GetAdditionalCount();
}

DNSMessage::~DNSMessage() {
    if (itsOwnsBuffer) XDisposePtr(itsBuffer);
}

UInt16 DNSMessage::GetHeader(SInt32 offset) const { return GetBE16(itsBuffer + offset); }

const char* DNSMessage::RCodeName(UInt16 rcode, char* out) {
    static const char* const kNames[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED"};
    // Codes 0 to 5 return a constant string and leave out untouched, so callers must use the
    // returned pointer. For other codes out needs room for 16 characters.
    if (rcode < std::size(kNames)) return kNames[rcode];
    snprintf(out, 16, "RCODE %u", unsigned(rcode & kDNSFlagRCode));
    return out;
}

void DNSMessage::SetHeader(SInt32 offset, UInt16 value) { PutBE16(itsBuffer + offset, value); }

void DNSMessage::IncrementHeader(SInt32 offset) { SetHeader(offset, UInt16(GetHeader(offset) + 1)); }

SInt32 DNSMessage::Advance(SInt32 size) {
    // Subtracting from the capacity avoids overflow in position + size. With capacity 100 and
    // position 98, a size of 2 passes (98 > 98 is false) and 3 throws (98 > 97). The cursor stays
    // put when this throws.
    if (size < 0 || itsPosition > itsCapacity - size) XThrow(kDNSErrBadFormat);
    SInt32 at = itsPosition;
    itsPosition += size;
    return at;
}

// ---------------------------------------------------------------------------
// Building

void DNSMessage::Push1Byte(UInt8 value) { itsBuffer[Advance(1)] = value; }

void DNSMessage::Push2Bytes(UInt16 value) { PutBE16(itsBuffer + Advance(2), value); }

void DNSMessage::Push4Bytes(UInt32 value) { PutBE32(itsBuffer + Advance(4), value); }

void DNSMessage::PushDomainName(const unsigned char* name) {
    SInt32 length = name[0];
    SInt32 i = 1;
    while (i <= length) {
        SInt32 end = i;
        while (end <= length && name[end] != '.') ++end;
        SInt32 label = end - i;
        // An empty label (a leading dot, two dots in a row) ends the name.
        if (label == 0) break;
        if (label > kMaxLabel) XThrow(kDNSErrBadFormat);
        Push1Byte(UInt8(label));
        std::memcpy(itsBuffer + Advance(label), name + i, size_t(label));
        i = end + 1;
    }
    Push1Byte(0);
}

void DNSMessage::PushQuestion(const unsigned char* name, UInt16 type, UInt16 rrClass) {
    PushDomainName(name);
    Push2Bytes(type);
    Push2Bytes(rrClass);
    // Offset 4 holds the question count; 6, 8 and 10 hold those of the answers, authorities and
    // additionals. Each is raised only after its bytes are in, so a push that throws is not
    // counted. Entries are simply appended, so the sections must be pushed in that order.
    IncrementHeader(4);
}

void DNSMessage::PushResourceRecord(const DNSRecord& record) {
    PushDomainName(record.name);
    Push2Bytes(record.type);
    Push2Bytes(record.rrClass);
    Push4Bytes(record.ttl);
    if (record.dataLength > kMaxRecordData) XThrow(kDNSErrBadFormat);
    Push2Bytes(record.dataLength);
    // The data is copied byte for byte. Any compression pointer inside it must therefore be an
    // offset in this message, not in the one it came from.
    std::memcpy(itsBuffer + Advance(record.dataLength), record.data, record.dataLength);
}

void DNSMessage::PushAnswer(const DNSRecord& record) {
    PushResourceRecord(record);
    IncrementHeader(6);
}

void DNSMessage::PushAuthority(const DNSRecord& record) {
    PushResourceRecord(record);
    IncrementHeader(8);
}

void DNSMessage::PushAdditional(const DNSRecord& record) {
    PushResourceRecord(record);
    IncrementHeader(10);
}

// ---------------------------------------------------------------------------
// Decoding

UInt8 DNSMessage::Pop1Byte() { return itsBuffer[Advance(1)]; }

UInt16 DNSMessage::Pop2Bytes() { return GetBE16(itsBuffer + Advance(2)); }

UInt32 DNSMessage::Pop4Bytes() { return GetBE32(itsBuffer + Advance(4)); }

void DNSMessage::PopDomainName(unsigned char* name) {
    name[0] = 0;
    for (;;) {
        UInt8 length = Pop1Byte();
        if (length == 0) break;
        if (IsPointer(length)) {
            // The offset is the low six bits of the first byte followed by the second: C1 2C gives
            // 1 * 256 + 44 = 300. A pointer always ends the name, so the cursor stops right behind
            // these two bytes while the rest is read elsewhere.
            SInt32 offset = (length & 0x3F) << 8 | Pop1Byte();
            PopDomainNamePointer(offset, name);
            break;
        }
        // This rejects 64 to 191, the lengths with just one of the top bits set.
        if (length > kMaxLabel) XThrow(kDNSErrBadFormat);
        AppendLabel(name, itsBuffer + Advance(length), length);
    }
    // Checked at the end so that labels reached through a pointer count too; AppendLabel alone
    // would allow 255.
    if (name[0] > kMaxPoppedName) XThrow(kDNSErrBadFormat);
}

void DNSMessage::PopDomainNamePointer(SInt32 offset, unsigned char* name) const {
    // Starts at 1 for the pointer that led here.
    SInt32 pointers = 1;
    for (;;) {
        if (offset < 0 || offset >= itsCapacity) XThrow(kDNSErrBadFormat);
        SInt32 pieceStart = offset;
        for (;;) {
            if (offset >= itsCapacity) XThrow(kDNSErrBadFormat);
            UInt8 length = itsBuffer[offset++];
            if (length == 0) return;
            if (IsPointer(length)) {
                if (offset >= itsCapacity) XThrow(kDNSErrBadFormat);
                SInt32 next = (length & 0x3F) << 8 | itsBuffer[offset];
                // A piece pointing at its own start is caught at once. A loop over several pieces,
                // say 20 to 30 and back to 20, ends when the count passes kMaxPointers, or earlier
                // if its labels overfill the name.
                if (next == pieceStart || ++pointers > kMaxPointers) XThrow(kDNSErrBadFormat);
                offset = next;
                break;
            }
            if (length > kMaxLabel || length > itsCapacity - offset) XThrow(kDNSErrBadFormat);
            AppendLabel(name, itsBuffer + offset, length);
            offset += length;
        }
    }
}

// Works like PopDomainName, but on the record's own copy of the data and bounded by its length.
// The cursor does not move, so this can be called at any time after the record was popped.
void DNSMessage::GetDomainName(const DNSRecord* record, unsigned char* name) const {
    name[0] = 0;
    SInt32 limit = record->dataLength;
    SInt32 i = 0;
    for (;;) {
        // Data that runs out before a 0 byte or a pointer is malformed.
        if (i >= limit) XThrow(kDNSErrBadFormat);
        UInt8 length = record->data[i++];
        if (length == 0) break;
        if (IsPointer(length)) {
            // The pointer's second byte is still part of the record; what
            // it points at is in the message.
            if (i >= limit) XThrow(kDNSErrBadFormat);
            PopDomainNamePointer((length & 0x3F) << 8 | record->data[i], name);
            break;
        }
        if (length > kMaxLabel || length > limit - i) XThrow(kDNSErrBadFormat);
        AppendLabel(name, record->data + i, length);
        i += length;
    }
}

void DNSMessage::PopResourceRecord(DNSRecord* record) {
    PopDomainName(record->name);
    record->type = Pop2Bytes();
    record->rrClass = Pop2Bytes();
    record->ttl = Pop4Bytes();
    record->dataLength = Pop2Bytes();
    // An oversized record throws and is not skipped. The cursor then stands before its data, so no
    // further record can be read from this message.
    if (record->dataLength > kMaxRecordData) XThrow(kDNSErrBadFormat);
    std::memcpy(record->data, itsBuffer + Advance(record->dataLength), record->dataLength);
}

Boolean DNSMessage::PopQuestion(unsigned char* name, UInt16* type, UInt16* rrClass) {
    if (itsQuestionsLeft == 0) return FALSE;
    --itsQuestionsLeft;
    PopDomainName(name);
    *type = Pop2Bytes();
    *rrClass = Pop2Bytes();
    return TRUE;
}

// All sections share one cursor and nothing skips ahead: the questions must be popped before the
// first answer, the answers before the authorities, and those before the additionals.
Boolean DNSMessage::PopRRCounter(UInt16* counter, DNSRecord* record) {
    if (*counter == 0) return FALSE;
    --*counter;
    PopResourceRecord(record);
    return TRUE;
}

Boolean DNSMessage::PopAnswer(DNSRecord* record) { return PopRRCounter(&itsAnswersLeft, record); }

Boolean DNSMessage::PopAuthority(DNSRecord* record) { return PopRRCounter(&itsAuthoritiesLeft, record); }

Boolean DNSMessage::PopAdditional(DNSRecord* record) { return PopRRCounter(&itsAdditionalsLeft, record); }

Boolean DNSMessage::FindADDR(UInt32* address, UInt32* ttl) {
    UInt32 known = *address;
    UInt32 found = 0;
    Boolean haveFound = FALSE;
    DNSRecord record;
    while (PopAnswer(&record)) {
        *ttl = record.ttl;
        UInt32 a;
        if (!record.Get_IN_A_Rec(&a)) continue;
        found = a;
        haveFound = TRUE;
        if (known != 0 && a == known) break;
    }
    if (haveFound) *address = found;
    return haveFound;
}

Boolean DNSMessage::FindCNAME(unsigned char* name, UInt32* ttl) {
    DNSRecord record;
    while (PopAnswer(&record)) {
        *ttl = record.ttl;
        // The match is on PTR records; answers of other types, CNAME included, are passed over.
        if (record.Get_IN_PTR_Rec(name, this)) return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Reverse-lookup names

void DNSMessage::ConvertToInAddrDotArpa(UInt32 address, unsigned char* name) {
    XAssertText(name != nullptr, "addrStr");
    UString::Printf(name, "%lu.%lu.%lu.%lu.in-addr.arpa", address & 0xFF, (address >> 8) & 0xFF,
                    (address >> 16) & 0xFF, address >> 24);
}

Boolean DNSMessage::ConvertFromInAddrDotArpa(const unsigned char* name, UInt32* address) {
    XAssertText(name != nullptr, "addrStr");
    XAssertText(address != nullptr, "ipaddr");
    // Octal 016 is the length byte, 14, and must match the text after it.
    static const unsigned char kSuffix[] = "\016.in-addr.arpa.";
    SInt32 suffix = kSuffix[0];
    if (name[0] < suffix) return FALSE;
    unsigned char tail[256];
    UString::CopyFromVoidPtr(name + 1 + name[0] - suffix, suffix, tail);
    if (!UString::EqualsCaseInsens(tail, kSuffix)) return FALSE;
    SInt32 n[4];
    // n[0] is the lowest byte of the address, so "1.2.0.192.in-addr.arpa." gives back 192.0.2.1.
    if (UString::Scanf(name, "%ld.%ld.%ld.%ld.", &n[0], &n[1], &n[2], &n[3]) != 4) return FALSE;
    *address = UInt32(n[3] & 0xFF) << 24 | UInt32(n[2] & 0xFF) << 16 | UInt32(n[1] & 0xFF) << 8 | UInt32(n[0] & 0xFF);
    return TRUE;
}
