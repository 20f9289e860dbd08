// The print job of one strip chart: a document with no file and no
// window whose one page is the chart, drawn to fill the printable area
// (the chart's picture at the page's size, with its title when it has
// one), with the printer settings of the chart's map. The chart window
// makes one for a print command, runs it and disposes it.
#pragma once

#include "CDocument.h"

class CStripChartFrame;

class CChartPrintable : public CDocument {
public:
    // printRecord: a copy of the map's printer record the printable takes
    // (NULL: the defaults).
    void IChartPrintable(CDirectorOwner* owner, CStripChartFrame* chart, Handle printRecord);

    SInt16 PageCount() override { return 1; }
    void Paginate() override;
    void PrintPageOfDoc(SInt16 page) override;

protected:
    ~CChartPrintable() override = default;

private:
    CStripChartFrame* itsChart = nullptr;
};
