/*
 * Prints one strip chart as a single page. Paginate makes the printer's page one strip and keeps
 * its size in pageWidth and pageHeight; PrintPageOfDoc, which needs that size, renders the chart
 * into a picture and draws it on the sheet.
 */
#include "CChartPrintable.h"

#include "CPrinterCarbon.h"
#include "CStripChartFrame.h"
#include "XGraphics.h"
#include "XPlatform.h"

void CChartPrintable::IChartPrintable(CDirectorOwner* owner, CStripChartFrame* chart, Handle printRecord) {
    XAssertText(chart, "chart");
    IDocument(owner, FALSE);
    itsChart = chart;
    InitPrinter(printRecord);
}

void CChartPrintable::Paginate() {
    if (!itsPrinter) return;
    itsPrinter->GetPageSize(&pageWidth, &pageHeight, FALSE);
    itsPrinter->SetStrips(1, 1);
    itsPrinter->SetAllStripWidths(pageWidth);
    itsPrinter->SetAllStripHeights(pageHeight);
}

void CChartPrintable::PrintPageOfDoc(SInt16 page) {
    if (page != 1 || !itsChart) return;
    XGraphics* sheet = gXGraphics;
    XAssertText(sheet, "sheet");
    CStripChartFrame::PictParams params;
    params.width = pageWidth;
    params.height = pageHeight;
    params.showTitle = TRUE;
    itsChart->SavePicture(&params);
    // SavePicture leaves its picture in gXGraphics, so the sheet was remembered before the call
    // and is put back before drawing. The picture belongs to this method and is deleted on the
    // normal and the throwing path.
    XGraphics* picture = gXGraphics;
    gXGraphics = sheet;
    try {
        sheet->DrawXGraphics(picture, Point{0, 0});
    } catch (...) {
        delete picture;
        throw;
    }
    delete picture;
    itsChart->Refresh();
}
