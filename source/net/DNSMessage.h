// DNS messages (RFC 1035) as the system builds and reads them.
//
// A DNSMessage is either being built (it owns a 512-byte buffer, header all
// zero) or wraps a received datagram (it owns nothing; the bytes must live
// as long as the message). The 12-byte header is read and written in place,
// big-endian; the section counters start from the header's four counts and
// go down as entries are popped. Sections are read in order: questions,
// answers, authorities, additionals; popping an answer reads at the cursor,
// so the questions must have been popped first.
//
// Names travel as length-prefixed dotted texts. Decoded names end in a dot
// ("www.example.com."; the root is the empty text); names are written
// without compression, and a final dot adds nothing.
//
// Every format fault throws kDNSErrBadFormat (15000): a label of 64 or more
// characters, a name too long, record data over 256 bytes, a read or write
// past the message's length, a compression pointer outside the message, one
// that leads back to the start of its own piece of the name, or a chain of
// pointers longer than any real name can need. Nothing is ever read or
// written outside the buffer, whatever the received bytes say. An exhausted
// heap when a message is made throws -108.
#pragma once

#include "XTypes.h"

enum : SInt32 { kDNSErrBadFormat = 15000 };

enum : UInt16 {
    kDNSTypeA = 1,
    kDNSTypePTR = 12,
    kDNSClassIN = 1,

    kDNSFlagQR = 0x8000,      // a response
    kDNSFlagOpcode = 0x7800,
    kDNSFlagAA = 0x0400,      // an authoritative answer
    kDNSFlagRD = 0x0100,      // recursion desired
    kDNSFlagRA = 0x0080,      // recursion available
    kDNSFlagRCode = 0x000F,
    kDNSRCodeNameError = 3    // NXDOMAIN
};

class DNSMessage;

// One resource record; its data are kept exactly as they stood in the
// message (a compressed name inside is not expanded).
struct DNSRecord {
    Str255 name;
    UInt16 type = 0;
    UInt16 rrClass = 0;
    UInt32 ttl = 0;
    UInt16 dataLength = 0;  // at most 256
    unsigned char data[256];

    // True only for type 1, class 1 and 4 data bytes: the address, first
    // octet in the high byte.
    Boolean Get_IN_A_Rec(UInt32* address) const;
    // True only for type 12, class 1: the target name, decoded with the
    // message the record came from (for its compression pointers). A
    // malformed target throws kDNSErrBadFormat.
    Boolean Get_IN_PTR_Rec(unsigned char* name, const DNSMessage* message) const;
};

class DNSMessage {
public:
    static constexpr SInt32 kHeaderSize = 12;
    static constexpr SInt32 kBuildSize = 512;
    static constexpr SInt32 kMaxRecordData = 256;

    // A message to build: 512 bytes, header all zero.
    DNSMessage();
    // A received message, neither copied nor owned; asserts "buffer != NULL".
    // A message shorter than its header throws kDNSErrBadFormat.
    DNSMessage(const void* buffer, SInt32 length);
    ~DNSMessage();
    DNSMessage(const DNSMessage&) = delete;
    DNSMessage& operator=(const DNSMessage&) = delete;

    // The header fields.
    UInt16 GetID() const { return GetHeader(0); }
    void SetID(UInt16 id) { SetHeader(0, id); }
    UInt16 GetFlags() const { return GetHeader(2); }
    void SetFlags(UInt16 flags) { SetHeader(2, flags); }
    UInt16 GetRCode() const { return GetFlags() & kDNSFlagRCode; }
    // The response code's name ("REFUSED", "SERVFAIL"...), "RCODE <n>" for
    // one without a name here; `out` holds at least 16 bytes.
    static const char* RCodeName(UInt16 rcode, char* out);
    Boolean IsResponse() const { return (GetFlags() & kDNSFlagQR) != 0; }
    UInt16 GetQuestionCount() const { return GetHeader(4); }
    UInt16 GetAnswerCount() const { return GetHeader(6); }
    UInt16 GetAuthorityCount() const { return GetHeader(8); }
    UInt16 GetAdditionalCount() const { return GetHeader(10); }

    // The header is kept in transmission order all along, so these have
    // nothing to convert on any machine.
    void FixQueryHeader() {}
    void FixResponseHeader() {}

    // The message's bytes and how many of them are in use (the header and
    // what was pushed, or the received length).
    const unsigned char* GetBuffer() const { return itsBuffer; }
    SInt32 GetLength() const { return itsOwnsBuffer ? itsPosition : itsCapacity; }

    // Building.
    void PushQuestion(const unsigned char* name, UInt16 type, UInt16 rrClass);
    void PushAnswer(const DNSRecord& record);
    void PushAuthority(const DNSRecord& record);
    void PushAdditional(const DNSRecord& record);
    void PushResourceRecord(const DNSRecord& record);
    void PushDomainName(const unsigned char* name);
    void Push1Byte(UInt8 value);
    void Push2Bytes(UInt16 value);
    void Push4Bytes(UInt32 value);

    // Decoding. The Pop...s of a section return false once it is used up.
    Boolean PopQuestion(unsigned char* name, UInt16* type, UInt16* rrClass);
    Boolean PopAnswer(DNSRecord* record);
    Boolean PopAuthority(DNSRecord* record);
    Boolean PopAdditional(DNSRecord* record);
    void PopResourceRecord(DNSRecord* record);
    void PopDomainName(unsigned char* name);
    // The name held in a record's data (a PTR target), following its
    // compression pointers into this message.
    void GetDomainName(const DNSRecord* record, unsigned char* name) const;
    UInt8 Pop1Byte();
    UInt16 Pop2Bytes();
    UInt32 Pop4Bytes();

    // Reads the remaining answers for IN A records. *address holds the
    // address the caller already knows (0 for none): an answer with that
    // address stops the search and confirms it; otherwise the last IN A
    // answer wins. True when an address was found (stored in *address);
    // *ttl is the TTL of the last answer read.
    Boolean FindADDR(UInt32* address, UInt32* ttl);
    // Reads the remaining answers up to the first IN PTR record and decodes
    // its target. (It looks for PTR records, whatever its name says.)
    Boolean FindCNAME(unsigned char* name, UInt32* ttl);

    // "3.2.1.10.in-addr.arpa" for 10.1.2.3 (no final dot).
    static void ConvertToInAddrDotArpa(UInt32 address, unsigned char* name);
    // The reverse: the name must end in ".in-addr.arpa." (any case, final
    // dot required) behind four numbers.
    static Boolean ConvertFromInAddrDotArpa(const unsigned char* name, UInt32* address);

private:
    UInt16 GetHeader(SInt32 offset) const;
    void SetHeader(SInt32 offset, UInt16 value);
    void IncrementHeader(SInt32 offset);
    // Moves the cursor by `size` and returns where it stood; throws when
    // that would pass the capacity.
    SInt32 Advance(SInt32 size);
    Boolean PopRRCounter(UInt16* counter, DNSRecord* record);
    // Appends the labels of the name that starts at `offset` in the message
    // to name (running length in *length).
    void PopDomainNamePointer(SInt32 offset, unsigned char* name) const;

    unsigned char* itsBuffer;
    SInt32 itsCapacity;
    SInt32 itsPosition;
    Boolean itsOwnsBuffer;
    UInt16 itsQuestionsLeft = 0;
    UInt16 itsAnswersLeft = 0;
    UInt16 itsAuthoritiesLeft = 0;
    UInt16 itsAdditionalsLeft = 0;
};
