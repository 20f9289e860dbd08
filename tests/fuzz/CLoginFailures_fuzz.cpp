// libFuzzer entry point for the record of failed log-ins, checked against a
// model of what it promises.
//
// The input is a program of clients at many addresses of a few /24s and
// /16s, in any order: each operation moves the clock on (or to the tick a
// look waits for), has one address try a wrong or the right credential
// for one of a few user names (in either case), has a burst of new
// addresses (of one /16, or one of each of many) try one wrong credential
// each, past the table's bounds, or polls the record. A credential is
// looked at, and answered, only when the record lets it go on
// (GetReadyTick with its name), as the servers do.
//
// The model keeps every answered wrong credential with its time on a
// 64-bit clock, and the pairs of address and user (in lower case) that a
// right log-in passed, until their own failure or a day. A success clears
// nothing, and only a passed pair's own failure is left out of the
// budgets. A finding is:
//   - more wrong credentials answered from all addresses, from one /16 or
//     from one /24, in any 60 s, than that budget allows (the bucket and
//     its refills within the window);
//   - more wrong credentials answered from one address in any 60 s than
//     its own waits allow on its own record and on the shared one;
//   - a look whose wait is shortened (its record dropped, its failures
//     forgotten), or a passed pair's look made to wait;
//   - more records or blocks than the table's bounds, more event lines in
//     any 60 s than the lines of a minute and their sum allow, or a
//     sanitizer report.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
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

const unsigned char* const kUsers[] = {"ann"_p, "Ann"_p, "bob"_p, "EVE"_p};

// A pair of address and user: the user's index with its case folded.
uint64_t PairKey(UInt32 address, uint32_t user) { return uint64_t(address) << 8 | (user <= 1 ? 0 : user); }

struct Look {
    // The tick it was last told to wait for, and whether that still holds.
    uint64_t waitsUntil = 0;
    bool waits = false;
};

class Run {
public:
    Run() {
        sNow = 0;
        tqfuzz::LoginClock::Restart();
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
        const uint64_t pair = PairKey(address, user);
        Look& look = itsLooks[pair];
        auto trust = itsTrusted.find(pair);
        const bool trusted = trust != itsTrusted.end() && sNow - trust->second < CLoginFailures::kTrustedTicks;
        const UInt32 ready = gLoginFailures->GetReadyTick(address, kUsers[user]);
        const uint64_t until = ready == 0 ? sNow : sNow + UInt32(ready - UInt32(sNow));
        if (look.waits && sNow < look.waitsUntil && until < look.waitsUntil) Finding("a wait was shortened");
        if (trusted && ready != 0) Finding("a user who logged in rightly waits");
        if (ready != 0) {
            look.waits = true;
            look.waitsUntil = until;
            return;
        }
        look.waits = false;
        if (right) {
            gLoginFailures->NoteSuccess(address, kUsers[user]);
            itsTrusted[pair] = sNow;
            return;
        }
        if (trust != itsTrusted.end()) itsTrusted.erase(trust);
        gLoginFailures->NoteFailure(address, kUsers[user], "http"_p);
        if (!trusted) {
            auto& mine = itsAddresses[address];
            mine.push_back(sNow);
            if (InWindow(mine, sNow) > 2 * AnswersOfOneRecord()) Finding("one address answered beyond its waits");
            Count(itsAll, CLoginFailures::kBudgetFailures, "all addresses answered beyond the budget");
            Count(itsNets[address >> 16 | 0x1000000], CLoginFailures::kNet16Budget,
                  "a /16 answered beyond its budget");
            Count(itsNets[address >> 8], CLoginFailures::kNet24Budget, "a /24 answered beyond its budget");
        }
        if (gLoginFailures->GetRecordCount() > CLoginFailures::kMostAddresses) Finding("the table passed its bound");
        if (gLoginFailures->GetBlockCount() > CLoginFailures::kMostBlocks) Finding("the blocks passed their bound");
        CheckLines();
    }
    // Addresses never seen before, one wrong credential each: of one /16,
    // or each of a /16 of its own.
    void Burst(uint32_t count, bool spread) {
        for (uint32_t n = 0; n < count; n++, itsNextNew++)
            Try(spread ? 0x0C000001 + (itsNextNew << 16) % 0x03FF0000 : 0x0C000000 + itsNextNew % 0xFFFF, 2, false);
    }
    // The look's wait is over.
    void WaitFor(UInt32 address, uint32_t user) {
        const UInt32 ready = gLoginFailures->GetReadyTick(address, kUsers[user]);
        if (ready != 0) Advance(UInt32(ready - UInt32(sNow)));
    }

private:
    void Count(std::deque<uint64_t>& answered, SInt32 budget, const char* finding) {
        answered.push_back(sNow);
        if (InWindow(answered, sNow) > BucketBound(budget)) Finding(finding);
    }
    void CheckLines() {
        if (InWindow(sLines, sNow) > 2 * (CLoginFailures::kLinesPerMinute + 1)) Finding("too many event lines a minute");
    }

    static inline uint64_t sNow = 0;
    static inline std::deque<uint64_t> sLines;
    std::unordered_map<uint64_t, Look> itsLooks;
    std::unordered_map<uint64_t, uint64_t> itsTrusted;
    std::unordered_map<UInt32, std::deque<uint64_t>> itsAddresses;
    // The answers of each /24 (its top 24 bits) and /16 (its top 16 bits,
    // marked above them).
    std::unordered_map<UInt32, std::deque<uint64_t>> itsNets;
    std::deque<uint64_t> itsAll;
    UInt32 itsNextNew = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLoginFailures_fuzz", true);
    Reader in(data, size);
    Run run;
    while (in.More()) {
        const uint32_t op = in.Byte(), at = in.Byte();
        // A few addresses of a few blocks that come back, and many that do
        // not.
        const UInt32 address = 0x0A000000 + ((op >> 3) & 3) * 0x10000 + (at >> 4) % 4 * 0x100 + at % 8;
        const uint32_t user = (op >> 5) & 3;
        switch (op % 8) {
            case 0: run.Advance(at * 7 + 1); break;
            case 1: run.Advance(uint64_t(at) * 3600); break;
            case 2:
            case 3: run.Try(address, user, false); break;
            case 4: run.Try(address, user, true); break;
            case 5: run.WaitFor(address, user); break;
            case 6: run.Burst(at * 24 + 1, (op & 0x80) != 0); break;
            case 7: run.Poll(); break;
        }
    }
    return 0;
}
