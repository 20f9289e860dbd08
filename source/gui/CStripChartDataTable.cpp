/*
 * Lists a chart's data sets in one column and lets the user edit them without touching the chart.
 * Setup clones the chart's list and installs the clone as the pane's array; drawing and editing
 * both reach it through GetDataSetList. Rows count from 0 and data sets from 1, so both add 1 to
 * the row and check the range before they use it.
 */
#include "CStripChartDataTable.h"

#include "CArrayPaneDragger.h"
#include "CChartDataDialog.h"
#include "CStripChartData.h"
#include "CStripChartDataOverrides.h"
#include "CStripChartPane.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UTableText.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

void CStripChartDataTable::IStripChartDataTable(CView* enclosure, CBureaucrat* supervisor, CStripChartPane* chart) {
    XAssertText(chart, "chart");
    IArrayPane(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetSelectionFlags(kSelectOne);
    SetDefaults(0, kRowHeight);
    CStripChartDataOverrides* copy = chart->CloneDataSetList();
    XAssertText(copy, "array");
    SetArray(copy, TRUE);
}

CStripChartDataOverrides* CStripChartDataTable::GetDataSetList() const {
    // The cast holds because setup installs a CStripChartDataOverrides as the array; an array of
    // another type must not replace it.
    return static_cast<CStripChartDataOverrides*>(itsArray);
}

void CStripChartDataTable::CreateTextEnvironment() {
    CArrayPane::CreateTextEnvironment();
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

Boolean CStripChartDataTable::EditChartData() {
    LongPt cell = {0, 0};
    // The first selected row.
    if (!GetSelect(TRUE, &cell)) return FALSE;
    CStripChartDataOverrides* sets = GetDataSetList();
    const SInt32 n = cell.v + 1;
    if (n < 1 || n > sets->GetNumItems()) return FALSE;
    RGBColor color;
    SInt16 width = 1;
    Boolean visible = TRUE;
    sets->GetNthDataSetColor(n, &color, &width, &visible);
    Str255 title;
    sets->GetNthDataSetTitle(n, title);
    XFile file = sets->GetNthDataSet(n)->GetFile();
    // The dialog works on local copies, so a cancel returns with the list unchanged. The visible
    // flag is read with the colour but not written back.
    if (!CChartDataDialog::ChooseChartDataOptions(&color, &width, title, &file)) return FALSE;
    sets->SetNthDataSetParams(n, &color, width, title);
    RefreshCell(&cell);
    return TRUE;
}

void CStripChartDataTable::DrawCell(const LongPt* cell, const Rect* rect) {
    CStripChartDataOverrides* sets = GetDataSetList();
    const SInt32 n = cell->v + 1;
    if (!gXGraphics || n < 1 || n > sets->GetNumItems()) return;
    RGBColor color;
    SInt16 width = 1;
    Boolean visible = TRUE;
    sets->GetNthDataSetColor(n, &color, &width, &visible);
    const SInt16 baseline = SInt16(rect->top + textOrigin.v);
    // Rect order is top, left, bottom, right: a baseline at 11 gives a box from 4 to 11, standing
    // on the text's baseline.
    Rect box = {SInt16(baseline - 7), SInt16(rect->left + 4), baseline, SInt16(rect->left + 11)};
    RGBColor fore;
    // The old colour is kept so that the frame and the title are not drawn in the data set's
    // colour.
    gXGraphics->GetForeColor(&fore);
    gXGraphics->RGBForeColor(&color);
    gXGraphics->PaintRect(&box);
    gXGraphics->RGBForeColor(&fore);
    gXGraphics->FrameRect(&box);
    Rect shadow = box;
    InsetRect(&shadow, -1, -1);
    UCheckbox::DrawShadowIn(&shadow);
    Str255 title;
    sets->GetNthDataSetTitle(n, title);
    // The title starts 4 pixels past the box. The loop below lowers the length byte of this local
    // copy until the text ends 2 pixels inside the row, or nothing is left.
    const SInt16 left = SInt16(rect->left + 15);
    while (title[0] > 0 && left + gXGraphics->GetStringWidth(title) > rect->right - 2) title[0]--;
    gXGraphics->MoveTo(left, baseline);
    gXGraphics->DrawString(title);
}

CMouseTask* CStripChartDataTable::MakeMouseTask(SInt16 modifiers) {
    if (!IsActive()) return CArrayPane::MakeMouseTask(modifiers);
    return New<CArrayPaneDragger>(&CArrayPaneDragger::IArrayPaneDragger, static_cast<CArrayPane*>(this), modifiers,
                                  selectionFlags);
}
