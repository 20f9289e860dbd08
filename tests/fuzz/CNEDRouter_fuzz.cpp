// libFuzzer entry point for the CAMar probe's reading of a status reply:
// the first byte of an input is the DDP type, the rest the datagram,
// handed to a device of its own (see DatagramProbeFuzz.h for the map). A
// finding is a sanitizer report, an assertion, an exception, a verdict
// other than the plain rule (taken exactly for DDP type 124, 6 bytes or
// more and a zero id in bytes 2 to 5), or links the bytes do not hold: at
// most one per whole 24-byte record after byte 50, each of a type that
// makes links (Ethernet, LocalTalk, PSIA, Real X.25 or none) and on a
// network.
#include "CLink.h"
#include "CNEDRouter.h"
#include "DatagramProbeFuzz.h"
#include "XByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CNEDRouter_fuzz", true);
    static CNEDRouter* device = tqfuzz::MakeDevice<CNEDRouter>("com.quillbay.camar", {});
    Boolean taken = FALSE;
    if (!tqfuzz::ParseDDP(device, data, size, &taken)) return 0;
    const size_t length = size - 1;
    const bool plain = data[0] == CNEDRouter::kReplyDDPType && length >= 6 && GetBE32(data + 3) == 0;
    if (bool(taken) != plain) tqfuzz::Finding("the verdict differs from the plain rule");
    if (!taken) {
        if (device->GetNumLinks() != 0) tqfuzz::Finding("a refused reply made links");
        return 0;
    }
    const size_t records = length > 50 ? (length - 50) / 24 : 0;
    if (size_t(device->GetNumLinks()) > records) tqfuzz::Finding("more links than records");
    for (SInt32 n = 1; n <= device->GetNumLinks(); ++n) {
        CLink* link = device->GetLinks()->NthLink(n);
        const SInt16 type = SInt16(link->GetID() >> 16);
        if (type != CNEDRouter::kEthernet && type != CNEDRouter::kLocalTalk && type != CNEDRouter::kPSIA &&
            type != CNEDRouter::kRealX25 && type != 0)
            tqfuzz::Finding("a link of a type that makes none");
        if (!link->GetNetwork()) tqfuzz::Finding("a link without a network");
    }
    return 0;
}
