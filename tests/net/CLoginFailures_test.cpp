// The shared record of failed log-ins: three free failures, then a wait
// that doubles from 1 s to 60 s, forgotten on a success, kept per address
// (and on one shared record beyond the table), an overall budget of
// failures for all addresses, and one summary line a minute per address
// for the first few, the rest summed. The clock is the fake tick clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLoginFailures.h"
#include "support/FakeTicks.h"
#include "MacRomanLiteral.h"
#include "support/SocketTestSupport.h"
#include "XMemory.h"
#include "XWaitSet.h"

namespace {

constexpr UInt32 kA = 0x0A000001;  // 10.0.0.1
constexpr UInt32 kB = 0x0A000002;  // 10.0.0.2

class LoginFailuresTest : public testing::Test {
protected:
    void SetUp() override { itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailures); }
    void TearDown() override { CObject::ForgetCObject(&itsRecord); }
    // Ticks the address still waits, from now.
    UInt32 Wait(UInt32 address) {
        UInt32 ready = itsRecord->GetReadyTick(address);
        return ready == 0 ? 0 : ready - XTickCount();
    }
    std::vector<std::string>& Lines() { return itsLines.Lines(); }

    tqtest::FakeTicks itsTicks{0xFFFFF000u};  // the wrap falls inside the tests
    tqtest::DispatcherInstalled itsLines;
    CLoginFailures* itsRecord = nullptr;
};

TEST_F(LoginFailuresTest, TheWaitDoublesFromTheThirdFailureToAMinute) {
    // The wait each failure leaves, in ticks, failure after failure, each
    // failure coming at the moment the wait before it ended.
    const UInt32 expected[] = {0, 0, 60, 120, 240, 480, 960, 1920, 3600, 3600, 3600};
    UInt64 at = 0;
    for (size_t n = 0; n < std::size(expected); n++) {
        SCOPED_TRACE(n + 1);
        ASSERT_EQ(Wait(kA), 0u);
        itsRecord->NoteFailure(kA, "tlnt"_p);
        EXPECT_EQ(CLoginFailures::DelayAfter(SInt32(n + 1)), expected[n]);
        EXPECT_EQ(Wait(kA), expected[n]);
        EXPECT_EQ(itsRecord->GetFailures(kA), SInt32(n + 1));
        if (expected[n] == 0) continue;
        // One tick short the address still waits; at the tick it may go on.
        itsTicks.Set(at += expected[n] - 1);
        EXPECT_EQ(Wait(kA), 1u);
        itsTicks.Set(at += 1);
    }
    // A failure count far beyond the table still waits the most.
    EXPECT_EQ(CLoginFailures::DelayAfter(0x7FFFFFFF), CLoginFailures::kMostDelayTicks);
}

TEST_F(LoginFailuresTest, ASuccessForgetsOnlyItsOwnAddressesFailures) {
    for (int i = 0; i < 4; i++) itsRecord->NoteFailure(kA, "http"_p);
    for (int i = 0; i < 3; i++) itsRecord->NoteFailure(kB, "tqrm"_p);
    EXPECT_EQ(Wait(kA), 120u);
    EXPECT_EQ(Wait(kB), 60u);
    EXPECT_EQ(Wait(0x0A000003), 0u);
    itsRecord->NoteSuccess(kA);
    EXPECT_EQ(Wait(kA), 0u);
    EXPECT_EQ(itsRecord->GetFailures(kA), 0);
    EXPECT_EQ(Wait(kB), 60u);
    // Three free failures again, then the first wait.
    for (int i = 0; i < 2; i++) itsRecord->NoteFailure(kA, "http"_p);
    EXPECT_EQ(Wait(kA), 0u);
    itsRecord->NoteFailure(kA, "http"_p);
    EXPECT_EQ(Wait(kA), 60u);
    // The three servers count on one record.
    CLoginFailures::MakeGlobal();
    CLoginFailures::Failed(kB, "tlnt"_p);
    CLoginFailures::Failed(kB, "http"_p);
    CLoginFailures::Failed(kB, "tqrm"_p);
    EXPECT_EQ(CLoginFailures::ReadyTick(kB), XTickCount() + 60);
    CLoginFailures::Succeeded(kB);
    EXPECT_EQ(CLoginFailures::ReadyTick(kB), 0u);
    CLoginFailures::DisposeGlobal();
    EXPECT_EQ(CLoginFailures::ReadyTick(kB), 0u);
}

TEST_F(LoginFailuresTest, FailuresAreSummedInOneLineAMinutePerAddress) {
    // The first failure is told at once; the rest of the minute waits for it.
    itsRecord->NoteFailure(kA, "tlnt"_p);
    ASSERT_EQ(Lines(), std::vector<std::string>{"tlnt|1 failed log-in from 10.0.0.1"});
    for (int i = 0; i < 40; i++) itsRecord->NoteFailure(kA, i < 39 ? "tlnt"_p : "http"_p);
    itsRecord->NoteFailure(kB, "tqrm"_p);
    itsTicks.Set(3599);
    itsRecord->Poll();
    EXPECT_EQ(Lines().size(), 2u);
    XWaitSet wait(XTickCount(), 100000);
    itsRecord->AddWaits(wait);
    EXPECT_EQ(wait.GetWaitTicks(), 1u);
    itsTicks.Set(3600);
    itsRecord->Poll();
    // The line takes the kind of the latest failure it counts.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"tlnt|1 failed log-in from 10.0.0.1", "tqrm|1 failed log-in from 10.0.0.2",
                                                  "http|40 failed log-ins from 10.0.0.1"}));
    // Nothing new, nothing written; a success does not drop what is owed.
    itsTicks.Set(7300);
    itsRecord->Poll();
    EXPECT_EQ(Lines().size(), 3u);
    itsRecord->NoteFailure(kA, "http"_p);
    itsRecord->NoteFailure(kA, "http"_p);
    itsRecord->NoteSuccess(kA);
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(Lines().back(), "http|1 failed log-in from 10.0.0.1");
    itsTicks.Set(7300 + 3600);
    itsRecord->Poll();
    EXPECT_EQ(Lines().back(), "http|1 failed log-in from 10.0.0.1");
    EXPECT_EQ(Lines().size(), 5u);
    // What is owed at the end is written then.
    itsRecord->NoteFailure(kB, "tqrm"_p);
    itsRecord->NoteFailure(kB, "tqrm"_p);
    EXPECT_EQ(Lines().size(), 6u);
    CObject::ForgetCObject(&itsRecord);
    EXPECT_EQ(Lines().back(), "tqrm|1 failed log-in from 10.0.0.2");
    EXPECT_EQ(Lines().size(), 7u);
}

TEST_F(LoginFailuresTest, QuietAddressesAreForgotten) {
    for (int i = 0; i < 5; i++) itsRecord->NoteFailure(kA, "tlnt"_p);
    itsTicks.Set(CLoginFailures::kForgetTicks - 1);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetFailures(kA), 5);
    itsTicks.Set(CLoginFailures::kForgetTicks);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetFailures(kA), 0);
    EXPECT_EQ(itsRecord->GetRecordCount(), 0u);
}

// A full table drops no record that waits or failed within the hour: a
// guesser's wait outlasts any number of other addresses' failures, and the
// addresses beyond the table count, and wait, on one shared record. Once
// the hour has passed, the table has room again. The record that failed
// longest ago used to give up its place, and with it its count.
TEST_F(LoginFailuresTest, AFullTableKeepsEveryRecordThatFailedWithinTheHourAndNewAddressesShareOne) {
    for (int i = 0; i < 9; i++) itsRecord->NoteFailure(kA, "http"_p);
    const UInt32 guesserReady = itsRecord->GetReadyTick(kA);
    ASSERT_EQ(Wait(kA), CLoginFailures::kMostDelayTicks);
    for (UInt32 n = 1; n < CLoginFailures::kMostAddresses; n++) itsRecord->NoteFailure(0x0B000000 + n, "http"_p);
    ASSERT_EQ(itsRecord->GetRecordCount(), CLoginFailures::kMostAddresses);
    // 4,200 single failures from yet other addresses, a second apart.
    for (UInt32 n = 0; n < 4200; n++) {
        itsTicks.Set(60 * n / 100);
        itsRecord->NoteFailure(0x0C000000 + n, "tqrm"_p);
        itsRecord->Poll();
    }
    EXPECT_EQ(itsRecord->GetRecordCount(), CLoginFailures::kMostAddresses);
    EXPECT_EQ(itsRecord->GetFailures(kA), 9);
    EXPECT_EQ(itsRecord->GetReadyTick(kA), guesserReady);
    EXPECT_EQ(itsRecord->GetFailures(0x0B000001), 1);
    // The newcomers share one record: a further one waits with them.
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 4200);
    EXPECT_EQ(Wait(0x0D000000), CLoginFailures::kMostDelayTicks);
    // A success of one of them keeps the others' count.
    itsRecord->NoteSuccess(0x0C000001);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 4200);

    // An hour after the last failures all is forgotten and a new address
    // has a record of its own.
    itsTicks.Set(60 * 4200 / 100 + CLoginFailures::kForgetTicks);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetRecordCount(), 0u);
    itsRecord->NoteFailure(0x0D000000, "http"_p);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 1);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000001), 0);
}

// All addresses together have twenty failures a minute: once they are
// spent, a credential from any address waits for the next one the budget
// allows (one every 3 s), except from an address whose last log-in was
// right, which waits for its own failures only, until it fails.
TEST_F(LoginFailuresTest, TwentyFailuresAMinuteFromAllAddressesThenEveryCredentialWaitsForTheBudget) {
    constexpr UInt32 kC = 0x0A000003, kFresh = 0x0A0000FF;
    itsRecord->NoteSuccess(kC);
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) {
        ASSERT_EQ(Wait(0x0B000000 + n), 0u) << n;
        itsRecord->NoteFailure(0x0B000000 + n, "http"_p);
    }
    EXPECT_EQ(itsRecord->GetBudgetLeft(), 0);
    struct Case {
        UInt64 at;
        UInt32 address;
        UInt32 wait;
    } cases[] = {
        {0, kFresh, CLoginFailures::kBudgetRefillTicks},
        {0, 0x0B000000, CLoginFailures::kBudgetRefillTicks},
        {0, kC, 0},
        {CLoginFailures::kBudgetRefillTicks - 1, kFresh, 1},
        {CLoginFailures::kBudgetRefillTicks, kFresh, 0},
    };
    for (const Case& c : cases) {
        itsTicks.Set(c.at);
        EXPECT_EQ(Wait(c.address), c.wait) << c.at << " " << std::hex << c.address;
    }
    // The one failure the budget allowed: the next waits again.
    itsRecord->NoteFailure(kFresh, "http"_p);
    EXPECT_EQ(Wait(0x0B000005), CLoginFailures::kBudgetRefillTicks);
    // A success spends nothing, and the trusted address loses its pass at
    // its own failure.
    itsRecord->NoteSuccess(0x0B000006);
    EXPECT_EQ(Wait(0x0B000006), 0u);
    itsRecord->NoteFailure(kC, "http"_p);
    EXPECT_EQ(Wait(kC), CLoginFailures::kBudgetRefillTicks);
    // A quiet minute fills the budget again.
    itsTicks.Set(CLoginFailures::kBudgetRefillTicks * (CLoginFailures::kBudgetFailures + 1));
    EXPECT_EQ(itsRecord->GetBudgetLeft(), CLoginFailures::kBudgetFailures);
    EXPECT_EQ(Wait(kFresh), 0u);
}

// The first few addresses of a minute get lines of their own; the failures
// of the others, and those counted on the shared record, are summed in one
// line at the minute's end.
TEST_F(LoginFailuresTest, BeyondTheFirstFewAddressesAMinutesFailuresAreSummedInOneLine) {
    for (UInt32 n = 1; n <= 100; n++) itsRecord->NoteFailure(0x0A000000 + n, n < 100 ? "http"_p : "tlnt"_p);
    itsRecord->NoteFailure(0x0A000001, "http"_p);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"http|1 failed log-in from 10.0.0.1", "http|1 failed log-in from 10.0.0.2",
                                                  "http|1 failed log-in from 10.0.0.3", "http|1 failed log-in from 10.0.0.4",
                                                  "http|1 failed log-in from 10.0.0.5"}));
    XWaitSet wait(XTickCount(), 100000);
    itsRecord->AddWaits(wait);
    EXPECT_EQ(wait.GetWaitTicks(), CLoginFailures::kSummaryTicks);
    itsTicks.Set(CLoginFailures::kSummaryTicks);
    itsRecord->Poll();
    ASSERT_EQ(Lines().size(), 7u);
    EXPECT_EQ(Lines()[5], "tlnt|95 failed log-ins from 95 addresses");
    // The second failure of 10.0.0.1 in a line of its own: a new minute.
    EXPECT_EQ(Lines()[6], "http|1 failed log-in from 10.0.0.1");
    // One address in the sum is named.
    for (UInt32 n = 101; n <= 105; n++) itsRecord->NoteFailure(0x0A000000 + n, "tqrm"_p);
    CObject::ForgetCObject(&itsRecord);
    ASSERT_EQ(Lines().size(), 12u);
    EXPECT_EQ(Lines().back(), "tqrm|1 failed log-in from 10.0.0.105");
}

}  // namespace
