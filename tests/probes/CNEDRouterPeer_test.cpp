// CAMar devices against a Python gateway on the loop-back stand-in of
// AppleTalk: the device at Campus node 5 asks node 255 of AppleTalk
// network 5 (127.0.5.255), socket 0x22.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNEDRouter.h"
#include "CPktTimer.h"
#include "TestSupport.h"
#include "support/DatagramProbeFixture.h"
#include "support/NedReply.h"

namespace {

using tqtest::NedLinkRecord;
using tqtest::NedReply;

// Takes one CNEDRouter through three polls against a scripted gateway process and checks which
// links each reply leaves on the device. Replies are encoded to hex by Answer and handed over in
// the order the polls are to receive them, and the tick clock then moves on by whole poll
// intervals. Links flattens the link list into strings for comparison. The steps depend on their
// order, since a later poll starts from the links the earlier one left.
class NEDRouterPeer : public tqtest::DDPProbeFixture {
protected:
    static std::string Answer(const NedReply& reply) { return "124:" + tqtest::Hex(reply.Bytes()); }
    // Each link as its label and addresses.
    static std::vector<std::string> Links(CRouter* device) {
        std::vector<std::string> rows;
        for (SInt32 n = 1; n <= device->GetNumLinks(); ++n) {
            CLink* link = device->GetLinks()->NthLink(n);
            Str255 text;
            CNEDRouter::LinkIDToString(link->GetID(), text);
            // The label is copied into row before text is reused for the addresses.
            std::string row = tqtest::P(text);
            for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
                link->GetNthLinkAddress(a)->GetString(text);
                row += tqtest::Cat(" ", tqtest::P(text));
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(NEDRouterPeer, RepliesBuildTheLinksOfTheGateway) {
    // 22 links fill the 586 bytes a DDP datagram carries.
    NedReply many;
    // Octal 041 is 33, the node in the expected addresses. Labels show the link number in octal
    // too, so the last link, number 22 on network 121, reads "E26 121/33".
    many.node = 041;
    for (UInt8 i = 0; i < 22; ++i) many.links.push_back(NedLinkRecord{'E', UInt8(i + 1), UInt16(100 + i)});
    NedReply none;
    NedReply vadi;
    vadi.kind = CNEDRouter::kVadiGateway;
    vadi.node = 041;
    // Only the E record is to become a link: I 1 adds its 5 packets and 500 octets to the 10 and
    // 1000 of E 1, and T 2 gives no link.
    vadi.links = {{'E', 1, 30, 0, 10, 1000}, {'I', 1, 0, 0, 5, 500}, {'T', 2, 31}};
    ASSERT_NO_FATAL_FAILURE(Start(5, 255, CNEDRouter::kNEDSocket, {Answer(many), Answer(none), Answer(vadi)}));
    CNEDRouter* d = AddKind<CNEDRouter>("Node 5", kCampus);
    ASSERT_NE(d, nullptr);
    d->GetTimer()->SetPreciseTiming(TRUE);
    // The interval in ticks, 60 to the second.
    const UInt32 interval = UInt32(d->GetTimer()->GetPollInterval()) * 60;

    Turn(600, 3000, [&] { return d->GetStatus() == kNodeUp; });
    ASSERT_EQ(d->GetStatus(), kNodeUp) << itsNode->Output();
    // 4 zero bytes, DDP type 126, to node 255 of network 5, socket 0x22.
    EXPECT_NE(itsNode->Output().find("request 126 5.255:34 00000000\n"), std::string::npos) << itsNode->Output();
    std::vector<std::string> links = Links(d);
    ASSERT_EQ(links.size(), 22u);
    EXPECT_EQ(links[0], "E01 100/33");
    EXPECT_EQ(links[21], "E26 121/33");

    // The device is already up, so the wait is for the received count instead.
    Turn(600 + interval, 3000, [&] { return d->GetStats().itsPktsReceived == 2; });
    ASSERT_EQ(d->GetStats().itsPktsReceived, 2u) << itsNode->Output();
    EXPECT_TRUE(Links(d).empty()) << "a reply of 50 bytes has no links";

    Turn(600 + 2 * interval, 3000, [&] { return d->GetStats().itsPktsReceived == 3; });
    ASSERT_EQ(d->GetStats().itsPktsReceived, 3u) << itsNode->Output();
    EXPECT_EQ(Links(d), std::vector<std::string>{"E01 30/0"});
    LinkTrafficStats stats;
    d->GetLinks()->NthLink(1)->GetCurrStats(&stats);
    EXPECT_EQ(stats.inUcastPkts, 15u) << "the I record's traffic joins the E link";
    EXPECT_EQ(stats.inOctetsLo, 1500u);
}

}  // namespace
