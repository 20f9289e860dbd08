// The column-typed cell store: element text by type, rows and columns
// inserted and deleted in every column with the strings they own freed,
// the row broadcasts, and reads past a column's end.
#include "CTableData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "XDateTime.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

std::string Text(CTableData* data, SInt32 row, SInt32 col) {
    Str255 text;
    data->GetElemText(row, col, text);
    return P(text);
}

// Keeps the row numbers of the store's row broadcasts.
class RowListener : public CCollaborator {
public:
    void IRowListener(CCollaborator* provider) {
        ICollaborator();
        DependUpon(provider);
    }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason == CTableData::kRowInserted || reason == CTableData::kRowDeleted)
            events.push_back({reason, *static_cast<SInt32*>(info)});
    }
    std::vector<std::pair<SInt32, SInt32>> events;

protected:
    ~RowListener() override = default;
};

TEST(TableData, EachTypeHasItsText) {
    CTableData* data = New<CTableData>(&CTableData::ITableData, SInt32(1));
    for (int i = 0; i < 7; ++i) data->AddRow();
    data->SetElemInteger(1, 1, -5);
    data->SetElemUnsigned(2, 1, 0xFFFFFFFFu);  // all ten digits, not -1
    data->SetElemUnsigned(3, 1, 0);
    data->SetElemInteger(4, 1, SInt32(0x80000000));
    std::vector<unsigned char> abc = MakeP("abc");
    data->SetElemString(5, 1, abc.data());
    abc[1] = 'x';  // the store keeps its own copy
    const UInt32 when = 1700000000;
    data->SetElemDateTime(6, 1, when);
    Str255 time;
    XDateTime(when).GetString_IUTime(time);
    EXPECT_EQ(Text(data, 7, 1), "-");
    EXPECT_EQ(Text(data, 1, 1), "-5");
    EXPECT_EQ(Text(data, 2, 1), "4294967295");
    EXPECT_EQ(Text(data, 3, 1), "0");
    EXPECT_EQ(Text(data, 4, 1), "-2147483648");
    EXPECT_EQ(Text(data, 5, 1), "abc");
    EXPECT_EQ(Text(data, 6, 1), P(time));
    // A string replaced by a number, and cleared: its handle is freed
    // (the leak check at exit sees any that is not).
    data->SetElemInteger(5, 1, 3);
    EXPECT_EQ(Text(data, 5, 1), "3");
    data->SetElemString(5, 1, abc.data());
    data->ClearElement(5, 1);
    EXPECT_EQ(Text(data, 5, 1), "-");
    data->SetElemString(5, 1, abc.data());
    TableElement bad = {kNumElemTypes, {0}};
    Str255 text;
    EXPECT_ASSERTION(CTableData::ElemToString(&bad, text), "(elem->type >= 0) && (elem->type < kNumElemTypes)");
    data->Dispose();  // frees the string left in row 5
}

TEST(TableData, RowsAndColumnsReachEveryColumn) {
    CTableData* data = New<CTableData>(&CTableData::ITableData, SInt32(2));
    auto* listener = New<RowListener>(&RowListener::IRowListener, static_cast<CCollaborator*>(data));
    EXPECT_EQ(data->GetNumRows(), 0);
    data->AddRow();
    data->AddRow();
    data->SetElemInteger(1, 1, 10);
    data->SetElemInteger(2, 2, 22);
    data->InsertRowAt(1);
    EXPECT_EQ(data->GetNumRows(), 3);
    EXPECT_EQ(Text(data, 1, 1), "-");
    EXPECT_EQ(Text(data, 2, 1), "10");
    EXPECT_EQ(Text(data, 3, 2), "22");
    // A new column has a null for every row.
    data->InsertColumnAt(1);
    EXPECT_EQ(data->GetNumColumns(), 3);
    EXPECT_EQ(Text(data, 3, 1), "-");
    EXPECT_EQ(Text(data, 3, 3), "22");
    std::vector<unsigned char> s = MakeP("gone");
    data->SetElemString(2, 3, s.data());
    data->DeleteRow(2);  // frees row 2's string
    EXPECT_EQ(data->GetNumRows(), 2);
    EXPECT_EQ(Text(data, 2, 3), "22");
    EXPECT_EQ(listener->events, (std::vector<std::pair<SInt32, SInt32>>{{5, 1}, {5, 2}, {5, 1}, {6, 2}}));
    data->SetReportChanges(FALSE);
    data->AddRow();
    data->DeleteAllRows();
    EXPECT_EQ(listener->events.size(), 4u);
    EXPECT_EQ(data->GetNumRows(), 0);
    EXPECT_EQ(data->GetNumColumns(), 3);
    data->AddRow();
    data->SetElemString(1, 1, s.data());
    data->DeleteEverything();  // frees the string with its column
    EXPECT_EQ(data->GetNumColumns(), 0);
    EXPECT_EQ(data->GetNumRows(), 0);
    listener->Dispose();
    data->Dispose();
}

// A row past a column's end reads as null and says so in the debug log;
// a column or row out of range is a programming error.
TEST(TableData, ReadsPastTheEndAreNull) {
    CTableData* data = New<CTableData>(&CTableData::ITableData, SInt32(1));
    data->AddRow();
    data->SetElemInteger(1, 1, 7);
    {
        tqtest::CapturingDebug debug;
        TableElement e;
        data->GetElement(4, 1, &e);
        EXPECT_EQ(e.type, kElemNull);
        EXPECT_EQ(debug.itsText, "CTableData::GetElement() -- row out of range.\r");
    }
    TableElement e;
    EXPECT_ASSERTION(data->GetElement(1, 2, &e), "(col > 0) && (col <= GetNumItems())");
    EXPECT_ASSERTION(data->GetElement(0, 1, &e), "row >= 1");
    data->Dispose();
}

}  // namespace
