// The printer's pagination grid and page order, and the record it keeps
// with a document.
#include "CPrinter.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// A printer whose page is 500 x 700 points and that prints nothing.
class GridPrinter : public CPrinter {
public:
    // With a fixed page, a strip that no break or size call has changed is 500 wide or 700 high,
    // which the areas below build on.
    void GetPageSize(SInt16* width, SInt16* height, Boolean) override {
        *width = 500;
        *height = 700;
    }

protected:
    ~GridPrinter() override = default;
};

// Checks a grid of 2 columns and 3 rows, with pages counted from 1. Printing down, page 4 has (4 -
// 1) / 3 = 1 full column before it, so it is row 1 of column 2. Printing across, page 3 has (3 -
// 1) / 2 = 1 full row before it, so it is row 2 of column 1.
TEST(PrinterGrid, PagesRunDownTheColumnsOrAcrossTheRows) {
    GridPrinter* printer = New<GridPrinter>(&GridPrinter::IPrinterGrid);
    EXPECT_FALSE(printer->HavePagination());
    printer->SetStrips(2, 3);
    ASSERT_TRUE(printer->HavePagination());
    struct Case {
        CPrinter::PrintDirection direction;
        SInt16 page, row, column;
    } cases[] = {
        {CPrinter::kPrintDown, 1, 1, 1},   {CPrinter::kPrintDown, 2, 2, 1},   {CPrinter::kPrintDown, 3, 3, 1},
        {CPrinter::kPrintDown, 4, 1, 2},   {CPrinter::kPrintDown, 6, 3, 2},   {CPrinter::kPrintAcross, 2, 1, 2},
        {CPrinter::kPrintAcross, 3, 2, 1}, {CPrinter::kPrintAcross, 4, 2, 2}, {CPrinter::kPrintAcross, 6, 3, 2},
    };
    for (const Case& c : cases) {
        printer->SetPrintDirection(c.direction);
        SInt16 row = 0, column = 0;
        printer->PageNumToStrips(c.page, &row, &column);
        EXPECT_EQ(row, c.row) << "direction " << c.direction << " page " << c.page;
        EXPECT_EQ(column, c.column) << "direction " << c.direction << " page " << c.page;
    }
    // The grid has 2 * 3 = 6 pages. The range check has to come before the null outputs are
    // written.
    EXPECT_ASSERTION(printer->PageNumToStrips(7, nullptr, nullptr), "pageNum <= hStrips * vStrips");

    // Breaks move the strips' edges; the page area follows.
    printer->SetPrintDirection(CPrinter::kPrintDown);
    // A break is a position, not a size: row 1 now ends at 650, and row 2 keeps its height of 700
    // and ends at 650 + 700 = 1350.
    printer->SetVertPageBreak(1, 650);
    printer->SetHorizPageBreak(2, 900);  // the second column ends at 900
    LongRect area;
    printer->GetPageArea(5, &area);  // column 2, row 2
    EXPECT_EQ(area.left, 500);
    EXPECT_EQ(area.right, 900);
    EXPECT_EQ(area.top, 650);
    EXPECT_EQ(area.bottom, 1350);
    printer->SetStripHeight(4, 100);  // beyond the last: appended
    SInt16 columns, rows;
    printer->GetStripCount(&columns, &rows);
    EXPECT_EQ(rows, 4);
    printer->SetAllStripWidths(250);
    // With four rows, page 5 has (5 - 1) / 4 = 1 full column before it, so it is still in column 2
    // but now in row 1. Its left edge is the width of that one column, 250.
    printer->GetPageArea(5, &area);
    EXPECT_EQ(area.left, 250);
    EXPECT_EQ(area.right, 500);
    EXPECT_ASSERTION(printer->SetStripWidth(1, 0), "aStripWidth > 0");
    EXPECT_ASSERTION(printer->SetHorizPageBreak(4, 10),
                     "(vStripNum >= 1) && (vStripNum <= itsStripWidths->GetNumItems() + 1)");

    printer->ResetPagination();
    EXPECT_FALSE(printer->HavePagination());
    EXPECT_ASSERTION(printer->PageNumToStrips(1, nullptr, nullptr), "HavePagination()");
    printer->Dispose();
}

TEST(PrinterRecord, OnlyAWholeRecordOfOursWithSensibleValuesIsTaken) {
    CPrinter::Settings a4;
    a4.paperWidth = 595;
    a4.paperHeight = 842;
    a4.landscape = 1;
    a4.marginTop = 20;
    a4.direction = CPrinter::kPrintAcross;
    unsigned char record[CPrinter::kRecordSize];
    CPrinter::EncodeRecord(a4, record);
    // Values are stored high byte first: four tag bytes, then 0001 as the version and 0253, which
    // is 2 * 256 + 83 = 595, the paper width.
    EXPECT_EQ(tqtest::Hex(std::string(reinterpret_cast<char*>(record), 8)), "5451707200010253");

    CPrinter::Settings read;
    ASSERT_TRUE(CPrinter::DecodeRecord(record, sizeof record, &read));
    EXPECT_EQ(read.paperWidth, 595);
    EXPECT_EQ(read.paperHeight, 842);
    EXPECT_EQ(read.landscape, 1);
    EXPECT_EQ(read.marginTop, 20);
    EXPECT_EQ(read.marginLeft, 36);
    EXPECT_EQ(read.direction, CPrinter::kPrintAcross);

    struct Refused {
        const char* why;
        // In the two size cases this rewrites the tag's own first byte, so the length alone is
        // wrong.
        size_t offset;  // a byte set to the value below
        unsigned char value;
        SInt32 size;
    } refused[] = {
        {"another program's tag", 0, 'P', CPrinter::kRecordSize},
        {"another version", 5, 2, CPrinter::kRecordSize},
        {"cut short", 0, 'T', CPrinter::kRecordSize - 1},
        {"longer", 0, 'T', CPrinter::kRecordSize + 1},
        {"no paper", 6, 0, CPrinter::kRecordSize},
        {"a third orientation", 11, 2, CPrinter::kRecordSize},
        {"a negative margin", 12, 0xFF, CPrinter::kRecordSize},
        {"margins wider than the paper", 16, 0x7F, CPrinter::kRecordSize},
        {"a third page order", 21, 2, CPrinter::kRecordSize},
    };
    for (const Refused& r : refused) {
        // One byte longer than a record, so the oversized case stays within the array.
        unsigned char bad[CPrinter::kRecordSize + 1] = {};
        CPrinter::EncodeRecord(a4, bad);
        bad[r.offset] = r.value;
        CPrinter::Settings untouched;
        EXPECT_FALSE(CPrinter::DecodeRecord(bad, r.size, &untouched)) << r.why;
        // A refused record must leave the output alone; 612 is the default width, unlike the 595
        // in the record.
        EXPECT_EQ(untouched.paperWidth, 612) << r.why;
    }
    EXPECT_FALSE(CPrinter::DecodeRecord(nullptr, 0, &read));
}

}  // namespace
