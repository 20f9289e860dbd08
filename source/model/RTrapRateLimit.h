// The budgets of trap event lines: whoever can send UDP to a trap port
// could otherwise write the event logs at line rate, from one address or
// from many.
//
// Two budgets, both of which a trap's line must fit:
//
// Per source. Each source (the datagram's real IPv4 source, not the agent
// address the trap claims) may log at most its per-second count of traps
// in any one-second window of the tick clock (60 ticks, starting with the
// source's first trap after the last window ended); Admit answers
// kOverSourceLimit for the rest and counts them for that source.
// TakeSuppressed hands the counts over (sorted by address) and starts
// afresh. The table holds at most kMaxSources sources: a source beyond
// them, while every one of them is still inside its window or has traps
// suppressed, shares one budget with all other such sources, reported as
// source 0 ("other sources"). Idle sources are swept out at most once a
// tick, so a flood of new addresses costs no sweep per datagram.
//
// In all. Whatever the sources, at most the total per-second count of
// lines of traps from no device are admitted in any 60 ticks in a row (a
// sliding window, so no second that straddles two windows holds more). A
// trap within its source's budget but over this one is answered
// kOverTotalLimit; it is not charged to its source.
//
// Devices. A trap whose datagram source is a device on an open map (its
// own address or one of its interfaces': AdmitFromDevice) is charged
// instead to budgets of the devices' own: its source's per-second count
// in a table of device sources (of the same bound, so that a flood from
// many addresses that are no device never pushes a device into the shared
// budget of "other sources"), and the same total count in any 60 ticks
// in a row for all devices together. Traps from no device never spend
// them, whatever agent they name: only a sender of datagrams with a
// device's own source address spends that device's budget, and one who
// forges as many devices' addresses as the total holds per-source counts
// (ten, as shipped) the devices' total.
//
// TakeSuppressedInAll hands over how many traps were answered
// kOverTotalLimit, how many of them were from devices, and from how many
// distinct sources (counted exactly up to kMaxCountedSources, beyond which
// only "more" is known), and starts afresh. Both bounds may be set
// smaller (Bounds), for tests.
//
// So a flood of forged source addresses is bounded too (at most twice the
// total count of lines a second, half of it only for traps from devices'
// addresses), and the memory never grows with what a peer sends. Tick
// arithmetic is wrap-safe; a tick before the last one seen counts as the
// last one. Owned by value by the trap dispatcher; main thread only.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "XTypes.h"

class RTrapRateLimit {
public:
    enum : UInt32 {
        kDefaultPerSecond = 100,
        kDefaultTotalPerSecond = 1000,
        kWindowTicks = 60,
        kMaxSources = 1024,
        kOtherSources = 0,
        kMaxCountedSources = 4096
    };
    enum Verdict { kAdmitted, kOverSourceLimit, kOverTotalLimit };

    struct Suppressed {
        UInt32 source;  // kOtherSources for the shared budget
        UInt32 count;
        bool operator==(const Suppressed&) const = default;
    };
    struct SuppressedInAll {
        UInt32 count = 0;
        UInt32 sources = 0;           // distinct sources among them
        Boolean moreSources = FALSE;  // more than kMaxCountedSources: `sources` is that bound
        UInt32 fromDevices = 0;       // of `count`, the traps from devices
        bool operator==(const SuppressedInAll&) const = default;
    };

    // The table's and the count's bounds: the defaults, or small ones
    // where a test or a fuzz target must reach them quickly.
    struct Bounds {
        UInt32 sources = kMaxSources;
        UInt32 countedSources = kMaxCountedSources;
    };

    // 0 takes the default.
    explicit RTrapRateLimit(UInt32 perSecond = kDefaultPerSecond, UInt32 totalPerSecond = kDefaultTotalPerSecond)
        : RTrapRateLimit(perSecond, totalPerSecond, Bounds{kMaxSources, kMaxCountedSources}) {}
    RTrapRateLimit(UInt32 perSecond, UInt32 totalPerSecond, Bounds bounds) : itsBounds(bounds) {
        SetPerSecond(perSecond);
        SetTotalPerSecond(totalPerSecond);
    }
    void SetPerSecond(UInt32 perSecond) { itsPerSecond = perSecond != 0 ? perSecond : UInt32(kDefaultPerSecond); }
    UInt32 GetPerSecond() const { return itsPerSecond; }
    void SetTotalPerSecond(UInt32 perSecond) {
        itsTotalPerSecond = perSecond != 0 ? perSecond : UInt32(kDefaultTotalPerSecond);
    }
    UInt32 GetTotalPerSecond() const { return itsTotalPerSecond; }

    // Whether a trap from `source` that arrives at tick `now` may write its
    // line; any other answer counts it as suppressed. Admit is for a trap
    // whose datagram source is no device, AdmitFromDevice for one whose
    // source is a device's address.
    Verdict Admit(UInt32 source, UInt32 now) { return Admit(source, now, FALSE); }
    Verdict AdmitFromDevice(UInt32 source, UInt32 now) { return Admit(source, now, TRUE); }
    // The traps over their source's budget since the last call, by source,
    // ascending (the other sources, 0, first), a device's source and
    // another summed when one address was both; the counts start again at
    // 0.
    std::vector<Suppressed> TakeSuppressed();
    // The traps over the budget of all sources since the last call.
    SuppressedInAll TakeSuppressedInAll();
    // The sources held in the table of sources that are no device, and in
    // the devices' own.
    SInt32 GetSourceCount() const { return SInt32(itsSources.entries.size()); }
    SInt32 GetDeviceSourceCount() const { return SInt32(itsDevices.entries.size()); }

private:
    struct Budget {
        UInt32 windowStart = 0;
        UInt32 inWindow = 0;
        UInt32 suppressed = 0;
        // The window opens with a line when it holds none, or anew once
        // it is over; the difference is unsigned, so a window that began
        // before the wrap of the tick count ends on time.
        void Open(UInt32 now) {
            if (inWindow == 0 || now - windowStart >= kWindowTicks) {
                windowStart = now;
                inWindow = 0;
            }
        }
    };
    // Budgets by address, at most `bound` of them; beyond, while every one
    // is inside its window or has traps suppressed, one shared budget.
    struct Table {
        std::unordered_map<UInt32, Budget> entries;
        Budget others;
        Boolean swept = FALSE;
        UInt32 sweepTick = 0;
        Budget& Find(UInt32 key, UInt32 now, UInt32 bound);
        // Drops the budgets whose window is over and that have nothing
        // suppressed to report.
        void DropIdle(UInt32 now);
    };
    // Lines admitted in a sliding window of kWindowTicks ticks.
    struct Window {
        // The lines of each of the last kWindowTicks ticks, head the slot
        // of tick, and their sum.
        UInt32 ticks[kWindowTicks] = {};
        UInt32 head = 0;
        UInt32 tick = 0;
        UInt32 inWindow = 0;
        Boolean started = FALSE;
        // Whether fewer than `cap` lines are in the window that ends at `now`.
        Boolean HasRoom(UInt32 now, UInt32 cap);
        void Add() {
            ++ticks[head];
            ++inWindow;
        }
    };

    Verdict Admit(UInt32 source, UInt32 now, Boolean fromDevice);
    void NoteOverTotal(UInt32 source, Boolean fromDevice);

    Bounds itsBounds;
    UInt32 itsPerSecond = kDefaultPerSecond;
    UInt32 itsTotalPerSecond = kDefaultTotalPerSecond;
    Table itsSources;       // sources that are no device
    Table itsDevices;       // devices' addresses
    Window itsLines;        // of traps from no device
    Window itsDeviceLines;  // of traps from devices

    SuppressedInAll itsOverTotal;
    std::unordered_set<UInt32> itsOverTotalSources;
};
