// libFuzzer entry point for the BoltWatch probe's reading of a status
// reply (see DatagramProbeFuzz.h). A finding is a sanitizer report, an
// assertion, an exception, or a verdict other than the plain rule: taken
// exactly when it is no unreachable report and comes from the probe port.
// A taken reply must read back its user count from bytes 4 to 7 (zero-
// filled past the datagram), and the record's text must carry every disk
// line with no markup bracket coming from the agent's disk names.
#include <string>

#include "CBoltWatchInfo.h"
#include "CBoltWatchRouter.h"
#include "CHandleStream.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CBoltWatchRouter_fuzz", true);
    static CBoltWatchRouter* device = tqfuzz::MakeDevice<CBoltWatchRouter>("com.quillbay.boltwatch", {});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    Boolean taken = tqfuzz::Deliver(device, CBoltWatchRouter::kDefaultPort, offer);
    if (bool(taken) != (!offer.unreachable && offer.fromProbePort))
        tqfuzz::Finding("the verdict differs from the plain rule");
    if (!taken) return 0;
    CBoltWatchInfo* info = device->GetBoltWatchInfo();
    if (!info) tqfuzz::Finding("a reply was taken without a record");
    UInt32 users = 0;
    for (size_t i = 4; i < 8; ++i) users = users << 8 | (i < offer.size ? offer.data[i] : 0);
    if (info->GetUserCount() != SInt32(users)) tqfuzz::Finding("the user count is not bytes 4 to 7");

    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    info->Print(out, nullptr);
    Handle text = out->GetStreamHandle();
    const std::string printed(*text, size_t(XGetHandleSize(text)));
    CObject::ForgetCObject(&out);
    size_t lines = 0;
    for (size_t at = printed.find("Disk "); at != std::string::npos; at = printed.find("Disk ", at + 1)) {
        ++lines;
        // The name stands between "Disk " and its colon's style bracket.
        for (size_t k = at + 5; k < at + 9; ++k) {
            const unsigned char c = static_cast<unsigned char>(printed[k]);
            if (c == 0xB2 || c == 0xB3) tqfuzz::Finding("a disk name carries markup");
        }
    }
    if (lines != CBoltWatchInfo::kDiskMax) tqfuzz::Finding("not every disk has its line");
    return 0;
}
