/*
 * Builds a table from one array per column, so a row exists only as the same index in each array,
 * and row operations loop over the columns to keep their counts equal. The typed setters share one
 * path: ClearElement frees an old string and leaves null, then SetElement writes the new record.
 * Text output runs from GetElement through ElemToString to a converter picked by the element's
 * type. Strings are freed while their column is still in the list, because ClearElement finds the
 * column by its number.
 */
#include "CTableData.h"

#include <algorithm>
#include <cstring>

#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

void CTableDataNullText(const TableElement*, unsigned char* text) { UString::Printf(text, "-"); }
void CTableDataIntegerText(const TableElement* elem, unsigned char* text) {
    UString::Printf(text, "%ld", elem->value.integer);
}
void CTableDataUnsignedText(const TableElement* elem, unsigned char* text) {
    UString::Printf(text, "%lu", elem->value.number);
}
// A null handle or an empty block gives an empty string. The buffer needs room for the length byte
// and up to 255 characters.
void CTableDataStringText(const TableElement* elem, unsigned char* text) {
    text[0] = 0;
    Handle h = elem->value.string;
    if (!h) return;
    // The stored string is length-prefixed; never read past its handle.
    SInt32 size = XGetHandleSize(h);
    if (size < 1) return;
    // The length byte is capped by what the block really holds: a 4-byte block whose first byte
    // says 10 yields 3 characters.
    SInt32 length = std::min<SInt32>(UInt8((*h)[0]), size - 1);
    text[0] = UInt8(length);
    memcpy(text + 1, *h + 1, size_t(length));
}
void CTableDataTimeText(const TableElement* elem, unsigned char* text) {
    XDateTime(elem->value.dateTime).GetString_IUTime(text);
}

}  // namespace

// Indexed directly by the element type, so the order must match kElemNull to kElemDateTime; a new
// type needs its converter at the same position.
const CTableData::ElemConversion CTableData::cElemConversion[kNumElemTypes] = {
    CTableDataNullText, CTableDataIntegerText, CTableDataUnsignedText, CTableDataStringText, CTableDataTimeText};

void CTableData::ITableData(SInt32 columns) {
    IList();
    reportChanges = TRUE;
    for (SInt32 i = 0; i < columns; ++i) AddColumn();
}

// The columns go first, while the list can still be walked; the base class knows nothing of the
// strings inside them.
void CTableData::Dispose() {
    DeleteEverything();
    CList::Dispose();
}

CArray* CTableData::Column(SInt32 col) const {
    XAssertText((col > 0) && (col <= GetNumItems()), "(col > 0) && (col <= GetNumItems())");
    auto* colData = static_cast<CArray*>(NthItem(col));
    XAssertText(colData != nullptr, "colData != NULL");
    return colData;
}

// The first column speaks for all of them, which holds as long as rows are added and removed in
// every column together.
SInt32 CTableData::GetNumRows() const {
    if (GetNumItems() == 0) return 0;
    return static_cast<CArray*>(NthItem(1))->GetNumItems();
}

// ---------------------------------------------------------------------------
// Rows and columns

void CTableData::InsertRowAt(SInt32 row) {
    const TableElement null = {kElemNull, {0}};
    for (SInt32 col = 1; col <= GetNumColumns(); ++col) Column(col)->InsertAtIndex(&null, row);
    // Reported only after every column has the new row, so a listener that reads the table sees it
    // complete.
    ReportRowInsert(row);
}

void CTableData::DeleteRow(SInt32 row) {
    for (SInt32 col = 1; col <= GetNumColumns(); ++col) {
        // The string must be freed before the record is removed, since the record holds its
        // handle.
        ClearElement(row, col);
        Column(col)->DeleteItem(row);
    }
    ReportRowDelete(row);
}

void CTableData::InsertColumnAt(SInt32 col) {
    // Counted before the insertion: a column put in at position 1 would otherwise be asked for its
    // own count.
    SInt32 rows = GetNumRows();
    auto* column = New<CArray>(&CArray::IArray, SInt32(sizeof(TableElement)));
    column->SetBlockSize(20);
    const TableElement null = {kElemNull, {0}};
    try {
        // The column is filled before it joins the list, so the table never shows a column shorter
        // than the others.
        for (SInt32 row = 1; row <= rows; ++row) column->InsertAtEnd(&null);
        InsertAt(column, col);
    } catch (...) {
        // When filling or inserting fails, the new column is disposed here and the error passed
        // on.
        column->Dispose();
        throw;
    }
}

void CTableData::DeleteColumn(SInt32 col) {
    // The pointer is kept because DeleteItem takes the column out of the list, after which its
    // number no longer finds it.
    CArray* column = Column(col);
    for (SInt32 row = 1; row <= column->GetNumItems(); ++row) ClearElement(row, col);
    DeleteItem(col);
    column->Dispose();
}

void CTableData::DeleteEverything() {
    // Going backwards keeps the numbers of the remaining columns valid, as each deletion shifts
    // only those behind it.
    for (SInt32 col = GetNumColumns(); col >= 1; --col) DeleteColumn(col);
}

void CTableData::DeleteAllRows() {
    for (SInt32 row = GetNumRows(); row >= 1; --row) DeleteRow(row);
}

// ---------------------------------------------------------------------------
// Elements

void CTableData::SetElemNull(SInt32 row, SInt32 col) { ClearElement(row, col); }

void CTableData::SetElemInteger(SInt32 row, SInt32 col, SInt32 value) {
    ClearElement(row, col);
    TableElement e = {kElemInteger, {0}};
    e.value.integer = value;
    SetElement(row, col, &e);
}

void CTableData::SetElemUnsigned(SInt32 row, SInt32 col, UInt32 value) {
    ClearElement(row, col);
    TableElement e = {kElemUnsigned, {0}};
    e.value.number = value;
    SetElement(row, col, &e);
}

void CTableData::SetElemString(SInt32 row, SInt32 col, const unsigned char* text) {
    ClearElement(row, col);
    // One byte more than the text for the length: "abc" takes a 4-byte block.
    Handle h = XNewHandle(SInt32(text[0]) + 1);
    memcpy(*h, text, size_t(text[0]) + 1);
    TableElement e = {kElemString, {0}};
    e.value.string = h;
    try {
        SetElement(row, col, &e);
    } catch (...) {
        // The table owns the handle only once SetElement has succeeded, so until then a failure
        // must free it here.
        XForgetHandle(&h);
        throw;
    }
}

void CTableData::SetElemDateTime(SInt32 row, SInt32 col, UInt32 seconds) {
    ClearElement(row, col);
    TableElement e = {kElemDateTime, {0}};
    e.value.dateTime = seconds;
    SetElement(row, col, &e);
}

// Works on a copy of the record, so after freeing the string the stored record is overwritten with
// null; otherwise the array would keep a dead handle and a later clear would free it twice.
void CTableData::ClearElement(SInt32 row, SInt32 col) {
    TableElement e;
    GetElement(row, col, &e);
    if (e.type == kElemString && e.value.string) XForgetHandle(&e.value.string);
    // GetElement has already answered null for a row past the end, and there is no record to
    // overwrite.
    if (row > Column(col)->GetNumItems()) return;
    const TableElement null = {kElemNull, {0}};
    SetElement(row, col, &null);
}

// Overwrites without freeing a string the old record held, which is why the typed setters clear
// the element first.
void CTableData::SetElement(SInt32 row, SInt32 col, const TableElement* elem) { Column(col)->SetArrayItem(elem, row); }

// The caller gets a copy of the record, but a string handle in it still belongs to the table and
// dies when the element is cleared.
void CTableData::GetElement(SInt32 row, SInt32 col, TableElement* elem) {
    CArray* colData = Column(col);
    XAssertText(row >= 1, "row >= 1");
    if (row > colData->GetNumItems()) {
        if (gDebug) gDebug->Printf("CTableData::GetElement() -- row out of range.\r");
        *elem = TableElement{kElemNull, {0}};
        return;
    }
    colData->GetArrayItem(elem, row);
}

void CTableData::GetElemText(SInt32 row, SInt32 col, unsigned char* text) {
    TableElement e;
    GetElement(row, col, &e);
    ElemToString(&e, text);
}

void CTableData::ElemToString(const TableElement* elem, unsigned char* text) {
    XAssertText((elem->type >= 0) && (elem->type < kNumElemTypes), "(elem->type >= 0) && (elem->type < kNumElemTypes)");
    cElemConversion[elem->type](elem, text);
}

void CTableData::ReportRowInsert(SInt32 row) {
    // Listeners get the address of this parameter, valid only during the broadcast.
    if (reportChanges) BroadcastChange(kRowInserted, &row);
}

void CTableData::ReportRowDelete(SInt32 row) {
    if (reportChanges) BroadcastChange(kRowDeleted, &row);
}
