// libFuzzer entry point for DNS replies.
//
// The input is one received datagram. It is read as the name-resolution
// tasks and the DNS probe read replies: the header, every question, every
// record of the three sections, the PTR target of each record, the IN A
// address and the reverse-lookup address of each name; then once more
// through FindADDR and FindCNAME. The message is copied into a buffer of
// exactly its length, so a read one byte past it is a sanitizer report.
//
// Refusing the message (15000) is fine, any other error is a finding. For
// every decoded name: at most 253 characters at the cursor (255 in record
// data), ending in a dot unless it is the root, no label over 63; and a
// name without empty labels, written again and read back, is the same
// text.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "DNSMessage.h"
#include "FuzzSupport.h"
#include "XPlatform.h"

namespace {

void CheckName(const unsigned char* name, SInt32 limit) {
    if (name[0] > limit) tqfuzz::Finding("decoded name too long");
    if (name[0] == 0) return;
    if (name[name[0]] != '.') tqfuzz::Finding("decoded name without its final dot");
    SInt32 label = 0;
    Boolean emptyLabel = FALSE;
    for (SInt32 i = 1; i <= name[0]; ++i) {
        if (name[i] != '.') {
            ++label;
            continue;
        }
        if (label > 63) tqfuzz::Finding("decoded label over 63");
        if (label == 0) emptyLabel = TRUE;
        label = 0;
    }
    // Label bytes may hold dots; cut at them again the labels only get
    // shorter, so the text survives a round trip unless a piece is empty.
    if (emptyLabel || name[0] > 253) return;
    DNSMessage out;
    out.PushDomainName(name);
    DNSMessage back(out.GetBuffer(), out.GetLength());
    Str255 again;
    back.PopDomainName(again);
    if (std::memcmp(again, name, name[0] + 1) != 0) tqfuzz::Finding("name changed in a round trip");
}

void CheckRecord(const DNSRecord& r, const DNSMessage& m) {
    CheckName(r.name, 253);
    if (r.dataLength > 256) tqfuzz::Finding("record data over 256");
    Str255 target;
    try {
        if (r.Get_IN_PTR_Rec(target, &m)) CheckName(target, 255);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kDNSErrBadFormat) tqfuzz::Finding("PTR target: unexpected error");
    }
    UInt32 a;
    if (r.Get_IN_A_Rec(&a) && r.dataLength != 4) tqfuzz::Finding("A record of wrong size");
}

void ReadAll(const unsigned char* data, SInt32 size) {
    DNSMessage m(data, size);
    (void)m.GetID();
    (void)m.GetRCode();
    Str255 name;
    UInt16 type, rrClass;
    while (m.PopQuestion(name, &type, &rrClass)) {
        CheckName(name, 253);
        UInt32 address;
        (void)DNSMessage::ConvertFromInAddrDotArpa(name, &address);
    }
    DNSRecord r;
    while (m.PopAnswer(&r)) CheckRecord(r, m);
    while (m.PopAuthority(&r)) CheckRecord(r, m);
    while (m.PopAdditional(&r)) CheckRecord(r, m);
}

void Search(const unsigned char* data, SInt32 size, Boolean pointer) {
    DNSMessage m(data, size);
    Str255 name;
    UInt16 type, rrClass;
    while (m.PopQuestion(name, &type, &rrClass)) {
    }
    UInt32 ttl = 0;
    if (pointer) {
        if (m.FindCNAME(name, &ttl)) CheckName(name, 255);
    } else {
        UInt32 address = 0x0A000001;
        (void)m.FindADDR(&address, &ttl);
    }
}

template <class F>
void Refusable(F f) {
    try {
        f();
    } catch (const XPlatform_Exception& e) {
        if (e.code != kDNSErrBadFormat) tqfuzz::Finding("unexpected error code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("DNSMessage_fuzz", true);
    if (size > 65535) return 0;
    // An exact-size copy: libFuzzer's own buffer may have slack behind it.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    SInt32 n = SInt32(size);
    Refusable([&] { ReadAll(copy.get(), n); });
    Refusable([&] { Search(copy.get(), n, FALSE); });
    Refusable([&] { Search(copy.get(), n, TRUE); });
    return 0;
}
