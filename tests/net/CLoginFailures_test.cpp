// The shared record of failed log-ins: three free failures, then a wait
// that doubles from 1 s to 60 s, forgotten on a success, kept per address,
// and one summary line a minute per address instead of a line each. The
// clock is the fake tick clock.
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

TEST_F(LoginFailuresTest, QuietAddressesAreForgottenAndTheTableIsBounded) {
    for (int i = 0; i < 5; i++) itsRecord->NoteFailure(kA, "tlnt"_p);
    itsTicks.Set(CLoginFailures::kForgetTicks - 1);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetFailures(kA), 5);
    itsTicks.Set(CLoginFailures::kForgetTicks);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetFailures(kA), 0);
    // A full table gives up the address that failed longest ago.
    for (UInt32 n = 0; n < CLoginFailures::kMostAddresses; n++) {
        itsTicks.Set(CLoginFailures::kForgetTicks + 1 + n);
        itsRecord->NoteFailure(0x0B000000 + n, "http"_p);
    }
    itsRecord->NoteFailure(kB, "http"_p);
    EXPECT_EQ(itsRecord->GetFailures(0x0B000000), 0);
    EXPECT_EQ(itsRecord->GetFailures(0x0B000001), 1);
    EXPECT_EQ(itsRecord->GetFailures(kB), 1);
}

}  // namespace
