/*
 * Keeps a growable array of fixed-size tagged cells, the tag saying which union member is live.
 * Each adder builds a cell on the stack and appends it; a string is first copied into a new
 * handle, which the array owns once the append succeeds. Cells are read back by value, so a copied
 * string cell shares the array's handle and must not free it or use it after the cell is cleared.
 */
#include "CColumnData.h"

#include "UString.h"
#include "XMemory.h"

void CColumnData::IColumnData() {
    IArray(sizeof(Element));
    SetBlockSize(20);
}

void CColumnData::Dispose() {
    // The strings must go first, while the base array still holds the cells with their handles.
    for (SInt32 row = 1; row <= numItems; ++row) ClearItem(row);
    CArray::Dispose();
}

void CColumnData::AddElemNull() {
    Element e{};
    e.type = kElemNull;
    InsertAtEnd(&e);
}

void CColumnData::AddElemInteger(SInt32 n) {
    Element e{};
    e.type = kElemInteger;
    e.integer = n;
    InsertAtEnd(&e);
}

void CColumnData::AddElemUnsigned(UInt32 n) {
    Element e{};
    e.type = kElemUnsigned;
    e.number = n;
    InsertAtEnd(&e);
}

void CColumnData::AddElemString(const unsigned char* text) {
    Element e{};
    e.type = kElemString;
    e.text = nullptr;
    UString::CopyToStringHandle(text, &e.text);
    try {
        InsertAtEnd(&e);
    } catch (...) {
        // Until the append succeeds no cell refers to the handle, so it is freed here or lost.
        XForgetHandle(&e.text);
        throw;
    }
}

void CColumnData::SetSize(SInt32 numRows) {
    XAssertText(numRows >= GetNumItems(), "numRows >= GetNumItems()");
    while (GetNumItems() < numRows) AddElemNull();
}

void CColumnData::ClearItem(SInt32 row) {
    Element e = GetElement(row);
    if (e.type == kElemString) XForgetHandle(&e.text);
    // Storing a null cell drops the freed handle, so clearing the row again frees nothing twice.
    e = Element{};
    e.type = kElemNull;
    SetArrayItem(&e, row);
}

CColumnData::Element CColumnData::GetElement(SInt32 row) const {
    Element e;
    GetArrayItem(&e, row);
    return e;
}

void CColumnData::GetElem(SInt32 row, unsigned char* text) const {
    const Element e = GetElement(row);
    switch (e.type) {
        case kElemInteger:
        case kElemUnsigned:
            UString::NumToString(e.integer, text);
            break;
        case kElemString:
            UString::CopyFromStringHandle(e.text, text);
            break;
        default:
            UString::CopyPString("-"_p, text);
            break;
    }
}
