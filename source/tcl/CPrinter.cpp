/*
 * Packs page settings into a 22-byte big-endian record and unpacks them with range checks;
 * separately, keeps the grid that cuts a document into pages. The grid is two run arrays, column
 * widths and row heights, and page positions are sums over them, so resizing one strip shifts
 * those after it. IPrinterGrid must create both arrays before the other grid calls, and both need
 * strips before a page number can be turned into an area.
 */
#include "CPrinter.h"

#include "CRunArray.h"
#include "XByteOrder.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// The record kept with a document

void CPrinter::EncodeRecord(const Settings& s, unsigned char record[kRecordSize]) {
    PutBE32(record, kRecordTag);
    const SInt16 fields[] = {kRecordVersion, s.paperWidth,  s.paperHeight,  s.landscape, s.marginTop,
                             s.marginLeft,   s.marginBottom, s.marginRight, s.direction};
    // The 4-byte tag comes first, then nine 16-bit fields, so field i sits at 4 + 2 * i and
    // direction ends the record at bytes 20 and 21. DecodeRecord reads by the same positions, so
    // the order here must match its own.
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) PutBE16(record + 4 + 2 * i, UInt16(fields[i]));
}

Boolean CPrinter::DecodeRecord(const void* bytes, SInt32 size, Settings* settings) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (p == nullptr || size != kRecordSize || GetBE32(p) != kRecordTag) return FALSE;
    SInt16 f[9];
    for (int i = 0; i < 9; ++i) f[i] = SInt16(GetBE16(p + 4 + 2 * i));
    // Filled locally and copied out only after the checks pass, which keeps the caller's settings
    // intact on failure.
    Settings s;
    s.paperWidth = f[1];
    s.paperHeight = f[2];
    s.landscape = f[3];
    s.marginTop = f[4];
    s.marginLeft = f[5];
    s.marginBottom = f[6];
    s.marginRight = f[7];
    s.direction = f[8];
    // Up to 200 inches of paper, margins that leave at least an inch.
    auto inRange = [](SInt16 v, SInt16 low, SInt16 high) { return v >= low && v <= high; };
    if (f[0] != kRecordVersion || !inRange(s.paperWidth, 72, 14400) || !inRange(s.paperHeight, 72, 14400) ||
        !inRange(s.landscape, 0, 1) || !inRange(s.direction, kPrintAcross, kPrintDown) || s.marginTop < 0 ||
        s.marginLeft < 0 || s.marginBottom < 0 || s.marginRight < 0)
        return FALSE;
    // Margins belong to the page as turned, so landscape swaps the sides: 612 by 792 paper is then
    // 792 across, and left plus right may reach 720.
    SInt16 across = s.landscape ? s.paperHeight : s.paperWidth, down = s.landscape ? s.paperWidth : s.paperHeight;
    if (SInt32(s.marginLeft) + s.marginRight > across - 72 || SInt32(s.marginTop) + s.marginBottom > down - 72)
        return FALSE;
    *settings = s;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The grid

void CPrinter::IPrinterGrid() {
    itsPrintDirection = kPrintDown;
    itsStripWidths = New<CRunArray>(&CRunArray::IRunArray);
    itsStripHeights = New<CRunArray>(&CRunArray::IRunArray);
}

void CPrinter::Dispose() {
    ForgetCObject(&itsStripWidths);
    ForgetCObject(&itsStripHeights);
    CObject::Dispose();
}

Boolean CPrinter::HavePagination() {
    return itsStripWidths->GetNumItems() > 0 && itsStripHeights->GetNumItems() > 0;
}

void CPrinter::ResetPagination() {
    itsStripWidths->DeleteAll();
    itsStripHeights->DeleteAll();
}

// Old strips go first, so the new ones are the whole grid. A count of zero or less leaves that
// direction empty, and HavePagination then answers FALSE.
void CPrinter::SetStrips(SInt16 columns, SInt16 rows) {
    ResetPagination();
    SInt16 width, height;
    GetPageSize(&width, &height, FALSE);
    if (columns > 0) itsStripWidths->InsertValue(1, width, columns);
    if (rows > 0) itsStripHeights->InsertValue(1, height, rows);
}

void CPrinter::SetHorizPageBreak(SInt16 vStripNum, SInt32 x) {
    XAssert((vStripNum >= 1) && (vStripNum <= itsStripWidths->GetNumItems() + 1));
    // The break position becomes a width by taking off the columns before it: after a first column
    // of 500, a break at 900 makes column 2 400 wide. Breaks must therefore be set from left to
    // right, and x must lie beyond the previous break, or SetStripWidth asserts.
    SetStripWidth(vStripNum, SInt16(x - itsStripWidths->SumRange(1, vStripNum - 1)));
}

void CPrinter::SetVertPageBreak(SInt16 hStripNum, SInt32 y) {
    XAssert((hStripNum >= 1) && (hStripNum <= itsStripHeights->GetNumItems() + 1));
    SetStripHeight(hStripNum, SInt16(y - itsStripHeights->SumRange(1, hStripNum - 1)));
}

namespace {
void SetStrip(CRunArray* strips, SInt16 number, SInt16 size) {
    // Any number past the end appends just one strip at the next free place, without filling a
    // gap.
    if (number > strips->GetNumItems())
        strips->InsertValue(strips->GetNumItems() + 1, size, 1);
    else
        strips->SetValue(number, size);
}

void SetAllStrips(CRunArray* strips, SInt16 size) {
    // The count must be read before DeleteAll empties the array. An empty grid stays empty.
    SInt32 count = strips->GetNumItems();
    if (count == 0) return;
    strips->DeleteAll();
    strips->InsertValue(1, size, count);
}
}  // namespace

void CPrinter::SetStripWidth(SInt16 column, SInt16 aStripWidth) {
    XAssert(aStripWidth > 0);
    XAssert(column >= 1);
    SetStrip(itsStripWidths, column, aStripWidth);
}

void CPrinter::SetStripHeight(SInt16 row, SInt16 aStripHeight) {
    XAssert(aStripHeight > 0);
    XAssert(row >= 1);
    SetStrip(itsStripHeights, row, aStripHeight);
}

void CPrinter::SetAllStripWidths(SInt16 width) { SetAllStrips(itsStripWidths, width); }

void CPrinter::SetAllStripHeights(SInt16 height) { SetAllStrips(itsStripHeights, height); }

void CPrinter::GetStripCount(SInt16* columns, SInt16* rows) {
    *columns = SInt16(itsStripWidths->GetNumItems());
    *rows = SInt16(itsStripHeights->GetNumItems());
}

void CPrinter::PageNumToStrips(SInt16 pageNum, SInt16* row, SInt16* column) {
    // Both strip counts must be nonzero, as they serve as divisors below.
    XAssert(HavePagination());
    SInt16 hStrips, vStrips;
    GetStripCount(&hStrips, &vStrips);
    XAssert(pageNum <= hStrips * vStrips);
    XAssert(pageNum >= 1);
    // With 3 columns and 2 rows, page 4 going down is column 3 / 2 + 1 = 2, row 3 % 2 + 1 = 2;
    // going across it is row 2, column 1.
    if (itsPrintDirection == kPrintDown) {
        *column = SInt16((pageNum - 1) / vStrips + 1);
        *row = SInt16((pageNum - 1) % vStrips + 1);
    } else {
        *row = SInt16((pageNum - 1) / hStrips + 1);
        *column = SInt16((pageNum - 1) % hStrips + 1);
    }
}

void CPrinter::GetPageStart(SInt16 page, LongPt* start) {
    SInt16 row, column;
    PageNumToStrips(page, &row, &column);
    start->h = itsStripWidths->SumRange(1, column - 1);
    start->v = itsStripHeights->SumRange(1, row - 1);
}

void CPrinter::GetPageArea(SInt16 page, LongRect* area) {
    SInt16 row, column;
    PageNumToStrips(page, &row, &column);
    LongPt start;
    GetPageStart(page, &start);
    area->top = start.v;
    area->left = start.h;
    // The far edges add the page's own strip sizes to its start, so they equal the start of the
    // next column and row.
    area->right = start.h + itsStripWidths->GetValue(column);
    area->bottom = start.v + itsStripHeights->GetValue(row);
}
