// A chart data set's points read back through its page-sized requests.
#pragma once

#include <vector>

#include "CStripChartData.h"

namespace tqtest {

inline std::vector<CStripChartData::DataPoint> ChartPoints(CStripChartData* set) {
    std::vector<CStripChartData::DataPoint> all;
    const SInt32 count = set->GetDataCount();
    for (SInt32 start = 1; start <= count; start += CStripChartData::GetDataPageSize()) {
        const SInt32 end = std::min(count + 1, start + CStripChartData::GetDataPageSize());
        const CStripChartData::DataPoint* pieces[2];
        SInt32 counts[2];
        if (!set->GetDataPoints(start, end, pieces, counts)) break;
        for (int k = 0; k < 2; ++k) all.insert(all.end(), pieces[k], pieces[k] + counts[k]);
    }
    return all;
}

// The values recorded, break markers left out.
inline std::vector<SInt32> ChartValues(CStripChartData* set) {
    std::vector<SInt32> values;
    for (const auto& p : ChartPoints(set))
        if (p.value != CStripChartData::kBreakValue) values.push_back(p.value);
    return values;
}

}  // namespace tqtest
