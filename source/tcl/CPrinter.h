// A printer as documents and panes see it: the page size, and the grid of
// page-sized strips a document's drawing area is cut into (pagination).
// The grid is kept here; what prints and how is a subclass's (the GUI's
// printer over the window system's; the daemon has none).
//
// Strips are numbered from 1: columns (vertical strips) have widths,
// rows (horizontal strips) heights, in document pixels (72 per inch).
// Pages are numbered from 1 down each column of strips first (direction
// kPrintDown, the default) or across each row first (kPrintAcross).
//
// The printer record kept with a document (in a map file) is this
// program's own: the tag 'TQpr', a version, then the paper, orientation,
// margins and page order. DecodeRecord refuses anything else (another
// program's record, a cut or damaged one) without an error: the caller
// keeps its defaults.
//
// Strip numbers and sizes out of range are programming errors
// (assertions); the owner disposes the printer, which disposes its strips.
#pragma once

#include "CObject.h"
#include "LongRect.h"
#include "XTypes.h"

class CRunArray;

class CPrinter : public CObject {
public:
    enum PrintDirection : SInt32 { kPrintAcross = 0, kPrintDown = 1 };

    // What the record keeps. Sizes in points (72 per inch).
    struct Settings {
        SInt16 paperWidth = 612;
        SInt16 paperHeight = 792;
        SInt16 landscape = 0;
        SInt16 marginTop = 36;
        SInt16 marginLeft = 36;
        SInt16 marginBottom = 36;
        SInt16 marginRight = 36;
        SInt16 direction = kPrintDown;
    };
    enum : SInt32 { kRecordSize = 22 };
    static constexpr OSType kRecordTag = FourCC("TQpr");
    enum : SInt16 { kRecordVersion = 1 };
    static void EncodeRecord(const Settings& settings, unsigned char record[kRecordSize]);
    // FALSE, *settings untouched, for anything that is not a whole record
    // of ours with sensible values.
    static Boolean DecodeRecord(const void* bytes, SInt32 size, Settings* settings);

    void IPrinterGrid();
    void Dispose() override;

    // The printable area of a page, in points.
    virtual void GetPageSize(SInt16* width, SInt16* height, Boolean alert) = 0;

    virtual void SetPrintDirection(PrintDirection direction) { itsPrintDirection = direction; }
    PrintDirection GetPrintDirection() const { return itsPrintDirection; }
    virtual Boolean HavePagination();
    virtual void ResetPagination();
    // As many strips of the page's width and height as asked.
    virtual void SetStrips(SInt16 columns, SInt16 rows);
    // The break after the column (row) falls at document position x (y).
    virtual void SetHorizPageBreak(SInt16 column, SInt32 x);
    virtual void SetVertPageBreak(SInt16 row, SInt32 y);
    virtual void SetAllStripWidths(SInt16 width);
    // A column beyond the last is appended.
    virtual void SetStripWidth(SInt16 column, SInt16 width);
    virtual void SetAllStripHeights(SInt16 height);
    virtual void SetStripHeight(SInt16 row, SInt16 height);
    virtual void GetStripCount(SInt16* columns, SInt16* rows);
    virtual void PageNumToStrips(SInt16 page, SInt16* row, SInt16* column);
    virtual void GetPageStart(SInt16 page, LongPt* start);
    virtual void GetPageArea(SInt16 page, LongRect* area);

protected:
    ~CPrinter() override = default;

    PrintDirection itsPrintDirection = kPrintDown;
    CRunArray* itsStripWidths = nullptr;
    CRunArray* itsStripHeights = nullptr;
};
