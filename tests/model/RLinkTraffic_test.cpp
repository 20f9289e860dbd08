/*
 * Checks the traffic figures of a link against small samples whose results can be worked out by
 * hand. Samples are either set directly as previous and current, or arrive as counters records
 * through UpdateCounters, which moves the current sample to previous before filling the new one.
 * Most figures come from the difference of the two samples over the difference of their uptimes,
 * counted in hundredths of a second, so 100 ticks make one second. The fake link supplies what the
 * figures depend on besides the counters: speed, duplex, type and the ignore options. One test
 * covers links that are handed finished rates instead of counters.
 */
#include "RLinkTraffic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/FakeTrafficLink.h"
#include "UMIB_RFC1213.h"
#include "UMIB_RFC1573.h"

namespace {

using tqtest::FakeTrafficLink;

// Differs from a rate of 0, which is a real figure for a counter that did not move.
constexpr UInt32 kNA = RRatePerSec::kNotAvailable;

// A sample with the octet counters and the uptime; the rest 0.
LinkTrafficStats Sample(UInt32 upTime, UInt32 inOctets, UInt32 outOctets) {
    LinkTrafficStats s{};
    s.sysUpTime = upTime;
    s.inOctetsLo = inOctets;
    s.outOctetsLo = outOctets;
    return s;
}

// What a link must answer without two samples. Rates have a special value for this and report
// kStatsNone; percentages and totals have no such value and read 0.
void ExpectNoFigures(FakeTrafficLink& link) {
    EXPECT_FALSE(link.StatsAvailable());
    UInt8 status = 0;
    for (auto get : {&RLinkTraffic::GetInBytes, &RLinkTraffic::GetOutBytes, &RLinkTraffic::GetInBits,
                     &RLinkTraffic::GetOutBits, &RLinkTraffic::GetInMBytes, &RLinkTraffic::GetOutMBits}) {
        // Reset before each call, so that a status left by the previous getter cannot satisfy the
        // check.
        status = 0;
        EXPECT_EQ((link.*get)(&status).GetValue(), kNA);
        EXPECT_EQ(status, RLinkTraffic::kStatsNone);
    }
    EXPECT_EQ(link.GetInPkts().GetValue(), kNA);
    EXPECT_EQ(link.GetOutErrs().GetValue(), kNA);
    EXPECT_EQ(link.GetInDiscards().GetValue(), kNA);
    for (auto get : {&RLinkTraffic::GetInErrPercent, &RLinkTraffic::GetOutMulticastPercent,
                     &RLinkTraffic::GetInBroadcastPercent, &RLinkTraffic::GetErrorPercent, &RLinkTraffic::GetInUtil}) {
        const RPercent p = (link.*get)();
        // Scaling the whole part by 100 lets one comparison cover both parts of the percentage.
        EXPECT_EQ(p.GetWhole() * 100 + p.GetHundredths(), 0);
    }
    status = 0;
    EXPECT_EQ(link.GetUtilization(&status).GetWhole(), 0);
    EXPECT_EQ(status, RLinkTraffic::kStatsNone);
    EXPECT_EQ(link.GetTotalPacketsNoErr() + link.GetInTotalBytes() + link.GetOutTotalErrors(), 0u);
}

// Follows a link from no sample to two, then through a clear and up to two again.
TEST(RLinkTraffic, FiguresNeedTwoSamplesAgainAfterClearing) {
    FakeTrafficLink link;
    link.speed = 1000000;
    EXPECT_FALSE(link.GetTimeWhenStatsUpdated().IsValid());
    // A single sample already sets the update time, although no figure can be computed from it
    // yet.
    link.SetCurrStats(Sample(100, 1000, 1000));
    EXPECT_TRUE(link.GetTimeWhenStatsUpdated().IsValid());
    ExpectNoFigures(link);

    MIBInterfaceCounts counts{};
    counts.sysUpTime = 200;
    counts.ifInOctets = 2000;
    // The sample set above becomes the previous one: 2000 - 1000 octets over 200 - 100 ticks,
    // which is 1000 bytes in one second.
    link.UpdateCounters(&counts);
    EXPECT_TRUE(link.StatsAvailable());
    EXPECT_EQ(link.GetInBytes().GetValue(), 1000u);

    link.ClearTrafficStats();
    EXPECT_FALSE(link.GetTimeWhenStatsUpdated().IsValid());
    counts.sysUpTime = 300;
    // After the clear this record is a first sample again. Had the one at uptime 200 survived,
    // figures would be available here.
    link.UpdateCounters(&counts);
    ExpectNoFigures(link);
    counts.sysUpTime = 400;
    counts.ifInOctets = 2500;
    link.UpdateCounters(&counts);
    // 2500 - 2000 octets over one second, measured from the first record after the clear.
    EXPECT_EQ(link.GetInBytes().GetValue(), 500u);
}

TEST(RLinkTraffic, WrappedCounterGivesTheModularDifference) {
    FakeTrafficLink link;
    // The counter starts 296 below 2^32 and ends at 200, so it advanced by 296 + 200 = 496 octets
    // in 10 seconds.
    link.SetPrevStats(Sample(5000, 0xFFFFFFFFu - 295, 0));
    link.SetCurrStats(Sample(6000, 200, 0));
    UInt8 status = 0;
    EXPECT_EQ(link.GetInTotalBytes(), 496u);
    // 49.6 is cut to 49, not rounded.
    EXPECT_EQ(link.GetInBytes(&status).GetValue(), 49u);
    EXPECT_EQ(status, RLinkTraffic::kStatsWrapped);
    // The factor 8 is applied before the cut: 3968 / 10 gives 396, whereas 49 * 8 would give 392.
    EXPECT_EQ(link.GetInBits(&status).GetValue(), 396u);
    EXPECT_EQ(link.GetOutBytes(&status).GetValue(), 0u);
    // Wrapping is judged per direction, so the inbound wrap leaves the outbound status good.
    EXPECT_EQ(status, RLinkTraffic::kStatsGood);
}

TEST(RLinkTraffic, Utilization) {
    // The last three fields are the expected whole percentages: the link's utilization, then each
    // direction alone.
    struct Case {
        UInt32 speed;
        Boolean highSpeed, fullDuplex;
        UInt32 inPerSec, outPerSec;
        UInt16 whole, in, out;
    };
    // At 100 Mbit/s, 6250000 bytes per second are 50 percent and 1250000 are 10: full duplex
    // reports the larger, half duplex the sum of 60. With highSpeed the speed counts millions of
    // bits, so 10000 is 10 Gbit/s and 625000000 bytes per second fill half of it. Speed 0 gives 0
    // with a good status.
    const Case cases[] = {
        {100000000, false, true, 6250000, 1250000, 50, 50, 10},
        {100000000, false, false, 6250000, 1250000, 60, 50, 10},
        {10000, true, true, 625000000, 0, 50, 50, 0},
        {10000, true, false, 625000000, 625000000, 100, 50, 50},
        {0, false, false, 6250000, 1250000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FakeTrafficLink link;
        link.speed = c.speed;
        link.highSpeed = c.highSpeed;
        link.fullDuplex = c.fullDuplex;
        // One second lies between the samples, so the octet counts equal the rates per second. The
        // previous uptime must not be 0, which would mean no sample.
        link.SetPrevStats(Sample(100, 0, 0));
        link.SetCurrStats(Sample(200, c.inPerSec, c.outPerSec));
        // Starts at a value other than the expected one, so the getter has to write it.
        UInt8 status = 9;
        const RPercent util = link.GetUtilization(&status);
        EXPECT_EQ(util.GetWhole(), c.whole) << c.speed << " " << c.fullDuplex;
        EXPECT_EQ(util.GetHundredths(), 0);
        EXPECT_EQ(status, RLinkTraffic::kStatsGood);
        EXPECT_EQ(link.GetInUtil().GetWhole(), c.in);
        EXPECT_EQ(link.GetOutUtil().GetWhole(), c.out);
    }
}

TEST(RLinkTraffic, SixtyFourBitCounters) {
    FakeTrafficLink link;
    MIBExtInterfaceCounts counts{};
    // The outbound column alone is flagged, and that is enough to turn on 64-bit counting for the
    // link.
    counts.foundFlags = MIBExtInterfaceCounts::kFoundHCOutOctets;
    counts.sysUpTime = 100;
    counts.ifHCInOctets = 0xFFFFFFFFull;
    link.UpdateCounters(&counts);
    EXPECT_TRUE(link.Has64BitCounters());
    EXPECT_TRUE(link.HasIfGroup());
    LinkTrafficStats s;
    link.GetCurrStats(&s);
    EXPECT_EQ(s.inOctetsLo, 0xFFFFFFFFu);
    EXPECT_EQ(s.inOctetsHi, 0u);

    // Over one second: 2^32 + 10 octets in (a carry into the high word,
    // not a wrap), and far more out.
    counts.sysUpTime = 200;
    // The low word falls from 0xFFFFFFFF to 9 while the whole counter grows, so comparing low
    // words alone would report a wrap.
    counts.ifHCInOctets = 0xFFFFFFFFull + 0x1'0000'000Aull;
    counts.ifHCOutOctets = 0x2'0000'0005ull;
    link.UpdateCounters(&counts);
    UInt8 status = 0;
    // The true rate, 4294967306, does not fit in 32 bits: its low 32 bits, 10, are returned and
    // the status says so.
    EXPECT_EQ(link.GetInBytes(&status).GetValue(), 10u);
    EXPECT_EQ(status, RLinkTraffic::kStatsTooBig);
    EXPECT_EQ(link.GetInTotalBytes(), 10u);
    EXPECT_EQ(link.GetOutBytes(&status).GetValue(), 5u);
    EXPECT_EQ(status, RLinkTraffic::kStatsTooBig);
    // The difference is divided by a million first, so 4294 fits and the status is good again.
    EXPECT_EQ(link.GetInMBytes(&status).GetValue(), 4294u);
    EXPECT_EQ(status, RLinkTraffic::kStatsGood);
    EXPECT_EQ(link.GetUtilization(&status).GetWhole(), 0);
    EXPECT_EQ(status, RLinkTraffic::kStatsTooBig);

    // A counter that went back (a restart) wraps.
    counts.sysUpTime = 300;
    counts.ifHCOutOctets = 100;
    link.UpdateCounters(&counts);
    // The value is not checked; going backwards must win over too big in the status.
    link.GetOutBytes(&status);
    EXPECT_EQ(status, RLinkTraffic::kStatsWrapped);

    // Without the 64-bit columns the flag goes, and the plain record
    // clears both.
    counts.foundFlags = MIBExtInterfaceCounts::kFoundInMulticast;
    link.UpdateCounters(&counts);
    EXPECT_FALSE(link.Has64BitCounters());
    EXPECT_TRUE(link.HasIfGroup());
    MIBInterfaceCounts plain{};
    link.UpdateCounters(&plain);
    EXPECT_FALSE(link.Has64BitCounters());
    EXPECT_FALSE(link.HasIfGroup());
}

TEST(RLinkTraffic, CountersRecordsFillTheSample) {
    FakeTrafficLink link;
    // The numbers are distinct, so a swapped field shows. In the sample the high words and the
    // broadcast counts stay 0, and the uptime 88 comes before the last change 77, the reverse of
    // the record.
    MIBInterfaceCounts c{1, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 1, 1, 77, 88};
    link.UpdateCounters(&c);
    LinkTrafficStats s;
    link.GetCurrStats(&s);
    const LinkTrafficStats want{11, 0, 12, 13, 0, 14, 15, 21, 0, 22, 23, 0, 24, 25, 88, 77};
    EXPECT_EQ(memcmp(&s, &want, sizeof s), 0);

    MIBExtInterfaceCounts x{};
    x.ifHCInOctets = 0x0000000500000006ull;
    x.ifHCOutOctets = 0x0000000700000008ull;
    x.ifInUcastPkts = 1, x.ifInMulticastPkts = 2, x.ifInBroadcastPkts = 3, x.ifInErrors = 4, x.ifInDiscards = 5;
    x.ifOutUcastPkts = 6, x.ifOutMulticastPkts = 7, x.ifOutBroadcastPkts = 8, x.ifOutErrors = 9;
    x.ifOutDiscards = 10, x.ifLastChange = 11, x.sysUpTime = 12;
    link.UpdateCounters(&x);
    link.GetCurrStats(&s);
    const LinkTrafficStats wantX{6, 5, 1, 2, 3, 4, 5, 8, 7, 6, 7, 8, 9, 10, 12, 11};
    EXPECT_EQ(memcmp(&s, &wantX, sizeof s), 0);
    // The plain record became the previous sample.
    EXPECT_EQ(link.GetSamplePeriod(), UInt32(12 - 88));
}

TEST(RLinkTraffic, ErrorPercentages) {
    FakeTrafficLink link;
    LinkTrafficStats prev{}, cur{};
    prev.sysUpTime = 100;
    cur.sysUpTime = 6100;  // one minute
    cur.inUcastPkts = 60, cur.inMulticastPkts = 30, cur.inBroadcastPkts = 10;
    cur.inErrors = 20, cur.inDiscards = 5;
    cur.outErrors = 8;  // every outbound packet an error
    link.SetPrevStats(prev);
    link.SetCurrStats(cur);

    EXPECT_EQ(link.GetInPkts().GetValue(), 1u);  // 100 in 60 seconds
    // Errors and discards are rates per minute, unlike packets, which are per second.
    EXPECT_EQ(link.GetInErrs().GetValue(), 20u);
    EXPECT_EQ(link.GetInDiscards().GetValue(), 5u);
    EXPECT_EQ(link.GetInErrPercent().GetWhole(), 20);  // 25 of 125
    // The share is taken of the 100 good packets, not of the 125 that include losses.
    EXPECT_EQ(link.GetInMulticastPercent().GetWhole(), 30);
    EXPECT_EQ(link.GetInBroadcastPercent().GetWhole(), 10);
    EXPECT_EQ(link.GetOutErrPercent().GetWhole(), 100);
    // The directions combine as 1 minus the product of their error-free shares: 1 - 0.8 * 0 is 100
    // percent.
    EXPECT_EQ(link.GetErrorPercent().GetWhole(), 100);
    EXPECT_EQ(link.GetInTotalPacketsNoErr(), 100u);
    EXPECT_EQ(link.GetTotalPacketsNoErr(), 100u);
    EXPECT_EQ(link.GetOutTotalErrors(), 8u);

    link.ignoreErrors = true;
    EXPECT_EQ(link.GetInErrPercent().GetWhole(), 4);  // the discards: 5 of 105
    EXPECT_EQ(link.GetInErrPercent().GetHundredths(), 76);
    // With errors ignored nothing is left outbound, and 0 of 0 counts as 0 percent.
    EXPECT_EQ(link.GetOutErrPercent().GetWhole(), 0);
    link.ignoreDiscards = true;
    EXPECT_EQ(link.GetInErrPercent().GetWhole() + link.GetInErrPercent().GetHundredths(), 0);
    EXPECT_EQ(link.GetErrorPercent().GetWhole() + link.GetErrorPercent().GetHundredths(), 0);

    // No inbound packets at all counts as error free: only the outbound
    // losses (1 of 4) show.
    link.ignoreErrors = link.ignoreDiscards = false;
    cur = LinkTrafficStats{};
    cur.sysUpTime = 200;
    cur.outUcastPkts = 3, cur.outErrors = 1;
    link.SetCurrStats(cur);
    EXPECT_EQ(link.GetErrorPercent().GetWhole(), 25);
}

// Rates given to such a link come back without any sample. Bits are derived from the stored bytes,
// 3000 * 8, and discards, which the setters do not take, read 0.
TEST(RLinkTraffic, CAMarLinksStoreRates) {
    FakeTrafficLink link;
    link.type = -1;
    link.speed = 230400;
    link.NEDSetInTraffic(40, 3000, 7);
    link.NEDSetOutTraffic(20, 1000, 2);
    link.NEDSetPercentBusy(35);
    UInt8 status = 9;
    EXPECT_EQ(link.GetInPkts().GetValue(), 40u);
    EXPECT_EQ(link.GetOutPkts().GetValue(), 20u);
    EXPECT_EQ(link.GetInBytes(&status).GetValue(), 3000u);
    EXPECT_EQ(status, RLinkTraffic::kStatsGood);
    EXPECT_EQ(link.GetInBits().GetValue(), 24000u);
    EXPECT_EQ(link.GetInErrs().GetValue(), 7u);
    EXPECT_EQ(link.GetOutErrs().GetValue(), 2u);
    EXPECT_EQ(link.GetInDiscards().GetValue(), 0u);
    EXPECT_EQ(link.NEDGetPercentBusy(), 35);
    EXPECT_TRUE(link.passedToNetwork.empty());

    link.type = RLinkTraffic::kNEDLocalTalkType;
    link.NEDSetPercentBusy(60);
    // The percentage reaches the network for this type alone; the 35 set under the other type was
    // kept on the link and not passed on.
    EXPECT_EQ(link.passedToNetwork, std::vector<UInt16>{60});
}

TEST(RLinkTraffic, TimeOfLastStatusChange) {
    FakeTrafficLink link;
    EXPECT_FALSE(link.GetTimeWhenStatusLastChanged().IsValid());
    LinkTrafficStats s{};
    s.sysUpTime = 100000;
    s.lastChange = 40000;
    link.SetCurrStats(s);
    EXPECT_EQ(link.GetTimeSinceLastChange(), 60000u);
    // 60000 ticks are 600 seconds. The difference is checked because the absolute times depend on
    // the clock when the test runs.
    EXPECT_EQ(link.GetTimeWhenStatsUpdated().GetSeconds() - link.GetTimeWhenStatusLastChanged().GetSeconds(), 600u);
    s.lastChange = 100000;
    link.SetCurrStats(s);
    EXPECT_EQ(link.GetTimeSinceLastChange(), 0u);
}

}  // namespace
