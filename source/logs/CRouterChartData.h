// The chart data set of one statistic of a device: at creation and at
// every device update (0x3000) and threshold change (0x3009) it adds the
// statistic's present value as one point, stamped now or with the time of
// the record the value comes from. The device's 0x3005 is ignored: the
// device disposes its chart list itself.
//
// The device is its one provider and owns it through its chart list
// (CRouter::GetChartDataSet makes it). A statistic whose record the device
// does not have (ping times, repeater counters, UPS, wireless or BoltMail
// information, a probe's custom query or script) records nothing.
// Percentages are stored as hundredths (99.95 % as 9995); rates read as
// -1 are stored as 0.
#pragma once

#include "CStripChartData.h"

class CRouter;

// A four-character statistic code, first character most significant.
typedef OSType RouterChartDataStat;

class CRouterChartData : public CStripChartData {
public:
    void GetDefaultDataTitle(unsigned char* text) override;
    // Depends on device and records its present value at once.
    virtual void IRouterChartData(CRouter* device, RouterChartDataStat stat, const XFile* file);

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void UpdateRouterData(CRouter* device);
    // The provider; NULL once the device has gone.
    CRouter* GetRouter();

    // 2 for the percentages, 0 for everything else.
    static SInt16 CalcDecimalPlaces(RouterChartDataStat stat);

protected:
    ~CRouterChartData() override = default;
};
