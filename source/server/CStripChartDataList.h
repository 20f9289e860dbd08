// The chart data sets of one device or link: one set per charted
// statistic, in the order they were added (CList::Append). The list owns
// its sets and disposes them with itself.
//
// A set here is only its statistic code: the points, their paged file and
// the chart windows arrive with the strip charts.
#pragma once

#include "CCollaborator.h"
#include "CList.h"

class CStripChartData : public CCollaborator {
public:
    void IStripChartData(OSType code) {
        ICollaborator();
        itsCode = code;
    }
    OSType GetCode() const { return itsCode; }

protected:
    ~CStripChartData() override = default;

private:
    OSType itsCode = 0;
};

class CStripChartDataList : public CList {
public:
    void IStripChartDataList() { IList(); }
    // Disposes the sets, then the list.
    void Dispose() override;
    // The first set charting code, or NULL.
    CStripChartData* FindDataSet(OSType code);

protected:
    ~CStripChartDataList() override = default;
};
