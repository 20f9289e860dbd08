// A BoltWatch agent's last status reply ('Bolt' in the device's attribute
// ring): the BoltMail host's user count, its processor time counters for
// the states user, nice, system and idle, and the transfer counts and
// names of up to seven disks, all big-endian at fixed offsets of a reply
// of at most 300 bytes. The counters of the reply before are kept, so
// percentages and rates describe the interval between the last two
// replies (the first reply is measured against zero counters).
//
// The BoltWatch device makes the record on its first reply and updates it
// from each one; the device's information text prints it and the chart
// set 'BzUs' reads its user count. Disk names come from the network: they
// are neutralised before they are printed into styled text. Main thread
// only.
#pragma once

#include "CNetAttribute.h"
#include "RPercent.h"
#include "RRatePerSec.h"

class CBoltWatchInfo : public CNetAttribute {
public:
    static constexpr UInt32 kKey = FourCC("Bolt");
    enum : SInt32 { kStatusLength = 300, kCpuStates = 4, kDiskMax = 7, kDiskNameLength = 8 };
    enum : SInt32 { kCpuUser = 0, kCpuNice, kCpuSystem, kCpuIdle };

    // Every field 0; attached to router.
    void IBoltWatchInfo(CRouter* router);
    // The present counters become the previous ones, the reply is stored
    // (zero-filled beyond len, cut to 300 bytes with a debug line when
    // longer) and stamped with the tick count.
    void Update(const unsigned char* data, UInt32 len);

    SInt32 GetUserCount() const;
    // state's share of the processor time between the last two replies.
    RPercent GetCpuPercent(SInt32 state) const;
    UInt32 GetCpuTotal() const;
    // The name bytes up to the first NUL, at most 8, as a length-prefixed
    // string.
    void GetDiskName(SInt32 index, unsigned char* out) const;
    UInt32 GetDiskTransfersCount(SInt32 index) const;
    // The count over the ticks between the last two replies; not available
    // when no time passed.
    RRatePerSec GetDiskTransfersPerSec(SInt32 index) const;
    UInt32 GetTick() const { return itsTick; }

    void Print(CStream* stream, CInternet* map) override;

protected:
    ~CBoltWatchInfo() override = default;

private:
    UInt32 GetCpuCounter(SInt32 state) const;
    UInt32 GetDiskCounter(SInt32 index) const;

    unsigned char itsData[kStatusLength] = {};
    UInt32 itsPrevCpu[kCpuStates] = {};
    UInt32 itsPrevDisk[kDiskMax] = {};
    UInt32 itsTick = 0;
    UInt32 itsPrevTick = 0;
};
