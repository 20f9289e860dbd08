// libFuzzer entry point for the time-server probe's reading of a reply
// (see DatagramProbeFuzz.h). A finding is a sanitizer report, an assertion,
// an exception, or a verdict other than the plain rule: taken exactly when
// it is no unreachable report, comes from the probe port and holds 48 to
// 144 bytes; and the request's identifier is cleared only when the
// originate seconds are the request's.
#include "CNTPRouter.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CNTPRouter_fuzz", true);
    static CNTPRouter* device = tqfuzz::MakeDevice<CNTPRouter>("com.quillbay.ntp", {});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    Boolean taken = tqfuzz::Deliver(device, CNTPRouter::kDefaultPort, offer);
    bool plain = !offer.unreachable && offer.fromProbePort && offer.size >= 48 && offer.size <= 144;
    if (taken != plain) tqfuzz::Finding("the verdict differs from the plain rule");
    UInt32 sent = XDateTime(XDateTime::kNow).GetSeconds();
    if (taken && device->GetPacketHistory().GetCurrentID() == 0) {
        const uint8_t* p = offer.data + 24;
        UInt32 originate = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
        // The clock may have passed a second between the send and here.
        if (originate != sent && originate + 1 != sent) tqfuzz::Finding("an unknown originate matched");
    }
    return 0;
}
