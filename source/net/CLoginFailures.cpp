#include "CLoginFailures.h"

#include <algorithm>
#include <cstring>

#include "CNodeAddr.h"
#include "MacRomanLiteral.h"
#include "UServerLog.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XWaitSet.h"

namespace {

// The tick count has reached the tick (not only gone past it).
Boolean Reached(UInt32 tick) { return static_cast<SInt32>(XTickCount() - tick) >= 0; }

// The first tick comes before the second.
Boolean Before(UInt32 a, UInt32 b) { return static_cast<SInt32>(a - b) < 0; }

// A failure count that cannot overflow, however long the guessing goes on.
constexpr SInt32 kMostCounted = 1 << 30;

void CopyKind(unsigned char* to, const unsigned char* kind) {
    memset(to, 0, 5);
    if (kind != nullptr) memcpy(to, kind, std::min<size_t>(size_t(kind[0]) + 1, 5));
    to[0] = std::min<unsigned char>(to[0], 4);
}

const unsigned char* KindOf(const unsigned char* kind) { return kind[0] == 4 ? kind : "****"_p; }

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CLoginFailures::ILoginFailures() {
    itsRecords.clear();
    itsOverflow = Record();
    itsTrusted.clear();
    itsFull = FALSE;
    itsBudget = kBudgetFailures;
    itsBudgetTick = XTickCount();
    itsLineMinute = XTickCount();
    itsLines = 0;
    itsSummed = 0;
    itsSummedAddresses.clear();
    itsHasWork = FALSE;
}

void CLoginFailures::Dispose() {
    for (auto& [address, r] : itsRecords)
        if (r.unlogged > 0) WriteLine(address, r);
    EndLineMinute(TRUE);
    itsRecords.clear();
    CObject::Dispose();
}

void CLoginFailures::MakeGlobal() {
    if (gLoginFailures == nullptr) gLoginFailures = New<CLoginFailures>(&CLoginFailures::ILoginFailures);
}

void CLoginFailures::DisposeGlobal() { CObject::ForgetCObject(&gLoginFailures); }

UInt32 CLoginFailures::ReadyTick(UInt32 address) {
    return gLoginFailures != nullptr ? gLoginFailures->GetReadyTick(address) : 0;
}

Boolean CLoginFailures::Failed(UInt32 address, const unsigned char* kind) {
    if (gLoginFailures == nullptr) return FALSE;
    gLoginFailures->NoteFailure(address, kind);
    return TRUE;
}

void CLoginFailures::Succeeded(UInt32 address) {
    if (gLoginFailures != nullptr) gLoginFailures->NoteSuccess(address);
}

// ---------------------------------------------------------------------------
// The record

UInt32 CLoginFailures::DelayAfter(SInt32 failures) {
    if (failures < kFreeFailures) return 0;
    // Doubling from the third failure; the shift stops where the most is
    // passed, long before it could overflow.
    SInt32 doublings = std::min<SInt32>(failures - kFreeFailures, 6);
    return std::min<UInt32>(kFirstDelayTicks << doublings, kMostDelayTicks);
}

Boolean CLoginFailures::SharesOverflow() const {
    return itsRecords.size() >= kMostAddresses || (itsOverflow.waiting && !Reached(itsOverflow.readyTick));
}

CLoginFailures::Record* CLoginFailures::Find(UInt32 address) {
    auto it = itsRecords.find(address);
    if (it != itsRecords.end()) return &it->second;
    return SharesOverflow() ? &itsOverflow : nullptr;
}

const CLoginFailures::Record* CLoginFailures::Find(UInt32 address) const {
    auto it = itsRecords.find(address);
    if (it != itsRecords.end()) return &it->second;
    return SharesOverflow() ? &itsOverflow : nullptr;
}

Boolean CLoginFailures::IsTrusted(UInt32 address) const {
    auto it = itsTrusted.find(address);
    return it != itsTrusted.end() && !Reached(it->second + kTrustedTicks);
}

void CLoginFailures::Trust(UInt32 address) {
    if (itsTrusted.size() >= kMostTrusted && itsTrusted.find(address) == itsTrusted.end()) {
        // The oldest success gives up its place.
        UInt32 now = XTickCount();
        auto oldest = std::max_element(itsTrusted.begin(), itsTrusted.end(), [now](const auto& a, const auto& b) {
            return now - a.second < now - b.second;
        });
        itsTrusted.erase(oldest);
    }
    itsTrusted[address] = XTickCount();
}

void CLoginFailures::Refill() {
    const UInt32 now = XTickCount();
    const UInt32 steps = (now - itsBudgetTick) / kBudgetRefillTicks;
    if (steps >= UInt32(kBudgetFailures - itsBudget)) {
        itsBudget = kBudgetFailures;
        itsBudgetTick = now;
    } else {
        itsBudget += SInt32(steps);
        itsBudgetTick += steps * kBudgetRefillTicks;
    }
}

SInt32 CLoginFailures::GetBudgetLeft() {
    Refill();
    return itsBudget;
}

UInt32 CLoginFailures::GetReadyTick(UInt32 address) {
    Boolean waits = FALSE;
    UInt32 ready = 0;
    Record* r = itsRecords.empty() && !itsOverflow.waiting ? nullptr : Find(address);
    if (r != nullptr && r->waiting) {
        if (Reached(r->readyTick)) {
            r->waiting = FALSE;
        } else {
            waits = TRUE;
            ready = r->readyTick;
        }
    }
    if (!IsTrusted(address)) {
        Refill();
        if (itsBudget <= 0) {
            const UInt32 next = itsBudgetTick + kBudgetRefillTicks;
            if (!waits || Before(ready, next)) ready = next;
            waits = TRUE;
        }
    }
    if (!waits) return 0;
    // A tick of 0 would read as "no wait".
    return ready != 0 ? ready : 1;
}

SInt32 CLoginFailures::GetFailures(UInt32 address) const {
    const Record* r = Find(address);
    return r != nullptr ? r->failures : 0;
}

void CLoginFailures::NoteFailure(UInt32 address, const unsigned char* kind) {
    Refill();
    if (itsBudget > 0) itsBudget--;
    itsTrusted.erase(address);
    Record* r = nullptr;
    auto it = itsRecords.find(address);
    if (it != itsRecords.end()) {
        r = &it->second;
    } else if (!(itsOverflow.waiting && !Reached(itsOverflow.readyTick)) &&
               (itsRecords.size() < kMostAddresses || MakeRoom())) {
        r = &itsRecords.emplace(address, Record()).first->second;
    } else {
        r = &itsOverflow;
    }
    const UInt32 now = XTickCount();
    if (r->failures < kMostCounted) r->failures++;
    r->lastFailure = now;
    if (UInt32 delay = DelayAfter(r->failures)) {
        r->waiting = TRUE;
        r->readyTick = now + delay;
    }
    CopyKind(r->kind, kind);
    if (r == &itsOverflow) {
        // Addresses without a record of their own are told in the sum.
        AddToSum(address, 1, r->kind);
    } else {
        if (r->unlogged < kMostCounted) r->unlogged++;
        if (!r->logged || Reached(r->lastLine + kSummaryTicks)) WriteLine(address, *r);
    }
    Schedule(*r);
}

void CLoginFailures::NoteSuccess(UInt32 address) {
    auto it = itsRecords.find(address);
    if (it != itsRecords.end()) {
        it->second.failures = 0;
        it->second.waiting = FALSE;
        // Failures still to be written keep the record until their line.
        if (it->second.unlogged == 0) itsRecords.erase(it);
        itsFull = FALSE;
    }
    // The shared record keeps the failures of all the others.
    Trust(address);
}

Boolean CLoginFailures::MakeRoom() {
    if (itsFull && !Reached(itsFullUntil)) return FALSE;
    Boolean any = FALSE;
    UInt32 soonest = 0;
    for (auto it = itsRecords.begin(); it != itsRecords.end(); ++it) {
        Record& r = it->second;
        // A record that waits failed within the last minute.
        if (r.failures == 0 || Reached(r.lastFailure + kForgetTicks)) {
            if (r.unlogged > 0) WriteLine(it->first, r);
            itsRecords.erase(it);
            itsFull = FALSE;
            return TRUE;
        }
        const UInt32 free = r.lastFailure + kForgetTicks;
        if (!any || Before(free, soonest)) soonest = free;
        any = TRUE;
    }
    itsFull = TRUE;
    itsFullUntil = soonest;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Lines and forgetting

void CLoginFailures::WriteLine(UInt32 address, Record& r) {
    EndLineMinute(FALSE);
    if (itsLines < kLinesPerMinute) {
        itsLines++;
        Str255 text;
        CNodeAddr::IP2String(address, text);
        if (r.unlogged == 1)
            UServerLog::Printf(KindOf(r.kind), "1 failed log-in from %#s", text);
        else
            UServerLog::Printf(KindOf(r.kind), "%ld failed log-ins from %#s", r.unlogged, text);
    } else {
        AddToSum(address, r.unlogged, r.kind);
    }
    r.unlogged = 0;
    r.logged = TRUE;
    r.lastLine = XTickCount();
}

void CLoginFailures::AddToSum(UInt32 address, SInt32 failures, const unsigned char* kind) {
    EndLineMinute(FALSE);
    itsSummed = std::min(itsSummed + failures, kMostCounted);
    // Counting the addresses costs at most a table's worth.
    if (itsSummedAddresses.size() < kMostAddresses) itsSummedAddresses.insert(address);
    CopyKind(itsSummedKind, kind);
    ScheduleAt(itsLineMinute + kSummaryTicks);
}

void CLoginFailures::EndLineMinute(Boolean now) {
    if (!now && !Reached(itsLineMinute + kSummaryTicks)) return;
    if (itsSummed > 0) {
        const SInt32 addresses = SInt32(itsSummedAddresses.size());
        const char* failures = itsSummed == 1 ? "1 failed log-in" : "%ld failed log-ins";
        Str255 text, from;
        UString::Printf(text, failures, itsSummed);
        if (addresses == 1) {
            CNodeAddr::IP2String(*itsSummedAddresses.begin(), from);
            UServerLog::Printf(KindOf(itsSummedKind), "%#s from %#s", text, from);
        } else {
            UServerLog::Printf(KindOf(itsSummedKind), "%#s from %s%ld addresses", text,
                               itsSummedAddresses.size() >= kMostAddresses ? "more than " : "", addresses);
        }
    }
    itsSummed = 0;
    itsSummedAddresses.clear();
    itsLines = 0;
    itsLineMinute = XTickCount();
}

Boolean CLoginFailures::NextWork(const Record& r, UInt32* tick) {
    if (r.failures == 0 && r.unlogged == 0) return FALSE;
    *tick = r.lastFailure + kForgetTicks;
    if (r.unlogged > 0) {
        UInt32 line = r.logged ? r.lastLine + kSummaryTicks : XTickCount();
        if (Before(line, *tick)) *tick = line;
    }
    return TRUE;
}

void CLoginFailures::Schedule(const Record& r) {
    UInt32 tick = 0;
    if (NextWork(r, &tick)) ScheduleAt(tick);
}

void CLoginFailures::ScheduleAt(UInt32 tick) {
    if (!itsHasWork || Before(tick, itsNextWork)) itsNextWork = tick;
    itsHasWork = TRUE;
}

void CLoginFailures::Poll() {
    if (!itsHasWork || !Reached(itsNextWork)) return;
    itsHasWork = FALSE;
    for (auto it = itsRecords.begin(); it != itsRecords.end();) {
        UInt32 address = it->first;
        Record& r = it->second;
        Boolean forget = Reached(r.lastFailure + kForgetTicks);
        if (r.unlogged > 0 && (forget || Reached(r.lastLine + kSummaryTicks))) WriteLine(address, r);
        if (forget || (r.failures == 0 && r.unlogged == 0)) {
            it = itsRecords.erase(it);
            itsFull = FALSE;
            continue;
        }
        Schedule(r);
        ++it;
    }
    if (itsOverflow.failures > 0 && Reached(itsOverflow.lastFailure + kForgetTicks)) itsOverflow = Record();
    Schedule(itsOverflow);
    EndLineMinute(FALSE);
    if (itsSummed > 0) ScheduleAt(itsLineMinute + kSummaryTicks);
}

void CLoginFailures::AddWaits(XWaitSet& wait) {
    if (itsHasWork) wait.WakeAt(itsNextWork);
}
