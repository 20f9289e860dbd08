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
    // The overall budget spent from as many /16s of `first` on as it
    // allows, each of which had failed before (a /16's first failure of
    // the day spends none of it), so that no block's own budget is spent.
    void SpendTheBudget(UInt32 first = 0x0B000000) {
        for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) {
            Fail(first + (n << 16) + 1);
            Fail(first + (n << 16));
        }
        ASSERT_EQ(itsRecord->GetBudgetLeft(), 0);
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
    SpendTheBudget();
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
        EXPECT_EQ(Wait(c.address, c.user), c.wait)
            << std::hex << c.address << " "
            << (c.user ? std::string(reinterpret_cast<const char*>(c.user + 1), c.user[0]) : "(no name)");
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
// spent, a credential from any address of a /16 that failed today waits
// for the next one the budget allows (one every 3 s), except from an
// address whose last log-in was right, which waits for its own failures
// only, until it fails.
TEST_F(LoginFailuresTest, TwentyFailuresAMinuteFromAllAddressesThenEveryCredentialWaitsForTheBudget) {
    constexpr UInt32 kC = 0x0A000003, kFresh = 0x0A0000FF;
    itsRecord->NoteSuccess(kC, "u"_p);
    Fail(0x0A000200);
    // From as many /16s that failed before, so that no block's budget is
    // spent.
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kBudgetFailures); n++) Fail(0x0B000001 + (n << 16));
    EXPECT_EQ(itsRecord->GetBudgetLeft(), CLoginFailures::kBudgetFailures);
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
    // Spread over many /16s that failed before, the overall budget is the
    // last bound.
    SpendTheBudget();
    EXPECT_EQ(Wait(0x0B000005), CLoginFailures::kBudgetRefillTicks);
}

// Looks that wait for a budget are let go in turn by block: when the
// overall budget has one failure again, of the /16s that wait the one let
// fail longest ago goes first, whichever asks first; under a /16's budget,
// a /24 never let fail goes first, and a /24 of another /16 is no turn of
// this one's. The look that asked first at the refill used to take it.
TEST_F(LoginFailuresTest, LooksWaitingForABudgetAreLetGoInTurnByBlock) {
    constexpr UInt32 kAttackA = 0x0A010000, kAttackB = 0x0A020000, kOld = 0x0A090000;
    // A /16 that failed once long ago, then two that spend the overall
    // budget, A before B (the first failure of each spends none), from
    // addresses whose own budgets stay unspent.
    Fail(kOld + 1);
    for (UInt32 n = 1; n <= 22; n++) {
        itsTicks.Set(n);
        if (n <= 11)
            Fail(kAttackA + (n % 10) * 0x100 + 1);
        else
            Fail(kAttackB + (n % 10) * 0x100 + 1);
    }
    ASSERT_EQ(itsRecord->GetBudgetLeft(), 0);
    // The budget refills from its first spent failure, at tick 2.
    const UInt32 refill = CLoginFailures::kBudgetRefillTicks;
    itsTicks.Set(refill - 8);
    for (UInt32 address : {kAttackB + 0x2001, kAttackA + 0x2001, kOld + 0x2001}) ASSERT_NE(Wait(address), 0u);
    struct Turn {
        UInt32 asksFirst;  // and is told to wait
        UInt32 goes;
    } turns[] = {
        {kAttackB + 0x2001, kOld + 0x2001},      // let fail longest ago
        {kAttackB + 0x2001, kAttackA + 0x2001},  // then A
        {kAttackA + 0x3001, kAttackB + 0x2001},  // and now B
    };
    UInt32 at = refill + 2;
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

    // Under a /16's budget: /16 C spent by fifteen of its /24s, D's by as
    // many of its own, whose other /24s wait for D's refill and were
    // never let fail.
    CObject::ForgetCObject(&itsRecord);
    itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailures);
    constexpr UInt32 kC = 0x0B010000, kD = 0x0B020000;
    const UInt64 t0 = at + refill + CLoginFailures::kTurnTicks + 1;
    itsTicks.Set(t0);
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kNet16Budget); n++) {
        Fail(kC + (n << 8) + 1);
        Fail(kD + (n << 8) + 1);
    }
    itsTicks.Set(t0 + 10);
    for (UInt32 n = 100; n < 140; n++) ASSERT_NE(Wait(kD + (n << 8) + 1), 0u);
    const UInt32 refill16 = 60 * 60 / CLoginFailures::kNet16Budget;
    itsTicks.Set(t0 + refill16);
    ASSERT_EQ(itsRecord->GetBlockBudgetLeft(kC, 16), 1);
    // C's first /24 asks alone among C's, beside D's forty that never
    // failed: it goes.
    EXPECT_EQ(Wait(kC + 1), 0u);
    Fail(kC + 1);
    // With another /24 of C that never failed asking, that one goes first.
    itsTicks.Set(t0 + refill16 + 10);
    for (UInt32 address : {kC + 1, kC + (200 << 8) + 1}) ASSERT_NE(Wait(address), 0u);
    itsTicks.Set(t0 + 2 * refill16);
    EXPECT_NE(Wait(kC + 1), 0u);
    EXPECT_EQ(Wait(kC + (200 << 8) + 1), 0u);
}

// A /16 from which nothing failed within the day is outside the overall
// budget: beside an attack that spreads its guesses over 240 /16s, so
// that the overall budget is spent all along and many of the attack's
// /16s never failed before, a first-time user from another /16 is let go
// at every moment, and one from a /16 that failed an hour ago waits at
// most for the next refill, going before the attack's /16s that failed
// since. Each of the attack's /16s has its first failure outside the
// budget, and no more. After a day without a failure a /16 is outside
// again. A never-failed /16 of the attack used to tie with the
// newcomer's, and he waited behind the attack.
TEST_F(LoginFailuresTest, ANetworkThatFailedNothingTodayIsNeverHeldByTheOverallBudget) {
    constexpr UInt32 kNewcomer = 0x0A090001, kOnceFailed = 0x0A080001;
    Fail(kOnceFailed + 0x100);
    const UInt64 start = CLoginFailures::kForgetTicks;
    constexpr UInt32 kNets = 240, kSeconds = 60;
    size_t answered = 0, tries = 0;
    UInt32 onceWaited = 0;
    for (UInt64 tick = start; tick < start + kSeconds * 60; tick++) {
        itsTicks.Set(tick);
        // Four tries a tick, each from the next /16 of the attack.
        for (int i = 0; i < 4; i++, tries++) {
            const UInt32 address = 0x0B000001 + UInt32(tries % kNets << 16) + UInt32(tries / kNets % 200 << 8);
            if (Wait(address) == 0) {
                Fail(address);
                answered++;
            }
        }
        ASSERT_EQ(Wait(kNewcomer), 0u) << tick - start;
        if (tick == start + 30 * 60) {
            onceWaited = Wait(kOnceFailed);
            EXPECT_GT(onceWaited, 0u);
            EXPECT_LE(onceWaited, CLoginFailures::kBudgetRefillTicks);
        } else if (onceWaited != 0 && tick == start + 30 * 60 + onceWaited) {
            // At his turn, ahead of the attack's looks of this tick.
            EXPECT_EQ(Wait(kOnceFailed), 0u);
        }
    }
    EXPECT_TRUE(itsRecord->HasNetworkFailed(0x0B000001));
    EXPECT_FALSE(itsRecord->HasNetworkFailed(kNewcomer));
    // The first failure of each of the attack's /16s, the budget, and its
    // refills within the minute.
    EXPECT_GE(answered, size_t(kNets));
    EXPECT_LE(answered, size_t(kNets + CLoginFailures::kBudgetFailures + kSeconds * 60 / CLoginFailures::kBudgetRefillTicks));

    // A day after its last failure a /16 is outside the budget again.
    struct Case {
        UInt64 after;  // ticks after the /16's one failure
        bool waits;    // with the budget spent
    } cases[] = {{1, true}, {CLoginFailures::kFreshTicks - 1, true}, {CLoginFailures::kFreshTicks, false}};
    UInt64 at = start + kSeconds * 60;
    for (const Case& c : cases) {
        CObject::ForgetCObject(&itsRecord);
        itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailures);
        itsTicks.Set(at);
        Fail(0x0C000001);
        itsTicks.Set(at + c.after - 1);
        SpendTheBudget();
        itsTicks.Set(at += c.after);
        EXPECT_EQ(Wait(0x0C000002) != 0, c.waits) << c.after;
        EXPECT_EQ(itsRecord->HasNetworkFailed(0x0C000002), c.waits) << c.after;
    }
}

// A user's passes are his alone: his right log-ins from ever new addresses
// keep his newest sixteen and give up his own oldest, never another
// user's; a log-in again from an address he holds makes it his newest. A
// pass is over after a day, for a look with a name and for one with none
// yet alike. Once the table is full, a user who holds none gets none
// (until passes expire), and one who holds some gives up his own oldest.
// Any account's log-ins used to push out the oldest pass of all, the
// administrator's among them.
TEST_F(LoginFailuresTest, AUsersNewPassesPushOutOnlyHisOwnOldest) {
    constexpr UInt32 kAdmin = 0x0A000001, kReader = 0x0B000000;
    constexpr size_t kKept = CLoginFailures::kPassesPerUser;
    itsRecord->NoteSuccess(kAdmin, "ops"_p);
    for (UInt32 n = 0; n < 1100; n++) {
        itsTicks.Set(1 + n / 20);
        itsRecord->NoteSuccess(kReader + n, n % 2 ? "reader"_p : "READER"_p);
    }
    EXPECT_TRUE(itsRecord->IsTrusted(kAdmin, "Ops"_p));
    // His oldest kept pass renewed, then one more address: the next oldest
    // goes.
    constexpr UInt32 kOldest = kReader + 1100 - kKept;
    itsTicks.Set(100);
    itsRecord->NoteSuccess(kOldest, "reader"_p);
    itsRecord->NoteSuccess(kReader + 2000, "reader"_p);
    EXPECT_EQ(itsRecord->GetPassCount("reader"_p), kKept);
    EXPECT_EQ(itsRecord->GetPassCount(), kKept + 1);
    struct Case {
        UInt32 address;
        bool trusted;
    } cases[] = {{kReader, false}, {kReader + 3, false}, {kOldest, true}, {kOldest + 1, false},
                 {kOldest + 2, true}, {kReader + 1099, true}, {kReader + 2000, true}};
    for (const Case& c : cases) EXPECT_EQ(itsRecord->IsTrusted(c.address, "reader"_p), c.trusted) << c.address - kReader;

    // The budget spent: a look with no name yet is let go from a trusted
    // address while its pass holds, and waits once it is over.
    SpendTheBudget(0x0C000000);
    Fail(kAdmin + 1);
    EXPECT_EQ(Wait(kAdmin, nullptr), 0u);
    EXPECT_EQ(Wait(kAdmin, "ops"_p), 0u);
    itsTicks.Set(CLoginFailures::kTrustedTicks);
    SpendTheBudget(0x0D000000);
    EXPECT_NE(Wait(kAdmin, nullptr), 0u);
    EXPECT_NE(Wait(kAdmin, "ops"_p), 0u);
    EXPECT_FALSE(itsRecord->HasTrustedUser(kAdmin));

    // A full table: eight passes in all, four a user.
    CObject::ForgetCObject(&itsRecord);
    CLoginFailures::Limits limits;
    limits.trusted = 8;
    limits.passesPerUser = 4;
    itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailuresWithin, limits);
    const UInt64 t0 = CLoginFailures::kTrustedTicks;
    for (UInt32 n = 0; n < 8; n++) {
        itsTicks.Set(t0 + n);
        itsRecord->NoteSuccess(kReader + n, n < 4 ? "ann"_p : "bob"_p);
    }
    itsRecord->NoteSuccess(kAdmin, "ops"_p);
    EXPECT_FALSE(itsRecord->IsTrusted(kAdmin, "ops"_p));
    itsRecord->NoteSuccess(kReader + 100, "ann"_p);
    EXPECT_TRUE(itsRecord->IsTrusted(kReader + 100, "ann"_p));
    EXPECT_FALSE(itsRecord->IsTrusted(kReader, "ann"_p));
    EXPECT_TRUE(itsRecord->IsTrusted(kReader + 4, "bob"_p));
    EXPECT_EQ(itsRecord->GetPassCount(), 8u);
    // Ann's first passes expire first: room for ops.
    itsTicks.Set(t0 + CLoginFailures::kTrustedTicks + 1);
    itsRecord->NoteSuccess(kAdmin, "ops"_p);
    EXPECT_TRUE(itsRecord->IsTrusted(kAdmin, "ops"_p));
    EXPECT_TRUE(itsRecord->IsTrusted(kReader + 100, "ann"_p));
}

// Looks that wait take at most half the table of blocks, so failures
// always have blocks to spend: a /16 spent by fifteen of its /24s, then
// two hundred looks from its other /24s, then failures from other /16s.
TEST_F(LoginFailuresTest, WaitingLooksTakeAtMostHalfTheBlocks) {
    CObject::ForgetCObject(&itsRecord);
    CLoginFailures::Limits limits;
    limits.blocks = 64;
    itsRecord = New<CLoginFailures>(&CLoginFailures::ILoginFailuresWithin, limits);
    constexpr UInt32 kNet = 0x0A010000;
    for (UInt32 n = 0; n < UInt32(CLoginFailures::kNet16Budget); n++) Fail(kNet + (n << 8) + 1);
    const size_t spent = itsRecord->GetBlockCount();
    ASSERT_LT(spent, limits.blocks / 2);
    for (UInt32 n = 0; n < 200; n++) ASSERT_NE(Wait(kNet + 0x2000 + n * 0x100 % 0xD000 + n / 0xD0 + 1), 0u) << n;
    EXPECT_EQ(itsRecord->GetBlockCount(), limits.blocks / 2);
    for (UInt32 n = 0; n < 20; n++) Fail(0x0B000001 + (n << 16));
    EXPECT_EQ(itsRecord->GetBlockCount(), limits.blocks);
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
