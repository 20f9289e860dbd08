// A node list on a clock the test moves: ticks from FakeTicks and a date
// that follows them (one second per 60 ticks), so status times, totals
// and outages can be checked exactly.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "CNodeList.h"
#include "XDateClock.h"
#include "XDateTime.h"
#include "FakeDevice.h"
#include "support/FakeTicks.h"

namespace tqtest {

class NodeListFixture : public testing::Test {
protected:
    static constexpr UInt32 kDate0 = 1700000000;

    void SetUp() override {
        itsPreviousDate = XSetDateClock(&Date);
        itsList = New<CNodeList>(&CNodeList::INodeList, nullptr);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsList);
        XSetDateClock(itsPreviousDate);
    }

    FakeDevice* Make(UInt32 ip, NodeAddrType transport = kIPTransport) { return MakeFakeDevice(itsList, ip, transport); }
    // The date at `tick` ticks after the start.
    static XDateTime DateAt(UInt32 tick) { return XDateTime(kDate0 + tick / 60); }
    UInt32 Now() const { return itsNow; }
    // Moves the clock to `tick` and runs the list's turns there: one, and
    // more while devices are still due (a turn polls a bounded number).
    void TurnAt(UInt32 tick) {
        itsNow = tick;
        itsTicks.Set(tick);
        itsList->Poll();
        for (int more = 0; more < 100000 && itsList->HasDueDevices(XTickCount()); ++more) itsList->Poll();
    }
    // One turn per tick from the present tick (exclusive) to `tick`.
    void RunTo(UInt32 tick) {
        for (UInt32 t = itsNow + 1; t <= tick; t++) TurnAt(t);
    }

    FakeTicks itsTicks{0};
    CNodeList* itsList = nullptr;
    UInt32 itsNow = 0;

private:
    static UInt32 Date() { return kDate0 + XTickCount() / 60; }
    XDateClock itsPreviousDate = nullptr;
};

}  // namespace tqtest
