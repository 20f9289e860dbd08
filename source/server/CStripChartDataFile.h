// Where chart data sets keep their points: one file per charted statistic,
// named after the object charted and the statistic's code.
//
// Only the file names exist so far: the files lie in the program's settings
// folder until the map's own chart data folder and the paged chart files
// arrive with the strip charts.
#pragma once

#include "XFile.h"
#include "XTypes.h"

class CLink;

class CStripChartDataFile {
public:
    // "L%lx-" with the link's unique ID, then the code's four characters.
    static void GetLinkChartFile(CLink* link, OSType code, XFile* file);
};
