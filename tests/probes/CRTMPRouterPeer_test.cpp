// AppleTalk RTMP devices against a Python router on the loop-back stand-in
// of AppleTalk: network 5, node 1 is 127.0.5.1, its RTMP socket the base
// port + 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CPktTimer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XSocketDDP.h"
#include "support/DatagramProbeFixture.h"

namespace {

class RTMPRouterPeer : public tqtest::DDPProbeFixture {
protected:
    // The router at 5/1, its RTMP socket answering with the replies.
    void Start(const std::vector<std::string>& replies) { DDPProbeFixture::Start(5, 1, 1, replies); }
    // Each link as its interface ID, network identifiers and addresses.
    typedef std::tuple<UInt32, std::vector<std::string>, std::string> LinkRow;
    static std::vector<LinkRow> Links(CRouter* device) {
        std::vector<LinkRow> rows;
        for (SInt32 n = 1; n <= device->GetNumLinks(); ++n) {
            CLink* link = device->GetLinks()->NthLink(n);
            std::string addresses;
            for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
                Str255 text;
                link->GetNthLinkAddress(a)->GetString(text);
                addresses += tqtest::Cat(a > 1 ? " " : "", tqtest::P(text));
            }
            rows.emplace_back(UInt32(link->GetID()), link->GetNetwork() ? IDs(link->GetNetwork()) : std::vector<std::string>{},
                              addresses);
        }
        return rows;
    }
};

TEST_F(RTMPRouterPeer, DirectlyConnectedNetworksBecomeLinksThatStay) {
    // Header: network 5, node-ID length 8, node 1.
    const std::string header = "00050801";
    ASSERT_NO_FATAL_FAILURE(Start({"1:" + header + "0064" "80" "0069" "82",  // 100-105 at distance 0
                                   "1:" + header}));                          // a table without it
    CRTMPRouter* d = AddKind<CRTMPRouter>("5/1", kRTMP);
    ASSERT_NE(d, nullptr);
    d->GetTimer()->SetPreciseTiming(TRUE);
    Turn(600, 3000, [&] { return d->GetStatus() == kNodeUp; });
    ASSERT_EQ(d->GetStatus(), kNodeUp) << itsNode->Output();
    EXPECT_NE(itsNode->Output().find("request 5 5.1:1 03\n"), std::string::npos) << itsNode->Output();
    const std::vector<LinkRow> one = {LinkRow{0x00640069, {"100 - 105"}, "100/0"}};
    EXPECT_EQ(Links(d), one);

    Turn(600 + UInt32(d->GetTimer()->GetPollInterval()) * 60, 3000,
         [&] { return d->GetStats().itsPktsReceived == 2; });
    ASSERT_EQ(d->GetStats().itsPktsReceived, 2u) << itsNode->Output();
    EXPECT_EQ(Links(d), one) << "links are never removed";
}

TEST_F(RTMPRouterPeer, RepliesAreReadTupleByTuple) {
    struct Case {
        const char* what;
        std::string reply;  // "type:hex"
        bool taken;
        std::vector<LinkRow> links;
    };
    const std::string header = "00050801";
    const Case cases[] = {
        {"the header alone", "1:" + header, true, {}},
        {"5 bytes", "1:" + header + "00", false, {}},
        {"6 bytes", "1:" + header + "0000", false, {}},
        {"another DDP type", "2:" + header, false, {}},
        {"distance 1", "1:" + header + "0064810069" "82", true, {}},
        {"network 0", "1:" + header + "000000", true, {}},
        {"a plain tuple", "1:" + header + "000700", true, {LinkRow{0x00070007, {"7"}, "7/0"}}},
        {"a range end first", "1:" + header + "0069800064" "82", true, {LinkRow{0x00690064, {"100 - 105"}, "100/0"}}},
        // The extended tuple has only 3 of its 6 bytes: the parse ends there.
        {"an extended tuple cut short", "1:" + header + "000700" "000880", true, {LinkRow{0x00070007, {"7"}, "7/0"}}},
    };
    // One router answers every case's request in turn.
    std::vector<std::string> replies;
    for (const Case& c : cases) replies.push_back(c.reply);
    ASSERT_NO_FATAL_FAILURE(Start(replies));
    UInt32 tick = 0;
    int answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRTMPRouter* d = AddKind<CRTMPRouter>("5/1", kRTMP);
        ASSERT_NE(d, nullptr);
        Turn(tick += 600, c.taken ? 3000 : 0, [&] { return d->GetStatus() == kNodeUp; });
        // Once the router has sent it, the reply waits in the map's socket.
        ASSERT_TRUE(itsNode->WaitForOutput("answered " + std::to_string(++answered) + "\n")) << itsNode->Output();
        Turn(tick += 10, 0);
        EXPECT_EQ(d->GetStats().itsPktsReceived, c.taken ? 1u : 0u);
        EXPECT_EQ(Links(d), c.links);
        CObject::ForgetCObject(&d);
    }
}

}  // namespace
