#include "URandom.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

#include "XPlatform.h"

namespace {

// Values taken from the clock are predictable, and challenges and protocol
// identifiers are built from these, so they come from the kernel.
UInt32 ReadRandom() {
    UInt32 value;
    for (;;) {
        ssize_t n = getrandom(&value, sizeof value, 0);
        if (n == ssize_t(sizeof value)) return value;
        if (n < 0 && errno != EINTR) XThrow(errno);
    }
}

std::atomic<UInt32> gLastValue{0};

}  // namespace

SInt32 URandom::NewUniqueSInt32() {
    UInt32 last = gLastValue.load(std::memory_order_relaxed);
    UInt32 value;
    do {
        value = ReadRandom();
    } while (value == last);
    gLastValue.store(value, std::memory_order_relaxed);
    return SInt32(value);
}
