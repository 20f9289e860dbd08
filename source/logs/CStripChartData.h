// One chart data set: the time series of one statistic (a four-character
// code) of its provider, the device, link or machine it charts. A device's
// or link's set belongs to that object's chart list (CStripChartDataList).
//
// The points live in the set's own append-only paged file (CLogFile, pages
// of 8192 bytes), never all in memory: each point is 8 bytes, high byte
// first, the time (unsigned seconds, XDateTime; never 0) then the signed
// value (shown divided by 10 to the power of the decimal places). Points
// are in time order, equal times allowed. The first point added after the
// set opens its file is preceded by a break marker: the value kBreakValue
// with that point's time, so readers know the series paused there.
//
// Points are numbered from 1. FindTimeIndex remembers its last two search
// answers and answers the newest points from the ending times without
// reading; other times are bisected, over the first points of the file's
// pages (a fixed table of 256 page first times spares re-reading the
// pages every search starts with) and then within one page; GetMaximumValue remembers its last answer and does not re-scan
// more than 1000 points while it has one.
//
// Broadcasts kDataPointAdded (0x8000) after every accepted point and
// kDataSetDisposed (0x8001) when it goes away. A point earlier than the
// last one is refused with a debug line; a point the file did not take
// (a write error) changes nothing and is not broadcast. Out-of-range
// requests (they may come from web chart requests) answer false or the
// empty range rather than asserting. Main thread only.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "XDateTime.h"
#include "XFile.h"

class CLogFile;
class CStream;

class CStripChartData : public CCollaborator {
public:
    enum : SInt32 { kDataPointAdded = 0x8000, kDataSetDisposed = 0x8001 };
    enum : SInt32 { kFilePageSize = 8192, kPointSize = 8, kMaxRescan = 1000 };
    static constexpr SInt32 kBreakValue = SInt32(0x80000000);
    struct DataPoint {
        UInt32 time;  // XDateTime seconds
        SInt32 value;
        bool operator==(const DataPoint&) const = default;
    };

    // Opens (creating when missing) the file, with the shared file
    // permissions, and reads its first and last points. Throws the file
    // layer's error when the file cannot be opened.
    virtual void IStripChartData(OSType code, const XFile* file);
    // Broadcasts 0x8001, then closes the file.
    void Dispose() override;
    // The title a chart shows for the set when the user gave none.
    virtual void GetDefaultDataTitle(unsigned char* text);

    OSType GetCode() const { return itsCode; }
    const XFile& GetFile() const { return itsFile; }
    // The digits after the decimal point (0, 1 or 2).
    SInt16 GetDecimalPlaces() const { return itsDecimalPlaces; }
    void SetDecimalPlaces(SInt16 places) { itsDecimalPlaces = places; }
    // The first provider, NULL without one.
    CCollaborator* GetProvider();
    // A number naming this live set within the process (never 0, never
    // an address), for data that names a set, such as a dragged legend
    // entry; FindByRegistryID answers NULL for a number no live set has.
    UInt32 GetRegistryID() const { return itsRegistryID; }
    static CStripChartData* FindByRegistryID(UInt32 id);

    // time must be valid.
    void AddDataPoint(XDateTime time, SInt32 value);

    // Whole points in the file (a torn last point is not counted).
    SInt32 GetDataCount() const;
    // Points in one file page: 1024.
    static SInt32 GetDataPageSize() { return kFilePageSize / kPointSize; }
    // Point n, 1 to the count; false (point untouched) outside that.
    Boolean GetOneDataPoint(SInt32 n, DataPoint* point);
    // The points [start, end): 0 < start < end <= count + 1, at most one
    // page. The answer is pieces[0] with counts[0] points (pieces[1] NULL,
    // counts[1] 0), valid until the next call on this set; false with both
    // pieces empty when the range is not allowed or the file fell short.
    Boolean GetDataPoints(SInt32 start, SInt32 end, const DataPoint* pieces[2], SInt32 counts[2]);
    // The index of the first point at or after time, or count + 1: a
    // bisection of the file (a few page reads), so in a file out of order
    // the answer is some index n in 1 to count + 1 where point n - 1 (when
    // there is one) is earlier than time and point n (when there is one)
    // is not; which of several such places is not promised.
    SInt32 FindTimeIndex(XDateTime time);
    // The largest value from the last point before since to the end, at
    // least 0; 0 without points. While a remembered answer exists, a range
    // of more than 1000 points is not re-scanned: the remembered answer
    // stands.
    SInt32 GetMaximumValue(XDateTime since);

    XDateTime GetStartingTime() const { return XDateTime(itsStartingTime); }
    XDateTime GetPrevStartingTime() const { return XDateTime(itsStartingTime); }
    XDateTime GetEndingTime() const { return XDateTime(itsEndingTime); }
    // The ending time before the last point was added.
    XDateTime GetPrevEndingTime() const { return XDateTime(itsPrevEndingTime); }

    // Month name, day and time of day.
    static void TimeToString(const DataPoint& point, unsigned char* text);
    // The value with the set's decimal places ("%ld", "%ld.%ld",
    // "%ld.%2.2ld"; a negative value carries one sign in front).
    void ValueToString(const DataPoint& point, unsigned char* text) const;
    // Every point as "MM/DD\tHH:MM:SS\tvalue" and a carriage return.
    void SaveAsText(CStream* stream);
    // False, with one debug line, for a file whose length or page size is
    // not a multiple of a point, a zero time or a time out of order.
    Boolean DoInvariantCheck();

    // The 8 stored bytes of a point and back.
    static void EncodePoint(const DataPoint& point, UInt8 bytes[kPointSize]);
    static DataPoint DecodePoint(const UInt8 bytes[kPointSize]);

protected:
    ~CStripChartData() override = default;

private:
    // The bytes of points first to first + count - 1 (count at most a
    // page) into itsBytes, or decoded into itsPoints; false when the file
    // gave fewer bytes.
    Boolean ReadBytes(SInt32 first, SInt32 count);
    Boolean ReadPoints(SInt32 first, SInt32 count);
    Boolean ReadPointTime(SInt32 n, UInt32* time);
    // Appends the bytes; true when the file took all of them.
    Boolean Write(const UInt8* bytes, SInt32 length);
    void ReadEnds();
    Boolean PageFirstTime(SInt32 page, UInt32* time);
    // The first point in [low, high) at or after time, or high; 0 when the
    // file fell short.
    SInt32 Bisect(SInt32 low, SInt32 high, UInt32 time);
    void ForgetStaleCaches(SInt32 count);

    OSType itsCode = 0;
    UInt32 itsRegistryID = 0;
    XFile itsFile;
    CLogFile* itsLogFile = nullptr;
    UInt32 itsStartingTime = 0;
    UInt32 itsEndingTime = 0;
    UInt32 itsPrevEndingTime = 0;
    // The times of points count, count - 1 and count - 2 (0 for none): the
    // ending-time answers are right only when the point before differs.
    UInt32 itsTailTimes[3] = {0, 0, 0};
    UInt32 itsCachedTime0 = 0;
    SInt32 itsCachedIndex0 = 0;  // 0: empty
    UInt32 itsCachedTime1 = 0;
    SInt32 itsCachedIndex1 = 0;
    // First times of pages met by searches (page + 1; 0: empty slot).
    enum : SInt32 { kPageTimeSlots = 256 };  // 2 to the 8: the hash keeps 8 bits
    struct PageTime {
        SInt32 page = 0;
        UInt32 time = 0;
    };
    PageTime itsPageTimes[kPageTimeSlots];
    SInt32 itsKnownCount = 0;
    SInt32 itsCachedMaximum = 0;
    SInt32 itsMaxStartIndex = 0;  // 0: none
    Boolean itsBreakPending = TRUE;
    SInt16 itsDecimalPlaces = 0;
    std::vector<DataPoint> itsPoints;
    std::vector<UInt8> itsBytes;
};
