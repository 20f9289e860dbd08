// libFuzzer entry point for the AppleTalk RTMP probe's reading of a
// routing table reply: the first byte of an input is the DDP type, the
// rest the datagram, handed to a device of its own (see
// DatagramProbeFuzz.h for the map). A finding is a sanitizer report, an
// assertion, an exception, a verdict other than the plain rule (taken
// exactly for DDP type 1 and a length of 4 plus whole 3-byte steps), or a
// link the bytes do not hold: at most one per 3 bytes of tuples, each with
// an ID whose upper half, the range start as given, is not network 0 (an
// extended range may end at 0: it is stored swapped like any reversed one).
#include "CRTMPRouter.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CRTMPRouter_fuzz", true);
    static CRTMPRouter* device = tqfuzz::MakeDevice<CRTMPRouter>("com.quillbay.rtmp", {});
    Boolean taken = FALSE;
    if (!tqfuzz::ParseDDP(device, data, size, &taken)) return 0;
    const size_t length = size - 1;
    const bool plain = data[0] == 1 && length > 3 && (length - 4) % 3 == 0;
    if (bool(taken) != plain) tqfuzz::Finding("the verdict differs from the plain rule");
    if (!taken) {
        if (device->GetNumLinks() != 0) tqfuzz::Finding("a refused reply made links");
        return 0;
    }
    if (size_t(device->GetNumLinks()) > (length - 4) / 3) tqfuzz::Finding("more links than tuples");
    for (SInt32 n = 1; n <= device->GetNumLinks(); ++n) {
        const UInt32 id = UInt32(device->GetLinks()->NthLink(n)->GetID());
        if ((id >> 16) == 0) tqfuzz::Finding("a link for network 0");
    }
    return 0;
}
