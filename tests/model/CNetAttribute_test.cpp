// Device attribute records: the ring, the counter cache and the ping record.
#include <string>
#include <vector>

#include "CCounterCache.h"
#include "CPingTimeInfo.h"
#include "CNodeList.h"
#include "CRouter.h"
#include "TestSupport.h"
#include "support/StreamText.h"

namespace {

// Notes its own Dispose and Reset by key.
class Recorder : public CNetAttribute {
public:
    void IRecorder(UInt32 key, std::vector<std::string>* log) {
        INetAttribute(key);
        itsLog = log;
    }
    void Dispose() override {
        itsLog->push_back("dispose " + Name());
        CNetAttribute::Dispose();
    }
    void Reset() override { itsLog->push_back("reset " + Name()); }

protected:
    ~Recorder() override = default;

private:
    std::string Name() const {
        UInt32 k = GetKey();
        return {char(k >> 24), char(k >> 16), char(k >> 8), char(k)};
    }
    std::vector<std::string>* itsLog = nullptr;
};

Recorder* MakeRecorder(const char (&key)[5], std::vector<std::string>* log) {
    return New<Recorder>(&Recorder::IRecorder, FourCC(key), log);
}

// A device on a map of its own: disposing the list disposes the device.
struct OneRouterMap {
    OneRouterMap() {
        list = New<CNodeList>(&CNodeList::INodeList, nullptr);
        router = New<CRouter>(&CRouter::INode, list);
    }
    ~OneRouterMap() { CObject::ForgetCObject(&list); }
    CNodeList* list;
    CRouter* router;
};

TEST(CNetAttribute, RingFindsByKeyAndDisposingAnyMemberDisposesAll) {
    std::vector<std::string> log;
    Recorder* a = MakeRecorder("AAAA", &log);
    EXPECT_TRUE(a->IsSingle());
    Recorder* b = MakeRecorder("BBBB", &log);
    Recorder* c = MakeRecorder("CCCC", &log);
    Recorder* d = MakeRecorder("BBBB", &log);
    a->Add(b);  // a b
    a->Add(c);  // a c b
    c->Add(d);  // a c d b
    EXPECT_FALSE(a->IsSingle());
    EXPECT_EQ(a->Find(FourCC("AAAA")), a);
    EXPECT_EQ(a->Find(FourCC("CCCC")), c);
    EXPECT_EQ(a->Find(FourCC("BBBB")), d);  // the first after a, in ring order
    EXPECT_EQ(b->Find(FourCC("BBBB")), b);  // itself first
    EXPECT_EQ(a->Find(FourCC("ZZZZ")), nullptr);

    // Joining a record that is already in a ring, or none, is refused.
    EXPECT_ASSERTION(a->Add(b), "attribute->itsNext == attribute");
    EXPECT_ASSERTION(a->Add(nullptr), "attribute");
    EXPECT_EQ(a->GetNext(), c);

    c->ResetStats();
    std::vector<std::string> resets = {"reset CCCC", "reset BBBB", "reset BBBB", "reset AAAA"};
    EXPECT_EQ(log, resets);
    log.clear();

    CObject::ForgetCObject(&d);  // a member in the middle: its ring order from d on
    std::vector<std::string> want = {"dispose BBBB", "dispose BBBB", "dispose AAAA", "dispose CCCC"};
    EXPECT_EQ(log, want);
    // The base record has nothing to reset or clone.
    CNetAttribute* plain = New<CNetAttribute>(&CNetAttribute::INetAttribute, FourCC("Xxxx"));
    EXPECT_EQ(plain->Clone(), nullptr);
    plain->ResetStats();
    CObject::ForgetCObject(&plain);
}

TEST(CNetAttribute, DeviceKeepsItsRingAndDisposesItWithItself) {
    std::vector<std::string> log;
    OneRouterMap map;
    CRouter* router = map.router;
    EXPECT_EQ(router->GetNetAttribute(FourCC("AAAA")), nullptr);
    Recorder* a = MakeRecorder("AAAA", &log);
    a->AddToRouter(router);
    Recorder* b = MakeRecorder("BBBB", &log);
    b->AddToRouter(router);
    EXPECT_EQ(router->GetNetAttribute(FourCC("AAAA")), a);
    EXPECT_EQ(router->GetNetAttribute(FourCC("BBBB")), b);
    EXPECT_ASSERTION(router->AddNetAttribute(b), "attr->IsSingle()");
    EXPECT_ASSERTION(a->AddToRouter(nullptr), "router");

    CPingTimeInfo* ping = New<CPingTimeInfo>(&CPingTimeInfo::IPingTimeInfo, router);
    EXPECT_EQ(router->GetNetAttribute(CPingTimeInfo::kKey), ping);
    CObject::ForgetCObject(&map.list);
    EXPECT_EQ(log.size(), 2u);
}

TEST(CCounterCache, ChangesRatesAndWildcards) {
    CCounterCache* cache = New<CCounterCache>(&CCounterCache::ICounterCache);
    EXPECT_EQ(cache->GetKey(), FourCC("CCaK"));
    EXPECT_FALSE(cache->GetTimeWhenStatsUpdated().IsValid());
    const UInt32 inOct = FourCC("InOc");
    RCounter change = 99;
    RTimeTicks ticks(99);
    RRatePerSec rate;
    UInt32 total = 99;

    EXPECT_FALSE(cache->GetTotalValue(inOct, &total));
    EXPECT_EQ(total, 0u);
    EXPECT_FALSE(cache->GetTotalChange(inOct, &change));
    EXPECT_EQ(change, 0u);
    EXPECT_FALSE(cache->GetTimeChange(inOct, &ticks));
    EXPECT_FALSE(cache->GetRatePerSecond(inOct, &rate));

    // One update alone: a value, no change, no rate.
    cache->UpdateCounter(inOct, 1000, 100);
    EXPECT_TRUE(cache->GetTimeWhenStatsUpdated().IsValid());
    EXPECT_TRUE(cache->GetTotalValue(inOct, &total));
    EXPECT_EQ(total, 1000u);
    EXPECT_TRUE(cache->GetRatePerSecond(inOct, &rate));
    EXPECT_FALSE(rate.IsAvailable());
    EXPECT_EQ(rate.AsString(nullptr), std::string("   n/a"));

    // 600 more over 600 hundredths: 100 a second, 6000 a minute.
    cache->UpdateCounter(inOct, 1600, 700);
    EXPECT_TRUE(cache->GetTotalChange(inOct, &change));
    EXPECT_EQ(change, 600u);
    EXPECT_TRUE(cache->GetTimeChange(inOct, &ticks));
    EXPECT_EQ(ticks.GetValue(), 600u);
    EXPECT_TRUE(cache->GetRatePerSecond(inOct, &rate));
    EXPECT_EQ(rate.GetValue(), 100u);
    RRatePerMin perMin;
    EXPECT_TRUE(cache->GetRatePerMinute(inOct, &perMin));
    EXPECT_EQ(perMin.GetValue(), 6000u);

    // A counter and a time stamp that wrapped give the modulo differences.
    cache->UpdateCounter(inOct, 0xFFFFFF00, 0xFFFFFFF0);
    cache->UpdateCounter(inOct, 0x100, 0x10);
    EXPECT_TRUE(cache->GetTotalChange(inOct, &change));
    EXPECT_EQ(change, 0x200u);
    EXPECT_TRUE(cache->GetTimeChange(inOct, &ticks));
    EXPECT_EQ(ticks.GetValue(), 0x20u);

    // Wildcard RTF0: the sum of RTF1 and RTF2, RTF1's time change.
    cache->UpdateCounter(FourCC("RTF1"), 10, 0);
    cache->UpdateCounter(FourCC("RTF2"), 20, 0);
    cache->UpdateCounter(FourCC("RTF1"), 110, 200);
    cache->UpdateCounter(FourCC("RTF2"), 420, 400);
    cache->UpdateCounter(FourCC("RTG1"), 0, 0);
    cache->UpdateCounter(FourCC("RTG1"), 5000, 50);
    EXPECT_EQ(cache->GetNumEntries(), 4);
    EXPECT_TRUE(cache->GetTotalChange(FourCC("RTF0"), &change));
    EXPECT_EQ(change, 500u);
    EXPECT_TRUE(cache->GetTimeChange(FourCC("RTF0"), &ticks));
    EXPECT_EQ(ticks.GetValue(), 200u);
    EXPECT_TRUE(cache->GetRatePerSecond(FourCC("RTF0"), &rate));
    EXPECT_EQ(rate.GetValue(), 250u);
    // A wildcard that matches nothing is a sum of 0, without a time.
    EXPECT_TRUE(cache->GetTotalChange(FourCC("XYZ0"), &change));
    EXPECT_EQ(change, 0u);
    EXPECT_FALSE(cache->GetTimeChange(FourCC("XYZ0"), &ticks));
    EXPECT_TRUE(cache->GetRatePerSecond(FourCC("XYZ0"), &rate));
    EXPECT_FALSE(rate.IsAvailable());
    // The total value takes the exact key only.
    EXPECT_FALSE(cache->GetTotalValue(FourCC("RTF0"), &total));
    CObject::ForgetCObject(&cache);
}

TEST(CPingTimeInfo, DuplicatesMinimumMaximumAndPrint) {
    OneRouterMap map;
    CRouter* router = map.router;
    CPingTimeInfo* ping = New<CPingTimeInfo>(&CPingTimeInfo::IPingTimeInfo, router);
    EXPECT_FALSE(ping->GetTimeUpdated().IsValid());
    ping->Update(1, 40);
    EXPECT_EQ(ping->GetMinRTT(), 40u);
    EXPECT_EQ(ping->GetMaxRTT(), 40u);
    ping->Update(2, 25);
    ping->Update(3, 70);
    // The same identifier again: a duplicate, the times stay.
    ping->Update(3, 900);
    ping->Update(3, 950);
    EXPECT_EQ(ping->GetRTT(), 70u);
    EXPECT_EQ(ping->GetMinRTT(), 25u);
    EXPECT_EQ(ping->GetMaxRTT(), 70u);
    EXPECT_EQ(ping->GetDupCount(), 2);
    EXPECT_TRUE(ping->GetTimeUpdated().IsValid());

    const std::string minMax =
        "  \xB2" "4\xB3Minimum time:\xB2" "0\xB3     \xB2U2#PgRm\xB3" "25\xB2P0\xB3 msec  \xB2" "4\xB3"
        "Maximum time:\xB2" "0\xB3 \xB2U2#PgRx\xB3" "70\xB2P0\xB3 msec\r";
    EXPECT_EQ(tqtest::Printed([ping](CStream* s) { ping->Print(s, nullptr); }),
              "  \xB2" "4\xB3Round-trip time:\xB2" "0\xB3  \xB2U2#PgRt\xB3" "70\xB2P0\xB3 msec \xB2i1G\xB3("
              "\xB2PU#PgDc\xB3" "2\xB2Pi\xB3 dups, last at 950 msec)\xB2P0M\xB3\r" + minMax);
    // A new identifier ends the duplicates.
    ping->Update(4, 30);
    EXPECT_EQ(ping->GetDupCount(), 0);
    EXPECT_EQ(tqtest::Printed([ping](CStream* s) { ping->Print(s, nullptr); }),
              "  \xB2" "4\xB3Round-trip time:\xB2" "0\xB3  \xB2U2#PgRt\xB3" "30\xB2P0\xB3 msec\r" + minMax);

    router->GetNetAttribute(FourCC("Ping"))->ResetStats();
    EXPECT_EQ(ping->GetRTT(), 0u);
    EXPECT_EQ(ping->GetMaxRTT(), 0u);
    EXPECT_FALSE(ping->GetTimeUpdated().IsValid());
    // After a reset the next reply sets both bounds again.
    ping->Update(9, 500);
    EXPECT_EQ(ping->GetMinRTT(), 500u);
    CObject::ForgetCObject(&map.list);
}

}  // namespace
