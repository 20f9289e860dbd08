// A map whose probe types include the datagram probes (DNS, DHCP, NTP,
// RADIUS, KeyServer, UDP listener, BoltWatch, RTMP, CAMar) with the program's own
// device kinds, on the real network layer with the packet dispatcher
// running: requests leave through the shared sockets and replies come back
// through their poll. The map's tick clock (and the date, which follows it) is the
// test's; replies travel in real time.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CBoltWatchRouter.h"
#include "CBootpRouter.h"
#include "CDNSRouter.h"
#include "CKeyServerRouter.h"
#include "CNEDRouter.h"
#include "CNTPRouter.h"
#include "CRADIUSRouter.h"
#include "CRTMPRouter.h"
#include "CTCPStringMap.h"
#include "CUDPListenRouter.h"
#include "PingMapFixture.h"
#include "TestPeers.h"
#include "support/StreamText.h"
#include "XMemory.h"
#include "XSocketDDP.h"

namespace tqtest {

typedef std::vector<std::pair<std::string, std::string>> ProbeParams;

class DatagramProbeFixture : public PingMapFixture {
protected:
    enum : SInt32 { kDNS = 20, kDHCP, kNTP, kRADIUS, kKeyServer, kListener, kBoltWatch, kRTMP };

    // helper: the privileged helper's path (a path that does not exist
    // keeps the low ports closed).
    void SetUpProbes(const std::string& helper = "/nonexistent") {
        SetUpPing(helper);
        struct Row {
            SInt32 id;
            FakeProbeDatabase::Type type;
            CRouter* (*alloc)();
        };
        const Row rows[] = {
            {kDNS, {"Domain Name (DNS)", "com.quillbay.dns", kIPTransport, false, false}, &CDNSRouter::Alloc},
            {kDHCP, {"DHCP/BOOTP", "com.quillbay.dhcp", kIPTransport, false, false}, &CBootpRouter::Alloc},
            {kNTP, {"Network Time", "com.quillbay.ntp", kIPTransport, false, false}, &CNTPRouter::Alloc},
            {kRADIUS, {"RADIUS", "com.quillbay.radius", kIPTransport, false, false}, &CRADIUSRouter::Alloc},
            {kKeyServer, {"KeyServer", "com.quillbay.keyserver", kIPTransport, false, false},
             &CKeyServerRouter::Alloc},
            {kListener, {"Multicast Listener", "com.quillbay.udplistener", kIPTransport, false, false},
             &CUDPListenRouter::Alloc},
            {kBoltWatch, {"BoltWatch", "com.quillbay.boltwatch", kIPTransport, false, false},
             &CBoltWatchRouter::Alloc},
            {kRTMP, {"AppleTalk RTMP", "com.quillbay.rtmp", kAppleTalkTransport, false, false}, &CRTMPRouter::Alloc}};
        for (const Row& r : rows) {
            itsProbes->itsTypes[r.id] = r.type;
            itsProbes->itsKinds[r.id] = r.alloc;
        }
        itsProbes->itsKinds[kCampus] = &CNEDRouter::Alloc;
    }
    // A Python peer from tests/probes/data that binds a port of its own
    // choosing and prints "ready N" (N the number its test needs, a port or
    // a base): N, or 0 when the peer did not come up. The interpreter is
    // named by path: a version manager's shim on PATH can take seconds to
    // start on a busy machine.
    static std::unique_ptr<PeerProcess> StartPythonPeer(const std::string& script, std::vector<std::string> args,
                                                        UInt16* ready) {
        args.insert(args.begin(), {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/probes/data/" + script});
        auto peer = std::make_unique<PeerProcess>(args);
        *ready = 0;
        // The whole line, so the number is never read half written.
        if (peer->WaitForOutput("ready ") && peer->WaitForOutput("\n")) {
            const std::string out = peer->Output();
            *ready = UInt16(std::strtoul(out.c_str() + out.find("ready ") + 6, nullptr, 10));
        }
        return peer;
    }
    // A device of kind T at the address with its port and parameters.
    template <class T>
    T* AddProbe(const std::string& address, SInt32 type, UInt16 port, const ProbeParams& params) {
        T* device = AddKind<T>(address, type);
        if (device) SetParams(device, port, params);
        return device;
    }
    static void SetParams(CRouter* device, UInt16 port, const ProbeParams& params) {
        Handle list = CTCPStringMap::NewEmptyHandle();
        for (const auto& [name, value] : params)
            CTCPStringMap::AddToHandle(list, MakeP(name).data(), MakeP(value).data());
        device->SetTCPProbeInfo(port, device->GetProbeTypeID(), list);
        XDisposeHandle(list);
    }
    // Turns from `tick` in steps of 10 until done() holds or `ms` of real
    // time passed; the tick reached.
    UInt32 TurnUntil(UInt32 tick, int ms, const std::function<bool()>& done) {
        for (int waited = 0; !done() && waited < ms; waited += 20, tick += 10) Turn(tick, 20, done);
        return tick;
    }
    // The device's information text with the markup left in.
    static std::string LongInfo(CRouter* device) {
        return Printed([device](CStream* s) { device->PrintLongInfo(s); });
    }
    static std::string Reason(CRouter* device) {
        Str255 text;
        device->GetThreshReason(text);
        return P(text);
    }
};

// The same map with the loop-back AppleTalk stand-in on, for the AppleTalk
// and Campus probes: a Python node (ddp_responder.py) answers each request
// with the next of the replies a test gives it.
class DDPProbeFixture : public DatagramProbeFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        if (itsBase == 0) return;
        DatagramProbeFixture::TearDown();
        XSocketDDP::SetOverUDP(0);
    }
    // The node net.node, its socket answering with the replies
    // ("type:hex") in order; then the map, with the stand-in on the base
    // the node chose.
    void Start(UInt16 net, UInt8 node, UInt8 socket, const std::vector<std::string>& replies) {
        std::vector<std::string> args{"0", std::to_string(net), std::to_string(node), std::to_string(socket)};
        args.insert(args.end(), replies.begin(), replies.end());
        UInt16 base = 0;
        itsNode = StartPythonPeer("ddp_responder.py", args, &base);
        ASSERT_NE(base, 0) << itsNode->Output();
        ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
        itsBase = base;
        SetUpProbes();
    }

    UInt16 itsBase = 0;
    std::unique_ptr<PeerProcess> itsNode;
};

}  // namespace tqtest
