// The daemon's start-up installs: after it every shipped probe type has
// its own device kind (the probes' kinds and the remote-access layer's
// map-status kind) and the network services have a TCP probe server; a
// lost installation leaves probe types as non-polling devices, which
// nothing else in the start notices.
#include "UDaemonSubsystems.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "CMapStatusRouter.h"
#include "CNetworkServicesTCP.h"
#include "CNonPollingRouter.h"
#include "CProbeTypeDatabase.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "UAboutBoxInfo.h"
#include "UProbeTypeRegistrar.h"
#include "UTQGlobals.h"

namespace {

using tqtest::P;

// Each shipped probe type's device kind, from a database made as the
// server core makes it.
std::map<std::string, RouterAllocator> KindsOfShippedProbeTypes() {
    tqtest::SettingsFolder settings;
    CProbeTypeDatabase* database = New<CProbeTypeDatabase>(&CProbeTypeDatabase::IProbeTypeDatabase);
    std::map<std::string, RouterAllocator> kinds;
    database->DoForProbeTypes1(
        [](CObject* object, void* data) {
            auto* type = static_cast<CProbeType*>(object);
            (*static_cast<std::map<std::string, RouterAllocator>*>(data))[P(type->GetName())] = type->GetAllocator();
        },
        &kinds);
    CObject::ForgetCObject(&database);
    return kinds;
}

class DaemonSubsystemsTest : public testing::Test {
protected:
    void TearDown() override {
        for (SInt32 kind = 0; kind < UTQGlobals::kSubsystemCount; ++kind)
            UTQGlobals::InstallSubsystem(UTQGlobals::SubsystemKind(kind), {});
        Uninstall();
        UAboutBoxInfo::SetMachineStatsPrinter(nullptr);
    }
    static void Uninstall() {
        CProbeTypeDatabase::InstallRouterKinds({});
        UProbeTypeRegistrar::InstallMapStatusAllocator(nullptr);
        CNetworkServicesTCP::InstallTCPProberMaker(nullptr);
    }
    static CNetworkServicesTCP::TCPProberMaker TCPProberMaker() {
        CNetworkServicesTCP::TCPProberMaker maker = CNetworkServicesTCP::InstallTCPProberMaker(nullptr);
        CNetworkServicesTCP::InstallTCPProberMaker(maker);
        return maker;
    }
};

TEST_F(DaemonSubsystemsTest, EveryShippedProbeTypeHasItsOwnDeviceKindAfterTheInstall) {
    // Non-polling by design (icmp and atecho refer to ping).
    const std::set<std::string> kNonPolling = {"com.quillbay.nonpolling", "com.quillbay.local",
                                               "com.quillbay.icmp", "com.quillbay.atecho"};
    tqtest::CapturingDebug debug;
    Uninstall();
    const auto before = KindsOfShippedProbeTypes();
    ASSERT_GT(before.size(), 60u);
    for (const auto& [name, allocator] : before) EXPECT_EQ(allocator, &CNonPollingRouter::Alloc) << name;
    EXPECT_EQ(TCPProberMaker(), nullptr);

    UDaemonSubsystems::Install();
    const auto after = KindsOfShippedProbeTypes();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, allocator] : after) {
        if (kNonPolling.count(name) != 0) continue;
        EXPECT_NE(allocator, &CNonPollingRouter::Alloc) << name;
        EXPECT_NE(allocator, &UProbeTypeRegistrar::AllocUnknownRouter) << name;
    }
    EXPECT_EQ(after.at("com.quillbay.map.status"), &CMapStatusRouter::Alloc);
    EXPECT_NE(TCPProberMaker(), nullptr);
}

}  // namespace
