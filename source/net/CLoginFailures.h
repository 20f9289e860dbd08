// The failed log-ins of each source address, one record that the web,
// telnet and remote-access servers share, so that a guesser gains nothing
// by moving between them or by reconnecting. One instance, gLoginFailures,
// made and polled by the server core; while there is none the static
// shortcuts count nothing and nobody waits.
//
// Three failures from an address cost nothing. From the third on, the next
// credential from that address waits: 1 s after the third failure, twice
// as long after each further one, at most 60 s (kFirstDelayTicks to
// kMostDelayTicks, counted from the failure), whatever user names the
// failures were for. The servers hold a waiting client's connection, they
// never look at its credential before GetReadyTick, and never stop the
// main loop.
//
// Budgets hold against a guesser with many addresses, each a bucket that
// fills again evenly over a minute: beside an address's own waits (which
// allow it at most eight failures in a minute), its /24 has kNet24Budget
// failures a minute, its /16 kNet16Budget, and all addresses together
// kBudgetFailures. A failure spends one of each; once one of them is
// spent, a credential it bounds waits for the next failure that bucket
// allows. An attack from one network block spends that block's
// budget and leaves the overall budget to the others. A /16 from which
// nothing failed within kFreshTicks is outside the overall budget: its
// looks never wait for it and its first failure spends none of it, so a
// first-time user from such a network is never held behind an attack
// spread over other networks, whatever their number; such an attack gets
// one answer more for each of its /16s a day (each /16's last failure is
// kept a day: at most 65,536 of them). Where looks wait for a budget,
// they are let go in turn by block: a bucket keeps its failures for the
// blocks under it (the /16s under the overall budget, the /24s under a
// /16's, the addresses under a /24's) that wait for it and were let fail
// longest ago or never, so a block whose looks have waited since the last
// failure of another block goes before that block's next look.
//
// A right log-in trusts the address and the user name it proved (names
// compare without regard to case), within kTrustedTicks, until a failure
// for that name from that address. A user holds passes for at most
// kPassesPerUser addresses: a right log-in from one more gives up that
// user's own oldest pass, never another user's; once kMostTrusted passes
// are kept in all, a user who holds none gets none until passes expire.
// So no account, by logging in from ever new addresses, makes another
// user a stranger. A trusted pair waits for nothing: a client that logs
// in correctly is not held by others' failures. A failure for any other
// name from the address is counted and waits as any other, and a success
// forgets no failure. A look whose name is not known yet (a connection's
// first lines, before it names its user) is let go from an address with a
// trusted pair; its credential is asked about again with the name.
//
// Memory is bounded: an address whose last failure is an hour old is
// forgotten, and a record is dropped only when it neither waits nor failed
// within the hour. With kMostAddresses records kept, an address without a
// record of its own shares one record with all such addresses (the
// overflow), which counts and waits like any other; so does a new address
// while that shared record waits. A block is kept while its bucket refills
// or its looks wait, at most kMostBlocks of them, half of them at most
// for looks that wait (beyond those, a failure spends the budgets of the
// blocks kept, and always the overall one). The bounds are the Limits the
// record was made with: the server core's are the constants below, a test
// may give smaller ones.
//
// Failures are not logged one by one: an address whose last summary line
// is a minute old or older (or that has none) gets "1 failed log-in from
// A" at its failure; the failures that follow within the minute are
// counted and written as "N failed log-ins from A" once the minute since
// the last line is over (Poll), or at Dispose. At most kLinesPerMinute
// such lines are written a minute: the failures of every further address,
// and those of the overflow, are summed into one line at the minute's end,
// "N failed log-ins from M addresses". A line's kind is that of the server
// of the latest failure it counts ("http", "tlnt", "tqrm").
//
// The servers take IPv4 clients only, so addresses are IPv4. Ticks are
// compared across the wrap. Main thread only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CObject.h"

class XWaitSet;

class CLoginFailures : public CObject {
public:
    static constexpr SInt32 kFreeFailures = 3;
    static constexpr UInt32 kFirstDelayTicks = 60;
    static constexpr UInt32 kMostDelayTicks = 60 * 60;
    static constexpr UInt32 kSummaryTicks = 60 * 60;
    static constexpr UInt32 kForgetTicks = 60 * 60 * 60;
    static constexpr size_t kMostAddresses = 4096;
    static constexpr SInt32 kBudgetFailures = 20;
    static constexpr UInt32 kBudgetRefillTicks = 60 * 60 / kBudgetFailures;
    static constexpr SInt32 kNet24Budget = 10;
    static constexpr SInt32 kNet16Budget = 15;
    static constexpr size_t kMostBlocks = 16384;
    // A look let go in its turn has this long to come back for it.
    static constexpr UInt32 kTurnTicks = 60;
    static constexpr UInt32 kTrustedTicks = 24 * 60 * 60 * 60;
    static constexpr size_t kMostTrusted = 16384;
    static constexpr size_t kPassesPerUser = 16;
    // How long a /16's last failure keeps it under the overall budget.
    static constexpr UInt32 kFreshTicks = 24 * 60 * 60 * 60;
    static constexpr SInt32 kLinesPerMinute = 5;

    struct Limits {
        size_t addresses = kMostAddresses;
        size_t blocks = kMostBlocks;
        size_t trusted = kMostTrusted;
        size_t passesPerUser = kPassesPerUser;
    };

    void ILoginFailures();
    void ILoginFailuresWithin(const Limits& limits);
    // Writes the lines still owed.
    void Dispose() override;

    // The tick from which a credential from the address for the user may
    // be looked at; 0 when it may be now. A user of NULL is not known yet.
    UInt32 GetReadyTick(UInt32 address, const unsigned char* user = nullptr);
    // A wrong credential for the user from the address, at one of the
    // servers (kind is its four-character event-line kind).
    void NoteFailure(UInt32 address, const unsigned char* user, const unsigned char* kind);
    // A right one: the address and the user are trusted.
    void NoteSuccess(UInt32 address, const unsigned char* user);
    // The failures counted for the address, on the record that counts them
    // (its own, or the shared one).
    SInt32 GetFailures(UInt32 address) const;
    // The delay that follows the given number of failures (0 below three).
    static UInt32 DelayAfter(SInt32 failures);
    // The user logged in rightly from the address (within kTrustedTicks,
    // and no failure for the name from there since).
    Boolean IsTrusted(UInt32 address, const unsigned char* user) const;
    // Some user is trusted from the address.
    Boolean HasTrustedUser(UInt32 address) const;
    // The failures the overall budget still allows at once.
    SInt32 GetBudgetLeft();
    // The failures the budget of the address's block of the given prefix
    // length (24 or 16) still allows at once.
    SInt32 GetBlockBudgetLeft(UInt32 address, SInt32 prefix);
    // The records kept (the shared one aside).
    size_t GetRecordCount() const { return itsRecords.size(); }
    // The network blocks kept.
    size_t GetBlockCount() const { return itsBlocks.size(); }
    // The passes kept, and those of one user.
    size_t GetPassCount() const { return itsTrusted.size(); }
    size_t GetPassCount(const unsigned char* user) const;
    // Some address of the /16 failed within kFreshTicks.
    Boolean HasNetworkFailed(UInt32 address) const { return Net16Failed(address, nullptr); }
    const Limits& GetLimits() const { return itsLimits; }

    // Writes the summary lines that are due and forgets quiet addresses.
    void Poll();
    // The tick of the next line or forgetting.
    void AddWaits(XWaitSet& wait);

    // The same through gLoginFailures, doing nothing while there is none;
    // Failed answers whether the failure was counted (and so will be in a
    // summary line).
    static UInt32 ReadyTick(UInt32 address, const unsigned char* user = nullptr);
    static Boolean Failed(UInt32 address, const unsigned char* user, const unsigned char* kind);
    static void Succeeded(UInt32 address, const unsigned char* user);

    // The server core's steps.
    static void MakeGlobal();
    static void DisposeGlobal();

protected:
    ~CLoginFailures() override = default;

private:
    struct Record {
        SInt32 failures = 0;
        Boolean waiting = FALSE;
        UInt32 readyTick = 0;
        UInt32 lastFailure = 0;
        // Failures not yet in a line, and when the last line went.
        SInt32 unlogged = 0;
        Boolean logged = FALSE;
        UInt32 lastLine = 0;
        unsigned char kind[5] = {0};
    };

    // A bucket of failures that fills again evenly over a minute.
    struct Bucket {
        SInt32 left = 0;
        UInt32 tick = 0;
    };
    // A network block (an address, a /24 or a /16): its budget (none for
    // an address), when it was last let fail, and when its waiting looks
    // come back for a turn.
    struct Block {
        Bucket budget;
        Boolean served = FALSE;
        UInt32 lastServed = 0;
        Boolean asks = FALSE;
        UInt32 askFrom = 0;
        UInt32 askUntil = 0;
    };
    // The levels of blocks, from the address up; the overall budget is
    // above the last.
    static constexpr SInt32 kLevels = 3;

    // The record that counts the address's failures: its own, the shared
    // one, or none yet.
    Record* Find(UInt32 address);
    const Record* Find(UInt32 address) const;
    // A new address's failures go to the shared record: the table is
    // full, or the shared record waits.
    Boolean SharesOverflow() const;
    Boolean OverflowWaits() const;
    void Trust(UInt32 address, const unsigned char* user);
    void Distrust(UInt32 address, const unsigned char* user);
    // The user's oldest pass is given up.
    void GiveUpOldestPass(const std::string& name);
    // Drops the passes whose time is over; false when none was.
    Boolean ForgetExpiredPasses();
    static std::string TrustKey(UInt32 address, const unsigned char* user);
    // The /16 of the address failed within kFreshTicks, at *tick.
    Boolean Net16Failed(UInt32 address, UInt32* tick) const;
    void NoteNet16Failure(UInt32 address);
    // Forgets the /16s' failures older than kFreshTicks.
    void SweepNet16s();
    // The block at the level was let fail (a /16 within kFreshTicks), at
    // *tick.
    Boolean LetFail(SInt32 level, UInt32 address, UInt32* tick) const;
    // Budgets and turns.
    static UInt64 BlockKey(SInt32 level, UInt32 address);
    static SInt32 LevelBudget(SInt32 level);
    static void Refill(Bucket& b, SInt32 most);
    static UInt32 NextRefill(const Bucket& b, SInt32 most);
    Block* FindBlock(SInt32 level, UInt32 address);
    // A block for an ask takes at most half the table: the rest is kept
    // for the blocks that failures spend.
    Block* MakeBlock(SInt32 level, UInt32 address, Boolean forAsk);
    // The looks of the block wait for a turn from `from` on.
    void NoteAsk(UInt32 address, UInt32 from);
    // As many blocks as the parent (level + 1, or the overall budget) has
    // failures left wait for it now and were let fail before the address's
    // block at the level.
    Boolean Behind(SInt32 level, UInt32 address, SInt32 left);
    // Drops blocks whose bucket is full and whose looks wait no more.
    void ForgetIdleBlocks();
    // Drops one record that neither waits nor failed within the hour;
    // false when there is none.
    Boolean MakeRoom();
    // The address's owed failures: a line of its own while the minute has
    // lines left, else into the minute's sum.
    void WriteLine(UInt32 address, Record& r);
    void AddToSum(UInt32 address, SInt32 failures, const unsigned char* kind);
    // Ends the line minute once it is over: the sum's line, and a new
    // minute of lines.
    void EndLineMinute(Boolean now);
    // The tick at which the record next has work; FALSE when it has none.
    static Boolean NextWork(const Record& r, UInt32* tick);
    void Schedule(const Record& r);
    void ScheduleAt(UInt32 tick);

    std::unordered_map<UInt32, Record> itsRecords;
    Record itsOverflow;
    Limits itsLimits;
    // Addresses and users trusted after a success (TrustKey: the address's
    // four bytes and the name in lower case), and the tick of that success.
    std::map<std::string, UInt32> itsTrusted;
    // Each user's passes (by the name in lower case): their addresses, the
    // oldest success first.
    std::unordered_map<std::string, std::vector<UInt32>> itsUserPasses;
    // A pass may expire at this tick or later: Poll drops those over.
    Boolean itsPassesExpire = FALSE;
    UInt32 itsPassesExpireAt = 0;
    // The tick of each /16's last failure within kFreshTicks, by its top
    // 16 bits (some older ones, until they are swept).
    std::unordered_map<UInt32, UInt32> itsNet16Failed;
    // The /16s' failures are swept for those over kFreshTicks at this tick.
    Boolean itsNet16Sweep = FALSE;
    UInt32 itsNet16SweepAt = 0;
    std::unordered_map<UInt64, Block> itsBlocks;
    // The blocks of each level whose looks may wait for a turn (some no
    // longer do: they are dropped as they are met).
    std::unordered_set<UInt64> itsAsking[kLevels];
    // When the full table of blocks was last swept.
    Boolean itsSwept = FALSE;
    UInt32 itsSweptAt = 0;
    // MakeRoom found nothing to drop: it looks again after this tick.
    Boolean itsFull = FALSE;
    UInt32 itsFullUntil = 0;
    // The overall budget: failures left, and the tick it was last filled to.
    Bucket itsBudget;
    // The line minute: its start, the lines written in it, and the sum of
    // the failures beyond them.
    UInt32 itsLineMinute = 0;
    SInt32 itsLines = 0;
    SInt32 itsSummed = 0;
    std::unordered_set<UInt32> itsSummedAddresses;
    unsigned char itsSummedKind[5] = {0};
    Boolean itsHasWork = FALSE;
    UInt32 itsNextWork = 0;
};

inline CLoginFailures* gLoginFailures = nullptr;
