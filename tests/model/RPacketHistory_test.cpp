#include "RPacketHistory.h"
#include "TestSupport.h"

namespace {

// First in the file: it needs the counter as the program starts.
TEST(RPacketHistory, FirstCycleAfterStartUpAndResendsShareTheUpperBits) {
    RPacketHistory history;
    history.ClearAll();
    EXPECT_FALSE(history.IsCurrent(0));  // nothing issued yet
    history.IssueIdentifier(0);
    const UInt32 x = history.GetCurrentID();
    EXPECT_EQ(x, 0xFABCDF0u);
    history.IssueIdentifier(1);
    EXPECT_EQ(history.GetCurrentID(), x + 1);
    history.IssueIdentifier(2);
    EXPECT_EQ(history.GetCurrentID(), x + 2);
    for (UInt32 id : {x, x + 1, x + 2, x + 15}) EXPECT_TRUE(history.IsCurrent(id)) << id;
    for (UInt32 id : {x + 16, x - 1, 0u}) EXPECT_FALSE(history.IsCurrent(id)) << id;
    // The short forms compare the low bits of the current identifier.
    EXPECT_TRUE(history.IsCurrent16(UInt16(x + 2)));
    EXPECT_FALSE(history.IsCurrent16(UInt16(x + 16)));
    EXPECT_TRUE(history.IsCurrent8(UInt8(x + 1)));
    EXPECT_FALSE(history.IsCurrent8(UInt8(x + 0x10)));

    history.ClearCurrentID();
    for (UInt32 id : {x, x + 1, x + 2}) EXPECT_FALSE(history.IsCurrent(id));
    EXPECT_FALSE(history.IsCurrent16(UInt16(x)));
    // The send times stay findable after the cycle ended.
    EXPECT_TRUE(history.GetTimestamp(x + 1).IsValid());

    // The next cycle's identifier is the next multiple of 16.
    history.IssueIdentifier(0);
    EXPECT_EQ(history.GetCurrentID(), x + 16);
}

TEST(RPacketHistory, SlotsRingAndUnknownIdentifiersHaveNoTime) {
    RPacketHistory history;
    history.ClearAll();
    history.SetIdentifier(0x1234ABCD);
    XTimeStamp first = history.GetTimestamp(0x1234ABCD);
    EXPECT_TRUE(first.IsValid());
    EXPECT_TRUE(history.GetTimestamp16(0xABCD).IsValid());
    EXPECT_TRUE(history.GetTimestamp8(0xCD).IsValid());
    EXPECT_FALSE(history.GetTimestamp(0xABCD).IsValid());
    EXPECT_FALSE(history.GetTimestamp16(0xABCE).IsValid());
    EXPECT_FALSE(history.GetTimestamp(0x77).IsValid());

    history.SetIdentifier(0x20);
    history.SetIdentifier(0x30);
    EXPECT_TRUE(history.GetTimestamp(0x1234ABCD).IsValid());
    // A fourth request takes slot 0: the first one's time is gone.
    history.SetIdentifier(0x40);
    EXPECT_FALSE(history.GetTimestamp(0x1234ABCD).IsValid());
    for (UInt32 id : {0x20u, 0x30u, 0x40u}) EXPECT_TRUE(history.GetTimestamp(id).IsValid()) << id;
    // Each reply finds its own request's time, not the cycle's first.
    XTimeStamp t20 = history.GetTimestamp(0x20), t40 = history.GetTimestamp(0x40);
    EXPECT_LE(t40.MicrosecondsSince(t20), 10000000u);

    history.ClearAll();
    EXPECT_FALSE(history.GetTimestamp(0x20).IsValid());
    EXPECT_EQ(history.GetCurrentID(), 0u);
}

TEST(RPacketHistory, UniqueIdentifierStartsOverAtOneBeyondItsRange) {
    UInt32 saved = RPacketHistory::cUniqueID;
    RPacketHistory::cUniqueID = 0x7FFFFFE;
    EXPECT_EQ(RPacketHistory::IssueUniqueID(), 0x7FFFFFFu << 4);
    EXPECT_EQ(RPacketHistory::IssueUniqueID(), 16u);
    EXPECT_EQ(RPacketHistory::IssueUniqueID(), 32u);
    RPacketHistory::cUniqueID = 0xFFFFFFFF;  // however it got there
    EXPECT_EQ(RPacketHistory::IssueUniqueID(), 16u);
    RPacketHistory::cUniqueID = saved;
}

TEST(RPacketID, CountersWrapAtTheirWidthSkippingZeroAndResendsKeepTheirIdentifier) {
    RPacketID16 a, b;
    RPacketID16::cID = 0xFFFE;
    EXPECT_EQ(a.GetNextID(0), 0xFFFF);
    EXPECT_EQ(b.GetNextID(0), 1);  // 0 is skipped
    EXPECT_EQ(a.GetNextID(1), 0xFFFF);
    EXPECT_EQ(a.GetNextID(2), 0xFFFF);
    EXPECT_EQ(a.GetNextID(0), 2);

    RPacketID8 c;
    RPacketID8::cID = 0xFF;
    EXPECT_EQ(c.GetNextID(0), 1);
    RPacketID32 d;
    RPacketID32::cID = 0xFFFFFFFF;
    EXPECT_EQ(d.GetNextID(0), 1u);
    // Each width has its own counter.
    EXPECT_EQ(RPacketID16::cID, 2);
}

}  // namespace
