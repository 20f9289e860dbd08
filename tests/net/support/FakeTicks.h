// A tick clock the test moves by hand, installed for the life of the
// object. The tick count can start anywhere, the wrap included: it is
// walked there in forward steps of less than 2^31 ticks, which the tick
// counter accepts as time going on.
#pragma once

#include <atomic>

#include "XDateTime.h"

namespace tqtest {

class FakeTicks {
public:
    explicit FakeTicks(UInt32 start = 0) {
        sNanoseconds = kBase;
        XSetTickClock(Clock);
        XTickCount();  // tick 0 is the first read
        for (UInt64 t = 0; t < start;) {
            t = start - t > 0x70000000 ? t + 0x70000000 : start;
            MoveTo(t);
            XTickCount();
        }
        itsStart = start;
    }
    ~FakeTicks() { XSetTickClock(nullptr); }
    FakeTicks(const FakeTicks&) = delete;
    FakeTicks& operator=(const FakeTicks&) = delete;

    // The tick count at `offset` ticks after the start (wrapping as the
    // counter does).
    UInt32 At(UInt32 offset) const { return UInt32(itsStart + offset); }
    // Moves to `offset` ticks after the start; never backwards.
    void Set(UInt64 offset) { MoveTo(UInt64(itsStart) + offset); }

private:
    static constexpr UInt64 kBase = 1000000000000ull;
    static inline std::atomic<UInt64> sNanoseconds{kBase};
    static UInt64 Clock() { return sNanoseconds.load(); }
    // The first nanosecond of tick `tick` since the first read.
    static void MoveTo(UInt64 tick) {
        sNanoseconds = kBase + tick / 60 * 1000000000ull + (tick % 60 * 1000000000ull + 59) / 60;
    }

    UInt64 itsStart = 0;
};

}  // namespace tqtest
