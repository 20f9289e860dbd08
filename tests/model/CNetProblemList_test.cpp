// The problem list over a real event-line dispatcher and map models whose
// devices change as a poll would change them, the wall clock the test's:
// entries come and go with maps and devices, each records its changes
// (previous condition, time stamp, start time), and the order in force
// keeps the worst devices at the top.
#include "CNetProblemList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "CNetProblem.h"
#include "CRouter.h"
#include "CThresholdLevel.h"
#include "USort.h"
#include "XDateClock.h"
#include "support/MapFixture.h"
#include "support/NamedMapDocs.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Names = std::vector<std::string>;

UInt32 gNow = 1000000;
UInt32 Now() { return gNow; }

class ProblemList : public tqtest::NamedMapsFixture {
protected:
    void SetUp() override {
        NamedMapsFixture::SetUp();
        itsPreviousClock = XSetDateClock(Now);
        list = New<CNetProblemList>(&CNetProblemList::INetProblemList);
    }
    void DisposeFollowers() override {
        CObject::ForgetCObject(&list);
        XSetDateClock(itsPreviousClock);
    }
    static void Up(CRouter* device) {
        device->SetStatusUP();
        device->InformStatusUp();
    }
    static void Down(CRouter* device) {
        device->SetStatusDOWN();
        device->InformStatusDown();
    }
    // The threshold level as a poll would find it.
    static void Threshold(CRouter* device, ThresholdLevel level) {
        ThreshChangeRecord record{level, 0, device->GetThreshLevel(), 0, device};
        device->SetThreshLevel(level);
        device->BroadcastChange(CRouter::kRouterThreshChanged, &record);
    }
    Names Shown() const {
        Names names;
        for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
            Str255 name;
            CNetProblem::GetColumnText(CNetProblem::kColumnName, list->NthProblem(n), name);
            names.push_back(P(name));
            EXPECT_EQ(list->NthProblem(n)->GetIndexInList(), n);
        }
        return names;
    }
    std::string Text(CRouter* device, SInt16 column) const {
        Str255 text;
        CNetProblem::GetColumnText(column, list->FindProblem(device), text);
        return P(text);
    }

    CNetProblemList* list = nullptr;
    XDateClock itsPreviousClock = nullptr;
};

TEST_F(ProblemList, AMapsDevicesComeSortedAndGoWithTheMap) {
    auto* early = New<tqtest::NamedDoc>(&tqtest::NamedDoc::INamedDoc, "A");
    itsApp.itsDocs.push_back(early);
    CInternet* a = early->itsInternet;
    CRouter* one = AddTo(a, "10.0.0.1", "one");
    CRouter* two = AddTo(a, "10.0.0.2", "two");
    AddTo(a, "10.0.0.3", "three");
    Up(one);
    Up(two);
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnName));
    itsDispatcher->DependUponInternet(a);
    EXPECT_EQ(Shown(), (Names{"one", "three", "two"}));
    // By status: unknown (level 1) is the mildest; ties keep their order.
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnStatus));
    EXPECT_EQ(Shown(), (Names{"one", "two", "three"}));
    EXPECT_EQ(Text(one, CNetProblem::kColumnCondition), "OK");

    CInternet* b = Open("B");
    AddTo(b, "10.0.1.1", "other");
    EXPECT_EQ(list->GetNumItems(), 4);
    Close(a);
    EXPECT_EQ(Shown(), (Names{"other"}));
}

// A device going down rises to the top with its previous condition and the
// start of its problem; from warning to alarm only the time stamp moves;
// an up report while still above a threshold records nothing.
TEST_F(ProblemList, ADeviceRecordsItsChangesAndMovesToItsPlace) {
    CInternet* map = Open("A");
    CRouter* one = AddTo(map, "10.0.0.1", "one");
    CRouter* two = AddTo(map, "10.0.0.2", "two");
    Up(one);
    Up(two);
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnStatus));
    EXPECT_EQ(Shown(), (Names{"one", "two"}));
    CNetProblem* entry = list->FindProblem(two);
    const XDateTime firstStart = entry->GetStartTime();

    gNow += 60;
    Down(two);
    EXPECT_EQ(Shown(), (Names{"two", "one"}));
    EXPECT_EQ(Text(two, CNetProblem::kColumnCondition), "Down");
    EXPECT_EQ(Text(two, CNetProblem::kColumnPrevCondition), "OK");
    EXPECT_EQ(entry->GetStartTime().GetSeconds(), gNow);
    EXPECT_NE(entry->GetStartTime().GetSeconds(), firstStart.GetSeconds());
    EXPECT_EQ(entry->GetRecordedIconIndex(), CNetProblem::kIconDown);

    // Up again, it ties with "one" and keeps its place.
    gNow += 60;
    Up(two);
    EXPECT_EQ(Shown(), (Names{"two", "one"}));
    EXPECT_EQ(Text(two, CNetProblem::kColumnPrevCondition), "Down");
    // Back to OK, the start stays until the next problem.
    EXPECT_EQ(entry->GetStartTime().GetSeconds(), gNow - 60);
    EXPECT_EQ(entry->GetTimeStamp().GetSeconds(), gNow);

    gNow += 60;
    Threshold(one, kThresholdWarning);
    const UInt32 warned = gNow;
    gNow += 60;
    Threshold(one, kThresholdAlarm);
    CNetProblem* first = list->FindProblem(one);
    EXPECT_EQ(first->GetStartTime().GetSeconds(), warned);
    EXPECT_EQ(first->GetTimeStamp().GetSeconds(), gNow);
    EXPECT_EQ(first->GetRecordedIconIndex(), CNetProblem::kIconAlarm);
    // An up report while the device's threshold still judges it above
    // okay records nothing; once it is okay, the report is recorded.
    CThresholdLevelScript* judge = New<CThresholdLevelScript>(&CThresholdLevelScript::IThresholdLevel);
    judge->SetThreshLevel(kThresholdAlarm);
    one->SetThresh(judge);
    gNow += 60;
    const UInt32 stamp = first->GetTimeStamp().GetSeconds();
    one->BroadcastChange(CRouter::kRouterUp, nullptr);
    EXPECT_EQ(first->GetTimeStamp().GetSeconds(), stamp);
    judge->SetThreshLevel(kThresholdOkay);
    one->BroadcastChange(CRouter::kRouterUp, nullptr);
    EXPECT_EQ(first->GetTimeStamp().GetSeconds(), gNow);
    one->SetThresh(nullptr);
    judge->Dispose();
}

TEST_F(ProblemList, AcknowledgedDevicesSortBelowTheirLevelWithoutARecordedChange) {
    CInternet* map = Open("A");
    CRouter* one = AddTo(map, "10.0.0.1", "one");
    CRouter* two = AddTo(map, "10.0.0.2", "two");
    CRouter* three = AddTo(map, "10.0.0.3", "three");
    Up(three);
    Down(one);
    Down(two);
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnStatus));
    EXPECT_EQ(Shown(), (Names{"one", "two", "three"}));
    const UInt32 stamp = list->FindProblem(one)->GetTimeStamp().GetSeconds();
    gNow += 60;
    one->Acknowledge("on it"_p);
    EXPECT_EQ(Shown(), (Names{"two", "one", "three"}));
    EXPECT_EQ(list->FindProblem(one)->GetTimeStamp().GetSeconds(), stamp);
    EXPECT_EQ(list->FindProblem(one)->GetStatusIconIndex(), CNetProblem::kIconAcked);
}

// The status order's sort, over devices of every level (down, alarm,
// warning, acknowledged, up, unknown) in places of no order, puts them as
// the order's comparison does: worst first, equal levels in their places.
TEST_F(ProblemList, TheStatusSortOrdersAsTheStatusComparisonDoes) {
    CInternet* map = Open("A");
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnName));
    std::vector<CRouter*> devices;
    for (int n = 0; n < 14; ++n) {
        char address[16], name[16];
        snprintf(address, sizeof address, "10.0.0.%d", n + 1);
        snprintf(name, sizeof name, "d%02d", (n * 5) % 14);
        CRouter* d = AddTo(map, address, name);
        devices.push_back(d);
        switch (n % 6) {
            case 0: Down(d); break;
            case 1: Up(d); Threshold(d, kThresholdAlarm); break;
            case 2: Up(d); Threshold(d, kThresholdWarning); break;
            case 3: Down(d); d->Acknowledge("known"_p); break;
            case 4: Up(d); break;
            default: break;  // unknown
        }
    }
    // The comparison's own heap sort of the entries in their places now.
    std::vector<CNetProblem*> entries;
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        entries.push_back(list->NthProblem(n));
        entries.back()->SetIndexInList(n);
    }
    const USort::CompareFunc status = CNetProblem::GetColumnSort(CNetProblem::kColumnStatus);
    USort::HeapSort(entries.data(), SInt32(entries.size()), SInt32(sizeof(CNetProblem*)), status);
    Names expected;
    for (CNetProblem* e : entries) {
        Str255 name;
        CNetProblem::GetColumnText(CNetProblem::kColumnName, e, name);
        expected.push_back(P(name));
    }
    list->Sort(status);
    EXPECT_EQ(Shown(), expected);
    // Sorted again: as it stands.
    list->Sort(status);
    EXPECT_EQ(Shown(), expected);
}

// Sorted by condition, two-character texts ("OK") come after all others.
TEST_F(ProblemList, ConditionsOfTwoCharactersSortLast) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"OK", "Down", 1}, {"Down", "OK", -1}, {"OK", "NA", 0}, {"down", "Down", 0},
                 {"Alarm", "Down", -1}, {"Zz", "Unknown", 1}, {"", "OK", -1}};
    for (const Case& c : cases) {
        const SInt32 r = CNetProblem::CompareConditionStrings(MakeP(c.a).data(), MakeP(c.b).data());
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    CInternet* map = Open("A");
    CRouter* one = AddTo(map, "10.0.0.1", "one");
    AddTo(map, "10.0.0.2", "two");
    CRouter* three = AddTo(map, "10.0.0.3", "three");
    Up(one);
    Down(three);
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnCondition));
    EXPECT_EQ(Shown(), (Names{"three", "two", "one"}));
}

// A device added stands last until its first update moves it; a map
// synchronised while an add is pending makes the entry first, and the add
// then asserts nothing.
TEST_F(ProblemList, AnAddedDeviceStandsLastUntilItsFirstUpdate) {
    CInternet* map = Open("A");
    CRouter* one = AddTo(map, "10.0.0.5", "one");
    Down(one);
    list->Sort(CNetProblem::GetColumnSort(CNetProblem::kColumnAddress));
    // Without a name of its own (a rename is an update too).
    CInternet* own = itsMap;
    itsMap = map;
    CRouter* added = Add("10.0.0.2");
    itsMap = own;
    EXPECT_EQ(Shown(), (Names{"one", "10.0.0.2"}));
    added->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(Shown(), (Names{"10.0.0.2", "one"}));

    // The synchronisation first, the add's broadcast after it.
    CRouter* late = AddTo(map, "10.0.0.3", "late");
    RInternetInfo info{map, late};
    map->SynchronizeInternet();
    list->ProviderChanged(itsDispatcher, CInternet::kRouterAdded, &info);
    EXPECT_EQ(list->GetNumItems(), 3);
    EXPECT_TRUE(tqtest::RecordedBugReports().empty());
}

// A device whose probe changes is replaced by a new object inside the old
// one's broadcast: its entry follows the successor (the dependency moves
// with the device's dependents, whether the entry is its only follower or
// one of several) and records the successor's changes.
TEST_F(ProblemList, AnEntryFollowsItsDeviceReplacedByAnotherProbe) {
    CInternet* map = Open("A");
    for (const bool otherFollower : {false, true}) {
        CRouter* device = AddTo(map, otherFollower ? "10.0.0.2" : "10.0.0.1", "moving");
        Down(device);
        CNetProblem* entry = list->FindProblem(device);
        ASSERT_NE(entry, nullptr);
        CCollaborator* other = nullptr;
        if (otherFollower) {
            other = New<CCollaborator>(&CCollaborator::ICollaborator);
            other->DependUpon(device);
        }
        const SInt32 entries = list->GetNumItems();
        CRouter* successor = map->CopyRouter(RProbeTypeID(kHTTP), device);
        ASSERT_NE(successor, nullptr);
        ASSERT_NE(successor, device);
        EXPECT_EQ(list->GetNumItems(), entries);
        EXPECT_EQ(list->FindProblem(successor), entry);
        EXPECT_EQ(entry->GetRouter(), successor);
        EXPECT_EQ(entry->GetProviderCount(), 1);
        EXPECT_TRUE(successor->IsDependent(entry));

        gNow += 60;
        Up(successor);
        EXPECT_EQ(Text(successor, CNetProblem::kColumnCondition), "OK");
        // The old device was reset to unknown before it was copied.
        EXPECT_EQ(Text(successor, CNetProblem::kColumnPrevCondition), "Unknown");
        EXPECT_EQ(entry->GetTimeStamp().GetSeconds(), gNow);
        if (other) other->Dispose();
    }
    EXPECT_TRUE(tqtest::RecordedBugReports().empty());
}

TEST_F(ProblemList, DatesAndTimesAreLocalMonthDayAndClockTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    CInternet* map = Open("A");
    gNow = 1700000000 + 4;  // 2023-11-14 22:13:24 UTC
    CRouter* one = AddTo(map, "10.0.0.1", "one");
    Up(one);
    EXPECT_EQ(Text(one, CNetProblem::kColumnDate), "11/14");
    EXPECT_EQ(Text(one, CNetProblem::kColumnTime), "22:13:24");
    EXPECT_EQ(Text(one, CNetProblem::kColumnStartDate), "11/14");
    EXPECT_EQ(Text(one, CNetProblem::kColumnAddress), "10.0.0.1");
    unsetenv("TZ");
    tzset();
}

}  // namespace
