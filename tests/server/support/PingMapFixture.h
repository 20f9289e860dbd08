// A map whose devices of probe type kPing are ping devices, with the
// network services and the packet dispatcher running. The helper program
// given to SetUpPing decides whether the shared raw echo socket opens: a
// path that does not exist keeps every echo on the machine.
#pragma once

#include <string>

#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPingRouter.h"
#include "CPktDispatcher.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "XSocketUtils.h"
#include "MapFixture.h"

namespace tqtest {

class PingMapFixture : public MapFixture {
protected:
    void SetUpPing(const std::string& helper) {
        MapFixture::SetUp();
        itsProbes->itsKinds[kPing] = &CPingRouter::Alloc;
        XSocketUtils::StopAuthDaemon();
        XSocketUtils::SetAuthDaemonPathName(helper.c_str());
        CNetworkServices::Initialize();
        CNetworkServicesTCP::Initialize();
        MakeMap();
        CPktDispatcher::DependsOnPktInfo(itsMap);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsMap);
        CPktDispatcher::Destroy();
        CNetworkServicesTCP::Destroy();
        CNetworkServices::Destroy();
        XSocketUtils::StopAuthDaemon();
        gDebugFlags = 0;
        MapFixture::TearDown();
    }
    CPingRouter* AddPing(const std::string& address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error)) << address;
        auto* device = dynamic_cast<CPingRouter*>(itsMap->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0));
        EXPECT_NE(device, nullptr);
        device->SetNameQueryHint(kNameQueryNever);
        return device;
    }
};

}  // namespace tqtest
