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
// Failures are not logged one by one: an address whose last summary line
// is a minute old or older (or that has none) gets "1 failed log-in from
// A" at its failure; the failures that follow within the minute are
// counted and written as "N failed log-ins from A" once the minute since
// the last line is over (Poll), or at Dispose. A line's kind is that of the
// server of the latest failure it counts ("http", "tlnt", "tqrm").
//
// Memory is bounded: an address whose last failure is an hour old is
// forgotten (its line written first), and with kMostAddresses recorded a
// new one takes the place of the one that failed longest ago. Ticks are
// compared across the wrap. Main thread only.
#pragma once

#include <unordered_map>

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

    void ILoginFailures();
    // Writes the lines still owed.
    void Dispose() override;

    // The tick from which a credential from the address may be looked at;
    // 0 when it may be now.
    UInt32 GetReadyTick(UInt32 address);
    // A wrong credential from the address, at one of the servers (kind is
    // its four-character event-line kind).
    void NoteFailure(UInt32 address, const unsigned char* kind);
    // A right one: the address starts again with three free failures.
    void NoteSuccess(UInt32 address);
    // The failures since the address's last success.
    SInt32 GetFailures(UInt32 address) const;
    // The delay that follows the given number of failures (0 below three).
    static UInt32 DelayAfter(SInt32 failures);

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

    static void WriteLine(UInt32 address, Record& r);
    // The tick at which the record next has work; FALSE when it has none.
    static Boolean NextWork(const Record& r, UInt32* tick);
    void Schedule(const Record& r);
    void MakeRoom();

    std::unordered_map<UInt32, Record> itsRecords;
    Boolean itsHasWork = FALSE;
    UInt32 itsNextWork = 0;
};

inline CLoginFailures* gLoginFailures = nullptr;
