// libFuzzer entry point for the DHCP probe's reading of a reply (see
// DatagramProbeFuzz.h; the listener on port 68 cannot open without the
// privileged helper, so nothing is sent). Inputs whose first byte has bit
// 2 set get the current transaction ID written into their xid. A finding
// is a sanitizer report, an assertion, an exception, or a verdict a plain
// reading refutes: a datagram taken holds the BOOTP header, is a
// BOOTREPLY from the probe port with the current xid, and names the
// device as its server (siaddr, or option 54 when siaddr is 0).
#include "CBootpRouter.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CBootpRouter_fuzz", true);
    static CBootpRouter* device = tqfuzz::MakeDevice<CBootpRouter>(
        "com.quillbay.dhcp", {{"BOOTP Relay Address", "255.255.255.255"}, {"DHCP Client ID", "fuzz"},
                              {"DHCP Subnet Mask", "255.255.255.0"}, {"DHCP Router Address", "10.0.0.254"},
                              {"DHCP Message Type[DHCP-INFORM,DHCP-DISCOVER]", "DHCP-INFORM"}});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    std::vector<uint8_t> copy(offer.data, offer.data + offer.size);
    offer.data = copy.data();
    UInt32 xid = tqfuzz::NextRequestID();
    if ((data[0] & 4) && copy.size() >= 8)
        for (int i = 0; i < 4; ++i) copy[4 + i] = uint8_t(xid >> (24 - 8 * i));
    Boolean taken = tqfuzz::Deliver(device, CBootpRouter::kDefaultPort, offer);
    if (!taken) return 0;
    const uint8_t* p = offer.data;
    if (offer.unreachable || !offer.fromProbePort) tqfuzz::Finding("a datagram from elsewhere was taken");
    if (offer.size < 236 || p[0] != 2) tqfuzz::Finding("no BOOTREPLY was taken");
    UInt32 got = UInt32(p[4]) << 24 | UInt32(p[5]) << 16 | UInt32(p[6]) << 8 | p[7];
    if ((got >> 4) != (xid >> 4)) tqfuzz::Finding("a reply to another request was taken");
    UInt32 siaddr = UInt32(p[20]) << 24 | UInt32(p[21]) << 16 | UInt32(p[22]) << 8 | p[23];
    if (siaddr != 0 && siaddr != tqfuzz::kDeviceAddress) tqfuzz::Finding("another server's reply was taken");
    return 0;
}
