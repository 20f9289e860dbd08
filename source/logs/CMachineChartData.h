// The chart data set of one machine statistic (a four-character code):
// at creation and at every new sample of the machine statistics (0x9000)
// it adds the statistic's value as one point, stamped with the time of
// that sample. The values come from the machine statistics through a
// function given at creation; a code outside the table charts 0 under
// "UNKNOWN STAT". Percentages are stored as hundredths (two decimal
// places), sizes in K or MB as whole numbers.
//
// The machine statistics of the application keep one set per code in
// their chart list and make them with FindOrMake, over the machine chart
// file of the code (CStripChartDataFile::GetMachineChartFile). The
// daemon keeps no machine charts. Main thread only.
#pragma once

#include "CStripChartData.h"

class CStripChartDataList;

typedef OSType MachineChartDataStat;

class CMachineChartData : public CStripChartData {
public:
    enum : SInt32 { kStatsUpdated = 0x9000 };
    // The statistic's present value and the time of the sample it comes
    // from.
    typedef SInt32 (*StatValue)(CCollaborator* stats, MachineChartDataStat stat);
    typedef XDateTime (*SampleTime)(CCollaborator* stats);

    // Depends on stats and records the present value at once. file must
    // be given.
    virtual void IMachineChartData(CCollaborator* stats, MachineChartDataStat stat, const XFile* file,
                                   StatValue value, SampleTime time);
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void GetDefaultDataTitle(unsigned char* text) override;
    void UpdateMachineStats();

    static SInt16 CalcDecimalPlaces(MachineChartDataStat stat);
    static Boolean IsKnownStat(MachineChartDataStat stat);
    // The list's set of stat, else a new one over the machine chart file
    // of stat appended to the list; NULL when the file cannot be had.
    static CStripChartData* FindOrMake(CStripChartDataList* list, CCollaborator* stats, MachineChartDataStat stat,
                                       StatValue value, SampleTime time);

protected:
    ~CMachineChartData() override = default;

private:
    CCollaborator* itsStats = nullptr;
    StatValue itsValue = nullptr;
    SampleTime itsTime = nullptr;
};
