// The cells of a list table kept by column: a list of columns (CArrays of
// TableElement records, 20 to an allocation block), each element typed:
// null, signed integer, unsigned number, string (a handle of a length-
// prefixed string that the element owns) or date and time (XDateTime
// seconds). Rows and columns are 1-based. The list owns its columns and
// the columns their strings: clearing, replacing or deleting an element
// frees its string.
//
// Text of an element (ElemToString): null "-", integers signed, unsigned
// numbers as "%lu" (0xFFFFFFFF is "4294967295"), strings as stored, dates
// as the time of day.
//
// Broadcasts, while report-changes is on (the default): kRowInserted (5)
// and kRowDeleted (6) with the row number (SInt32*); the list's own
// broadcasts (kArrayItemInserted ...) speak of columns.
//
// Assertions: "(col > 0) && (col <= GetNumItems())", "colData != NULL",
// "row >= 1" in GetElement, "(elem->type >= 0) && (elem->type <
// kNumElemTypes)" in ElemToString (source/tcl/CTableData). A row past a
// column's end reads as null, with a line in the debug log.
#pragma once

#include "CList.h"

enum : SInt32 { kElemNull = 0, kElemInteger = 1, kElemUnsigned = 2, kElemString = 3, kElemDateTime = 4, kNumElemTypes = 5 };

struct TableElement {
    SInt32 type;  // kElemNull ...
    union {
        SInt32 integer;
        UInt32 number;
        Handle string;
        UInt32 dateTime;
    } value;
};
static_assert(sizeof(TableElement) == 16, "a table element holds a type and a handle");

class CArray;

class CTableData : public CList {
public:
    enum : SInt32 { kRowInserted = 5, kRowDeleted = 6 };

    // An empty list with that many columns, reporting changes.
    void ITableData(SInt32 columns);
    void Dispose() override;

    void AddRow() { InsertRowAt(GetNumRows() + 1); }
    // A null element at that row of every column.
    virtual void InsertRowAt(SInt32 row);
    virtual void DeleteRow(SInt32 row);
    void AddColumn() { InsertColumnAt(GetNumColumns() + 1); }
    // A column of as many null elements as there are rows.
    virtual void InsertColumnAt(SInt32 col);
    virtual void DeleteColumn(SInt32 col);
    // The columns from the last to the first.
    virtual void DeleteEverything();
    // The rows from the last to the first.
    virtual void DeleteAllRows();

    // The first column's count; 0 without columns.
    SInt32 GetNumRows() const;
    SInt32 GetNumColumns() const { return GetNumItems(); }

    void SetElemNull(SInt32 row, SInt32 col);
    void SetElemInteger(SInt32 row, SInt32 col, SInt32 value);
    void SetElemUnsigned(SInt32 row, SInt32 col, UInt32 value);
    // The string is copied.
    void SetElemString(SInt32 row, SInt32 col, const unsigned char* text);
    void SetElemDateTime(SInt32 row, SInt32 col, UInt32 seconds);
    // Frees a string and leaves a null element.
    void ClearElement(SInt32 row, SInt32 col);
    // Whole records: SetElement takes the record as it is (a string handle
    // becomes the table's).
    void SetElement(SInt32 row, SInt32 col, const TableElement* elem);
    void GetElement(SInt32 row, SInt32 col, TableElement* elem);
    void GetElemText(SInt32 row, SInt32 col, unsigned char* text);
    static void ElemToString(const TableElement* elem, unsigned char* text);

    void SetReportChanges(Boolean flag) { reportChanges = flag; }
    Boolean GetReportChanges() const { return reportChanges; }
    void ReportRowInsert(SInt32 row);
    void ReportRowDelete(SInt32 row);

    typedef void (*ElemConversion)(const TableElement* elem, unsigned char* text);
    static const ElemConversion cElemConversion[kNumElemTypes];

protected:
    ~CTableData() override = default;

    CArray* Column(SInt32 col) const;

    Boolean reportChanges = TRUE;
};
