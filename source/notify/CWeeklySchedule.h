// The hours of the week in which a notification recipient may be told of
// events, and its active flag, which switches the recipient off as a
// whole.
//
// 168 bits, one per hour of the week in local time: day d (0 Sunday to 6
// Saturday) and hour h have bit i = h * 7 + d, in byte i / 8 at bit i % 8
// from the least significant bit. So (Sunday, 00h) is bit 0 of byte 0 and
// (Saturday, 23h) the top bit of byte 20.
//
// XML: "<weeklyschedule active='true' bitmap='FF...'/>", the 21 bytes as
// 42 upper-case hex digits. Reading takes hex pairs from the first byte
// on (other characters are skipped, digits past the 21st byte ignored, an
// odd last digit d makes its byte d * 16); active is true only
// when its value starts with a lower-case 't'. A missing attribute leaves
// its part as it was.
//
// IsActiveNow reads the date clock and the local calendar on every call,
// so a daylight-saving change moves the hours with it.
#pragma once

#include "CObject.h"

class CStream;
class RXMLAttrList;
struct Point;

class CWeeklySchedule : public CObject {
public:
    enum : SInt32 { kBytes = 21, kDaysPerWeek = 7, kHoursPerDay = 24 };

    // Every hour on, active.
    void IWeeklySchedule();
    // Every hour on, then hex pairs of the length-prefixed text from the
    // first byte.
    void IWeeklySchedule(const unsigned char* hexText);
    // The older stored form, a region over the hour-by-day plane: read as
    // every hour on (the region is not read), with one debug line. The
    // region handle is freed.
    void IWeeklySchedule(Handle region);

    void CopySchedule(const CWeeklySchedule* other);
    Boolean IsActiveNow() const;
    // hour 0..23, day 0..6 (asserted).
    Boolean GetScheduleHour(SInt32 hour, SInt32 day) const;
    void SetScheduleHour(SInt32 hour, SInt32 day, Boolean on);
    Boolean GetAlive() const { return itsActive; }
    void SetAlive(Boolean alive) { itsActive = alive; }
    const UInt8* GetBitMap() const { return itsBits; }

    Boolean LoadXML(RXMLAttrList* attrs);
    void SaveXML(CStream* stream) const;
    // Hex pairs into the map from its first byte; further digits ignored.
    void ReadHex(const unsigned char* text, SInt32 length);

protected:
    ~CWeeklySchedule() override = default;

private:
    UInt8 itsBits[kBytes] = {};
    Boolean itsActive = TRUE;
};
