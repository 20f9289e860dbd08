// The shared record of failed log-ins: three free failures, then a wait
// that doubles from 1 s to 60 s, kept per address (and on one shared
// record beyond the table), budgets of failures per address, /24, /16 and
// for all addresses let go in turn by block, a right log-in's pass for its
// address and user, and one summary line a minute per address for the
// first few, the rest summed. The clock is the fake tick clock.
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
    // Ticks a credential from the address for the user still waits, from
    // now.
    UInt32 Wait(UInt32 address, const unsigned char* user = "u"_p) {
        UInt32 ready = itsRecord->GetReadyTick(address, user);
        return ready == 0 ? 0 : ready - XTickCount();
    }
    void Fail(UInt32 address, const unsigned char* user = "u"_p) { itsRecord->NoteFailure(address, user, "http"_p); }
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
        itsRecord->NoteFailure(kA, "u"_p, "tlnt"_p);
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

// A right log-in passes its user from its address, and nothing else: the
// failures of the address stay counted, a guess at another name from
// there waits for the address's failures and for every budget as any
// other, and the name's own failure ends its pass. A success used to
// clear the address and pass it by the budget, whatever name it guessed.
TEST_F(LoginFailuresTest, ARightLogInPassesItsUserFromItsAddressOnly) {
    // The budget spent by others.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) Fail(0x0B000000 + (n << 16));
    ASSERT_EQ(itsRecord->GetBudgetLeft(), 0);
    for (int i = 0; i < 4; i++) Fail(kA, "admin"_p);
    itsRecord->NoteSuccess(kA, "reader"_p);
    constexpr UInt32 kBudgetWait = CLoginFailures::kBudgetRefillTicks;
    struct Case {
        UInt32 address;
        const unsigned char* user;
        UInt32 wait;
    } cases[] = {
        {kA, "reader"_p, 0},
        {kA, "READER"_p, 0},  // names compare without regard to case
        {kA, "Admin"_p, kBudgetWait},  // the budget's wait, past the address's own
        {kA, "ann"_p, kBudgetWait},
        {kA, ""_p, kBudgetWait},
        {kA, nullptr, 0},  // a name not known yet: asked again with it
        {kB, "reader"_p, kBudgetWait},
        {kB, nullptr, kBudgetWait},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wait(c.address, c.user), c.wait) << std::hex << c.address << " " << (c.user ? c.user + 1 : nullptr);
    EXPECT_TRUE(itsRecord->IsTrusted(kA, "Reader"_p));
    EXPECT_EQ(itsRecord->GetFailures(kA), 4);
    // The user's own failure ends the pass; the others' did not.
    Fail(kA, "Reader"_p);
    EXPECT_FALSE(itsRecord->IsTrusted(kA, "reader"_p));
    EXPECT_EQ(Wait(kA, "reader"_p), CLoginFailures::DelayAfter(5));
    EXPECT_EQ(Wait(kA, nullptr), CLoginFailures::DelayAfter(5));

    // The three servers count on one record.
    CLoginFailures::MakeGlobal();
    CLoginFailures::Failed(kB, "u"_p, "tlnt"_p);
    CLoginFailures::Failed(kB, "v"_p, "http"_p);
    CLoginFailures::Failed(kB, "u"_p, "tqrm"_p);
    EXPECT_EQ(CLoginFailures::ReadyTick(kB, "v"_p), XTickCount() + 60);
    CLoginFailures::Succeeded(kB, "v"_p);
    EXPECT_EQ(CLoginFailures::ReadyTick(kB, "v"_p), 0u);
    EXPECT_EQ(CLoginFailures::ReadyTick(kB, "u"_p), XTickCount() + 60);
    CLoginFailures::DisposeGlobal();
    EXPECT_EQ(CLoginFailures::ReadyTick(kB, "u"_p), 0u);
}

TEST_F(LoginFailuresTest, FailuresAreSummedInOneLineAMinutePerAddress) {
    // The first failure is told at once; the rest of the minute waits for it.
    itsRecord->NoteFailure(kA, "u"_p, "tlnt"_p);
    ASSERT_EQ(Lines(), std::vector<std::string>{"tlnt|1 failed log-in from 10.0.0.1"});
    for (int i = 0; i < 40; i++) itsRecord->NoteFailure(kA, "u"_p, i < 39 ? "tlnt"_p : "http"_p);
    itsRecord->NoteFailure(kB, "u"_p, "tqrm"_p);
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
    Fail(kA);
    Fail(kA);
    itsRecord->NoteSuccess(kA, "u"_p);
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(Lines().back(), "http|1 failed log-in from 10.0.0.1");
    itsTicks.Set(7300 + 3600);
    itsRecord->Poll();
    EXPECT_EQ(Lines().back(), "http|1 failed log-in from 10.0.0.1");
    EXPECT_EQ(Lines().size(), 5u);
    // What is owed at the end is written then.
    itsRecord->NoteFailure(kB, "u"_p, "tqrm"_p);
    itsRecord->NoteFailure(kB, "u"_p, "tqrm"_p);
    EXPECT_EQ(Lines().size(), 6u);
    CObject::ForgetCObject(&itsRecord);
    EXPECT_EQ(Lines().back(), "tqrm|1 failed log-in from 10.0.0.2");
    EXPECT_EQ(Lines().size(), 7u);
}

TEST_F(LoginFailuresTest, QuietAddressesAreForgotten) {
    for (int i = 0; i < 5; i++) itsRecord->NoteFailure(kA, "u"_p, "tlnt"_p);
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
    for (int i = 0; i < 9; i++) Fail(kA);
    const UInt32 guesserReady = itsRecord->GetReadyTick(kA, "u"_p);
    ASSERT_EQ(Wait(kA), CLoginFailures::kMostDelayTicks);
    for (UInt32 n = 1; n < CLoginFailures::kMostAddresses; n++) Fail(0x0B000000 + n);
    ASSERT_EQ(itsRecord->GetRecordCount(), CLoginFailures::kMostAddresses);
    // 4,200 single failures from yet other addresses, a second apart.
    for (UInt32 n = 0; n < 4200; n++) {
        itsTicks.Set(60 * n / 100);
        itsRecord->NoteFailure(0x0C000000 + n, "u"_p, "tqrm"_p);
        itsRecord->Poll();
    }
    EXPECT_EQ(itsRecord->GetRecordCount(), CLoginFailures::kMostAddresses);
    EXPECT_EQ(itsRecord->GetFailures(kA), 9);
    EXPECT_EQ(itsRecord->GetReadyTick(kA, "u"_p), guesserReady);
    EXPECT_EQ(itsRecord->GetFailures(0x0B000001), 1);
    // The newcomers share one record: a further one waits with them.
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 4200);
    EXPECT_EQ(Wait(0x0D000000), CLoginFailures::kMostDelayTicks);
    // A success of one of them keeps the others' count.
    itsRecord->NoteSuccess(0x0C000001, "u"_p);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 4200);

    // An hour after the last failures all is forgotten and a new address
    // has a record of its own.
    itsTicks.Set(60 * 4200 / 100 + CLoginFailures::kForgetTicks);
    itsRecord->Poll();
    EXPECT_EQ(itsRecord->GetRecordCount(), 0u);
    Fail(0x0D000000);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000000), 1);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000001), 0);
}

// All addresses together have twenty failures a minute: once they are
// spent, a credential from any address waits for the next one the budget
// allows (one every 3 s), except from an address whose last log-in was
// right, which waits for its own failures only, until it fails.
TEST_F(LoginFailuresTest, TwentyFailuresAMinuteFromAllAddressesThenEveryCredentialWaitsForTheBudget) {
    constexpr UInt32 kC = 0x0A000003, kFresh = 0x0A0000FF;
    itsRecord->NoteSuccess(kC, "u"_p);
    // From as many /16s, so that no block's budget is spent.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) {
        ASSERT_EQ(Wait(0x0B000000 + (n << 16)), 0u) << n;
        Fail(0x0B000000 + (n << 16));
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
    Fail(kFresh);
    EXPECT_EQ(Wait(0x0B000005), CLoginFailures::kBudgetRefillTicks);
    // A success spends nothing, and the trusted address loses its pass at
    // its own failure.
    itsRecord->NoteSuccess(0x0B000006, "u"_p);
    EXPECT_EQ(Wait(0x0B000006), 0u);
    Fail(kC);
    EXPECT_EQ(Wait(kC), CLoginFailures::kBudgetRefillTicks);
    // A quiet minute fills the budget again.
    itsTicks.Set(CLoginFailures::kBudgetRefillTicks * (CLoginFailures::kBudgetFailures + 1));
    EXPECT_EQ(itsRecord->GetBudgetLeft(), CLoginFailures::kBudgetFailures);
    EXPECT_EQ(Wait(kFresh), 0u);
}

// Each /24 and /16 has a budget of its own beside the overall one: failures from one block spend that block's budget, and the next
// credential from anywhere in it waits for its refill, while another
// block's is let go at once. All guesses from one network used to spend
// the one overall budget, and everyone waited behind them.
TEST_F(LoginFailuresTest, EachAddressAndNetworkBlockSpendsABudgetOfItsOwn) {
    constexpr UInt32 kNet = 0x0A010000;  // 10.1.0.0/16
    struct Case {
        const char* what;
        std::vector<UInt32> failing;  // one failure each, in turn
        UInt32 asking;
        UInt32 wait;
        SInt32 prefix;  // the block whose budget is spent (0: none)
    } cases[] = {
        {"a /24's addresses", {}, kNet + 200, 60 * 60 / CLoginFailures::kNet24Budget, 24},
        {"a /16's /24s", {}, kNet + 0xFF01, 60 * 60 / CLoginFailures::kNet16Budget, 16},
        {"another /16", {}, 0x0A020001, 0, 0},
        {"another /24 of a spent /16", {}, kNet + 0x1001, 60 * 60 / CLoginFailures::kNet16Budget, 16},
    };
    // The /24's budget spent by as many addresses, the /16's by as many
    // /24s: three failures each, so that no address waits for its own.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kNet24Budget); n++) cases[0].failing.push_back(kNet + 0x10 + n / 3);
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kNet16Budget); n++) cases[1].failing.push_back(kNet + (n + 1) * 0x100);
    cases[2].failing = cases[3].failing = cases[1].failing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject::ForgetCObject(&itsRecord);
        itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailures);
        for (UInt32 address : c.failing) {
            ASSERT_EQ(Wait(address), 0u) << std::hex << address;
            Fail(address);
        }
        EXPECT_EQ(Wait(c.asking), c.wait);
        if (c.prefix != 0) {
            EXPECT_EQ(itsRecord->GetBlockBudgetLeft(c.asking, c.prefix), 0);
        }
        // The overall budget has room left for the other blocks.
        EXPECT_GT(itsRecord->GetBudgetLeft(), 0);
        EXPECT_EQ(Wait(0x0A020001), 0u);
    }
    // Spread over many /16s, the overall budget is the last bound.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) Fail(0x0B000000 + (n << 16));
    EXPECT_EQ(Wait(0x0C000001), CLoginFailures::kBudgetRefillTicks);
}

// Looks that wait for a budget are let go in turn by block: when the
// overall budget has one failure again, a /16 that waits and was never
// let fail goes before a block that was, whichever asks first, and of two
// blocks that were let fail, the one let fail longer ago goes first. The
// look that asked first at the refill used to take it.
TEST_F(LoginFailuresTest, LooksWaitingForABudgetAreLetGoInTurnByBlock) {
    constexpr UInt32 kAttackA = 0x0A010000, kAttackB = 0x0A020000, kNewcomer = 0x0A090001;
    // Two /16s spend the overall budget, A before B, from addresses whose
    // own budgets stay unspent.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) {
        itsTicks.Set(n);
        Fail((n < 10 ? kAttackA : kAttackB) + (n % 10) * 0x100 + 1);
    }
    const UInt32 refill = CLoginFailures::kBudgetRefillTicks;
    itsTicks.Set(refill - 10);
    for (UInt32 address : {kAttackB + 0x2001, kAttackA + 0x2001, kNewcomer}) ASSERT_NE(Wait(address), 0u);
    struct Turn {
        UInt32 asksFirst;  // and is told to wait
        UInt32 goes;
    } turns[] = {
        {kAttackB + 0x2001, kNewcomer},          // never let fail: first
        {kAttackB + 0x2001, kAttackA + 0x2001},  // let fail longer ago
        {kAttackA + 0x3001, kAttackB + 0x2001},  // and now B
    };
    UInt32 at = refill;
    for (const Turn& t : turns) {
        SCOPED_TRACE(at / refill);
        itsTicks.Set(at);
        ASSERT_EQ(itsRecord->GetBudgetLeft(), 1);
        EXPECT_NE(Wait(t.asksFirst), 0u);
        EXPECT_EQ(Wait(t.goes), 0u);
        Fail(t.goes);
        // Both come back before the next refill; the other looks still ask.
        at += refill;
        itsTicks.Set(at - 10);
        for (UInt32 address : {kAttackB + 0x2001, kAttackA + 0x2001, kAttackA + 0x3001}) Wait(address);
    }
    // A block whose looks stopped asking holds no turn: after their time
    // is up, the budget goes to whoever asks.
    itsTicks.Set(at + refill + CLoginFailures::kTurnTicks);
    EXPECT_EQ(Wait(kAttackB + 0x2001), 0u);
}

// While the record that addresses without one of their own share waits,
// a new address's failure is counted there, also once the table has room
// again: the guesser who filled the table keeps waiting, however many
// new addresses it brings.
TEST_F(LoginFailuresTest, ANewAddressFailsOnTheSharedRecordWhileItWaits) {
    for (UInt32 n = 0; n < CLoginFailures::kMostAddresses; n++) Fail(0x0B000000 + n);
    itsTicks.Set(CLoginFailures::kForgetTicks - 60);
    for (UInt32 n = 0; n < 9; n++) Fail(0x0C000000 + n);
    ASSERT_EQ(itsRecord->GetFailures(0x0D000000), 9);
    // The table's records are forgotten; the shared record still waits.
    itsTicks.Set(CLoginFailures::kForgetTicks);
    itsRecord->Poll();
    ASSERT_EQ(itsRecord->GetRecordCount(), 0u);
    EXPECT_EQ(Wait(0x0D000000), CLoginFailures::kMostDelayTicks - 60);
    Fail(0x0D000000);
    EXPECT_EQ(itsRecord->GetRecordCount(), 0u);
    EXPECT_EQ(itsRecord->GetFailures(0x0D000001), 10);
    EXPECT_EQ(Wait(0x0D000001), CLoginFailures::kMostDelayTicks);
}

// The first few addresses of a minute get lines of their own; the failures
// of the others, and those counted on the shared record, are summed in one
// line at the minute's end.
TEST_F(LoginFailuresTest, BeyondTheFirstFewAddressesAMinutesFailuresAreSummedInOneLine) {
    for (UInt32 n = 1; n <= 100; n++) itsRecord->NoteFailure(0x0A000000 + n, "u"_p, n < 100 ? "http"_p : "tlnt"_p);
    Fail(0x0A000001);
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
    for (UInt32 n = 101; n <= 105; n++) itsRecord->NoteFailure(0x0A000000 + n, "u"_p, "tqrm"_p);
    CObject::ForgetCObject(&itsRecord);
    ASSERT_EQ(Lines().size(), 12u);
    EXPECT_EQ(Lines().back(), "tqrm|1 failed log-in from 10.0.0.105");
}

}  // namespace
