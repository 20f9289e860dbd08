// The non-polling device kind on a map whose tick clock the test moves:
// it sends nothing, stays unknown, and every ten seconds asks its name
// resolver and moves its placeholder link to the network of its address.
#include <gtest/gtest.h>

#include <vector>

#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNonPollingRouter.h"
#include "SKForgetObject.h"
#include "support/MapFixture.h"

namespace {

using tqtest::MakeP;

// Counts the name checks its polls make.
class CountingNonPolling : public CNonPollingRouter {
public:
    static CRouter* Alloc() { return new CountingNonPolling; }
    void CheckNameResolver() override {
        itsChecks += 1;
        itsCheckTicks.push_back(XTickCount());
        CNonPollingRouter::CheckNameResolver();
    }
    UInt32 itsChecks = 0;
    std::vector<UInt32> itsCheckTicks;

protected:
    ~CountingNonPolling() override = default;
};

class NonPollingTest : public tqtest::MapFixture {
protected:
    enum : SInt32 { kNonPolling = 9 };
    void SetUp() override {
        MapFixture::SetUp();
        itsProbes->itsTypes[kNonPolling] = {"Non-Polling", "com.quillbay.nonpolling",
                                            kAppleTalkTransport | kIPTransport, false, false};
        itsProbes->itsKinds[kNonPolling] = &CountingNonPolling::Alloc;
        MakeMap();
    }
    CNetwork* AddNetwork(const char* text) {
        SKForgetObject<CNetworkID> id(New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, 0u, 0u, 0u));
        EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
        // As the user numbered it: a placeholder link's address, without a
        // mask, numbers no network.
        id->SetUserEntered(TRUE);
        return itsMap->AddNetwork(id.Get());
    }
    static CNetwork* PlaceholderNetwork(CRouter* device) {
        CLink* fake = device->GetLinks() ? device->GetLinks()->GetFakeLink() : nullptr;
        return fake ? fake->GetNetwork() : nullptr;
    }
};

TEST_F(NonPollingTest, StaysUnknownSendsNothingAndMovesItsPlaceholderLinkWithinTenSeconds) {
    CNetwork* first = AddNetwork("10.1.0.0/16");
    CNetwork* second = AddNetwork("10.2.0.0/16");
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.1.2.3"_p, &error));
    auto* device = dynamic_cast<CountingNonPolling*>(itsMap->AddRouter(RProbeTypeID(kNonPolling), addr, nullptr, 0));
    ASSERT_NE(device, nullptr);
    device->SetNameQueryHint(kNameQueryNever);

    TurnAt(1);
    EXPECT_EQ(device->itsChecks, 1u) << "the first check is due once a tick has passed";
    EXPECT_EQ(PlaceholderNetwork(device), first);

    // Whatever set it up, the next poll makes it unknown again.
    device->SetStatusUP();
    SKNodeAddr moved;
    ASSERT_TRUE(moved->SpecifyAddress("10.2.0.5"_p, &error));
    device->SetAddress(moved);
    TurnAt(300);
    EXPECT_EQ(PlaceholderNetwork(device), first) << "not before the ten seconds are up";
    EXPECT_EQ(device->itsChecks, 1u);
    TurnAt(602);
    EXPECT_EQ(PlaceholderNetwork(device), second);
    EXPECT_EQ(device->itsChecks, 2u);
    EXPECT_EQ(device->GetStatus(), kNodeUnknown);
    EXPECT_EQ(device->GetStatusLevel(), CRouter::kLevelUnknown);

    // Ten minutes of turns a third of a second apart: a check as soon as
    // 600 ticks have passed since the last one, and never a request.
    for (UInt32 tick = 622; tick <= 602 + 36000; tick += 20) TurnAt(tick);
    EXPECT_EQ(PlaceholderNetwork(device), second);
    ASSERT_EQ(device->itsCheckTicks.size(), 2u + 58u);
    for (size_t i = 2; i < device->itsCheckTicks.size(); ++i)
        EXPECT_EQ(device->itsCheckTicks[i] - device->itsCheckTicks[i - 1], 620u) << i;
    EXPECT_EQ(device->GetStats().itsPktsSent, 0u);
    EXPECT_EQ(device->GetStatusLevel(), CRouter::kLevelUnknown);
}

}  // namespace
