// libFuzzer entry point for the KeyServer probe's reading of a reply (see
// DatagramProbeFuzz.h). A finding is a sanitizer report, an assertion, an
// exception, or a verdict other than the plain rule: taken exactly when it
// is no unreachable report, holds at least 8 bytes, begins 0x01 0x81 and
// carries the transaction ID just sent.
#include "CKeyServerRouter.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CKeyServerRouter_fuzz", true);
    static CKeyServerRouter* device = tqfuzz::MakeDevice<CKeyServerRouter>("com.quillbay.keyserver", {});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    Boolean taken = tqfuzz::Deliver(device, CKeyServerRouter::kDefaultPort, offer);
    const uint8_t* p = offer.data;
    bool plain = !offer.unreachable && offer.size >= 8 && p[0] == 0x01 && p[1] == 0x81 &&
                 UInt16(p[2] << 8 | p[3]) == device->GetLastTransactionID();
    if (taken != plain) tqfuzz::Finding("the verdict differs from the plain rule");
    return 0;
}
