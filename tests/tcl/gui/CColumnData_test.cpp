// A typed column: each element's text, growing with nulls, and strings
// freed when cleared (the leak check at exit sees one that is not).
#include "CColumnData.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

// The caller owns the column and must end it with CObject::ForgetCObject, as both tests do.
CColumnData* MakeColumn() { return New<CColumnData>(&CColumnData::IColumnData); }

std::string ElemText(CColumnData* column, SInt32 row) {
    Str255 text;
    column->GetElem(row, text);
    return tqtest::P(text);
}

}  // namespace

TEST(ColumnData, EachElementReadsAsItsText) {
    CColumnData* column = MakeColumn();
    column->AddElemNull();
    column->AddElemInteger(-42);
    column->AddElemUnsigned(7);
    column->AddElemUnsigned(0xFFFFFFFFu);  // written signed, as the column does
    column->AddElemString(tqtest::MakeP("eth0").data());
    column->AddElemString(tqtest::MakeP("").data());
    // A null reads as a dash and an empty string as no text, so the two stay distinct.
    const std::vector<std::string> expected = {"-", "-42", "7", "-1", "eth0", ""};
    ASSERT_EQ(column->GetNumItems(), SInt32(expected.size()));
    // Rows count from 1 and the vector from 0: row 6 is checked against expected[5].
    for (SInt32 row = 1; row <= column->GetNumItems(); ++row)
        EXPECT_EQ(ElemText(column, row), expected[size_t(row - 1)]) << row;
    CObject::ForgetCObject(&column);
}

TEST(ColumnData, GrowsWithNullsAndClearsStringsToNull) {
    CColumnData* column = MakeColumn();
    column->AddElemString(tqtest::MakeP("router").data());
    column->AddElemInteger(3);
    // Two elements are present, so growing to 4 adds nulls as rows 3 and 4.
    column->SetSize(4);
    EXPECT_EQ(column->GetNumItems(), 4);
    EXPECT_EQ(ElemText(column, 3), "-");
    EXPECT_EQ(ElemText(column, 4), "-");
    // The present size is accepted and adds nothing; only a smaller one, 3 against 4, trips the
    // assertion.
    column->SetSize(4);
    EXPECT_EQ(column->GetNumItems(), 4);
    EXPECT_ASSERTION(column->SetSize(3), "numRows >= GetNumItems()");
    column->ClearItem(1);
    // The type is checked too, since a string holding a dash would read the same.
    EXPECT_EQ(column->GetElement(1).type, CColumnData::kElemNull);
    EXPECT_EQ(ElemText(column, 1), "-");
    // Never cleared, so disposing the column has to free this string.
    column->AddElemString(tqtest::MakeP("kept until disposed").data());
    CObject::ForgetCObject(&column);
}
