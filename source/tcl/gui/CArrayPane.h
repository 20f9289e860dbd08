// A table with one row per item of a CArray, drawn column by column, that
// follows the array's broadcasts: items inserted and deleted add and
// remove rows, moved and replaced ones redraw their rows. What a row shows
// is a subclass's (GetCellText); here the table's own text.
//
// The pane depends on its array and disposes it only when it owns it
// (SetArray's flag). A pane of exactly one column keeps that column as
// wide as itself. Assertions: "anArray != NULL",
// "CObject::IsCObject( itsArray)" (source/tcl/gui/CArrayPane).
#pragma once

#include "CTable.h"

class CArray;

class CArrayPane : public CTable {
public:
    // No array; drawn by columns; one column.
    void IArrayPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                    SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    // No array; drawn by columns; the template's columns.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    void Dispose() override;

    // The rows follow the new array from here; the old one is disposed
    // when the pane owned it, else left.
    virtual void SetArray(CArray* anArray, Boolean owns);
    CArray* GetArray() const { return itsArray; }
    Boolean OwnsArray() const { return ownsArray; }

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The rows of any table showing an array follow the array's items
    // inserted (a row added), deleted (removed) and replaced (redrawn); at
    // points at the broadcast's index. FALSE for any other reason.
    static Boolean FollowArrayRows(CTable* table, SInt32 reason, const SInt32* at);
    void ChangeSize(const Rect* delta, Boolean redraw) override;

protected:
    ~CArrayPane() override = default;

    CArray* itsArray = nullptr;
    Boolean ownsArray = FALSE;
};
