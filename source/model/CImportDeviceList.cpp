// The devices named by pasted text: reading lines, the two line forms, the
// recognisers and the entries.
#include "CImportDeviceList.h"

#include <algorithm>
#include <cstring>

#include "SNBPUtil.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr SInt32 kImportMaxLabel = 63;
// This is also the most a length byte can express, and ParseOneLine sizes its name buffer from it
// plus one for the terminator.
constexpr SInt32 kImportMaxName = 255;

// These are plain range tests, so the answer does not depend on the locale, and bytes above 0x7F
// match none of them.
Boolean IsImportLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
Boolean IsImportDigit(char c) { return c >= '0' && c <= '9'; }
Boolean IsImportSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// A space does not separate fields, so a name such as "Front Desk" stays in one piece.
Boolean IsImportFieldSeparator(char c) { return c == '\t' || c == '\r' || c == '\n'; }

// The value of one digit in base (2 to 16), or -1.
SInt32 ImportDigitValue(char c, UInt32 base) {
    SInt32 v = -1;
    if (IsImportDigit(c))
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A digit too large for the base ends the number: "8" in base 8 gives -1. The terminating zero
    // byte gives -1 as well, so scans stop at the end of the text.
    return v >= 0 && UInt32(v) < base ? v : -1;
}

// One unsigned number as the scanf conversions read it (at least one digit,
// "0x" allowed in hexadecimal), except that a number too large for 32 bits
// is refused rather than wrapped: a read that wraps would make
// "4294967297" the octet 1. White space is skipped only before an address
// (SkipImportSpace), never between its parts: "0.0.0 255" is no address.
Boolean ScanImportNumber(const char** text, UInt32 base, UInt32* value) {
    const char* p = *text;
    // The prefix is skipped only when a hexadecimal digit follows. Otherwise the "0" is read as
    // the number and the scan stops at the "x".
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && ImportDigitValue(p[2], 16) >= 0) p += 2;
    if (ImportDigitValue(*p, base) < 0) return FALSE;
    UInt64 v = 0;
    for (SInt32 d; (d = ImportDigitValue(*p, base)) >= 0; ++p) {
        v = v * base + UInt64(d);
        // Checking after every digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow however long the number is. On failure neither the caller's
        // position nor its value is touched.
        if (v > 0xFFFFFFFFull) return FALSE;
    }
    *value = UInt32(v);
    *text = p;
    return TRUE;
}

const char* SkipImportSpace(const char* p) {
    while (IsImportSpace(*p)) ++p;
    return p;
}

// A C string of at most 255 bytes as a length-prefixed one.
void ImportCToPString(const char* text, unsigned char* out) {
    const size_t n = std::min<size_t>(std::strlen(text), kImportMaxName);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}

}  // namespace

void CImportDeviceList::IImportDeviceList() {
    IArray(SInt32(sizeof(Record)));
    itsPtr = nullptr;
    itsLength = 0;
}

void CImportDeviceList::Dispose() {
    // DoneImporting clears itsPtr, so this holds unless an import is still running.
    XAssertText(itsPtr == nullptr, "itsPtr == NULL");
    // The array holds only pointers, so what the records point to must be disposed before the
    // array itself goes.
    DisposeImportedDevices();
    CArray::Dispose();
}

// ---------------------------------------------------------------------------
// Reading the text

Boolean CImportDeviceList::ImportDevices(Handle text) {
    if (!text || !*text) return FALSE;
    // TRUE means that a line was recognised, not that an entry was added: a line with an address
    // already in the list also counts.
    Boolean accepted = FALSE;
    char line[kLineBufferSize];
    PrepareToImport(text);
    try {
        while (GetLine(line, sizeof line)) {
            // The tab-separated form may cut the line into fields: a line
            // it declines reaches the free-text form as its first field.
            if (ParseOnePingUtilityLine(line) || ParseOneLine(line)) accepted = TRUE;
        }
    } catch (...) {
        // The handle gets its former state back before the exception goes on, or it would stay
        // locked. Entries added before the failure remain in the list.
        DoneImporting(text);
        throw;
    }
    DoneImporting(text);
    return accepted;
}

void CImportDeviceList::PrepareToImport(Handle text) {
    // The lock has to come before the pointer is taken, since the block of an unlocked handle can
    // move and leave itsPtr dangling. The former state is kept for DoneImporting.
    itsTextState = XLockHandle(text);
    itsPtr = *text;
    itsLength = XGetHandleSize(text);
}

Boolean CImportDeviceList::GetLine(char* buffer, SInt32 size) {
    if (!itsPtr || itsLength <= 0 || size < 1) return FALSE;
    SInt32 n = 0;
    Boolean ended = FALSE;
    // One byte is kept free for the terminator. A longer line comes out in pieces: with size 5,
    // "abcdef" gives "abcd" and then "ef".
    while (itsLength > 0 && n < size - 1) {
        const char c = *itsPtr++;
        --itsLength;
        // Either character ends a line, so a CR LF pair yields an extra empty line, which both
        // line forms decline.
        if (c == '\r' || c == '\n') {
            ended = TRUE;
            break;
        }
        buffer[n++] = c;
    }
    // A full line's own end belongs to it, not to an empty line after it.
    if (!ended && itsLength > 0 && (*itsPtr == '\r' || *itsPtr == '\n')) {
        ++itsPtr;
        --itsLength;
    }
    buffer[n] = 0;
    return TRUE;
}

void CImportDeviceList::DoneImporting(Handle text) {
    itsPtr = nullptr;
    itsLength = 0;
    if (text) XRestoreHandle(text, itsTextState);
}

// ---------------------------------------------------------------------------
// The line forms

Boolean CImportDeviceList::ParseOnePingUtilityLine(char* line) {
    // The tabs are counted before anything is cut, so a line with fewer than three reaches
    // ParseOneLine whole.
    if (std::count(line, line + std::strlen(line), '\t') < 3) return FALSE;
    char* field[4] = {nullptr, nullptr, nullptr, nullptr};
    char* p = line;
    // A run of separators counts as one, so empty fields vanish and later ones move up. The zeroes
    // are written into the caller's buffer and the fields point into it.
    for (int n = 0; n < 4; ++n) {
        while (*p && IsImportFieldSeparator(*p)) ++p;
        if (!*p) break;
        field[n] = p;
        while (*p && !IsImportFieldSeparator(*p)) ++p;
        if (*p) *p++ = 0;
    }
    if (!field[0] || !field[1] || !field[2]) return FALSE;
    SInt16 nameLength = 0;
    UInt32 address = 0;
    // The address may be in the third or the fourth field; a failed IsIPAddress leaves address
    // unchanged, so the second try starts clean.
    if ((IsIPAddress(field[2], &address) || (field[3] && IsIPAddress(field[3], &address))) &&
        IsDNSName(field[0], &nameLength)) {
        AddIPDevice(field[0], address);
        return TRUE;
    }
    if (field[3] && IsATAddress(field[3], &address) && IsNBPField(field[0]) && IsNBPField(field[1]) &&
        IsZoneName(field[2])) {
        AddAppleTalkDevice(field[0], field[1], field[2], address);
        return TRUE;
    }
    return FALSE;
}

Boolean CImportDeviceList::ParseOneLine(char* line) {
    UInt32 address = 0;
    char name[kImportMaxName + 1];
    // Both searches cover the whole line and either result is enough, so the order of name and
    // address does not matter. A line with only a name is entered with address 0.
    const Boolean hasAddress = GrepIPAddress(line, &address);
    const Boolean hasName = GrepDomainName(line, name);
    if (!hasAddress && !hasName) return FALSE;
    if (!hasName) name[0] = 0;
    AddIPDevice(name, hasAddress ? address : 0);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Entries

void CImportDeviceList::AddIPDevice(const char* name, UInt32 address) {
    Str255 text;
    // A name that is itself an address adds nothing to the address, so the entry is stored without
    // a name.
    if (IsIPAddress(name, nullptr))
        text[0] = 0;
    else
        ImportCToPString(name, text);
    AddDevice(text, kIPTransport, address);
}

void CImportDeviceList::AddAppleTalkDevice(const char* object, const char* type, const char* zone, UInt32 address) {
    Str255 name;
    name[0] = 0;
    // A device of type "Unknown" is entered by its address alone, with an empty name.
    if (std::strcmp(type, "Unknown") != 0) {
        Str255 o, t, z;
        ImportCToPString(object, o);
        ImportCToPString(type, t);
        ImportCToPString(zone, z);
        SNBPObjTypeZoneToString(o, t, z, name);
    }
    AddDevice(name, kAppleTalkTransport, address);
}

void CImportDeviceList::AddDevice(const unsigned char* name, NodeAddrType kind, UInt32 address) {
    // Address 0 means that only the name is known, so such entries are not compared and several
    // can stand side by side.
    if (address != 0 && IsDuplicateAddress(kind, address)) return;
    // Both pointers start NULL so that the handler below can tell whether the address object was
    // made.
    Record record{nullptr, nullptr};
    // The handle holds the length byte and the text: a name of 3 characters takes 4 bytes.
    record.permAddr = reinterpret_cast<StringHandle>(XNewHandle(name, SInt32(name[0]) + 1));
    XThrowIfNULL(record.permAddr);
    try {
        record.dynamicAddress = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
        record.dynamicAddress->SetNodeAddr(kind, address);
        // Once inserted, the handle and the address object belong to the list. Until then the
        // handler must dispose them.
        InsertAtEnd(&record);
    } catch (...) {
        if (record.dynamicAddress) record.dynamicAddress->Dispose();
        XDisposeHandle(reinterpret_cast<Handle>(record.permAddr));
        throw;
    }
}

Boolean CImportDeviceList::IsDuplicateAddress(NodeAddrType kind, UInt32 address) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        Record record;
        GetArrayItem(&record, n);
        // The transport has to match too, since equal numbers on different transports are
        // different devices.
        if (record.dynamicAddress->GetTransport() == kind && record.dynamicAddress->GetAddress() == address)
            return TRUE;
    }
    return FALSE;
}

void CImportDeviceList::GetNthDevice(SInt32 n, unsigned char* name, CNodeAddr** address) const {
    Record record;
    GetArrayItem(&record, n);
    XAssertText(record.dynamicAddress, "dynamicAddress");
    // The name is copied out, but the address object stays the list's own: the caller must not
    // dispose it or use it after DisposeImportedDevices.
    UString::CopyPString(*record.permAddr, name);
    *address = record.dynamicAddress;
}

void CImportDeviceList::DisposeImportedDevices() {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        Record record;
        GetArrayItem(&record, n);
        if (record.dynamicAddress) record.dynamicAddress->Dispose();
        XDisposeHandle(reinterpret_cast<Handle>(record.permAddr));
    }
    // The records go last, because they hold the only pointers to what the loop disposes.
    EmptyContents();
}

// ---------------------------------------------------------------------------
// Recognisers

Boolean CImportDeviceList::IsIPAddress(const char* text, UInt32* address) {
    if (!text) return FALSE;
    const char* p = SkipImportSpace(text);
    UInt32 value = 0;
    for (int n = 0; n < 4; ++n) {
        if (n > 0 && *p++ != '.') return FALSE;
        UInt32 octet;
        if (!ScanImportNumber(&p, 10, &octet) || octet > 255) return FALSE;
        value = value << 8 | octet;
    }
    if (value == 0 || value == 0xFFFFFFFF) return FALSE;
    if (address) *address = value;
    return TRUE;
}

Boolean CImportDeviceList::IsATAddress(const char* text, UInt32* address) {
    if (!text) return FALSE;
    const char* p = SkipImportSpace(text);
    UInt32 base = 10;
    // The prefix sets the base for both numbers: "$" for hexadecimal, "o" for octal, none for
    // decimal.
    if (*p == '$') {
        base = 16;
        ++p;
    } else if (*p == 'o') {
        base = 8;
        ++p;
    }
    UInt32 network, node;
    if (!ScanImportNumber(&p, base, &network) || *p++ != '/' || !ScanImportNumber(&p, base, &node)) return FALSE;
    if (network > 0xFFFF || node < 1 || node > 255) return FALSE;
    // The network fills the upper 16 bits, the node the next 8, and the low byte stays 0: "$12/1F"
    // is network 18, node 31, giving 0x00121F00. As the node is at least 1, the result is never 0.
    if (address) *address = network << 16 | node << 8;
    return TRUE;
}

Boolean CImportDeviceList::IsDNSName(const char* text, SInt16* length) {
    if (!text || !IsImportLetter(text[0])) return FALSE;
    SInt32 n = 0, label = 0;
    // The name runs to the first character that cannot belong to one, and length tells the caller
    // where that is.
    for (;; ++n) {
        const char c = text[n];
        if (IsImportLetter(c) || IsImportDigit(c) || c == '-') {
            if (++label > kImportMaxLabel) return FALSE;
        } else if (c == '.') {
            // A dot with no label before it, as in "a..b", makes the whole name invalid instead of
            // ending it.
            if (label == 0) return FALSE;
            label = 0;
        } else {
            break;
        }
        // This holds n to 255 at most, so GrepDomainName's copy and its terminator fit a 256-byte
        // buffer.
        if (n >= kImportMaxName) return FALSE;
    }
    if (n < 2) return FALSE;
    if (length) *length = SInt16(n);
    return TRUE;
}

Boolean CImportDeviceList::IsNBPField(const char* text) { return text && std::strlen(text) <= kMaxNBPField; }

Boolean CImportDeviceList::IsZoneName(const char* text) { return text && std::strlen(text) <= kMaxNBPField; }

Boolean CImportDeviceList::GrepIPAddress(const char* text, UInt32* address) {
    // Each position is tried in turn and the leftmost match wins.
    for (const char* p = text; p && *p; ++p)
        if (IsIPAddress(p, address)) return TRUE;
    return FALSE;
}

Boolean CImportDeviceList::GrepDomainName(const char* text, char* out) {
    for (const char* p = text; p && *p; ++p) {
        SInt16 n = 0;
        if (IsDNSName(p, &n)) {
            std::memcpy(out, p, size_t(n));
            out[n] = 0;
            return TRUE;
        }
    }
    return FALSE;
}
