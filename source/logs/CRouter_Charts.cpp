// The device's chart data sets: one per statistic code, made on first use
// over the file of the map's chart folder that names the device and code.
#include "CRouter.h"

#include "CRouterChartData.h"
#include "CStripChartDataFile.h"
#include "CStripChartDataList.h"
#include "XPlatform.h"

CStripChartData* CRouter::GetChartDataSet(RouterChartDataStat stat) {
    CStripChartDataList* sets = GetChartDataList();
    if (!sets) return nullptr;
    if (CStripChartData* set = sets->FindDataSet(stat)) return set;
    // Codes come from map files, probe files and clients: one that names
    // no file, or a map without a chart folder, gives no set (the file
    // lookup wrote its debug line).
    XFile file;
    if (!CStripChartDataFile::GetRouterChartFile(this, stat, &file)) return nullptr;
    CRouterChartData* set = nullptr;
    try {
        set = New<CRouterChartData>(&CRouterChartData::IRouterChartData, this, stat, &file);
    } catch (...) {
        XCatchLog();
        return nullptr;
    }
    sets->Append(set);
    return set;
}
