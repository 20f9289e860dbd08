// The chart options dialog (template 525, "Chart Options"), in font 3 at
// size 9: the chart's title (item 2), the value axis's upper and lower
// bounds (items 3 and 4, whole units from -10,000,000 to 10,000,000, the
// upper above the lower), the number of dividers (item 5, a number box
// from 0 to 100), whether the upper bound follows the data (item 6), and
// the table of its data sets (a CStripChartDataTable in the scroll pane of
// item 14, whose double click, command 102, edits the selected set).
//
// Confirmed (OK), in this order: the bounds (the upper one becoming the
// configured maximum), the dividers, the title, the automatic maximum,
// then the table's edited copy of the data sets; TRUE. Cancelled, the
// chart and its data sets are as they were, whatever was edited in the
// table. Upper bound not above the lower: alert 7108, the dialog stays on
// the upper bound. Assertions (source/gui/CChartOptionsDialog): "chart",
// "(scp) && INSTANCEOF(scp, CScrollPane)".
#pragma once

#include "CGenericDLOGDirector.h"

class CStripChartDataTable;
class CStripChartPane;

class CChartOptionsDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 525,
        kTitleItem = 2,
        kUpperItem = 3,
        kLowerItem = 4,
        kDividersItem = 5,
        kAutoAdjustItem = 6,
        kDataSetsItem = 14,
        kTextFont = 3,
        kTextSize = 9,
        kBoundsAlert = 7108
    };
    enum : SInt32 { cmdEditDataSet = 102, kMaxBound = 10000000, kMaxDividers = 100 };

    static Boolean ChooseChartOptions(CStripChartPane* chart);
    virtual Boolean TalkToUser(CStripChartPane* chart);
    void InitTextParams() override;
    void Dispose() override;
    void DoCommand(SInt32 theCommand) override;
    Boolean Validate() override;

    CStripChartDataTable* GetDataTable() const { return itsTable; }

protected:
    ~CChartOptionsDialog() override = default;

    CStripChartDataTable* itsTable = nullptr;
};
