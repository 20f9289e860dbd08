// The table of a chart's data sets in the chart options dialog: one row
// per data set of its own copy of the chart's list (which follows sets
// that leave the chart), each a 7 x 7 box in the set's colour and the
// title it has in the chart, in text size 9. A double click on a row (the
// dialog's command) edits the set's colour, line width and title in the
// copy only; the dialog hands the copy back to the chart when confirmed.
// Rows can be dragged into another order while the table is active.
// Assertions (source/gui/CStripChartDataTable): "chart", "array".
#pragma once

#include "CArrayPane.h"

class CStripChartDataOverrides;
class CStripChartPane;

class CStripChartDataTable : public CArrayPane {
public:
    enum : SInt16 { kTextSize = 9, kRowHeight = 14 };

    void IStripChartDataTable(CView* enclosure, CBureaucrat* supervisor, CStripChartPane* chart);

    // The edited copy; the table owns it.
    CStripChartDataOverrides* GetDataSetList() const;
    // The data set dialog for the first selected row; accepted, its
    // colour, width and title go into the copy. FALSE when no row is
    // selected or the user cancelled.
    virtual Boolean EditChartData();

    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void CreateTextEnvironment() override;
    CMouseTask* MakeMouseTask(SInt16 modifiers) override;

protected:
    ~CStripChartDataTable() override = default;
};
