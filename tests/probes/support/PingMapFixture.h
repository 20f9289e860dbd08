// A map whose devices of probe type kPing are ping devices (and, when a
// test asks, those of kAutomatic automatic ones), with the network
// services (the TCP probe server among them) and the packet dispatcher
// running. The helper program given to SetUpPing decides whether the
// shared raw echo socket opens: a path that does not exist keeps every
// echo on the machine.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPingRouter.h"
#include "CPktDispatcher.h"
#include "CRouterDefaults.h"
#include "UMIB.h"
#include "TestSupport.h"
#include "UProbeTypeRegistrar.h"
#include "XApplicationFlags.h"
#include "XSocketUtils.h"
#include "support/MapFixture.h"

namespace tqtest {

class PingMapFixture : public MapFixture {
protected:
    void SetUpPing(const std::string& helper) {
        MapFixture::SetUp();
        itsProbes->itsKinds[kPing] = &CPingRouter::Alloc;
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(helper.c_str());
        CNetworkServices::Initialize();
        // The TCP probe server, as a program's start-up installs it.
        UProbeTypeRegistrar::Install();
        CNetworkServicesTCP::Initialize();
        MakeMap();
        CPktDispatcher::DependsOnPktInfo(itsMap);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        if (itsUsesSNMP) {
            CRouterDefaults::SetDefaultCommunity(""_p);
            UMIB::Destroy();
        }
        CPktDispatcher::Destroy();
        CNetworkServicesTCP::Destroy();
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
        gDebugFlags = 0;
        MapFixture::TearDown();
    }
    // One turn of the map at `tick`, then the shared sockets and listeners
    // are read for up to `ms` of real time, or until done() holds.
    void Turn(UInt32 tick, int ms, const std::function<bool()>& done = [] { return false; }) {
        TurnAt(tick);
        for (int waited = 0;; waited += 2) {
            CNetworkServices::Poll();
            if (done() || waited >= ms) return;
            usleep(2000);
        }
    }
    CPingRouter* AddPing(const std::string& address) { return AddKind<CPingRouter>(address, kPing); }
    // A device of the probe type at the address, of kind T, with no name
    // lookups.
    template <class T>
    T* AddKind(const std::string& address, SInt32 probe) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error)) << address;
        auto* device = dynamic_cast<T*>(itsMap->AddRouter(RProbeTypeID(probe), addr, nullptr, 0));
        EXPECT_NE(device, nullptr);
        if (device) device->SetNameQueryHint(kNameQueryNever);
        return device;
    }
    // Probe type kAutomatic (com.quillbay.automatic) of the given kind, with
    // the SNMP packet and a default community.
    static constexpr SInt32 kAutomatic = 8;
    void UseAutomaticKind(CRouter* (*alloc)()) {
        itsProbes->itsTypes[kAutomatic] = {"Automatic", "com.quillbay.automatic",
                                           kAppleTalkTransport | kIPTransport | kCampusTransport, false, false};
        itsProbes->itsKinds[kAutomatic] = alloc;
        UMIB::Initialize();
        CRouterDefaults::SetDefaultCommunity("tq-default"_p);
        itsUsesSNMP = TRUE;
    }

    Boolean itsUsesSNMP = FALSE;
};

}  // namespace tqtest
