#include "CLoginFailures.h"

#include <algorithm>
#include <cstring>

#include "CNodeAddr.h"
#include "MacRomanLiteral.h"
#include "UServerLog.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XWaitSet.h"

namespace {

// The tick count has reached the tick (not only gone past it).
Boolean Reached(UInt32 tick) { return static_cast<SInt32>(XTickCount() - tick) >= 0; }

// A failure count that cannot overflow, however long the guessing goes on.
constexpr SInt32 kMostCounted = 1 << 30;

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CLoginFailures::ILoginFailures() {
    itsRecords.clear();
    itsHasWork = FALSE;
}

void CLoginFailures::Dispose() {
    for (auto& [address, r] : itsRecords)
        if (r.unlogged > 0) WriteLine(address, r);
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

UInt32 CLoginFailures::GetReadyTick(UInt32 address) {
    if (itsRecords.empty()) return 0;
    auto it = itsRecords.find(address);
    if (it == itsRecords.end() || !it->second.waiting) return 0;
    if (Reached(it->second.readyTick)) {
        it->second.waiting = FALSE;
        return 0;
    }
    // A tick of 0 would read as "no wait".
    return it->second.readyTick != 0 ? it->second.readyTick : 1;
}

SInt32 CLoginFailures::GetFailures(UInt32 address) const {
    auto it = itsRecords.find(address);
    return it != itsRecords.end() ? it->second.failures : 0;
}

void CLoginFailures::NoteFailure(UInt32 address, const unsigned char* kind) {
    auto it = itsRecords.find(address);
    if (it == itsRecords.end()) {
        MakeRoom();
        it = itsRecords.emplace(address, Record()).first;
    }
    Record& r = it->second;
    UInt32 now = XTickCount();
    if (r.failures < kMostCounted) r.failures++;
    r.lastFailure = now;
    if (UInt32 delay = DelayAfter(r.failures)) {
        r.waiting = TRUE;
        r.readyTick = now + delay;
    }
    if (r.unlogged < kMostCounted) r.unlogged++;
    memset(r.kind, 0, sizeof r.kind);
    if (kind != nullptr) memcpy(r.kind, kind, std::min<size_t>(size_t(kind[0]) + 1, sizeof r.kind));
    r.kind[0] = std::min<unsigned char>(r.kind[0], 4);
    if (!r.logged || Reached(r.lastLine + kSummaryTicks)) WriteLine(address, r);
    Schedule(r);
}

void CLoginFailures::NoteSuccess(UInt32 address) {
    auto it = itsRecords.find(address);
    if (it == itsRecords.end()) return;
    it->second.failures = 0;
    it->second.waiting = FALSE;
    // Failures still to be written keep the record until their line.
    if (it->second.unlogged == 0) itsRecords.erase(it);
}

void CLoginFailures::MakeRoom() {
    if (itsRecords.size() < kMostAddresses) return;
    UInt32 now = XTickCount();
    auto oldest = std::max_element(itsRecords.begin(), itsRecords.end(), [now](const auto& a, const auto& b) {
        return now - a.second.lastFailure < now - b.second.lastFailure;
    });
    if (oldest->second.unlogged > 0) WriteLine(oldest->first, oldest->second);
    itsRecords.erase(oldest);
}

// ---------------------------------------------------------------------------
// Lines and forgetting

void CLoginFailures::WriteLine(UInt32 address, Record& r) {
    Str255 text;
    CNodeAddr::IP2String(address, text);
    const unsigned char* kind = r.kind[0] == 4 ? r.kind : "****"_p;
    if (r.unlogged == 1)
        UServerLog::Printf(kind, "1 failed log-in from %#s", text);
    else
        UServerLog::Printf(kind, "%ld failed log-ins from %#s", r.unlogged, text);
    r.unlogged = 0;
    r.logged = TRUE;
    r.lastLine = XTickCount();
}

Boolean CLoginFailures::NextWork(const Record& r, UInt32* tick) {
    if (r.failures == 0 && r.unlogged == 0) return FALSE;
    *tick = r.lastFailure + kForgetTicks;
    if (r.unlogged > 0) {
        UInt32 line = r.logged ? r.lastLine + kSummaryTicks : XTickCount();
        if (static_cast<SInt32>(line - *tick) < 0) *tick = line;
    }
    return TRUE;
}

void CLoginFailures::Schedule(const Record& r) {
    UInt32 tick = 0;
    if (!NextWork(r, &tick)) return;
    if (!itsHasWork || static_cast<SInt32>(tick - itsNextWork) < 0) itsNextWork = tick;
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
            continue;
        }
        Schedule(r);
        ++it;
    }
}

void CLoginFailures::AddWaits(XWaitSet& wait) {
    if (itsHasWork) wait.WakeAt(itsNextWork);
}
