// The data sets one chart plots, in their order, each with the colour,
// pen width, title and visibility it has in that chart. The data sets are
// not owned; the per-chart titles are.
//
// New entries take the first of the twelve chart colours no entry uses
// (exact comparison); once all twelve are taken, the colours go round from
// the next palette index. Removing a data set first broadcasts
// kDataSetRemoved with it, so that a copy made for editing (which depends
// on this list) drops it as well.
//
// Assertions: "FindDataSet( dataSet) <= 0", "index > 0", "indx >= 0",
// "clone", "clone->GetNumItems() == 0", "list->HasDataSet( elem->data)"
// (source/gui/CStripChartDataOverrides). Main thread only.
#pragma once

#include "CArray.h"
#include "XGeometry.h"

class CStripChartData;

class CStripChartDataOverrides : public CArray {
public:
    enum : SInt32 { kDataSetRemoved = 5, kPaletteSize = 12 };
    struct Entry {
        CStripChartData* data;
        RGBColor color;
        Handle title;  // a length-prefixed string, or NULL: the set's own
        SInt16 penWidth;
        SInt32 visible;
    };
    typedef void (*DataSetFunc1)(CStripChartData* data, void* argument);

    void IStripChartDataOverrides();
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // Entry index modulo 12.
    static void GetChartColor(SInt32 index, RGBColor* color);

    void AddDataSet(CStripChartData* data);
    void RmvDataSet(CStripChartData* data);
    Boolean HasDataSet(CStripChartData* data) { return FindDataSet(data) > 0; }
    // 1-based; 0 when absent.
    SInt32 FindDataSet(CStripChartData* data);
    CStripChartData* GetNthDataSet(SInt32 n);
    void GetNthDataSetColor(SInt32 n, RGBColor* color, SInt16* penWidth, Boolean* visible);
    // The per-chart title and true; else the set's own title and false.
    Boolean GetNthDataSetTitle(SInt32 n, unsigned char* text);
    Boolean GetDataSetTitle(CStripChartData* data, unsigned char* text);
    // An empty title removes the per-chart one.
    void SetNthDataSetParams(SInt32 n, const RGBColor* color, SInt16 penWidth, const unsigned char* title);
    void SetDataSetParams(CStripChartData* data, const RGBColor* color, SInt16 penWidth, const unsigned char* title);
    void ToggleNthDataSetVisible(SInt32 n);
    Boolean IsNthDataSetVisible(SInt32 n);
    void DoForDataSets1(DataSetFunc1 function, void* argument);

    void AssignDataSetColor(RGBColor* color);
    Boolean IsColorUsed(const RGBColor* color);
    void CopyDataInto(CStripChartDataOverrides* clone);
    void CopyDataFrom(CStripChartDataOverrides* list);

protected:
    ~CStripChartDataOverrides() override = default;

private:
    Entry GetEntry(SInt32 n) const;
    void FreeTitles();

    SInt32 itsNextColorIndex = 0;
};
