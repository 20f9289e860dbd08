// The chart data sets of one device or link: one set per charted
// statistic, in the order they were added (CList::Append). The list owns
// its sets and disposes them with itself.
#pragma once

#include "CList.h"
#include "CStripChartData.h"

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
