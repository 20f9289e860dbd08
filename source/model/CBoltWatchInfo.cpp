/*
 * Stores the agent's reply as raw bytes and decodes each value from its offset when asked. Update
 * saves the counters of the stored reply before it overwrites them, and the percentages, transfer
 * counts and rates are differences between the two sets. Print is built on these getters, so it
 * shows the same interval as they do.
 */
#include "CBoltWatchInfo.h"

#include <algorithm>
#include <cstring>

#include "CRouter.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "UTQMLText.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XPlatform.h"

namespace {
constexpr SInt32 kUsersOffset = 4;
constexpr SInt32 kCpuOffset = 8;
// Disk entries start every 28 bytes from here. The last one, index 6, starts at 112 + 6 * 28 =
// 280, and its name takes bytes 292 to 299, the very end of the 300-byte buffer; another disk or a
// longer name would read past it.
constexpr SInt32 kDiskOffset = 112;
constexpr SInt32 kDiskEntryLength = 28;
constexpr SInt32 kDiskNameOffset = 12;
}  // namespace

void CBoltWatchInfo::IBoltWatchInfo(CRouter* router) {
    INetAttribute(kKey);
    memset(itsData, 0, sizeof itsData);
    std::fill(std::begin(itsPrevCpu), std::end(itsPrevCpu), 0);
    std::fill(std::begin(itsPrevDisk), std::end(itsPrevDisk), 0);
    itsTick = itsPrevTick = 0;
    AddToRouter(router);
}

void CBoltWatchInfo::Update(const unsigned char* data, UInt32 len) {
    XAssertText(data, "dataPtr");
    // The counters are read out of itsData, so they must be saved before the buffer is cleared
    // below.
    for (SInt32 i = 0; i < kCpuStates; ++i) itsPrevCpu[i] = GetCpuCounter(i);
    for (SInt32 i = 0; i < kDiskMax; ++i) itsPrevDisk[i] = GetDiskCounter(i);
    itsPrevTick = itsTick;
    itsTick = XTickCount();
    // Clearing first keeps a short reply from leaving old bytes behind: after one of 24 bytes, the
    // users and processor counters are new and all disks read as 0 with empty names.
    memset(itsData, 0, sizeof itsData);
    memcpy(itsData, data, std::min<UInt32>(len, kStatusLength));
    if (len > UInt32(kStatusLength))
        gDebug->Printf(
            " CBoltWatchInfo::Update() -- Bolt status reply too big? len = %ld, sizeof(itsData) = %ld, "
            "STATPKT_LEN = %ld\r",
            len, SInt32(sizeof itsData), SInt32(kStatusLength));
}

SInt32 CBoltWatchInfo::GetUserCount() const { return SInt32(GetBE32(itsData + kUsersOffset)); }

UInt32 CBoltWatchInfo::GetCpuCounter(SInt32 state) const { return GetBE32(itsData + kCpuOffset + 4 * state); }

UInt32 CBoltWatchInfo::GetDiskCounter(SInt32 index) const {
    return GetBE32(itsData + kDiskOffset + kDiskEntryLength * index);
}

// The differences are unsigned, so a counter that wrapped still counts right: from 0xFFFFFFF0 to
// 0x10 is 32. If the four states grew by 50, 0, 20 and 130, the total is 200 and the user state's
// share is 50 of 200.
UInt32 CBoltWatchInfo::GetCpuTotal() const {
    UInt32 total = 0;
    for (SInt32 i = 0; i < kCpuStates; ++i) total += GetCpuCounter(i) - itsPrevCpu[i];
    return total;
}

RPercent CBoltWatchInfo::GetCpuPercent(SInt32 state) const {
    XAssertText(state >= 0 && state < kCpuStates, "type >= 0 && type < CPUSTATES");
    return RPercent(GetCpuCounter(state) - itsPrevCpu[state], GetCpuTotal(), 1, 1);
}

void CBoltWatchInfo::GetDiskName(SInt32 index, unsigned char* out) const {
    XAssertText(index >= 0 && index < kDiskMax, "index >= 0 && index < DISKMAX");
    const unsigned char* name = itsData + kDiskOffset + kDiskEntryLength * index + kDiskNameOffset;
    // A name that fills all eight bytes has no NUL, hence the bounded search and the fixed length
    // when nothing is found.
    const void* nul = memchr(name, 0, kDiskNameLength);
    SInt32 length = nul ? SInt32(static_cast<const unsigned char*>(nul) - name) : kDiskNameLength;
    out[0] = UInt8(length);
    memcpy(out + 1, name, size_t(length));
}

UInt32 CBoltWatchInfo::GetDiskTransfersCount(SInt32 index) const {
    XAssertText(index >= 0 && index < kDiskMax, "index >= 0 && index < DISKMAX");
    return GetDiskCounter(index) - itsPrevDisk[index];
}

RRatePerSec CBoltWatchInfo::GetDiskTransfersPerSec(SInt32 index) const {
    // Ticks are sixtieths of a second: 120 transfers over 300 ticks are 120 in 5 seconds, or 24 a
    // second.
    return RRatePerSec(GetDiskTransfersCount(index), double(itsTick - itsPrevTick) / 60.0);
}

void CBoltWatchInfo::Print(CStream* s, CInternet*) {
    s->Printf("≤B5≥BoltWatch Statistics≤0P≥\r"_mr);
    s->Printf("  ≤4≥Users:≤0≥ ≤2U#BzUs≥%ld≤P0≥\r"_mr, GetUserCount());
    Str255 text[kCpuStates];
    for (SInt32 i = 0; i < kCpuStates; ++i) GetCpuPercent(i).ToString(text[i]);
    s->Printf("  ≤4≥CPU:≤0≥   %#s %% User, "_mr, text[kCpuUser]);
    s->Printf("%#s %% Nice\r", text[kCpuNice]);
    s->Printf("         %#s %% Syst, ", text[kCpuSystem]);
    s->Printf("%#s %% Idle\r", text[kCpuIdle]);
    // Each of the seven entries gets a line, even one the reply left empty; the format cuts or
    // pads the name to four characters.
    for (SInt32 i = 0; i < kDiskMax; ++i) {
        Str255 name, plain, rate;
        GetDiskName(i, name);
        // The agent names its disks: no markup of its own gets through.
        UTQMLText::NeutralizeBrackets(name, plain);
        GetDiskTransfersPerSec(i).ToString(rate, nullptr);
        s->Printf("  ≤4≥Disk %#-4.4s:≤0≥  %#s xfer/s ≤I3G≥(%ld xfers)≤P0M≥\r"_mr, plain, rate,
                  GetDiskTransfersCount(i));
    }
}
