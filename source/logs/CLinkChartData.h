// The chart data set of one statistic of a link: after each counter update
// of the link (0x4000) it adds the statistic's value as one point, stamped
// with the time of that update.
//
// The link is its provider and owns it through its chart list; the link
// disposes the list itself, so the link's 0x4001 is ignored here.
//
// Values: a percentage is stored as hundredths (12.34 % as 1234), a rate
// that is not available as 0, a total as it is. The byte and bit rates and
// the utilization add no point while their status is not good (too few
// samples, a wrapped counter, a 64-bit rate too large). A code that names
// no link statistic charts 0.
#pragma once

#include "CStripChartData.h"

class CLink;

// A four-character statistic code, first character most significant.
typedef OSType LinkChartDataStat;

class CLinkChartData : public CStripChartData {
public:
    void GetDefaultDataTitle(unsigned char* text) override;
    // Depends on link (which must have a device) and adds a first point at
    // once when the link has figures.
    virtual void ILinkChartData(CLink* link, LinkChartDataStat stat, const XFile* file);

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void UpdateLinkData(CLink* link);
    // The provider; NULL once the link has gone.
    CLink* GetLink();

    // 2 for the percentages, 0 for everything else.
    static SInt16 CalcDecimalPlaces(LinkChartDataStat stat);

protected:
    ~CLinkChartData() override = default;
};
