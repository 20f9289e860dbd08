// libFuzzer entry point for the record of failed log-ins, checked against a
// model of what it promises.
//
// The record is made with small bounds (32 addresses, 64 blocks, 16
// passes in all and 4 a user), so that short programs reach every one of
// them. The input is a program of clients at many addresses of a few /24s
// and /16s, in any order, three bytes an operation: each moves the clock
// on (or to the tick a look waits for), has one address try a wrong or the
// right credential for one of eight user names (some told apart only by
// case), has a burst of new addresses (of one /16, or one of each of many)
// try one wrong credential each, past the table's bounds, has one user log
// in rightly from a burst of new addresses, or polls the record. A
// credential is looked at, and answered, only when the record lets it go
// on (GetReadyTick with its name), as the servers do.
//
// The model keeps every answered wrong credential with its time on a
// 64-bit clock, each /16's last failure, and each user's passes (the pairs
// of address and user, in lower case, that a right log-in passed: the
// user's newest four, none once 16 are kept in all and the user holds
// none, each until its own failure or a day). A success clears nothing,
// and only a passed pair's own failure is left out of the budgets; the
// failure of a /16 that failed nothing within the day is left out of the
// overall budget only. A finding is:
//   - more wrong credentials answered from all addresses (from /16s that
//     failed within the day), from one /16 or from one /24, in any 60 s,
//     than that budget allows (the bucket and its refills within the
//     window);
//   - more wrong credentials answered from one address in any 60 s than
//     its own waits allow on its own record and on the shared one;
//   - a look whose wait is shortened (its record dropped, its failures
//     forgotten), a passed pair's look made to wait, or a look from a /16
//     that failed nothing within the day made to wait while its address
//     has fewer than three failures counted;
//   - a pass the record keeps or drops otherwise than the model, another
//     user's pass given up, more passes, records or blocks than their
//     bounds, more event lines in any 60 s than the lines of a minute and
//     their sum allow, or a sanitizer report.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "CLoginFailures.h"
#include "FuzzLogin.h"
#include "FuzzSupport.h"
#include "MacRomanLiteral.h"
#include "UServerLog.h"
#include "XDateTime.h"

namespace {

using tqfuzz::Finding;

constexpr uint64_t kWindow = 3600;

CLoginFailures::Limits SmallLimits() {
    CLoginFailures::Limits limits;
    limits.addresses = 32;
    limits.blocks = 64;
    limits.trusted = 16;
    limits.passesPerUser = 4;
    return limits;
}

// The wrong credentials one record answers within a window, from free.
uint32_t AnswersOfOneRecord() {
    uint32_t answers = 0;
    uint64_t at = 0;
    for (SInt32 failures = 1;; failures++) {
        answers++;
        at += CLoginFailures::DelayAfter(failures);
        if (at >= kWindow) return answers;
    }
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    bool More() const { return itsAt < itsSize; }
    uint32_t Byte() { return itsAt < itsSize ? itsData[itsAt++] : 0; }

private:
    const uint8_t* itsData;
    size_t itsSize;
    size_t itsAt = 0;
};

// Ticks that fall within the window ending now.
size_t InWindow(std::deque<uint64_t>& ticks, uint64_t now) {
    while (!ticks.empty() && now - ticks.front() >= kWindow) ticks.pop_front();
    return ticks.size();
}

// The most a bucket of the given failures a minute answers in a window.
size_t BucketBound(SInt32 most) { return size_t(most) + kWindow / (3600 / UInt32(most)) + 1; }

// Eight names of six users: the record compares them without regard to
// case.
const unsigned char* const kUsers[] = {"ann"_p, "Ann"_p, "bob"_p, "EVE"_p, "dan"_p, "Fay"_p, "fay"_p, "gus"_p};
constexpr uint32_t kUserOf[] = {0, 0, 2, 3, 4, 5, 5, 7};

struct Look {
    // The tick it was last told to wait for, and whether that still holds.
    uint64_t waitsUntil = 0;
    bool waits = false;
};

struct Pass {
    UInt32 address;
    uint64_t tick;
};

class Run {
public:
    Run() : itsLimits(SmallLimits()) {
        sNow = 0;
        tqfuzz::LoginClock::Restart();
        CLoginFailures::DisposeGlobal();
        gLoginFailures = New<CLoginFailures>(&CLoginFailures::ILoginFailuresWithin, itsLimits);
        sLines.clear();
        UServerLog::InstallLineStep([](const unsigned char*, const char*, const UPrintf::ArgList&) {
            sLines.push_back(sNow);
        });
    }
    ~Run() {
        UServerLog::InstallLineStep(nullptr);
        CLoginFailures::DisposeGlobal();
    }

    void Advance(uint64_t ticks) {
        sNow += ticks;
        tqfuzz::LoginClock::MoveTo(UInt32(sNow));
    }
    void Poll() {
        gLoginFailures->Poll();
        CheckLines();
    }
    // A credential for the user from the address, answered if the record
    // lets it go on.
    void Try(UInt32 address, uint32_t user, bool right) {
        const uint32_t who = kUserOf[user];
        const uint64_t pair = uint64_t(address) << 8 | who;
        Look& look = itsLooks[pair];
        const bool trusted = FindPass(address, who) != nullptr;
        const bool fresh = Fresh(address);
        const UInt32 ready = gLoginFailures->GetReadyTick(address, kUsers[user]);
        const uint64_t until = ready == 0 ? sNow : sNow + UInt32(ready - UInt32(sNow));
        if (look.waits && sNow < look.waitsUntil && until < look.waitsUntil) Finding("a wait was shortened");
        if (trusted && ready != 0) Finding("a user who logged in rightly waits");
        if (fresh && ready != 0 && gLoginFailures->GetFailures(address) < CLoginFailures::kFreeFailures)
            Finding("a look from a /16 that failed nothing within the day waits");
        if (ready != 0) {
            look.waits = true;
            look.waitsUntil = until;
            return;
        }
        look.waits = false;
        if (right) {
            Succeed(address, user);
            return;
        }
        if (trusted) Drop(address, who);
        gLoginFailures->NoteFailure(address, kUsers[user], "http"_p);
        itsNet16s[address >> 16] = sNow;
        if (!trusted) {
            auto& mine = itsAddresses[address];
            mine.push_back(sNow);
            if (InWindow(mine, sNow) > 2 * AnswersOfOneRecord()) Finding("one address answered beyond its waits");
            if (!fresh) Count(itsAll, CLoginFailures::kBudgetFailures, "all addresses answered beyond the budget");
            Count(itsNets[address >> 16 | 0x1000000], CLoginFailures::kNet16Budget,
                  "a /16 answered beyond its budget");
            Count(itsNets[address >> 8], CLoginFailures::kNet24Budget, "a /24 answered beyond its budget");
        }
        if (gLoginFailures->GetRecordCount() > itsLimits.addresses) Finding("the table passed its bound");
        if (gLoginFailures->GetBlockCount() > itsLimits.blocks) Finding("the blocks passed their bound");
        CheckLines();
    }
    // Addresses never seen before, one wrong credential each: of one /16,
    // or each of a /16 of its own.
    void Burst(uint32_t count, bool spread) {
        for (uint32_t n = 0; n < count; n++, itsNextNew++)
            Try(spread ? 0x0C000001 + (itsNextNew << 16) % 0x03FF0000 : 0x0C000000 + itsNextNew % 0xFFFF, 2, false);
    }
    // One user's right log-ins from addresses never seen before.
    void Logins(uint32_t count, uint32_t user) {
        for (uint32_t n = 0; n < count; n++, itsNextLogin++) Try(0x10000000 + itsNextLogin * 0x101, user, true);
    }
    // The look's wait is over.
    void WaitFor(UInt32 address, uint32_t user) {
        const UInt32 ready = gLoginFailures->GetReadyTick(address, kUsers[user]);
        if (ready != 0) Advance(UInt32(ready - UInt32(sNow)));
    }

private:
    // The /16 failed nothing within the day.
    bool Fresh(UInt32 address) const {
        auto it = itsNet16s.find(address >> 16);
        return it == itsNet16s.end() || sNow - it->second >= CLoginFailures::kFreshTicks;
    }
    // Every pass whose day is over is dropped.
    void Expire() {
        for (auto it = itsPasses.begin(); it != itsPasses.end();) {
            std::deque<Pass>& mine = it->second;
            while (!mine.empty() && sNow - mine.front().tick >= CLoginFailures::kTrustedTicks) mine.pop_front();
            it = mine.empty() ? itsPasses.erase(it) : std::next(it);
        }
    }
    size_t PassCount() const {
        size_t count = 0;
        for (const auto& [who, mine] : itsPasses) count += mine.size();
        return count;
    }
    const Pass* FindPass(UInt32 address, uint32_t who) {
        Expire();
        auto it = itsPasses.find(who);
        if (it == itsPasses.end()) return nullptr;
        for (const Pass& p : it->second)
            if (p.address == address) return &p;
        return nullptr;
    }
    void Drop(UInt32 address, uint32_t who) {
        std::deque<Pass>& mine = itsPasses[who];
        mine.erase(std::remove_if(mine.begin(), mine.end(), [&](const Pass& p) { return p.address == address; }),
                   mine.end());
        if (mine.empty()) itsPasses.erase(who);
    }
    // A right log-in: the user's pass, renewed, in the place of his own
    // oldest, or none.
    void Succeed(UInt32 address, uint32_t user) {
        const uint32_t who = kUserOf[user];
        Expire();
        const bool held = FindPass(address, who) != nullptr;
        const size_t total = PassCount();
        std::deque<Pass>& mine = itsPasses[who];
        bool given = true, gaveUp = false;
        Pass oldest{};
        if (held) {
            Drop(address, who);
        } else if (mine.size() >= itsLimits.passesPerUser || (total >= itsLimits.trusted && !mine.empty())) {
            oldest = mine.front();
            mine.pop_front();
            gaveUp = true;
        } else if (total >= itsLimits.trusted) {
            given = false;
        }
        if (given)
            itsPasses[who].push_back({address, sNow});
        else
            itsPasses.erase(who);
        gLoginFailures->NoteSuccess(address, kUsers[user]);
        if (gLoginFailures->IsTrusted(address, kUsers[user]) != given) Finding("a pass was not kept as the model keeps it");
        if (gaveUp && gLoginFailures->IsTrusted(oldest.address, kUsers[user]))
            Finding("a user's oldest pass was kept beyond his bound");
        // The others' passes stay.
        for (const auto& [other, passes] : itsPasses)
            for (const Pass& p : passes)
                if (!gLoginFailures->IsTrusted(p.address, kUsers[other]))
                    Finding("a pass was given up that the model keeps");
        if (gLoginFailures->GetPassCount() > itsLimits.trusted) Finding("the passes passed their bound");
        if (gLoginFailures->GetPassCount(kUsers[user]) > itsLimits.passesPerUser)
            Finding("a user's passes passed their bound");
    }
    void Count(std::deque<uint64_t>& answered, SInt32 budget, const char* finding) {
        answered.push_back(sNow);
        if (InWindow(answered, sNow) > BucketBound(budget)) Finding(finding);
    }
    void CheckLines() {
        if (InWindow(sLines, sNow) > 2 * (CLoginFailures::kLinesPerMinute + 1)) Finding("too many event lines a minute");
    }

    static inline uint64_t sNow = 0;
    static inline std::deque<uint64_t> sLines;
    CLoginFailures::Limits itsLimits;
    std::unordered_map<uint64_t, Look> itsLooks;
    // Each user's passes (by the index of his first name), oldest first.
    std::unordered_map<uint32_t, std::deque<Pass>> itsPasses;
    std::unordered_map<UInt32, std::deque<uint64_t>> itsAddresses;
    // The answers of each /24 (its top 24 bits) and /16 (its top 16 bits,
    // marked above them), and each /16's last failure.
    std::unordered_map<UInt32, std::deque<uint64_t>> itsNets;
    std::unordered_map<UInt32, uint64_t> itsNet16s;
    std::deque<uint64_t> itsAll;
    UInt32 itsNextNew = 0;
    UInt32 itsNextLogin = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLoginFailures_fuzz", true);
    Reader in(data, size);
    Run run;
    while (in.More()) {
        const uint32_t op = in.Byte(), at = in.Byte(), extra = in.Byte();
        // A few addresses of a few blocks that come back, and many that do
        // not.
        const UInt32 address = 0x0A000000 + ((op >> 3) & 3) * 0x10000 + (at >> 4) % 4 * 0x100 + at % 8;
        const uint32_t user = extra % 8;
        switch (op % 8) {
            case 0: run.Advance(at * 7 + 1); break;
            case 1: run.Advance(uint64_t(at) * 3600); break;
            case 2:
            case 3: run.Try(address, user, false); break;
            case 4: run.Try(address, user, true); break;
            case 5: run.WaitFor(address, user); break;
            case 6:
                if ((op & 0x20) != 0)
                    run.Logins(at % 8 + 1, user);
                else
                    run.Burst(at % 48 + 1, (op & 0x80) != 0);
                break;
            case 7: run.Poll(); break;
        }
    }
    return 0;
}
