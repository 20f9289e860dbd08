// One chart data set: the time series of one statistic (a four-character
// code) of its provider, the device or link it depends on, which feeds it
// points. A set belongs to its provider's chart list (CStripChartDataList).
//
// The points are kept in memory, in time order, until the paged chart data
// files arrive with the strip charts; the set already keeps the file it
// will write to. Each point added broadcasts 0x8000; a point older than the
// last one is refused with a debug line.
#pragma once

#include <vector>

#include "CCollaborator.h"
#include "XDateTime.h"
#include "XFile.h"

class CStripChartData : public CCollaborator {
public:
    enum : SInt32 { kDataPointAdded = 0x8000 };
    struct DataPoint {
        UInt32 time;  // XDateTime seconds
        SInt32 value;
        bool operator==(const DataPoint&) const = default;
    };

    virtual void IStripChartData(OSType code, const XFile* file);
    // The title a chart shows for the set when the user gave none; empty
    // here.
    virtual void GetDefaultDataTitle(unsigned char* text);

    OSType GetCode() const { return itsCode; }
    const XFile& GetFile() const { return itsFile; }
    // The digits after the decimal point of the values, which are stored
    // multiplied by 10 to that power.
    SInt16 GetDecimalPlaces() const { return itsDecimalPlaces; }
    void SetDecimalPlaces(SInt16 places) { itsDecimalPlaces = places; }
    // The first provider, NULL without one.
    CCollaborator* GetProvider();

    // time must be valid.
    void AddDataPoint(XDateTime time, SInt32 value);
    const std::vector<DataPoint>& GetDataPoints() const { return itsPoints; }

protected:
    ~CStripChartData() override = default;

private:
    OSType itsCode = 0;
    XFile itsFile;
    SInt16 itsDecimalPlaces = 0;
    std::vector<DataPoint> itsPoints;
};
