// The chart options dialog.
#include "CChartOptionsDialog.h"

#include "CScrollPane.h"
#include "CStripChartDataTable.h"
#include "CStripChartPane.h"
#include "UChooseDialog.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

namespace {
constexpr SInt16 kBoundsStopAlert = 0;
}  // namespace

Boolean CChartOptionsDialog::ChooseChartOptions(CStripChartPane* chart) {
    XAssertText(chart, "chart");
    return UChooseDialog::Run<CChartOptionsDialog>(kDialogID,
                                                   [&](CChartOptionsDialog* d) { return d->TalkToUser(chart); });
}

void CChartOptionsDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

void CChartOptionsDialog::Dispose() {
    // The window disposes the table with the copy it owns.
    itsTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

// Loads the chart's settings into the items, runs the dialog and writes them back after OK. The
// chart is not set before that point, so Cancel has nothing to undo.
Boolean CChartOptionsDialog::TalkToUser(CStripChartPane* chart) {
    XAssertText(chart, "chart");
    Str255 title;
    chart->GetTitle(title);
    SetItemText(kTitleItem, title);
    SetItemNumericText(kUpperItem, chart->GetVerticalUpperBoundConfig());
    SetItemNumericText(kLowerItem, chart->GetVerticalLowerBound());
    SetItemNumericBox(kDividersItem, chart->GetVerticalTickCount());
    SetItemCheckbox(kAutoAdjustItem, chart->IsMaxAutoAdjustable());
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kDataSetsItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    // The table is built from the chart but edits a copy of its data sets, which reaches the chart
    // through UpdateDataSetList at the end.
    itsTable = New<CStripChartDataTable>(&CStripChartDataTable::IStripChartDataTable, static_cast<CView*>(scroll),
                                         static_cast<CBureaucrat*>(this), chart);
    scroll->InstallPanorama(itsTable);
    // A double click in the table comes back as this command to DoCommand below, which opens the
    // editor for the selected set.
    itsTable->SetDblClickCmd(cmdEditDataSet);

    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    // The lower bound goes first here, although the dialog lists the upper one first. Validate has
    // already made sure that upper is above lower.
    chart->SetVerticalBounds(GetItemNumericText(kLowerItem), GetItemNumericText(kUpperItem), TRUE);
    chart->SetVerticalTickCount(SInt16(GetItemNumericBox(kDividersItem)));
    GetItemText(kTitleItem, title);
    chart->SetTitle(title);
    chart->SetMaxAutoAdjustable(GetItemCheckbox(kAutoAdjustItem));
    chart->UpdateDataSetList(itsTable->GetDataSetList());
    return TRUE;
}

void CChartOptionsDialog::DoCommand(SInt32 theCommand) {
    if (theCommand == cmdEditDataSet) {
        // There is no table before TalkToUser builds it or after Dispose clears the pointer; the
        // command is then swallowed and not passed on.
        if (itsTable) itsTable->EditChartData();
        return;
    }
    CGenericDLOGDirector::DoCommand(theCommand);
}

Boolean CChartOptionsDialog::Validate() {
    if (!CGenericDLOGDirector::Validate()) return FALSE;
    // Equal bounds are refused too, since they would leave the axis no height: 100 over 100 fails,
    // 101 over 100 passes.
    if (GetItemNumericText(kUpperItem) > GetItemNumericText(kLowerItem)) return TRUE;
    UStandardAlert::ChoicesAlert(kBoundsStopAlert, kBoundsAlert);
    SelectTextField(kUpperItem);
    return FALSE;
}
