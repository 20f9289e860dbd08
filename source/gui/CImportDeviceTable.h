// The device import's list of entries (CImportDeviceList) as a table for
// reading only: it selects nothing and takes no clicks. One row per entry
// in text size 9: the name cut with an ellipsis to 215 pixels, or "<Use
// Fixed Address>" when it is empty, and beyond it the address as
// CNodeAddr::GetString writes it ("10.1.2.3", "65280/12", "Unknown" for
// none).
#pragma once

#include "CArrayPane.h"

class CImportDeviceTable : public CArrayPane {
public:
    enum : SInt16 { kTextSize = 9, kNameWidth = 215 };

    void IImportDeviceTable(CView* enclosure, CBureaucrat* supervisor);
    void DoClick(Point, SInt16, UInt32) override {}
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    // What the row (0-based) shows: the name as cut and the address.
    void GetRowTexts(SInt32 row, unsigned char* name, unsigned char* address);

protected:
    ~CImportDeviceTable() override = default;
    void CreateTextEnvironment() override;
};
