/*
 * Sets up a chart data set and appends its points, which stay in time order because an older point
 * is refused.
 */
#include "CStripChartData.h"

#include "XPlatform.h"

void CStripChartData::IStripChartData(OSType code, const XFile* file) {
    XAssertText(file, "file");
    ICollaborator();
    itsCode = code;
    itsFile = *file;
}

void CStripChartData::GetDefaultDataTitle(unsigned char* text) { text[0] = 0; }

CCollaborator* CStripChartData::GetProvider() { return GetProviderCount() > 0 ? GetNthProvider(1) : nullptr; }

void CStripChartData::AddDataPoint(XDateTime time, SInt32 value) {
    XAssertText(time.IsValid(), "time.IsValid()");
    // Only a strictly earlier time is refused; two points in the same second are both kept.
    if (!itsPoints.empty() && time.GetSeconds() < itsPoints.back().time) {
        gDebug->Printf("CStripChartData::AddDataPoint failed because time is out of order: time=%lu, value=%d\r",
                       time.GetSeconds(), value);
        return;
    }
    itsPoints.push_back({time.GetSeconds(), value});
    // Sent after the point is stored, so a listener can already read it.
    BroadcastChange(kDataPointAdded, nullptr);
}
