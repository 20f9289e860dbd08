/*
 * Keeps one bit for each hour of the week and a separate active flag, and answers from both
 * whether notifications are due now. The initializers turn every hour on before reading stored
 * text, so hours the text doesn't cover stay on. The XML and text forms share one hex reader, and
 * both hour accessors compute the same bit index, which the stored bitmap depends on.
 */
#include "CWeeklySchedule.h"

#include <cstring>

#include "CStream.h"
#include "RXMLParser.h"
#include "RXMLWriter.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

void CWeeklySchedule::IWeeklySchedule() {
    std::memset(itsBits, 0xFF, sizeof itsBits);
    itsActive = TRUE;
}

void CWeeklySchedule::IWeeklySchedule(const unsigned char* hexText) {
    XAssertText(hexText, "timeStr");
    IWeeklySchedule();
    ReadHex(hexText + 1, hexText[0]);
}

void CWeeklySchedule::IWeeklySchedule(Handle region) {
    IWeeklySchedule();
    if (region) {
        gDebug->LogOnly("CWeeklySchedule: a stored schedule region reads as every hour on\r");
        // This initializer takes ownership of the handle, so the caller must not use it
        // afterwards.
        XDisposeHandle(region);
    }
}

void CWeeklySchedule::CopySchedule(const CWeeklySchedule* other) {
    XAssertText(other, "sched");
    XAssertText(other != this, "sched != this");
    std::memcpy(itsBits, other->itsBits, sizeof itsBits);
    itsActive = other->itsActive;
}

Boolean CWeeklySchedule::GetScheduleHour(SInt32 hour, SInt32 day) const {
    XAssertText(hour >= 0 && hour <= 23, "schedPt.h >= 0 && schedPt.h <= 23");
    XAssertText(day >= 0 && day <= 6, "schedPt.v >= 0 && schedPt.v <= 6");
    // Example: Monday 09h is 9 * 7 + 1 = 64, so bit 0 of byte 8.
    SInt32 bit = hour * kDaysPerWeek + day;
    return (itsBits[bit / 8] >> (bit % 8)) & 1;
}

void CWeeklySchedule::SetScheduleHour(SInt32 hour, SInt32 day, Boolean on) {
    XAssertText(hour >= 0 && hour <= 23, "schedPt.h >= 0 && schedPt.h <= 23");
    XAssertText(day >= 0 && day <= 6, "schedPt.v >= 0 && schedPt.v <= 6");
    SInt32 bit = hour * kDaysPerWeek + day;
    if (on)
        itsBits[bit / 8] |= UInt8(1u << (bit % 8));
    else
        itsBits[bit / 8] &= UInt8(~(1u << (bit % 8)));
}

Boolean CWeeklySchedule::IsActiveNow() const {
    if (!itsActive) return FALSE;
    XDateTimeRecord rec;
    XDateTime(XDateTime::kNow).GetDateTimeRecord(&rec);
    XAssertText(rec.dayOfWeek >= 1 && rec.dayOfWeek <= kDaysPerWeek,
                "rawDate.dayOfWeek >= 1 && rawDate.dayOfWeek <= kDaysPerWeek");
    XAssertText(rec.hour >= 0 && rec.hour < kHoursPerDay, "rawDate.hour >= 0 && rawDate.hour < kHoursPerDay");
    // The calendar counts days from 1 for Sunday, the map from 0.
    return GetScheduleHour(rec.hour, rec.dayOfWeek - 1);
}

void CWeeklySchedule::ReadHex(const unsigned char* text, SInt32 length) {
    UInt8 bytes[kBytes];
    SInt32 count = kBytes;
    UString::HexToPtr(text, length, bytes, &count);
    // Only the decoded bytes are replaced: four digits change bytes 0 and 1 and leave bytes 2 to
    // 20 as they were, so callers decide the starting state.
    std::memcpy(itsBits, bytes, size_t(count));
}

Boolean CWeeklySchedule::LoadXML(RXMLAttrList* attrs) {
    // The length test comes first so that an empty value reads as false without looking at a
    // character.
    if (const unsigned char* active = attrs->GetAttrValue("active"_p)) itsActive = active[0] > 0 && active[1] == 't';
    if (const unsigned char* bitmap = attrs->GetAttrValue("bitmap"_p)) ReadHex(bitmap + 1, bitmap[0]);
    return TRUE;
}

void CWeeklySchedule::SaveXML(CStream* stream) const {
    stream->Printf("<weeklyschedule active='%s' bitmap='", itsActive ? "true" : "false");
    RXMLWriter(stream).WriteHexValue(itsBits, kBytes);
    stream->Printf("'/>");
}
