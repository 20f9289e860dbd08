/*
 * Builds a progress report's text from a numbered string and an insert, and holds the process-wide
 * pointer to the stop flag that long operations poll.
 */
#include "UProgress.h"

#include <cstring>

#include "UResource.h"
#include "UString.h"
#include "XBundle.h"
#include "XPlatform.h"

namespace {
std::atomic<const std::atomic<bool>*> sStopFlag{nullptr};
}  // namespace

// What every program's progress says; showing it is each program's own
// (source/headless for the daemon, source/tcl/gui for the GUI).

void UProgress::MessageText(SInt16 message, const unsigned char* text, unsigned char* out) {
    Str255 line;
    line[0] = 0;
    if (message > 0 && XBundle::ProgramHasResources()) UResource::GetIndString(line, kProgressStrings, message);
    if (text != nullptr) {
        const unsigned char* mark = nullptr;
        // Stops one short of the length byte's count, so the "1" looked at is still inside the
        // string.
        for (int i = 1; i < line[0]; ++i) {
            if (line[i] == '^' && line[i + 1] == '1') {
                mark = line + i;
                break;
            }
        }
        Str255 result;
        result[0] = 0;
        if (mark) {
            // With "Open ^1..." (length 10) the mark is at index 6: 5 bytes go before the insert
            // and 10 - 5 - 2 = 3 after it.
            SInt32 before = SInt32(mark - line - 1);
            UString::ConcatPStrings(result, line + 1, before);
            UString::ConcatPStrings(result, text);
            UString::ConcatPStrings(result, mark + 2, SInt32(line[0]) - before - 2);
        } else {
            UString::ConcatPStrings(result, line);
            UString::ConcatPStrings(result, text);
        }
        memcpy(line, result, size_t(result[0]) + 1);
    }
    // Length byte included, up to 256 bytes are written, so `out` needs a Str255's room.
    memcpy(out, line, size_t(line[0]) + 1);
}

// Only the pointer is kept, so the flag must outlive its installation.
const std::atomic<bool>* UProgress::SetStopFlag(const std::atomic<bool>* flag) { return sStopFlag.exchange(flag); }

void UProgress::ThrowIfStopped() {
    const std::atomic<bool>* flag = sStopFlag.load(std::memory_order_relaxed);
    if (flag != nullptr && flag->load(std::memory_order_relaxed)) XThrow(kErrStopped);
}
