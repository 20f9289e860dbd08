// libFuzzer entry point for the RADIUS probe's reading of a reply (see
// DatagramProbeFuzz.h). Inputs whose first byte has bit 2 set are signed
// with the shared secret and the request's authenticator first, so the
// authentic paths are reached too. A finding is a sanitizer report, an
// assertion, an exception, or an outcome a plain reading refutes: nothing
// from elsewhere is taken; a reply too short for its header or length
// field is taken at alarm 1; otherwise one of another cycle is refused,
// and one taken gives the outcome of its code when OpenSSL's MD5 finds it
// authentic and alarm 2 when not.
#include <openssl/evp.h>

#include "CRADIUSRouter.h"
#include "DatagramProbeFuzz.h"
#include "RadiusMessage.h"

namespace {
const char kSecret[] = "fuzz-secret";

bool Authentic(const uint8_t* p, size_t len, const UInt8* requestAuth) {
    std::string bytes(reinterpret_cast<const char*>(p), 4);
    bytes.append(reinterpret_cast<const char*>(requestAuth), 16);
    bytes.append(reinterpret_cast<const char*>(p) + 20, len - 20);
    bytes += kSecret;
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    return memcmp(digest, p + 4, 16) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CRADIUSRouter_fuzz", true);
    static CRADIUSRouter* device = tqfuzz::MakeDevice<CRADIUSRouter>(
        "com.quillbay.radius", {{"Shared Secret", kSecret}, {"User Name", "fuzz"}, {"Password", "secret-pw"}});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    UInt8 id = UInt8(tqfuzz::NextRequestID());
    // Signed inputs are rewritten once the request is out.
    std::vector<uint8_t> copy(offer.data, offer.data + offer.size);
    offer.data = copy.data();
    bool sign = (data[0] & 4) != 0;
    Boolean taken = FALSE;
    try {
        device->Send(0, 3);
    } catch (...) {
        tqfuzz::Finding("an exception left Send");
    }
    if (sign && copy.size() >= 20) {
        size_t len = std::min(copy.size(), size_t(copy[2] << 8 | copy[3]));
        if (len >= 20) {
            std::string bytes(reinterpret_cast<const char*>(copy.data()), 4);
            bytes.append(reinterpret_cast<const char*>(device->GetRequestAuth(copy[1])), 16);
            bytes.append(reinterpret_cast<const char*>(copy.data()) + 20, len - 20);
            bytes += kSecret;
            unsigned int n = 0;
            EVP_Digest(bytes.data(), bytes.size(), copy.data() + 4, &n, EVP_md5(), nullptr);
        }
    }
    taken = tqfuzz::Receive(device, CRADIUSRouter::kDefaultPort, offer);
    const uint8_t* p = offer.data;
    if (offer.unreachable || !offer.fromProbePort) {
        if (taken) tqfuzz::Finding("a datagram from elsewhere was taken");
        return 0;
    }
    SInt32 reason = device->GetPreparedTCPThreshReason();
    size_t declared = offer.size >= 4 ? size_t(p[2] << 8 | p[3]) : 0;
    if (offer.size < 20 || declared < 20 || declared > offer.size) {
        if (!taken || reason != CRADIUSRouter::kReasonTooShort) tqfuzz::Finding("a short reply was not alarm 1");
        return 0;
    }
    if ((p[1] >> 4) != (id >> 4)) {
        if (taken) tqfuzz::Finding("a reply of another cycle was taken");
        return 0;
    }
    if (!taken) tqfuzz::Finding("a reply of this cycle was refused");
    SInt32 expected = -1;  // the level the device keeps
    if (!Authentic(p, declared, device->GetRequestAuth(p[1])))
        expected = CRADIUSRouter::kReasonNotAuthentic;
    else if (p[0] == kRadiusAccessAccept)
        expected = 0;
    else if (p[0] == kRadiusAccessReject)
        expected = CRADIUSRouter::kReasonRejected;
    else if (p[0] == kRadiusAccessChallenge)
        expected = CRADIUSRouter::kReasonChallenged;
    if (expected >= 0 && reason != expected) tqfuzz::Finding("the outcome differs from the plain reading");
    if (sign && expected == CRADIUSRouter::kReasonNotAuthentic) tqfuzz::Finding("a signed reply was not authentic");
    return 0;
}
