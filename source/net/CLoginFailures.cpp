/*
 * Holds back log-in attempts from IPv4 addresses that keep failing, and writes the failures up in
 * summary lines. A server asks GetReadyTick before it looks at a credential and reports the
 * outcome through NoteFailure or NoteSuccess; the static shortcuts lead to the same methods of the
 * global instance. GetReadyTick weighs the address's own record, the budgets above it and, when
 * neither holds it, the turns of neighbouring blocks. Work that comes due later goes through
 * ScheduleAt, which remembers only the earliest tick; Poll does nothing before it, then drops what
 * has run out and registers what is left.
 */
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

// Takes a Pascal string into five bytes. A kind of length 6 is copied as its length byte and four
// characters, and its length is then cut to 4; NULL gives the empty string.
void CopyKind(unsigned char* to, const unsigned char* kind) {
    memset(to, 0, 5);
    if (kind != nullptr) memcpy(to, kind, std::min<size_t>(size_t(kind[0]) + 1, 5));
    to[0] = std::min<unsigned char>(to[0], 4);
}

// A kind that is not exactly four characters long, such as the empty one CopyKind makes of NULL,
// is shown as asterisks.
const unsigned char* KindOf(const unsigned char* kind) { return kind[0] == 4 ? kind : "****"_p; }

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CLoginFailures::ILoginFailures() { ILoginFailuresWithin(Limits()); }

void CLoginFailures::ILoginFailuresWithin(const Limits& limits) {
    itsLimits = limits;
    itsRecords.clear();
    itsOverflow = Record();
    itsTrusted.clear();
    itsUserPasses.clear();
    itsPassesExpire = FALSE;
    itsNet16Failed.clear();
    itsNet16Sweep = FALSE;
    itsBlocks.clear();
    for (auto& asking : itsAsking) asking.clear();
    itsFull = FALSE;
    // The overall budget starts full and dated now, so that Refill measures from this moment and
    // not from tick 0.
    itsBudget = Bucket{kBudgetFailures, XTickCount()};
    itsLineMinute = XTickCount();
    itsLines = 0;
    itsSummed = 0;
    itsSummedAddresses.clear();
    itsHasWork = FALSE;
}

void CLoginFailures::Dispose() {
    for (auto& [address, r] : itsRecords)
        if (r.unlogged > 0) WriteLine(address, r);
    // Must follow the loop: WriteLine moves what exceeds the minute's lines into the sum, and only
    // a forced end writes that sum before its minute is over.
    EndLineMinute(TRUE);
    itsRecords.clear();
    CObject::Dispose();
}

// A second call keeps the instance there is, with its counts.
void CLoginFailures::MakeGlobal() {
    if (gLoginFailures == nullptr) gLoginFailures = New<CLoginFailures>(&CLoginFailures::ILoginFailures);
}

void CLoginFailures::DisposeGlobal() { CObject::ForgetCObject(&gLoginFailures); }

UInt32 CLoginFailures::ReadyTick(UInt32 address, const unsigned char* user) {
    return gLoginFailures != nullptr ? gLoginFailures->GetReadyTick(address, user) : 0;
}

Boolean CLoginFailures::Failed(UInt32 address, const unsigned char* user, const unsigned char* kind) {
    if (gLoginFailures == nullptr) return FALSE;
    gLoginFailures->NoteFailure(address, user, kind);
    return TRUE;
}

void CLoginFailures::Succeeded(UInt32 address, const unsigned char* user) {
    if (gLoginFailures != nullptr) gLoginFailures->NoteSuccess(address, user);
}

// ---------------------------------------------------------------------------
// The record

UInt32 CLoginFailures::DelayAfter(SInt32 failures) {
    if (failures < kFreeFailures) return 0;
    // Doubling from the third failure; the shift stops where the most is
    // passed, long before it could overflow.
    SInt32 doublings = std::min<SInt32>(failures - kFreeFailures, 6);
    // Three failures give 60 ticks, five 240 and eight 1920; nine would give 60 << 6 = 3840 and
    // are cut to 3600, as is any higher count.
    return std::min<UInt32>(kFirstDelayTicks << doublings, kMostDelayTicks);
}

Boolean CLoginFailures::OverflowWaits() const { return itsOverflow.waiting && !Reached(itsOverflow.readyTick); }

// The second condition matters when the table has room again: without it a new address would
// escape the shared record's wait as soon as one record was dropped.
Boolean CLoginFailures::SharesOverflow() const { return itsRecords.size() >= itsLimits.addresses || OverflowWaits(); }

// An address's own record comes first, even while the shared one waits. NULL means that nothing is
// counted for the address yet.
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

std::string CLoginFailures::TrustKey(UInt32 address, const unsigned char* user) {
    std::string key(4, '\0');
    for (int i = 0; i < 4; i++) key[size_t(i)] = char(address >> (24 - 8 * i));
    if (user != nullptr) {
        Str255 lower;
        UString::CopyToLowerCase(user, lower);
        key.append(reinterpret_cast<const char*>(lower + 1), lower[0]);
    }
    return key;
}

Boolean CLoginFailures::IsTrusted(UInt32 address, const unsigned char* user) const {
    if (user == nullptr || user[0] == 0) return FALSE;
    auto it = itsTrusted.find(TrustKey(address, user));
    // The age is tested here as well, because an expired pass stays in the map until
    // ForgetExpiredPasses runs.
    return it != itsTrusted.end() && !Reached(it->second + kTrustedTicks);
}

Boolean CLoginFailures::HasTrustedUser(UInt32 address) const {
    const std::string prefix = TrustKey(address, nullptr);
    // lower_bound finds the first key that starts with these four bytes, and the walk ends at the
    // first key of another address. Expired passes are stepped over.
    for (auto it = itsTrusted.lower_bound(prefix); it != itsTrusted.end() && it->first.compare(0, 4, prefix) == 0; ++it)
        if (!Reached(it->second + kTrustedTicks)) return TRUE;
    return FALSE;
}

size_t CLoginFailures::GetPassCount(const unsigned char* user) const {
    // The address 0 is only filler, cut off again to leave the name in lower case.
    auto it = itsUserPasses.find(TrustKey(0, user).substr(4));
    return it != itsUserPasses.end() ? it->second.size() : 0;
}

// Keeps two tables in step: a key in itsTrusted has its address once in itsUserPasses under the
// same name, the latest success at the back. A renewal only moves the address there; a new pass
// must first fit the user's own limit, then the overall one.
void CLoginFailures::Trust(UInt32 address, const unsigned char* user) {
    const std::string key = TrustKey(address, user), name = key.substr(4);
    if (itsTrusted.count(key) != 0) {
        // Renewed: now the user's newest.
        std::vector<UInt32>& mine = itsUserPasses[name];
        mine.erase(std::remove(mine.begin(), mine.end(), address), mine.end());
    } else if (itsUserPasses.count(name) != 0 && itsUserPasses[name].size() >= itsLimits.passesPerUser) {
        GiveUpOldestPass(name);
    } else if (itsTrusted.size() >= itsLimits.trusted) {
        // Expired passes still count towards the limit, so they go first; this may also remove the
        // last pass of this very user, which is why the name is looked up again below.
        ForgetExpiredPasses();
        if (itsTrusted.size() >= itsLimits.trusted) {
            // Room is made from the user's own passes only.
            if (itsUserPasses.count(name) == 0) return;
            GiveUpOldestPass(name);
        }
    }
    // The index operator makes the user's list anew if GiveUpOldestPass has just erased it along
    // with its last address.
    itsUserPasses[name].push_back(address);
    itsTrusted[key] = XTickCount();
    // Only the first pass sets the date, since later ones run out later. If that pass is renewed
    // meanwhile, the date is merely early: ForgetExpiredPasses drops nothing then and works out
    // the next one.
    if (!itsPassesExpire) {
        itsPassesExpire = TRUE;
        itsPassesExpireAt = XTickCount() + kTrustedTicks;
        ScheduleAt(itsPassesExpireAt);
    }
}

void CLoginFailures::GiveUpOldestPass(const std::string& name) {
    auto it = itsUserPasses.find(name);
    if (it == itsUserPasses.end()) return;
    std::vector<UInt32>& mine = it->second;
    if (!mine.empty()) {
        // The name is already in lower case, so the full key is the bare address prefix with the
        // name appended.
        itsTrusted.erase(TrustKey(mine.front(), nullptr) + name);
        mine.erase(mine.begin());
    }
    // No empty list may stay behind: Trust takes the presence of a name to mean that its user
    // holds at least one pass.
    if (mine.empty()) itsUserPasses.erase(it);
}

void CLoginFailures::Distrust(UInt32 address, const unsigned char* user) {
    const std::string key = TrustKey(address, user);
    if (itsTrusted.erase(key) == 0) return;
    auto it = itsUserPasses.find(key.substr(4));
    if (it == itsUserPasses.end()) return;
    std::vector<UInt32>& mine = it->second;
    mine.erase(std::remove(mine.begin(), mine.end(), address), mine.end());
    if (mine.empty()) itsUserPasses.erase(it);
}

// One walk both drops what has expired and finds the soonest end among the passes that remain,
// which becomes the next date for Poll.
Boolean CLoginFailures::ForgetExpiredPasses() {
    Boolean any = FALSE, left = FALSE;
    UInt32 soonest = 0;
    for (auto it = itsTrusted.begin(); it != itsTrusted.end();) {
        const UInt32 over = it->second + kTrustedTicks;
        if (!Reached(over)) {
            if (!left || Before(over, soonest)) soonest = over;
            left = TRUE;
            ++it;
            continue;
        }
        // Name and address are read out of the key before the erase below destroys it.
        const std::string name = it->first.substr(4);
        UInt32 address = 0;
        // The cast to UInt8 keeps a byte above 0x7F from being sign-extended, which would set the
        // higher bits of the address.
        for (int i = 0; i < 4; i++) address = address << 8 | UInt8(it->first[size_t(i)]);
        it = itsTrusted.erase(it);
        auto passes = itsUserPasses.find(name);
        if (passes != itsUserPasses.end()) {
            std::vector<UInt32>& mine = passes->second;
            mine.erase(std::remove(mine.begin(), mine.end(), address), mine.end());
            if (mine.empty()) itsUserPasses.erase(passes);
        }
        any = TRUE;
    }
    // With no pass left the flag falls, and the next call of Trust sets a new date.
    itsPassesExpire = left;
    itsPassesExpireAt = soonest;
    if (left) ScheduleAt(soonest);
    return any;
}

// ---------------------------------------------------------------------------
// The /16s that failed

Boolean CLoginFailures::Net16Failed(UInt32 address, UInt32* tick) const {
    auto it = itsNet16Failed.find(address >> 16);
    // An entry past its time counts as no failure, even if SweepNet16s has not removed it yet.
    if (it == itsNet16Failed.end() || Reached(it->second + kFreshTicks)) return FALSE;
    if (tick != nullptr) *tick = it->second;
    return TRUE;
}

void CLoginFailures::NoteNet16Failure(UInt32 address) {
    itsNet16Failed[address >> 16] = XTickCount();
    // A sweep already set stays as it is: later failures only push entries further out, and
    // SweepNet16s works out the next date from what remains.
    if (!itsNet16Sweep) {
        itsNet16Sweep = TRUE;
        itsNet16SweepAt = XTickCount() + kFreshTicks;
        ScheduleAt(itsNet16SweepAt);
    }
}

void CLoginFailures::SweepNet16s() {
    Boolean left = FALSE;
    UInt32 soonest = 0;
    for (auto it = itsNet16Failed.begin(); it != itsNet16Failed.end();) {
        const UInt32 over = it->second + kFreshTicks;
        if (Reached(over)) {
            it = itsNet16Failed.erase(it);
            continue;
        }
        if (!left || Before(over, soonest)) soonest = over;
        left = TRUE;
        ++it;
    }
    // Unlike ForgetExpiredPasses this does not schedule itself; Poll passes the new tick to
    // ScheduleAt afterwards.
    itsNet16Sweep = left;
    itsNet16SweepAt = soonest;
}

Boolean CLoginFailures::LetFail(SInt32 level, UInt32 address, UInt32* tick) const {
    // A /16 is judged by its own table, which outlasts its block. At the lower levels a block that
    // ForgetIdleBlocks has dropped reads as never let fail, and tick must not be NULL.
    if (level == kLevels - 1) return Net16Failed(address, tick);
    auto it = itsBlocks.find(BlockKey(level, address));
    if (it == itsBlocks.end() || !it->second.served) return FALSE;
    *tick = it->second.lastServed;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Budgets and turns

UInt64 CLoginFailures::BlockKey(SInt32 level, UInt32 address) {
    static constexpr UInt32 kMasks[kLevels] = {0xFFFFFFFF, 0xFFFFFF00, 0xFFFF0000};
    return UInt64(level) << 32 | (address & kMasks[level]);
}

SInt32 CLoginFailures::LevelBudget(SInt32 level) {
    // An address has its own waits instead.
    static constexpr SInt32 kBudgets[kLevels + 1] = {0, kNet24Budget, kNet16Budget, kBudgetFailures};
    // The index runs one past the last block level: kLevels itself stands for the overall budget.
    return kBudgets[level];
}

void CLoginFailures::Refill(Bucket& b, SInt32 most) {
    // An address level has no bucket, and the division below would be by zero.
    if (most == 0) return;
    const UInt32 every = 60 * 60 / UInt32(most);
    const UInt32 now = XTickCount();
    const UInt32 steps = (now - b.tick) / every;
    // A full bucket also comes this way, as 0 steps cover 0 missing; its tick thus moves along
    // with each look, and the refill after a failure is counted from then.
    if (steps >= UInt32(most - b.left)) {
        b.left = most;
        b.tick = now;
    } else {
        b.left += SInt32(steps);
        // Only whole steps are taken off, so the remainder is not lost. With a budget of 10 a step
        // is 360 ticks: after 800 ticks 4 left become 6, the tick moves by 720, and 80 ticks
        // already count towards the next.
        b.tick += steps * every;
    }
}

// Lies ahead only if the bucket has just been through Refill, and needs a budget above 0.
UInt32 CLoginFailures::NextRefill(const Bucket& b, SInt32 most) { return b.tick + 60 * 60 / UInt32(most); }

CLoginFailures::Block* CLoginFailures::FindBlock(SInt32 level, UInt32 address) {
    auto it = itsBlocks.find(BlockKey(level, address));
    if (it == itsBlocks.end()) return nullptr;
    // Refilled on every find, so callers read the budget as it stands now.
    Refill(it->second.budget, LevelBudget(level));
    return &it->second;
}

// Answers NULL when the table has no room even after a sweep, and callers then go without the
// block. That sweep can erase other blocks, so no Block pointer may be kept across this call.
CLoginFailures::Block* CLoginFailures::MakeBlock(SInt32 level, UInt32 address, Boolean forAsk) {
    if (Block* b = FindBlock(level, address)) return b;
    const size_t most = forAsk ? itsLimits.blocks / 2 : itsLimits.blocks;
    // A full table is swept at most once a tick.
    if (itsBlocks.size() >= most && (!itsSwept || itsSweptAt != XTickCount())) {
        itsSwept = TRUE;
        itsSweptAt = XTickCount();
        ForgetIdleBlocks();
    }
    if (itsBlocks.size() >= most) return nullptr;
    Block& b = itsBlocks[BlockKey(level, address)];
    b.budget = Bucket{LevelBudget(level), XTickCount()};
    // Its refills and turns are looked at again later.
    ScheduleAt(XTickCount() + kSummaryTicks);
    return &b;
}

void CLoginFailures::NoteAsk(UInt32 address, UInt32 from) {
    for (SInt32 level = 0; level < kLevels; level++) {
        Block* b = MakeBlock(level, address, TRUE);
        if (b == nullptr) continue;
        // A window that is over starts afresh; an open one is only widened. Asks from ticks 100
        // and 130 together give the window 100 to 190, so several clients of one block keep a
        // single place in the turn.
        if (!b->asks || Reached(b->askUntil)) {
            b->askFrom = from;
            b->askUntil = from + kTurnTicks;
        } else {
            if (Before(from, b->askFrom)) b->askFrom = from;
            if (Before(b->askUntil, from + kTurnTicks)) b->askUntil = from + kTurnTicks;
        }
        b->asks = TRUE;
        itsAsking[level].insert(BlockKey(level, address));
    }
}

// Counts the blocks under the same parent that want a turn now and were let fail earlier. With 3
// failures left, two such blocks let this one go, while three hold it back.
Boolean CLoginFailures::Behind(SInt32 level, UInt32 address, SInt32 left) {
    UInt32 mine = 0;
    // A block never let fail goes first.
    if (!LetFail(level, address, &mine)) return FALSE;
    const UInt64 myKey = BlockKey(level, address);
    // Only the address part of the parent's key is kept; at the last level the parent is the
    // overall budget, which all blocks share.
    const UInt64 parent = level + 1 < kLevels ? BlockKey(level + 1, address) & 0xFFFFFFFF : 0;
    const UInt32 now = XTickCount();
    auto reached = [now](UInt32 tick) { return static_cast<SInt32>(now - tick) >= 0; };
    SInt32 ahead = 0;
    auto& asking = itsAsking[level];
    for (auto it = asking.begin(); it != asking.end() && ahead < left;) {
        const UInt64 key = *it;
        auto found = itsBlocks.find(key);
        // Outdated entries are cleared as the walk meets them. The walk stops once enough blocks
        // are ahead, so some may remain for a later call.
        if (found == itsBlocks.end() || !found->second.asks || reached(found->second.askUntil)) {
            it = asking.erase(it);
            continue;
        }
        ++it;
        const Block& b = found->second;
        // A block whose window has not opened is still held by a wait of its own and could not use
        // the failure, so it takes no place ahead.
        if (key == myKey || !reached(b.askFrom)) continue;
        if (level + 1 < kLevels && (BlockKey(level + 1, UInt32(key)) & 0xFFFFFFFF) != parent) continue;
        UInt32 theirs = 0;
        if (!LetFail(level, UInt32(key), &theirs)) {
            // A /16 that failed nothing lately spends none of the overall
            // budget: it takes no turn there.
            if (level < kLevels - 1) ahead++;
        } else if (Before(theirs, mine)) {
            // A block let fail in the very same tick is not ahead, so two equals do not hold each
            // other back.
            ahead++;
        }
    }
    return ahead >= left;
}

void CLoginFailures::ForgetIdleBlocks() {
    for (auto it = itsBlocks.begin(); it != itsBlocks.end();) {
        Block& b = it->second;
        const SInt32 level = SInt32(it->first >> 32);
        Refill(b.budget, LevelBudget(level));
        // A full bucket holds nothing that a new block would not start with, but an open window is
        // a claim to a turn and must stay. An address's budget is 0 and so counts as full: its
        // block goes at the first sweep after its window.
        if (b.budget.left >= LevelBudget(level) && !(b.asks && !Reached(b.askUntil))) {
            itsAsking[level].erase(it->first);
            it = itsBlocks.erase(it);
        } else {
            ++it;
        }
    }
}

SInt32 CLoginFailures::GetBlockBudgetLeft(UInt32 address, SInt32 prefix) {
    // Any prefix other than 24 is taken as 16; a block not kept has spent nothing and answers its
    // full budget.
    const SInt32 level = prefix == 24 ? 1 : 2;
    Block* b = FindBlock(level, address);
    return b != nullptr ? b->budget.left : LevelBudget(level);
}

SInt32 CLoginFailures::GetBudgetLeft() {
    Refill(itsBudget, kBudgetFailures);
    return itsBudget.left;
}

// Gathers the waits that apply and answers the latest. The tick is no reservation: a later call
// weighs everything again. Only a look that has to wait is entered for a turn.
UInt32 CLoginFailures::GetReadyTick(UInt32 address, const unsigned char* user) {
    // A right log-in's pass; a name not known yet is asked about again
    // with its credential.
    if (user != nullptr ? IsTrusted(address, user) : HasTrustedUser(address)) return 0;
    Boolean waits = FALSE;
    UInt32 ready = 0;
    // The latest tick wins: a record ready at 500 and a /24 that refills at 620 give 620.
    auto waitFor = [&](UInt32 tick) {
        if (!waits || Before(ready, tick)) ready = tick;
        waits = TRUE;
    };
    Record* r = itsRecords.empty() && !itsOverflow.waiting ? nullptr : Find(address);
    if (r != nullptr && r->waiting) {
        if (Reached(r->readyTick))
            r->waiting = FALSE;
        else
            waitFor(r->readyTick);
    }
    // Each budget above the address; a spent one is waited for.
    for (SInt32 level = 1; level < kLevels; level++)
        if (Block* b = FindBlock(level, address); b != nullptr && b->budget.left <= 0)
            waitFor(NextRefill(b->budget, LevelBudget(level)));
    // A /16 that failed nothing lately is outside the overall budget.
    const Boolean overall = Net16Failed(address, nullptr);
    Refill(itsBudget, kBudgetFailures);
    if (overall && itsBudget.left <= 0) waitFor(NextRefill(itsBudget, kBudgetFailures));
    // Taken before the turns are looked at: a look held back by its turn alone competes from now
    // on, not from the later tick it is given.
    const UInt32 from = waits ? ready : XTickCount();
    if (!waits) {
        // The failures a budget still allows go first to the blocks under
        // it that waited for them and were let fail longer ago.
        for (SInt32 level = 0; level < (overall ? kLevels : kLevels - 1) && !waits; level++) {
            const Block* parent = level + 1 < kLevels ? FindBlock(level + 1, address) : nullptr;
            // A parent without a block has spent nothing, so its whole budget is there to share
            // out.
            const SInt32 left = level + 1 < kLevels ? (parent != nullptr ? parent->budget.left : LevelBudget(level + 1))
                                                    : itsBudget.left;
            // Asking again after 15 ticks falls well within the 60-tick window, so a client that
            // keeps asking keeps its claim.
            if (Behind(level, address, left)) waitFor(XTickCount() + kTurnTicks / 4);
        }
    }
    if (!waits) return 0;
    NoteAsk(address, from);
    // A tick of 0 would read as "no wait".
    return ready != 0 ? ready : 1;
}

SInt32 CLoginFailures::GetFailures(UInt32 address) const {
    const Record* r = Find(address);
    return r != nullptr ? r->failures : 0;
}

void CLoginFailures::NoteFailure(UInt32 address, const unsigned char* user, const unsigned char* kind) {
    const UInt32 now = XTickCount();
    Refill(itsBudget, kBudgetFailures);
    // A /16's first failure in kFreshTicks is outside the overall budget.
    if (Net16Failed(address, nullptr) && itsBudget.left > 0) itsBudget.left--;
    // Must come after the test above, or a /16's first failure would find its own mark and spend
    // from the overall budget.
    NoteNet16Failure(address);
    for (SInt32 level = 0; level < kLevels; level++) {
        if (Block* b = MakeBlock(level, address, FALSE)) {
            // Stops at 0: failures of looks let go together leave no debt that would lengthen the
            // refill.
            if (LevelBudget(level) > 0 && b->budget.left > 0) b->budget.left--;
            b->served = TRUE;
            b->lastServed = now;
        }
    }
    if (user != nullptr && user[0] != 0) Distrust(address, user);
    Record* r = nullptr;
    // A record of its own is looked for first, so a known address keeps its count while the shared
    // record waits. A new one is made only if the shared record does not wait and the table has
    // room or MakeRoom finds some.
    auto it = itsRecords.find(address);
    if (it != itsRecords.end()) {
        r = &it->second;
    } else if (!OverflowWaits() && (itsRecords.size() < itsLimits.addresses || MakeRoom())) {
        r = &itsRecords.emplace(address, Record()).first->second;
    } else {
        r = &itsOverflow;
    }
    if (r->failures < kMostCounted) r->failures++;
    r->lastFailure = now;
    // The first two failures give a delay of 0 and leave the wait fields untouched.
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
        // The first failure is written at once; later ones gather in unlogged until a minute has
        // passed since the last line.
        if (!r->logged || Reached(r->lastLine + kSummaryTicks)) WriteLine(address, *r);
    }
    // Comes last, because WriteLine changes the fields from which the next tick is worked out.
    Schedule(*r);
}

void CLoginFailures::NoteSuccess(UInt32 address, const unsigned char* user) {
    // What it proves is the user's, from this address: the failures of
    // every other name stay counted, and wait.
    if (user != nullptr && user[0] != 0) Trust(address, user);
}

Boolean CLoginFailures::MakeRoom() {
    // Spares a walk over the full table at each failure. The remembered tick holds because a
    // further failure only moves a record's end later, and wherever a record is erased itsFull is
    // cleared.
    if (itsFull && !Reached(itsFullUntil)) return FALSE;
    Boolean any = FALSE;
    UInt32 soonest = 0;
    for (auto it = itsRecords.begin(); it != itsRecords.end(); ++it) {
        Record& r = it->second;
        // A record that waits failed within the last minute.
        if (r.failures == 0 || Reached(r.lastFailure + kForgetTicks)) {
            // Failures not yet told are written before their record goes.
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
    // Closes a minute that is over first, so that this line counts against the new minute's
    // allowance.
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
    // Also done when the failures only went into the sum, so the address waits a full minute
    // before its next line either way.
    r.unlogged = 0;
    r.logged = TRUE;
    r.lastLine = XTickCount();
}

void CLoginFailures::AddToSum(UInt32 address, SInt32 failures, const unsigned char* kind) {
    EndLineMinute(FALSE);
    itsSummed = std::min(itsSummed + failures, kMostCounted);
    // Counting the addresses costs at most a table's worth.
    if (itsSummedAddresses.size() < itsLimits.addresses) itsSummedAddresses.insert(address);
    // The latest kind replaces the earlier ones, so a sum over several servers carries the kind of
    // the last.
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
        // A sum that comes from a single address names it instead of giving a count.
        if (addresses == 1) {
            CNodeAddr::IP2String(*itsSummedAddresses.begin(), from);
            UServerLog::Printf(KindOf(itsSummedKind), "%#s from %#s", text, from);
        } else {
            UServerLog::Printf(KindOf(itsSummedKind), "%#s from %s%ld addresses", text,
                               itsSummedAddresses.size() >= itsLimits.addresses ? "more than " : "", addresses);
        }
    }
    itsSummed = 0;
    itsSummedAddresses.clear();
    itsLines = 0;
    // The new minute starts at this call, not where the old one ended, so minutes do not follow a
    // fixed grid.
    itsLineMinute = XTickCount();
}

// Answers the earlier of the forgetting and the owed line. With a failure at tick 2000 and the
// last line at 1000, forgetting is due at 218000 and the line at 4600, so 4600 is given.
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

// A later tick is not remembered, so whatever still has work must register again when Poll runs. A
// tick whose work has since gone only costs an idle run.
void CLoginFailures::ScheduleAt(UInt32 tick) {
    if (!itsHasWork || Before(tick, itsNextWork)) itsNextWork = tick;
    itsHasWork = TRUE;
}

void CLoginFailures::Poll() {
    if (!itsHasWork || !Reached(itsNextWork)) return;
    // Cleared before the work, so that the steps below rebuild the next tick from what is left;
    // one that did not register would be left until something else scheduled a run.
    itsHasWork = FALSE;
    for (auto it = itsRecords.begin(); it != itsRecords.end();) {
        UInt32 address = it->first;
        Record& r = it->second;
        Boolean forget = Reached(r.lastFailure + kForgetTicks);
        if (r.unlogged > 0 && (forget || Reached(r.lastLine + kSummaryTicks))) WriteLine(address, r);
        if (forget || (r.failures == 0 && r.unlogged == 0)) {
            it = itsRecords.erase(it);
            // A place is free, so MakeRoom's memory of a full table no longer holds.
            itsFull = FALSE;
            continue;
        }
        Schedule(r);
        ++it;
    }
    // The whole shared record is reset, its wait included; that wait is at most 3600 ticks and
    // long over after 216000.
    if (itsOverflow.failures > 0 && Reached(itsOverflow.lastFailure + kForgetTicks)) itsOverflow = Record();
    Schedule(itsOverflow);
    ForgetIdleBlocks();
    if (!itsBlocks.empty()) ScheduleAt(XTickCount() + kSummaryTicks);
    if (itsPassesExpire && Reached(itsPassesExpireAt)) ForgetExpiredPasses();
    if (itsPassesExpire) ScheduleAt(itsPassesExpireAt);
    if (itsNet16Sweep && Reached(itsNet16SweepAt)) SweepNet16s();
    if (itsNet16Sweep) ScheduleAt(itsNet16SweepAt);
    // Follows the walk over the records, whose lines may have added to the sum. A sum still open
    // then gets its end scheduled.
    EndLineMinute(FALSE);
    if (itsSummed > 0) ScheduleAt(itsLineMinute + kSummaryTicks);
}

void CLoginFailures::AddWaits(XWaitSet& wait) {
    // With nothing pending no tick is handed to the wait.
    if (itsHasWork) wait.WakeAt(itsNextWork);
}
