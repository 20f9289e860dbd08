/*
 * Finds a chart data set by its code with a linear search, and disposes the items before the list
 * itself.
 */
#include "CStripChartDataList.h"

void CStripChartDataList::Dispose() {
    DisposeItems();
    CList::Dispose();
}

CStripChartData* CStripChartDataList::FindDataSet(OSType code) {
    return static_cast<CStripChartData*>(FindItem1(
        [](CObject* set, void* c) -> Boolean {
            return static_cast<CStripChartData*>(set)->GetCode() == *static_cast<OSType*>(c);
        },
        &code));
}
