// The failed log-ins of each source address, one record that the web,
// telnet and remote-access servers share, so that a guesser gains nothing
// by moving between them or by reconnecting. One instance, gLoginFailures,
// made and polled by the server core; while there is none the static
// shortcuts count nothing and nobody waits.
//
// Three failures from an address cost nothing. From the third on, the next
// credential from that address waits: 1 s after the third failure, twice
// as long after each further one, at most 60 s (kFirstDelayTicks to
// kMostDelayTicks, counted from the failure). A success from the address
// forgets its failures. The servers hold a waiting client's connection,
// they never look at its credential before GetReadyTick, and never stop
// the main loop.
//
// Beside each address's count, an overall budget holds against a guesser
// with many addresses: all addresses together have kBudgetFailures
// failures a minute (a bucket that fills again by one every
// kBudgetRefillTicks). Once it is spent, every further credential waits
// for the next failure the budget allows, whatever its address, so the
// servers answer at most that many wrong guesses a minute in all. An
// address whose last look was right (within kTrustedTicks, and no failure
// since) is not held by the budget, only by its own failures: a client
// that logs in correctly waits for its own failures, not for others'.
//
// Memory is bounded: an address whose last failure is an hour old is
// forgotten, and a record is dropped only when it neither waits nor failed
// within the hour. With kMostAddresses records kept, an address without a
// record of its own shares one record with all such addresses (the
// overflow), which counts and waits like any other; so does a new address
// while that shared record waits. The addresses trusted after a success
// are kept apart, at most kMostTrusted of them.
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
// Ticks are compared across the wrap. Main thread only.
#pragma once

#include <unordered_map>
#include <unordered_set>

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
    static constexpr UInt32 kTrustedTicks = 24 * 60 * 60 * 60;
    static constexpr size_t kMostTrusted = 1024;
    static constexpr SInt32 kLinesPerMinute = 5;

    void ILoginFailures();
    // Writes the lines still owed.
    void Dispose() override;

    // The tick from which a credential from the address may be looked at;
    // 0 when it may be now.
    UInt32 GetReadyTick(UInt32 address);
    // A wrong credential from the address, at one of the servers (kind is
    // its four-character event-line kind).
    void NoteFailure(UInt32 address, const unsigned char* kind);
    // A right one: the address starts again with three free failures, and
    // is trusted.
    void NoteSuccess(UInt32 address);
    // The failures since the address's last success, on the record that
    // counts them (its own, or the shared one).
    SInt32 GetFailures(UInt32 address) const;
    // The delay that follows the given number of failures (0 below three).
    static UInt32 DelayAfter(SInt32 failures);
    // The failures the overall budget still allows at once.
    SInt32 GetBudgetLeft();
    // The records kept (the shared one aside).
    size_t GetRecordCount() const { return itsRecords.size(); }

    // Writes the summary lines that are due and forgets quiet addresses.
    void Poll();
    // The tick of the next line or forgetting.
    void AddWaits(XWaitSet& wait);

    // The same through gLoginFailures, doing nothing while there is none;
    // Failed answers whether the failure was counted (and so will be in a
    // summary line).
    static UInt32 ReadyTick(UInt32 address);
    static Boolean Failed(UInt32 address, const unsigned char* kind);
    static void Succeeded(UInt32 address);

    // The server core's steps.
    static void MakeGlobal();
    static void DisposeGlobal();

    // The address's last look was right (the trust above): a client that
    // logged in rightly before, for the servers' kept places.
    Boolean LoggedInBefore(UInt32 address) const { return IsTrusted(address); }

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

    // The record that counts the address's failures: its own, the shared
    // one, or none yet.
    Record* Find(UInt32 address);
    const Record* Find(UInt32 address) const;
    Boolean SharesOverflow() const;
    Boolean IsTrusted(UInt32 address) const;
    void Trust(UInt32 address);
    // The budget refilled up to now.
    void Refill();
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
    // Addresses trusted after a success, and the tick of that success.
    std::unordered_map<UInt32, UInt32> itsTrusted;
    // MakeRoom found nothing to drop: it looks again after this tick, or
    // after a success.
    Boolean itsFull = FALSE;
    UInt32 itsFullUntil = 0;
    // The overall budget: failures left, and the tick it was last filled to.
    SInt32 itsBudget = kBudgetFailures;
    UInt32 itsBudgetTick = 0;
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
