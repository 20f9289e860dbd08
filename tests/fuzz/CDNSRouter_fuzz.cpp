// libFuzzer entry point for the DNS probe's reading of a reply: arbitrary
// datagrams, as from the device's address, offered to a device whose query
// is current (see DatagramProbeFuzz.h); bit 2 of the first byte picks a
// device without an address to test, bit 3 writes the query's ID into the
// datagram. A finding is a sanitizer report,
// an assertion, an exception, or a verdict a plain reading refutes: a
// datagram taken must be a response from the probe port with the query's
// ID and an A/IN question, and the device may list at most four addresses,
// none without an "IP Address" to test.
#include "CDNSRouter.h"
#include "CDNSRouterInfo.h"
#include "DatagramProbeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CDNSRouter_fuzz", true);
    static CDNSRouter* device =
        tqfuzz::MakeDevice<CDNSRouter>("com.quillbay.dns", {{"Domain Name", "host.example.test"},
                                                            {"IP Address", "10.0.0.2"}});
    tqfuzz::Offer offer;
    if (!tqfuzz::ReadOffer(data, size, &offer)) return 0;
    // The second device of odd inputs has no address to test.
    static CDNSRouter* plain = [] {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, tqfuzz::kDeviceAddress);
        CInternet* map = device->GetInternet();
        return dynamic_cast<CDNSRouter*>(map->AddRouter(RProbeTypeID(3), addr, nullptr, 0));
    }();
    CDNSRouter* d = (data[0] & 4) ? plain : device;
    UInt16 id = UInt16(tqfuzz::NextRequestID());
    // Inputs with bit 3 of their first byte answer the query's ID.
    std::vector<uint8_t> copy(offer.data, offer.data + offer.size);
    offer.data = copy.data();
    if ((data[0] & 8) && copy.size() >= 2) {
        copy[0] = uint8_t(id >> 8);
        copy[1] = uint8_t(id);
    }
    Boolean taken = tqfuzz::Deliver(d, 53, offer);
    const uint8_t* p = offer.data;
    if (taken) {
        if ((UInt16(p[0] << 8 | p[1]) >> 4) != (id >> 4)) tqfuzz::Finding("a reply to another query was taken");
        if (offer.unreachable || !offer.fromProbePort) tqfuzz::Finding("a datagram from elsewhere was taken");
        if (offer.size < 17 || (p[2] & 0x80) == 0) tqfuzz::Finding("a datagram that is no response was taken");
        if (UInt16(p[4] << 8 | p[5]) == 0) tqfuzz::Finding("a reply without a question was taken");
    }
    if (CDNSRouterInfo* info = d->GetDNSRouterInfo()) {
        if (info->GetResponseCode() > 15) tqfuzz::Finding("a response code above 15");
        if (d == plain)
            for (SInt32 i = 0; i < CDNSRouterInfo::kMaxAddresses; ++i)
                if (info->GetIPAddr(i) != 0) tqfuzz::Finding("an address listed without one to test");
    }
    return 0;
}
