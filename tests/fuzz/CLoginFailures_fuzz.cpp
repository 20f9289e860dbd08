// libFuzzer entry point for the record of failed log-ins, checked against a
// model of what it promises.
//
// The input is a program of clients at many addresses, in any order: each
// operation moves the clock on (or to the tick an address waits for), has
// one address try a wrong or the right credential, has a burst of new
// addresses try one wrong credential each (past the table's bound), or
// polls the record. A credential is looked at, and answered, only when the
// record lets its address go on (GetReadyTick), as the servers do.
//
// The model keeps every answered wrong credential with its time on a
// 64-bit clock. A finding is:
//   - more wrong credentials answered from all addresses not trusted after
//     a success, in any 60 s, than the overall budget allows (the bucket
//     and its refills within the window);
//   - more wrong credentials answered from one address in any 60 s, with
//     no success of its own between, than its own waits allow on its own
//     record and on the shared one;
//   - an address that waits whose wait is shortened (its record dropped,
//     its failures forgotten) before a success of its own;
//   - more records than the table's bound, more event lines in any 60 s
//     than the lines of a minute and their sum allow, or a sanitizer
//     report.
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

struct Address {
    std::deque<uint64_t> answered;
    // The tick it was last told to wait for, and whether that still holds.
    uint64_t waitsUntil = 0;
    bool waits = false;
    bool trusted = false;
    uint64_t trustedAt = 0;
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
    // A credential from the address, answered if the record lets it go on.
    void Try(UInt32 address, bool right) {
        Address& a = itsAddresses[address];
        const UInt32 ready = gLoginFailures->GetReadyTick(address);
        const uint64_t until = ready == 0 ? sNow : sNow + UInt32(ready - UInt32(sNow));
        if (a.waits && sNow < a.waitsUntil && until < a.waitsUntil) Finding("a wait was shortened");
        if (ready != 0) {
            a.waits = true;
            a.waitsUntil = until;
            return;
        }
        a.waits = false;
        if (right) {
            gLoginFailures->NoteSuccess(address);
            a.answered.clear();
            a.trusted = true;
            a.trustedAt = sNow;
            return;
        }
        const bool trusted = a.trusted && sNow - a.trustedAt < CLoginFailures::kTrustedTicks;
        a.trusted = false;
        gLoginFailures->NoteFailure(address, "http"_p);
        a.answered.push_back(sNow);
        if (InWindow(a.answered, sNow) > 2 * AnswersOfOneRecord()) Finding("one address answered beyond its waits");
        if (!trusted) {
            itsAnswered.push_back(sNow);
            const size_t budget = CLoginFailures::kBudgetFailures + kWindow / CLoginFailures::kBudgetRefillTicks + 1;
            if (InWindow(itsAnswered, sNow) > budget) Finding("all addresses answered beyond the budget");
        }
        if (gLoginFailures->GetRecordCount() > CLoginFailures::kMostAddresses) Finding("the table passed its bound");
        CheckLines();
    }
    // Addresses never seen before, one wrong credential each.
    void Burst(uint32_t count) {
        for (uint32_t n = 0; n < count; n++) Try(itsNextNew++, false);
    }
    // The address's wait is over.
    void WaitFor(UInt32 address) {
        const UInt32 ready = gLoginFailures->GetReadyTick(address);
        if (ready != 0) Advance(UInt32(ready - UInt32(sNow)));
    }

private:
    void CheckLines() {
        if (InWindow(sLines, sNow) > 2 * (CLoginFailures::kLinesPerMinute + 1)) Finding("too many event lines a minute");
    }

    static inline uint64_t sNow = 0;
    static inline std::deque<uint64_t> sLines;
    std::unordered_map<UInt32, Address> itsAddresses;
    std::deque<uint64_t> itsAnswered;
    UInt32 itsNextNew = 0x0C000000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CLoginFailures_fuzz", true);
    Reader in(data, size);
    Run run;
    while (in.More()) {
        const uint32_t op = in.Byte();
        // A few addresses that come back, and many that do not.
        const UInt32 address = 0x0A000000 + (op >> 3) % 8 * 0x100 + in.Byte() % 16;
        switch (op % 8) {
            case 0: run.Advance(in.Byte() * 7 + 1); break;
            case 1: run.Advance(uint64_t(in.Byte()) * 3600); break;
            case 2:
            case 3: run.Try(address, false); break;
            case 4: run.Try(address, true); break;
            case 5: run.WaitFor(address); break;
            case 6: {
                run.Burst(in.Byte() * 24 + 1);
                break;
            }
            case 7: run.Poll(); break;
        }
    }
    return 0;
}
